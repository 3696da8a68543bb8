/*
 * Builds small sprites in memory, packs them and compares page pixels, placements and JSON with
 * what went in. Many tests take the same path: patterned() or disc() makes the input, packAtlas or
 * packAtlasGroups places it, and find() fetches a placement by name. A pair such as {64, 2} gives
 * the largest page side and the padding on each side of a sprite. Other tests call the manifest
 * parsers, tightOctagon, bleedTransparentColour and the raw and block page writers directly. No
 * fixture or global state links the tests.
 */
#include "AtlasPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace cw {
namespace {

// A sprite whose every pixel is distinct, so a misplaced or flipped copy is caught.
AtlasSpriteInput patterned(const std::string& name, int w, int h, std::uint8_t seed) {
    AtlasSpriteInput s;
    s.name = name;
    s.image = AtlasImage(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = s.image.pixel(x, y);
            // Values wrap at 256. As 7 and 13 are odd, red repeats only after 256 columns and
            // green only after 256 rows, while blue holds the seed and tells sprites apart. At x =
            // 40 with seed 1, red is 281, stored as 25.
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 13 + seed);
            p[2] = seed;
            p[3] = 255;
        }
    }
    return s;
}

// Looks up by name because the tests do not rely on the order of atlas.sprites. The result refers
// into the atlas, so the atlas must outlive it.
const AtlasPlacement& find(const Atlas& atlas, const std::string& name) {
    auto it = std::find_if(atlas.sprites.begin(), atlas.sprites.end(),
                           [&](const AtlasPlacement& p) { return p.name == name; });
    EXPECT_NE(it, atlas.sprites.end()) << name;
    return *it;
}

std::vector<AtlasSpriteInput> mixedSet() {
    std::vector<AtlasSpriteInput> set;
    const int sizes[][2] = {{40, 30}, {12, 64}, {64, 12}, {8, 8}, {33, 33}, {50, 20}, {20, 50}, {1, 1}, {30, 30}};
    std::uint8_t seed = 1;
    for (const auto& s : sizes) {
        // The seed doubles as the number in the name, s1 to s9, which keeps names unique; the
        // packer rejects duplicates.
        set.push_back(patterned(std::string("s").append(std::to_string(seed)), s[0], s[1], seed));
        ++seed;
    }
    return set;
}

TEST(AtlasPack, PlacesEverySpriteIntactAndApart) {
    const auto inputs = mixedSet();
    const int padding = 2;
    // The page limit is 128, so a 64 x 12 sprite with its padding takes a 68 x 16 box.
    const Atlas atlas = packAtlas(inputs, {128, padding});
    ASSERT_EQ(atlas.sprites.size(), inputs.size());

    for (const auto& in : inputs) {
        const auto& p = find(atlas, in.name);
        ASSERT_LT(p.page, static_cast<int>(atlas.pages.size()));
        const auto& page = atlas.pages[static_cast<size_t>(p.page)];
        EXPECT_EQ(p.w, in.image.width);
        EXPECT_EQ(p.h, in.image.height);
        // x and y give the sprite's own corner, not that of its padded box. The box runs from x -
        // 2 to x + w + 2 and has to lie wholly on the page, so the first possible x is 2.
        ASSERT_GE(p.x - padding, 0);
        ASSERT_GE(p.y - padding, 0);
        ASSERT_LE(p.x + p.w + padding, page.width);
        ASSERT_LE(p.y + p.h + padding, page.height);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                ASSERT_TRUE(std::equal(in.image.pixel(x, y), in.image.pixel(x, y) + 4, page.pixel(p.x + x, p.y + y)))
                    << in.name << " at " << x << "," << y;
    }
    // Padded boxes on the same page never overlap.
    for (const auto& a : atlas.sprites) {
        for (const auto& b : atlas.sprites) {
            // Comparing addresses skips the sprite itself. Sprites on different pages may have the
            // same coordinates.
            if (&a == &b || a.page != b.page)
                continue;
            // Two boxes are apart if a gap separates them on at least one axis. Padding counts on
            // both sides: a sprite at x 2 with width 40 ends its box at 44, so its right-hand
            // neighbour starts at x 46 or later, 4 pixels past the sprite's edge.
            const bool apart = a.x + a.w + padding <= b.x - padding || b.x + b.w + padding <= a.x - padding ||
                               a.y + a.h + padding <= b.y - padding || b.y + b.h + padding <= a.y - padding;
            EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
        }
    }
    for (const auto& page : atlas.pages) {
        // Sides that are multiples of 4 divide into whole 4 x 4 blocks, so block compression meets
        // no partial block at a page edge.
        EXPECT_EQ(page.width % 4, 0);
        EXPECT_EQ(page.height % 4, 0);
        EXPECT_LE(page.width, 128);
        EXPECT_LE(page.height, 128);
    }
}

TEST(AtlasPack, ExtrudesOneEdgePixelAndLeavesTheRestOfThePaddingClear) {
    const auto in = patterned("tile", 6, 5, 40);
    const Atlas atlas = packAtlas({in}, {64, 2});
    const auto& p = atlas.sprites.at(0);
    const auto& page = atlas.pages.at(0);
    auto same = [](const std::uint8_t* a, const std::uint8_t* b) { return std::equal(a, a + 4, b); };

    // Starts one pixel outside the sprite and ends one pixel past it, so the extruded ring is
    // checked together with the sprite itself.
    for (int y = -1; y <= p.h; ++y) {
        for (int x = -1; x <= p.w; ++x) {
            // Clamping maps a ring position to the nearest edge pixel. For the 6 x 5 tile, x = -1
            // reads column 0 and x = 6 reads column 5, and the ring's corners repeat the sprite's
            // corner pixels.
            const int sx = std::clamp(x, 0, p.w - 1);
            const int sy = std::clamp(y, 0, p.h - 1);
            EXPECT_TRUE(same(page.pixel(p.x + x, p.y + y), in.image.pixel(sx, sy))) << x << "," << y;
        }
    }
    // With a padding of 2 the outer row lies at y - 2 above and y + h + 1 below. The span from -2
    // to w + 1 takes in the corners of the padded box too.
    for (int x = -2; x <= p.w + 1; ++x) {
        EXPECT_EQ(page.pixel(p.x + x, p.y - 2)[3], 0);
        EXPECT_EQ(page.pixel(p.x + x, p.y + p.h + 1)[3], 0);
    }
}

TEST(AtlasPack, ResultDoesNotDependOnInputOrder) {
    auto inputs = mixedSet();
    const Atlas first = packAtlas(inputs, {96, 2});
    // A fixed seed makes a failing shuffle repeatable from run to run.
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(inputs.begin(), inputs.end(), rng);
        const Atlas again = packAtlas(inputs, {96, 2});
        // Equal JSON covers placements and page sizes; the pixel comparison below it also catches
        // a difference in what was drawn.
        EXPECT_EQ(atlasJson(again, "a"), atlasJson(first, "a"));
        ASSERT_EQ(again.pages.size(), first.pages.size());
        // Indexing both page lists is valid only because the ASSERT above stops the test when
        // their lengths differ.
        for (size_t i = 0; i < first.pages.size(); ++i)
            EXPECT_EQ(again.pages[i].rgba, first.pages[i].rgba);
    }
}

TEST(AtlasPack, SpillsOntoFurtherPagesWhenOneIsFull) {
    std::vector<AtlasSpriteInput> inputs;
    for (int i = 0; i < 5; ++i)
        inputs.push_back(patterned(std::string("big").append(std::to_string(i)), 40, 40, static_cast<std::uint8_t>(i)));
    // Two padded boxes side by side would need 88 pixels, more than the 64 a page offers.
    const Atlas atlas = packAtlas(inputs, {64, 2}); // one 44x44 padded box per 64x64 page
    EXPECT_EQ(atlas.pages.size(), 5u);
    std::vector<int> pages;
    for (const auto& s : atlas.sprites)
        pages.push_back(s.page);
    // Sorted first, because which sprite lands on which page is not part of what is tested; only
    // that each page from 0 to 4 holds one.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(atlasJson(atlas, "ui")["pages"],
              nlohmann::json({"ui_0.png", "ui_1.png", "ui_2.png", "ui_3.png", "ui_4.png"}));
}

TEST(AtlasPack, PagesTakeTheShapeThatLeavesLeastUnusedOnceCropped) {
    // A car's layers, its ramp and a few small things: on the square page the small ones go beside
    // the layers and the page ends up wide; a page as wide as the widest sprite holds them all below.
    std::vector<AtlasSpriteInput> inputs;
    for (int i = 0; i < 3; ++i)
        inputs.push_back(patterned("layer" + std::to_string(i), 1260, 510, std::uint8_t(i)));
    inputs.push_back(patterned("ramp", 1380, 300, 7));
    inputs.push_back(patterned("base", 1440, 195, 8));
    for (int i = 0; i < 2; ++i)
        inputs.push_back(patterned("wheel" + std::to_string(i), 294, 294, std::uint8_t(10 + i)));
    for (int i = 0; i < 6; ++i)
        inputs.push_back(patterned("dot" + std::to_string(i), 96, 96, std::uint8_t(20 + i)));
    double spriteArea = 0;
    for (const auto& in : inputs) spriteArea += double(in.image.width) * in.image.height;
    // The limit of 2048 leaves the packer free to choose narrower pages. The widest sprite needs
    // 1444 pixels with its padding.
    const Atlas atlas = packAtlas(inputs, {2048, 2});
    double pageArea = 0;
    for (const auto& page : atlas.pages) pageArea += double(page.width) * page.height;
    // The sprites cover 2850768 pixels, so the pages together must stay under 3563460. Padding and
    // gaps have to fit in that extra quarter.
    EXPECT_LT(pageArea, 1.25 * spriteArea) << atlas.pages.size() << " pages, the first " << atlas.pages[0].width
                                           << " x " << atlas.pages[0].height;
    for (const auto& in : inputs) {
        const AtlasPlacement& p = find(atlas, in.name);
        const AtlasImage& page = atlas.pages[size_t(p.page)];
        ASSERT_LE(p.x + p.w, page.width) << in.name;
        ASSERT_LE(p.y + p.h, page.height) << in.name;
        // Comparing the bottom row alone is enough to show that the copy reached the sprite's full
        // height: green changes with y, so a copy shifted by a row would differ.
        EXPECT_EQ(std::memcmp(page.pixel(p.x, p.y + p.h - 1), in.image.pixel(0, in.image.height - 1), size_t(p.w) * 4), 0)
            << in.name;
    }
}

// Each case is expected to throw AtlasError rather than to drop or shrink the sprite. The width of
// 61 is the smallest that fails: 61 + 2 * 2 = 65, one more than the page.
TEST(AtlasPack, RejectsWhatNoPageCanHold) {
    struct Case {
        const char* what;
        std::vector<AtlasSpriteInput> sprites;
    };
    auto bordered = patterned("panel", 20, 20, 1);
    bordered.border = {12, 0, 9, 0}; // left + right wider than the sprite
    auto unnamed = patterned("", 4, 4, 1);
    const std::vector<Case> cases = {
        {"larger than a page with its padding", {patterned("wide", 61, 4, 1)}},
        {"two sprites with one name", {patterned("twin", 4, 4, 1), patterned("twin", 8, 8, 2)}},
        {"border wider than the sprite", {bordered}},
        {"no name", {unnamed}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(packAtlas(c.sprites, {64, 2}), AtlasError) << c.what;
    // The other side of the same limit: 60 + 2 * 2 = 64 fills the page exactly and must be
    // accepted.
    EXPECT_NO_THROW(packAtlas({patterned("exact", 60, 60, 1)}, {64, 2}));
}

// The four border values all differ, as do the two pivot values, so a swapped pair would show up
// in the JSON. The border also has to fit the sprite: 6 + 4 is within the width of 30 and 5 + 3
// within the height of 20.
TEST(AtlasPack, DescriptionCarriesPlacementPivotBorderAndPpu) {
    auto in = patterned("button", 30, 20, 3);
    in.pivot = {0.25, 1.0};
    in.border = {6, 5, 4, 3};
    in.ppu = 1.5;
    const Atlas atlas = packAtlas({in}, {64, 2});
    const auto j = atlasJson(atlas, "art");
    const auto& s = j.at("sprites").at("button");
    const auto& p = atlas.sprites.at(0);
    EXPECT_EQ(j.at("pages"), nlohmann::json({"art_0.png"}));
    // Page sizes are taken from the packed atlas instead of being written out, so the test holds
    // whatever cropped size the packer picks.
    EXPECT_EQ(j.at("pageSizes"), nlohmann::json({{atlas.pages[0].width, atlas.pages[0].height}}));
    EXPECT_EQ(s.at("page"), 0);
    EXPECT_EQ(s.at("x"), p.x);
    EXPECT_EQ(s.at("y"), p.y);
    EXPECT_EQ(s.at("w"), 30);
    EXPECT_EQ(s.at("h"), 20);
    EXPECT_EQ(s.at("pivot"), nlohmann::json({0.25, 1.0}));
    EXPECT_EQ(s.at("border"), nlohmann::json({6, 5, 4, 3}));
    EXPECT_EQ(s.at("ppu"), 1.5);
}

TEST(AtlasPack, OnlyASpriteWithEveryPixelOpaqueIsMarkedOpaque) {
    auto solid = patterned("solid", 9, 7, 1);
    auto holed = patterned("holed", 9, 7, 2);
    // The last pixel of a 9 x 7 image, so a scan that stops early or accepts nearly full alpha
    // would wrongly report the sprite as opaque.
    holed.image.pixel(8, 6)[3] = 254; // one corner pixel not quite opaque
    const Atlas atlas = packAtlas({solid, holed}, {64, 2});
    EXPECT_TRUE(find(atlas, "solid").opaque);
    EXPECT_FALSE(find(atlas, "holed").opaque);
    const auto j = atlasJson(atlas, "art");
    // The key is written only when true. Reading it with a default of false makes a missing key
    // fail here as a comparison, not as an exception.
    EXPECT_EQ(j.at("sprites").at("solid").value("opaque", false), true);
    EXPECT_FALSE(j.at("sprites").at("holed").contains("opaque"));
}

TEST(AtlasPack, GroupsGetPagesOfTheirOwnAfterTheSharedOnes) {
    std::vector<AtlasSpriteInput> inputs;
    for (const char* name : {"ui_a", "ui_b", "car2_body", "car2_glass", "rim_gold", "splash_bg"})
        inputs.push_back(patterned(name, 20, 20, static_cast<std::uint8_t>(name[0] + name[4])));
    // Each entry gives the group's name, its scenes and its sprites, where a trailing * matches by
    // prefix. splash is listed first on purpose: level2 still gets the earlier page.
    const std::vector<AtlasGroupSpec> groups = {
        {"splash", {"Splash"}, {"splash_bg"}},
        {"level2", {"Level2", "Level2b"}, {"car2_*", "rim_gold"}},
    };
    const Atlas atlas = packAtlasGroups(inputs, groups, {64, 2}); // four 24x24 boxes fit a page
    ASSERT_EQ(atlas.pages.size(), 3u);
    // Sprites that no group claims go on the shared pages, which come first.
    for (const char* shared : {"ui_a", "ui_b"})
        EXPECT_EQ(find(atlas, shared).page, 0) << shared;
    for (const char* level2 : {"car2_body", "car2_glass", "rim_gold"})
        EXPECT_EQ(find(atlas, level2).page, 1) << level2;
    EXPECT_EQ(find(atlas, "splash_bg").page, 2);
    const auto j = atlasJson(atlas, "art");
    // The order of keys in a JSON object does not affect the comparison, but the order of scenes
    // and pages within their lists does.
    EXPECT_EQ(j.at("groups"), nlohmann::json::parse(R"({"level2": {"scenes": ["Level2", "Level2b"], "pages": [1]},
                                                       "splash": {"scenes": ["Splash"], "pages": [2]}})"));
    EXPECT_FALSE(atlasJson(packAtlas(inputs, {64, 2}), "art").contains("groups"));
}

TEST(AtlasPack, ScreenSpritesGetPagesOfTheirOwnWithinTheirGroup) {
    std::vector<AtlasSpriteInput> inputs;
    for (const char* name : {"bg_a", "btn_a", "btn_b", "car2_body", "icon_car2"})
        inputs.push_back(patterned(name, 20, 20, static_cast<std::uint8_t>(name[0] + name[4])));
    const std::vector<AtlasGroupSpec> groups = {{"level2", {"Level2"}, {"car2_*", "icon_car2"}}};
    // The last argument names the screen sprites, with the same prefix patterns as groups.
    // icon_car2 is matched by both lists, so it stays in level2 but on a page apart from
    // car2_body.
    const Atlas atlas = packAtlasGroups(inputs, groups, {64, 2}, {"btn_*", "icon_car2"});
    // Two kinds of page for the shared sprites and two for the group make four, although all five
    // sprites would need only two pages by size. Within each, the screen page follows the ordinary
    // one.
    ASSERT_EQ(atlas.pages.size(), 4u);
    EXPECT_EQ(find(atlas, "bg_a").page, 0);
    EXPECT_EQ(find(atlas, "btn_a").page, 1);
    EXPECT_EQ(find(atlas, "btn_b").page, 1);
    EXPECT_EQ(find(atlas, "car2_body").page, 2);
    EXPECT_EQ(find(atlas, "icon_car2").page, 3);
    EXPECT_EQ(atlas.screenPages, (std::vector<int>{1, 3}));
    const auto j = atlasJson(atlas, "art");
    EXPECT_EQ(j.at("screenPages"), nlohmann::json::parse("[1, 3]"));
    EXPECT_EQ(j.at("groups").at("level2").at("pages"), nlohmann::json::parse("[2, 3]"));
    // A group made only of screen sprites is still one group; no screen list, no screen pages.
    const Atlas onlyScreen = packAtlasGroups(inputs, {{"level2", {"Level2"}, {"icon_car2"}}}, {64, 2}, {"icon_*"});
    EXPECT_EQ(atlasJson(onlyScreen, "art").at("groups").at("level2").at("pages"), nlohmann::json::parse("[1]"));
    EXPECT_FALSE(atlasJson(packAtlasGroups(inputs, groups, {64, 2}), "art").contains("screenPages"));
    // btn_c matches no sprite. A screen name without a match is an error, as it is for groups.
    EXPECT_THROW(packAtlasGroups(inputs, groups, {64, 2}, {"btn_c"}), AtlasError);
    EXPECT_EQ(parseAtlasScreenSprites(nlohmann::json::parse(R"({"screen": ["btn_*"]})")),
              (std::vector<std::string>{"btn_*"}));
    // A manifest without the screen key means no screen sprites, whereas a key holding something
    // other than a list is an error.
    EXPECT_TRUE(parseAtlasScreenSprites(nlohmann::json::parse(R"({"groups": {}})")).empty());
    EXPECT_THROW(parseAtlasScreenSprites(nlohmann::json::parse(R"({"screen": "btn_*"})")), AtlasError);
}

TEST(AtlasPack, LargeOpaqueSpritesGetOpaquePagesOfTheirOwnThatCompressToBc1) {
    // A background (opaque, large), a large sprite with one clear pixel, a small opaque one and a
    // screen background: only the two large opaque ones leave their kind's page, each for a page
    // opaque to its padding.
    auto bg = patterned("bg", 256, 256, 1);
    auto holed = patterned("holed", 256, 256, 2);
    holed.image.pixel(0, 0)[3] = 0;
    auto chip = patterned("chip", 20, 20, 3);
    auto banner = patterned("banner", 512, 128, 4);
    // There are no groups here, so pages are split only by screen use and by opacity. That gives
    // three: the mixed page, one for bg and one for the screen sprite banner.
    const Atlas atlas = packAtlasGroups({bg, holed, chip, banner}, {}, {1024, 2}, {"banner"});
    ASSERT_EQ(atlas.pages.size(), 3u);
    EXPECT_EQ(find(atlas, "holed").page, 0);
    EXPECT_EQ(find(atlas, "chip").page, 0);
    EXPECT_EQ(find(atlas, "bg").page, 1);
    EXPECT_EQ(find(atlas, "banner").page, 2);
    EXPECT_EQ(atlas.screenPages, (std::vector<int>{2}));
    // at() throws if the output is too short to hold this byte, so a truncated result fails the
    // test instead of reading past the end.
    const auto format = [](const std::vector<std::uint8_t>& blocks) { return blocks.at(20); };
    for (int page : {1, 2}) {
        const AtlasImage& img = atlas.pages[size_t(page)];
        // A page wider than its sprite proves that padding is present, without which the alpha
        // scan below would say nothing about it.
        EXPECT_GT(img.width, find(atlas, page == 1 ? "bg" : "banner").w) << "the page has padding";
        bool allOpaque = true;
        // Starts at byte 3 and steps by 4 to visit the alpha of each pixel, padding included.
        for (size_t i = 3; i < img.rgba.size(); i += 4) allOpaque = allOpaque && img.rgba[i] == 255;
        EXPECT_TRUE(allOpaque) << page;
        EXPECT_EQ(format(atlasBlockPage(img, atlasMipLevels(img, 2))), 1) << page;
    }
    // The mixed page holds the clear pixel of holed and clear padding, so it must not get the
    // opaque pages' format.
    EXPECT_EQ(format(atlasBlockPage(atlas.pages[0], atlasMipLevels(atlas.pages[0], 2))), 3);
}

TEST(AtlasPack, GroupsManifestMistakesAreErrors) {
    const std::vector<AtlasSpriteInput> inputs = {patterned("car_a", 4, 4, 1), patterned("car_b", 4, 4, 2)};
    struct Case {
        const char* what;
        std::vector<AtlasGroupSpec> groups;
    };
    // In the first case car_* also matches car_a, which group one has already claimed by its full
    // name.
    const std::vector<Case> cases = {
        {"a sprite in two groups", {{"one", {"A"}, {"car_a"}}, {"two", {"B"}, {"car_*"}}}},
        {"a name that is no sprite", {{"one", {"A"}, {"car_a", "car_c"}}}},
        {"a prefix that matches nothing", {{"one", {"A"}, {"bus_*"}}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(packAtlasGroups(inputs, c.groups, {64, 2}), AtlasError) << c.what;
    // In turn: a group with neither scenes nor the shown flag, a group without sprites, a manifest
    // without groups, and a list where an object is expected.
    for (const char* bad : {R"({"groups": {"g": {"scenes": [], "sprites": ["car_a"]}}})",
                            R"({"groups": {"g": {"scenes": ["A"]}}})", R"({"follows": {}})", "[]"})
        EXPECT_THROW(parseAtlasGroups(nlohmann::json::parse(bad)), AtlasError) << bad;
    const auto parsed = parseAtlasGroups(nlohmann::json::parse(
        R"({"groups": {"g": {"scenes": ["A", "B"], "sprites": ["car_*"]}}, "follows": {"A": ["B"]}})"));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].scenes, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(parsed[0].shown);
    EXPECT_NO_THROW(packAtlasGroups(inputs, parsed, {64, 2}));
    // A group shown now and then needs no scenes, and says so in the description.
    const auto shown = parseAtlasGroups(nlohmann::json::parse(R"({"groups": {"ads": {"shown": true, "sprites": ["car_b"]}}})"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].shown);
    EXPECT_TRUE(shown[0].scenes.empty());
    EXPECT_EQ(atlasJson(packAtlasGroups(inputs, shown, {64, 2}), "art").at("groups"),
              nlohmann::json::parse(R"({"ads": {"scenes": [], "pages": [1], "shown": true}})"));
}

// A disc of radius 20 at the centre of a w x h image (48 x 40: touching its top and bottom).
AtlasSpriteInput disc(const std::string& name, int w = 48, int h = 40) {
    AtlasSpriteInput s;
    s.name = name;
    s.image = AtlasImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances are measured from pixel centres, hence the 0.5. At column 24 of row 0, dx
            // is 0.5 and dy is -19.5, which gives 380.5, within 20 squared, so the disc does reach
            // the top row.
            const double dx = x + 0.5 - w * 0.5, dy = y + 0.5 - h * 0.5;
            s.image.pixel(x, y)[3] = dx * dx + dy * dy <= 400 ? 255 : 0;
        }
    return s;
}

TEST(AtlasPack, TheOctagonHoldsEveryVisiblePixelWithItsMarginAndStaysInTheImage) {
    const auto d = disc("d");
    // A margin of 3 would push the outline past the top and bottom of the image, which is how the
    // limit to the image is tested.
    for (const double margin : {0.0, 3.0}) {
        const auto hull = tightOctagon(d.image, margin);
        ASSERT_GE(hull.size(), 3u);
        EXPECT_LE(hull.size(), 8u);
        // Inside: on the inner side of every edge (clockwise on screen, y down).
        const auto inside = [&](double x, double y) {
            for (size_t i = 0; i < hull.size(); ++i) {
                const auto& a = hull[i];
                const auto& b = hull[(i + 1) % hull.size()];
                // The cross product is positive on the inner side. For a top edge from (0, 0) to
                // (10, 0), the point (5, 3) gives 30 and (5, -1) gives -10. The small tolerance
                // accepts points on the edge despite rounding.
                if ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) < -1e-9) return false;
            }
            return true;
        };
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                if (d.image.pixel(x, y)[3] == 0) continue;
                // Each corner of the pixel, and the points `margin` from it in eight directions.
                for (int a = 0; a < 8; ++a) {
                    // The factor is a quarter of pi, so a steps through the eight directions 45
                    // degrees apart. With margin 0 all eight points fall on the corner itself.
                    const double ox = margin * std::cos(a * 0.7853981634), oy = margin * std::sin(a * 0.7853981634);
                    // Subtracting 0.0 turns the int into a double, since a braced array of doubles
                    // does not accept a narrowing int.
                    for (const auto& c : {std::array<double, 2>{x - 0.0, y - 0.0}, {x + 1.0, y + 1.0},
                                          {x + 1.0, y - 0.0}, {x - 0.0, y + 1.0}})
                        EXPECT_TRUE(inside(std::clamp(c[0] + ox, 0.0, 48.0), std::clamp(c[1] + oy, 0.0, 40.0)))
                            << x << "," << y << " margin " << margin;
                }
            }
        for (const auto& c : hull) {
            EXPECT_GE(c[0], 0);
            EXPECT_LE(c[0], 48);
            EXPECT_GE(c[1], 0);
            EXPECT_LE(c[1], 40);
        }
        // The full image has an area of 1920, so the hull must stay under 1728 even with the
        // margin of 3.
        EXPECT_LT(polygonArea(hull), 0.9 * 48 * 40) << "the corners left out";
    }
    EXPECT_TRUE(tightOctagon(AtlasImage(4, 4), 1).empty()) << "nothing visible";
}

TEST(AtlasPack, OnlyASpriteWhoseHullLeavesOutEnoughCarriesOne) {
    // The disc covers a 40 x 40 area of its 64 x 64 image, so a hull saves much. The square is
    // opaque into its corners and leaves nothing to cut off.
    const Atlas atlas = packAtlas({disc("round", 64, 64), patterned("square", 48, 40, 1)}, {128, 2});
    EXPECT_GE(find(atlas, "round").hull.size(), 3u);
    EXPECT_TRUE(find(atlas, "square").hull.empty());
    const auto j = atlasJson(atlas, "art");
    EXPECT_EQ(j.at("sprites").at("round").at("hull").size(), find(atlas, "round").hull.size());
    EXPECT_FALSE(j.at("sprites").at("square").contains("hull"));
}

TEST(AtlasPack, TransparentPixelsTakeTheirNeighboursColourButStayInvisible) {
    // One row with a single coloured pixel at its left end makes the distance of each clear pixel
    // equal to its x. Its alpha of 128 shows that a partly transparent pixel also passes its
    // colour on.
    AtlasImage img(12, 1);
    auto* red = img.pixel(0, 0);
    red[0] = 200;
    red[1] = 10;
    red[2] = 20;
    red[3] = 128;
    bleedTransparentColour(img);
    for (int x = 1; x <= 8; ++x) { // the rings that filtering can reach
        const auto* p = img.pixel(x, 0);
        EXPECT_EQ(p[0], 200) << x;
        EXPECT_EQ(p[1], 10) << x;
        EXPECT_EQ(p[2], 20) << x;
        EXPECT_EQ(p[3], 0) << x;
    }
    EXPECT_EQ(img.pixel(0, 0)[3], 128);

    // With no visible pixel there is no colour to spread, so the image must come back all zero.
    AtlasImage empty(3, 3);
    bleedTransparentColour(empty);
    EXPECT_TRUE(std::all_of(empty.rgba.begin(), empty.rgba.end(), [](std::uint8_t v) { return v == 0; }));
}

} // namespace
} // namespace cw

TEST(AtlasPack, RawPageHoldsItsSizeLevelsAndEachLevelAsTheRoundedMeanOfItsBlocks) {
    cw::AtlasImage page(4, 3); // odd height: the last row drops out of the level below
    // The bottom row is 255 in each channel, so if it leaked into a smaller level the means below
    // would come out far too high.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) page.pixel(x, y)[c] = static_cast<std::uint8_t>(y == 2 ? 255 : 10 * x + y);
    const std::vector<std::uint8_t> raw = cw::atlasRawPage(page, 2);
    const std::vector<std::uint8_t> head = {'C', 'W', 'R', 'G', 'B', 'A', 1, 0, 4, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    // The 20 header bytes are followed by levels of 4 x 3, 2 x 1 and 1 x 1 texels at 4 bytes each:
    // 20 + 15 * 4 = 80 bytes. The argument 2 counts the levels below the full-size one.
    ASSERT_EQ(raw.size(), head.size() + (4 * 3 + 2 * 1 + 1 * 1) * 4);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), raw.begin()));
    EXPECT_TRUE(std::equal(page.rgba.begin(), page.rgba.end(), raw.begin() + 20));
    // Level 1 begins after the header and the 48 bytes of level 0. It holds two texels, so offset
    // 4 is its second texel and offset 8 is already level 2.
    const std::uint8_t* level1 = raw.data() + 20 + 4 * 3 * 4;
    EXPECT_EQ(level1[0], 6);  // rows 0|10 -> 5 and 1|11 -> 6, then 5|6 -> 6 (halves round up)
    EXPECT_EQ(level1[4], 26); // 20|30 -> 25, 21|31 -> 26, 25|26 -> 26
    EXPECT_EQ(level1[8], 16); // level 2 of the lone row of a 2 x 1 level: 6|26 -> 16
}
