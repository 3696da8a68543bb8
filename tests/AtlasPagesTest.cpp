// Atlas pages ready to upload: the mip levels made beside the pixels, the loader that decodes pages on
// worker threads, and the per-frame timings' summary.
#include "platform/FrameStats.h"
#if defined(CW_HAVE_SDL)
#include "platform/backend/gl/AssetLoader.h"
#endif
#include "platform/render/SpriteSheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(CW_HAVE_SDL)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

using namespace cw;

struct HalveCase {
    const char* name;
    int w, h;
    std::vector<uint8_t> src; // one channel, repeated into RGBA
    int ow, oh;
    std::vector<uint8_t> want;
};

std::vector<uint8_t> rgba(const std::vector<uint8_t>& grey) {
    std::vector<uint8_t> out;
    for (uint8_t g : grey)
        out.insert(out.end(), {g, g, g, g});
    return out;
}

TEST(MipLevelTest, EachTexelIsTheMeanOfItsBlockRoundedPairByPairAndOddEdgesDrop) {
    const HalveCase cases[] = {
        {"halves round up", 2, 2, {0, 1, 1, 0}, 1, 1, {1}},
        {"rows first, each pair rounded", 2, 2, {0, 0, 1, 0}, 1, 1, {1}},
        {"downward steps round too", 2, 2, {9, 0, 0, 0}, 1, 1, {3}},
        {"full range", 2, 2, {255, 255, 255, 254}, 1, 1, {255}},
        {"odd column and row dropped", 3, 3, {4, 8, 200, 12, 16, 200, 200, 200, 200}, 1, 1, {10}},
        {"one column stays one wide", 1, 4, {10, 20, 30, 50}, 1, 2, {15, 40}},
        {"rows keep their order", 2, 4, {0, 0, 0, 0, 100, 100, 100, 100}, 1, 2, {0, 100}},
    };
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(halveRgba(rgba(c.src), c.w, c.h), rgba(c.want));
    }
    // Too few pixels for the size: a level of the right size, not a read past the end.
    EXPECT_EQ(halveRgba({}, 4, 4).size(), size_t(2 * 2 * 4));
}

#if defined(CW_HAVE_SDL) // the GL back-end holds the loader
class AtlasLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("cw-atlas-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
    std::filesystem::path m_dir;
};

TEST_F(AtlasLoadTest, PagesComeWithTheirLevelsAndPixelsAreOnlyInThePageUntilUploaded) {
    // 8 x 6: left half white, right half black, opaque.
    std::vector<uint8_t> px(8 * 6 * 4, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 4; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                px[size_t(y * 8 + x) * 4 + size_t(c)] = 0;
    ASSERT_TRUE(stbi_write_png((m_dir / "a_0.png").string().c_str(), 8, 6, 4, px.data(), 8 * 4));
    write("a.json",
          R"({"pages": ["a_0.png"], "sprites": {"s": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 6}}})");

    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "a", sheet, &error)) << error;
    const SpriteFrame* s = sheet.find("s");
    ASSERT_NE(s, nullptr);
    SpritePage& page = sheet.pages()[s->page];
    EXPECT_EQ(page.width, 8);
    EXPECT_EQ(page.height, 6);
    EXPECT_FLOAT_EQ(s->u1, 0.5f);
    ASSERT_TRUE(page.load);
    page.load(page);
    EXPECT_EQ(page.rgba, px);
    if (kAtlasDecodesInBackground) {
        ASSERT_EQ(page.mips.size(), size_t(kPageMipLevels));
        EXPECT_EQ(page.mips[0], halveRgba(px, 8, 6));                  // 4 x 3
        EXPECT_EQ(page.mips[1], halveRgba(halveRgba(px, 8, 6), 4, 3)); // 2 x 1
    }
}

TEST_F(AtlasLoadTest, ARawPageBesideThePngIsReadAsItIsUnlessItsSizeDisagrees) {
    std::vector<uint8_t> px(4 * 2 * 4, 200);
    ASSERT_TRUE(stbi_write_png((m_dir / "r_0.png").string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    ASSERT_TRUE(stbi_write_png((m_dir / "r_1.png").string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    write(
        "r.json",
        R"({"pages": ["r_0.png", "r_1.png"], "sprites": {"s": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 2}}})");
    // Level 0 of 7s, one level of 9s below it: not what the PNG holds, so a read of it shows.
    const auto raw = [](uint32_t w, uint32_t h) {
        std::string r = std::string("CWRGBA\1\0", 8);
        for (uint32_t v : {w, h, 1u})
            for (int i = 0; i < 4; ++i)
                r += char(v >> (8 * i));
        r += std::string(size_t(w * h * 4), char(7)) + std::string(size_t((w / 2) * (h / 2) * 4), char(9));
        return r;
    };
    write("r_0.rgba", raw(4, 2));
    write("r_1.rgba", raw(2, 4)); // left from another build: ignored, the PNG decodes
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "r", sheet, &error)) << error;
    SpritePage& fromRaw = sheet.pages()[sheet.pages().size() - 2];
    SpritePage& fromPng = sheet.pages().back();
    fromRaw.load(fromRaw);
    fromPng.load(fromPng);
    if (kAtlasDecodesInBackground) {
        EXPECT_EQ(fromRaw.rgba, std::vector<uint8_t>(4 * 2 * 4, 7));
        ASSERT_EQ(fromRaw.mips.size(), size_t(1));
        EXPECT_EQ(fromRaw.mips[0], std::vector<uint8_t>(2 * 1 * 4, 9));
    }
    EXPECT_EQ(fromPng.rgba, px);
}

TEST_F(AtlasLoadTest, GroupsSayWhichPagesAScenePlaysFromAndWhichItsNextScenesNeed) {
    std::vector<uint8_t> px(4 * 2 * 4, 90);
    for (const char* page : {"g_0.png", "g_1.png", "g_2.png", "g_3.png"})
        ASSERT_TRUE(stbi_write_png((m_dir / page).string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    write("g.json", R"({"pages": ["g_0.png", "g_1.png", "g_2.png", "g_3.png"],
                        "sprites": {"s": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 2}},
                        "groups": {"own": {"scenes": ["A"], "pages": [1]}, "both": {"scenes": ["B", "C"], "pages": [2]},
                                   "panel": {"scenes": [], "pages": [3], "shown": true}},
                        "follows": {"A": ["B"]}})");
    SpriteSheet sheet;
    const size_t before = sheet.pages().size(); // the sheet's own run-time page
    AtlasGroups groups;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "g", sheet, &error, &groups)) << error;
    ASSERT_EQ(groups.firstPage, before);
    ASSERT_EQ(groups.pageCount, 4u);
    // Only the page of the group shown now and then goes up when drawn; no scene wants it.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(sheet.pages()[before + i].whenShown, i == 3) << i;
    const auto wanted = [&](const char* scene) {
        std::vector<uint8_t> w = groups.wanted(sheet.pages().size(), scene);
        w.erase(w.begin(), w.begin() + long(before)); // run-time pages are always wanted
        return w;
    };
    // shared, "own", "both", "panel": 3 the scene's own groups, 2 shared, 1 drawn by a scene that may follow.
    EXPECT_EQ(wanted("A"), (std::vector<uint8_t>{2, 3, 1, 0}));
    EXPECT_EQ(wanted("C"), (std::vector<uint8_t>{2, 0, 3, 0}));
    EXPECT_EQ(wanted("elsewhere"), (std::vector<uint8_t>{2, 0, 0, 0}));
    groups.groups[1].scenes = {"*"}; // "own": drawn by every scene, on pages of its own
    EXPECT_EQ(wanted("elsewhere"), (std::vector<uint8_t>{2, 3, 0, 0}));
    EXPECT_EQ(groups.wanted(sheet.pages().size(), "A").front(), 2);
    // A scene that cues its end wants the pages of the scenes after it only once it has.
    groups.cues = {"A"};
    groups.groups[1].scenes = {"A"};
    EXPECT_EQ(wanted("A"), (std::vector<uint8_t>{2, 3, 0, 0}));
    EXPECT_EQ(groups.wanted(sheet.pages().size(), "A", true).at(before + 2), 1);

    write("bad.json", R"({"pages": ["g_0.png"], "sprites": {}, "groups": {"g": {"scenes": ["A"], "pages": [3]}}})");
    SpriteSheet other;
    EXPECT_FALSE(loadAtlas(m_dir.string(), "bad", other, &error, &groups));
    EXPECT_NE(error.find("\"g\""), std::string::npos) << error;
}

TEST_F(AtlasLoadTest, APageLoadsAgainOnceItsPixelsAreGoneAndARawOneComesInBandsAsWell) {
    std::vector<uint8_t> px(4 * 2 * 4, 60);
    ASSERT_TRUE(stbi_write_png((m_dir / "b_0.png").string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    ASSERT_TRUE(stbi_write_png((m_dir / "b_1.png").string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    write("b.json", R"({"pages": ["b_0.png", "b_1.png"], "sprites": {}})");
    // Page 0 ready to upload: level 0 counts up, one level of 9s below it.
    std::string raw = std::string("CWRGBA\1\0", 8);
    for (uint32_t v : {4u, 2u, 1u})
        for (int i = 0; i < 4; ++i)
            raw += char(v >> (8 * i));
    for (int i = 0; i < 4 * 2 * 4; ++i)
        raw += char(i);
    raw += std::string(2 * 1 * 4, char(9));
    write("b_0.rgba", raw);
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "b", sheet, &error)) << error;
    for (size_t i : {sheet.pages().size() - 2, sheet.pages().size() - 1}) {
        SpritePage& page = sheet.pages()[i];
        page.load(page);
        const std::vector<uint8_t> first = page.rgba;
        page.rgba.clear();
        page.mips.clear();
        page.load(page);
        EXPECT_EQ(page.rgba, first) << "page " << i;
        EXPECT_FALSE(first.empty());
    }
    if (!kAtlasDecodesInBackground) return; // the browser without threads reads PNGs only
    const SpritePage& banded = sheet.pages()[sheet.pages().size() - 2];
    ASSERT_TRUE(banded.readBands);
    EXPECT_FALSE(sheet.pages().back().readBands); // no raw page beside it
    ASSERT_EQ(banded.bandLevels, 1);
    std::vector<std::vector<uint8_t>> levels(2);
    EXPECT_TRUE(banded.readBands([&](int level, int y, int rows, const uint8_t* rgba) {
        const int w = level == 0 ? 4 : 2;
        EXPECT_EQ(levels[size_t(level)].size(), size_t(y * w * 4)); // each band follows the one before
        levels[size_t(level)].insert(levels[size_t(level)].end(), rgba, rgba + rows * w * 4);
    }, 0));
    EXPECT_EQ(levels[0], banded.rgba);
    EXPECT_EQ(levels[1], banded.mips.at(0));
    // From a later level on, the ones above it are skipped, not handed over.
    std::vector<int> handed;
    EXPECT_TRUE(banded.readBands([&](int level, int, int rows, const uint8_t* rgba) {
        handed.push_back(level);
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + rows * 2 * 4), banded.mips.at(0));
    }, 1));
    EXPECT_EQ(handed, std::vector<int>{1});
}

TEST_F(AtlasLoadTest, ABlockPageBesideThePngComesInBandsOfBlockRowsUnlessItsHeaderOrLengthDisagrees) {
    // 8 x 12 pages; level 1 is 4 x 6 (two block rows, the second half full), level 2 is 2 x 3.
    std::vector<uint8_t> px(8 * 12 * 4, 90);
    const char* names[] = {"k_0", "k_1", "k_2", "k_3"};
    for (const char* n : names)
        ASSERT_TRUE(stbi_write_png((m_dir / (std::string(n) + ".png")).string().c_str(), 8, 12, 4, px.data(), 8 * 4));
    write("k.json", R"({"pages": ["k_0.png", "k_1.png", "k_2.png", "k_3.png"], "sprites": {}})");
    // Each block's bytes count up from where it is in the file, so where a band starts shows.
    const auto page = [](uint32_t w, uint32_t h, uint32_t format, int trim) {
        std::string b = std::string("CWBLOCK", 8);
        for (uint32_t v : {w, h, 2u, format})
            for (int i = 0; i < 4; ++i)
                b += char(v >> (8 * i));
        const size_t blockBytes = format == 1 ? 8 : 16;
        const size_t blocks = (2 * 3) + (1 * 2) + (1 * 1);
        for (size_t i = 0; i < blocks * blockBytes - size_t(trim); ++i)
            b += char(i);
        return b;
    };
    write("k_0.blocks", page(8, 12, 3, 0));
    write("k_1.blocks", page(8, 12, 1, 0));
    write("k_2.blocks", page(8, 12, 3, 1)); // cut short: not read
    write("k_3.blocks", page(12, 8, 3, 0)); // another build's size: not read
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "k", sheet, &error)) << error;
    const size_t first = sheet.pages().size() - 4;
    if (!kAtlasDecodesInBackground) return; // the browser without threads reads PNGs only
    EXPECT_FALSE(sheet.pages()[first + 2].readBlocks);
    EXPECT_FALSE(sheet.pages()[first + 3].readBlocks);
    for (int format : {3, 1}) {
        const SpritePage& p = sheet.pages()[first + (format == 3 ? 0 : 1)];
        ASSERT_TRUE(p.readBlocks);
        EXPECT_EQ(p.blockFormat, format);
        EXPECT_EQ(p.blockLevels, 2);
        const size_t blockBytes = format == 1 ? 8 : 16;
        struct Band {
            int level, y, rows;
            size_t bytes;
            uint8_t firstByte;
            bool operator==(const Band&) const = default;
        };
        std::vector<Band> bands;
        const auto collect = [&](int level, int y, int rows, const uint8_t* b) {
            const int w = std::max(8 >> level, 1);
            const size_t bytes = size_t((w + 3) / 4) * size_t((rows + 3) / 4) * blockBytes;
            bands.push_back({level, y, rows, bytes, b[0]});
        };
        EXPECT_TRUE(p.readBlocks(collect, 0));
        const auto at = [&](size_t block) { return uint8_t(block * blockBytes); };
        const std::vector<Band> all = {{0, 0, 12, 6 * blockBytes, at(0)}, {1, 0, 6, 2 * blockBytes, at(6)},
                                       {2, 0, 3, blockBytes, at(8)}};
        EXPECT_EQ(bands, all) << format;
        bands.clear();
        EXPECT_TRUE(p.readBlocks(collect, 1)); // the levels above the first are skipped
        EXPECT_EQ(bands, std::vector<Band>(all.begin() + 1, all.end())) << format;
    }
}

TEST_F(AtlasLoadTest, APageNotHereYetLoadsNothingUntilItArrivesWhenTheDescriptionGivesItsSize) {
    write("l.json", R"({"pages": ["l_0.png"], "pageSizes": [[4, 2]],
                        "sprites": {"s": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 2}}})");
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "l", sheet, &error)) << error;
    SpritePage& page = sheet.pages().back();
    EXPECT_EQ(page.width, 4);
    EXPECT_EQ(page.height, 2);
    page.load(page);
    EXPECT_TRUE(page.rgba.empty());
    const std::vector<uint8_t> px(4 * 2 * 4, 33);
    ASSERT_TRUE(stbi_write_png((m_dir / "l_0.png").string().c_str(), 4, 2, 4, px.data(), 4 * 4));
    page.load(page);
    EXPECT_EQ(page.rgba, px);
}

TEST_F(AtlasLoadTest, APageThatIsNotAPngFailsTheLoadWithItsName) {
    write("b_0.png", "not a png at all, but long enough for a header");
    write("b.json",
          R"({"pages": ["b_0.png"], "sprites": {"s": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 4}}})");
    SpriteSheet sheet;
    std::string error;
    EXPECT_FALSE(loadAtlas(m_dir.string(), "b", sheet, &error));
    EXPECT_NE(error.find("b_0.png"), std::string::npos) << error;
}

TEST_F(AtlasLoadTest, TheDescriptionMarksOpaqueSpritesAndRunTimeSpritesAreMarkedByTheirPixels) {
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    ASSERT_TRUE(stbi_write_png((m_dir / "c_0.png").string().c_str(), 4, 4, 4, px.data(), 4 * 4));
    write("c.json", R"({"pages": ["c_0.png"], "sprites": {
        "solid": {"page": 0, "x": 0, "y": 0, "w": 2, "h": 2, "opaque": true},
        "plain": {"page": 0, "x": 2, "y": 0, "w": 2, "h": 2}}})");
    SpriteSheet sheet;
    std::string error;
    ASSERT_TRUE(loadAtlas(m_dir.string(), "c", sheet, &error)) << error;
    EXPECT_TRUE(sheet.find("solid")->opaque);
    EXPECT_FALSE(sheet.find("plain")->opaque) << "not marked: blended";

    ASSERT_TRUE(sheet.addSprite("runSolid", 2, 2, px.data()));
    px[7] = 0; // the second pixel transparent
    ASSERT_TRUE(sheet.addSprite("runHoled", 2, 2, px.data()));
    EXPECT_TRUE(sheet.find("runSolid")->opaque);
    EXPECT_FALSE(sheet.find("runHoled")->opaque);
}

#endif

TEST(FrameStatsTest, SummaryGivesNearestRankQuantilesAndTheSinkGetsEveryFrame) {
    std::vector<std::string> lines;
    FrameStats stats([&](std::string_view l) { lines.emplace_back(l); });
    for (int i = 1; i <= 100; ++i) {
        FrameTimes t;
        t.update = float(i);
        t.interval = i == 100 ? 50.0f : 16.0f;
        stats.add(t);
    }
    EXPECT_FLOAT_EQ(stats.quantile(&FrameTimes::update, 0.5), 50.0f);
    EXPECT_FLOAT_EQ(stats.quantile(&FrameTimes::update, 0.99), 99.0f);
    EXPECT_FLOAT_EQ(stats.quantile(&FrameTimes::update, 1.0), 100.0f);
    EXPECT_FLOAT_EQ(stats.quantile(&FrameTimes::interval, 0.99), 16.0f);
    EXPECT_FLOAT_EQ(stats.quantile(&FrameTimes::interval, 1.0), 50.0f);
    ASSERT_EQ(lines.size(), size_t(101)); // the header, then one line per frame
    EXPECT_EQ(lines[1].rfind("0 1.000 ", 0), 0u) << lines[1];
    const std::string s = stats.summary();
    EXPECT_NE(s.find("100 frames"), std::string::npos) << s;
    EXPECT_NE(s.find("update p50 50.000 p99 99.000 max 100.000 ms"), std::string::npos) << s;
    EXPECT_FLOAT_EQ(FrameStats().quantile(&FrameTimes::update, 0.5), 0.0f);
}

} // namespace
