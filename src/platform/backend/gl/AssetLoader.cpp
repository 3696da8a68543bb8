/*
 * Finds the assets folder, turns an atlas description into pages and frames in a SpriteSheet, and
 * says how much a scene wants each page. loadAtlas drives the rest: it reads the JSON, has
 * parseAtlasJson check it, then gives each page a loader that fills in pixels later, so page sizes
 * must be known first because the frames' texture coordinates depend on them. Beside a PNG there
 * may be a .rgba or a .blocks file; with threads compiled in these are offered to the page as band
 * readers, and a page without a usable .rgba header is decoded from its PNG on a worker. Page
 * numbers in the JSON count from 0 within the atlas and are translated to the sheet's own numbers
 * before AtlasGroups is handed out.
 */
#include "platform/backend/gl/AssetLoader.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <tuple>

// Worker threads decode the pages while the caller opens its window; a browser build without threads
// decodes a page when it is first drawn.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define CW_ASSET_THREADS 1
#include <future>
#include <semaphore>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#else
// With 0 the .rgba and .blocks readers are compiled out too, so pages come from their PNGs through
// stb_image and carry no ready-made mip levels.
#define CW_ASSET_THREADS 0
#endif

#if !defined(__EMSCRIPTEN__) && defined(__unix__)
#define CW_MAP_FILES 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
// mapFileBytes then reads the whole file into memory instead.
#define CW_MAP_FILES 0
#endif

// stb_image with internal linkage: each user (this file, the shot checks) compiles its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cw {

namespace {

bool fileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

bool holdsAtlas(const std::string& dir) {
    return !dir.empty() && fileExists(dir + "/atlas.json");
}

// One page's pixels, four bytes each. rgba is level 0 and mips[0] is level 1; rgba stays empty
// when the page could not be read or decoded.
struct DecodedPage {
    std::vector<uint8_t> rgba;
    std::vector<std::vector<uint8_t>> mips;
};

#if CW_ASSET_THREADS
// Where the build puts a page ready to upload beside its PNG; empty for a page that is not a PNG.
std::string rawPath(const std::string& png) {
    // The length test comes first because compare() throws when its start lies past the end; it
    // also refuses a bare ".png".
    if (png.size() <= 4 || png.compare(png.size() - 4, 4, ".png") != 0) return {};
    return png.substr(0, png.size() - 4) + ".rgba";
}

// Whether `path` starts as a raw page of w x h (readRawPage checks the rest when it reads it).
bool hasRawPage(const std::string& path, int w, int h) {
    // An empty path opens nothing, which the test below turns into false. Just the 16 bytes up to
    // the height are read, so a file cut short further on still passes here.
    std::ifstream f(path, std::ios::binary);
    unsigned char head[16] = {};
    if (path.empty() || !f.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kMagic[8] = {'C', 'W', 'R', 'G', 'B', 'A', 1, 0};
    const auto le32 = [&](int at) {
        return uint32_t(head[at]) | (uint32_t(head[at + 1]) << 8) | (uint32_t(head[at + 2]) << 16) |
               (uint32_t(head[at + 3]) << 24);
    };
    return std::memcmp(head, kMagic, 8) == 0 && le32(8) == uint32_t(w) && le32(12) == uint32_t(h);
}

// A page the build wrote ready to upload (tools/atlaspack/AtlasPack.h, atlasRawPage): level 0 and the
// levels below it that the sampler reads. False, with nothing read, when there is none or it does not
// match its PNG's size (then the PNG is decoded).
bool readRawPage(const std::string& path, int w, int h, DecodedPage& d) {
    if (path.empty()) return false;
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    // The stream was opened at its end, so this is the file's length; it has to be taken before
    // seeking back.
    const std::streamoff size = f.tellg();
    unsigned char head[20] = {};
    f.seekg(0);
    if (size < std::streamoff(sizeof head) || !f.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    static const unsigned char kMagic[8] = {'C', 'W', 'R', 'G', 'B', 'A', 1, 0};
    // Puts the bytes together by shifting, so the result does not depend on the host's byte order:
    // 0, 4, 0, 0 gives 1024. Each byte is widened first, as shifting a promoted int by 24 could
    // overflow.
    const auto le32 = [&](int at) {
        return uint32_t(head[at]) | (uint32_t(head[at + 1]) << 8) | (uint32_t(head[at + 2]) << 16) |
               (uint32_t(head[at + 3]) << 24);
    };
    if (std::memcmp(head, kMagic, 8) != 0 || le32(8) != uint32_t(w) || le32(12) != uint32_t(h)) return false;
    // The cap bounds the loop below whatever the header claims.
    const int levels = int(std::min<uint32_t>(le32(16), 16));
    // The header and all levels must add up to exactly the file's length, so a half-written page
    // is refused before anything is allocated. A 4 x 2 page with two lower levels needs 20 + 32 +
    // 8 + 4 = 64 bytes.
    std::streamoff expected = std::streamoff(sizeof head);
    for (int l = 0, lw = w, lh = h; l <= levels; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1))
        expected += std::streamoff(lw) * lh * 4;
    if (size != expected) return false;
    // Filled on the side and moved into d at the end, so a read that fails halfway leaves d
    // untouched.
    DecodedPage out;
    out.rgba.resize(size_t(w) * size_t(h) * 4);
    if (!f.read(reinterpret_cast<char*>(out.rgba.data()), std::streamsize(out.rgba.size()))) return false;
    // Levels are stored one after another, largest first. Those past kPageMipLevels count towards
    // the length above but stay unread.
    for (int l = 1, lw = w, lh = h; l <= std::min(levels, kPageMipLevels); ++l) {
        lw = std::max(lw / 2, 1);
        lh = std::max(lh / 2, 1);
        std::vector<uint8_t> mip(size_t(lw) * size_t(lh) * 4);
        if (!f.read(reinterpret_cast<char*>(mip.data()), std::streamsize(mip.size()))) return false;
        out.mips.push_back(std::move(mip));
    }
    d = std::move(out);
    return true;
}

// The levels below level 0 that a raw page holds, from its header (hasRawPage checked the rest).
int rawPageLevels(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    unsigned char head[20] = {};
    // A header that cannot be read counts as no lower levels, leaving level 0 alone.
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    return int(std::min<uint32_t>(uint32_t(head[16]) | (uint32_t(head[17]) << 8) | (uint32_t(head[18]) << 16) |
                                      (uint32_t(head[19]) << 24),
                                  16));
}

// Hands a raw page's levels (`first` .. `levels` below level 0) to `sink` a band of rows at a time.
bool readRawBands(const std::string& path, int w, int h, int levels, int first, const SpritePage::BandSink& sink) {
    std::ifstream f(path, std::ios::binary);
    unsigned char head[20] = {};
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    // Bands of about 1 MiB keep memory low whatever the page's size: at 2048 pixels wide a row is
    // 8192 bytes, so a band is 128 rows.
    constexpr size_t kBandBytes = size_t(1) << 20;
    std::vector<uint8_t> band;
    for (int l = 0, lw = w, lh = h; l <= levels; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1)) {
        const size_t row = size_t(lw) * 4;
        if (l < first) {
            // Skipped levels still have to be stepped over, since the position of each level
            // follows from the sizes of those before it.
            f.seekg(std::streamoff(row) * lh, std::ios::cur);
            continue;
        }
        // At least one row, or the loop below would not advance when a row is larger than a band.
        const int rowsPerBand = int(std::max<size_t>(1, kBandBytes / row));
        for (int y = 0; y < lh; y += rowsPerBand) {
            const int rows = std::min(rowsPerBand, lh - y);
            band.resize(row * size_t(rows));
            // A short read can come after sink has received earlier bands, so false means the page
            // may be partly delivered, not that nothing was.
            if (!f.read(reinterpret_cast<char*>(band.data()), std::streamsize(band.size()))) return false;
            // The band buffer is reused for the next rows, so sink has to use or copy the bytes
            // before it returns.
            sink(l, y, rows, band.data());
        }
    }
    return true;
}

// Where the build puts a page block-compressed beside its PNG (tools/atlaspack/AtlasPack.h,
// atlasBlockPage); empty for a page that is not a PNG.
std::string blockPath(const std::string& png) {
    if (png.size() <= 4 || png.compare(png.size() - 4, 4, ".png") != 0) return {};
    return png.substr(0, png.size() - 4) + ".blocks";
}

// The bytes of one level in 4 x 4 pixel blocks, 8 bytes a block for format 1 and 16 for format 3.
// Sides round up to whole blocks: 10 x 6 takes 3 x 2 blocks, so 48 or 96 bytes.
size_t blockLevelBytes(int format, int w, int h) {
    return size_t((w + 3) / 4) * size_t((h + 3) / 4) * (format == 1 ? 8 : 16);
}

// The block format (1 or 3) and levels below level 0 of a block page of w x h whose length is what its
// header says; 0 when there is none or it is not one.
int blockPageFormat(const std::string& path, int w, int h, int& levels) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    unsigned char head[24] = {};
    if (path.empty() || !f) return 0;
    const std::streamoff size = f.tellg();
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    static const unsigned char kMagic[8] = {'C', 'W', 'B', 'L', 'O', 'C', 'K', 1};
    // The same little-endian reading as for raw pages. This header is 24 bytes: 8 fixed ones, then
    // width, height, level count and format.
    const auto le32 = [&](int at) {
        return uint32_t(head[at]) | (uint32_t(head[at + 1]) << 8) | (uint32_t(head[at + 2]) << 16) |
               (uint32_t(head[at + 3]) << 24);
    };
    const uint32_t format = le32(20);
    // The level count is refused above 16 here, not capped as for raw pages, which also keeps the
    // cast to int in range.
    if (std::memcmp(head, kMagic, 8) != 0 || le32(8) != uint32_t(w) || le32(12) != uint32_t(h) ||
        (format != 1 && format != 3) || le32(16) > 16)
        return 0;
    // Set before the length is checked, so the caller may use levels only when the result is not
    // 0.
    levels = int(le32(16));
    std::streamoff expected = std::streamoff(sizeof head);
    // Small levels still take a whole block each: an 8 x 8 page of format 3 with three lower
    // levels is 24 + 64 + 16 + 16 + 16 = 136 bytes.
    for (int l = 0, lw = w, lh = h; l <= levels; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1))
        expected += std::streamoff(blockLevelBytes(int(format), lw, lh));
    return size == expected ? int(format) : 0;
}

// Hands a block page's levels (`first` .. `levels` below level 0) to `sink` a band of block rows at a time.
bool readBlockBands(const std::string& path, int w, int h, int format, int levels, int first,
                    const SpritePage::BandSink& sink) {
    std::ifstream f(path, std::ios::binary);
    // Steps over the header, which blockPageFormat has already checked; format and levels must
    // come from that call.
    f.seekg(24);
    if (!f) return false;
    constexpr size_t kBandBytes = size_t(1) << 18;
    std::vector<uint8_t> band;
    for (int l = 0, lw = w, lh = h; l <= levels; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1)) {
        // A height of 4 pixels is exactly one row of blocks, the smallest unit a band can be cut
        // into.
        const size_t row = blockLevelBytes(format, lw, 4); // one row of blocks
        const int blockRows = (lh + 3) / 4;
        if (l < first) {
            f.seekg(std::streamoff(row) * blockRows, std::ios::cur);
            continue;
        }
        const int rowsPerBand = int(std::max<size_t>(1, kBandBytes / row));
        for (int b = 0; b < blockRows; b += rowsPerBand) {
            const int rows = std::min(rowsPerBand, blockRows - b);
            band.resize(row * size_t(rows));
            if (!f.read(reinterpret_cast<char*>(band.data()), std::streamsize(band.size()))) return false;
            // Positions go out in pixels, not blocks, and the last band is clipped to the level:
            // with 10 rows, the third block row starts at 8 and covers 2. The bytes still hold
            // whole blocks, and are overwritten by the next band.
            sink(l, 4 * b, std::min(4 * rows, lh - 4 * b), band.data());
        }
    }
    return true;
}
#endif

// The size in a PNG's header (its IHDR chunk comes first), without reading the rest of the file.
bool readPngSize(const std::string& path, int& w, int& h) {
    std::ifstream f(path, std::ios::binary);
    unsigned char head[24] = {};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, the "IHDR" tag at
    // 12, width at 16 and height at 20.
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    // PNG stores its numbers with the highest byte first, unlike the .rgba and .blocks headers.
    const auto be32 = [&](int at) {
        return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
               uint32_t(head[at + 3]);
    };
    const uint32_t pw = be32(16), ph = be32(20);
    // A side may be 1 to 32768 pixels, the same range parseAtlasJson accepts for "pageSizes". This
    // keeps the casts to int and the later size arithmetic in range.
    if (pw == 0 || ph == 0 || pw > 1u << 15 || ph > 1u << 15) return false;
    w = int(pw);
    h = int(ph);
    return true;
}

} // namespace

// Tries the caller's folder, CW_ASSETS_DIR, the folder compiled in (if any) and CW_BUILD_DIR's
// assets, in that order. A candidate without an atlas.json is passed over silently, so a mistyped
// one falls through to the next; an empty string means none had it.
std::string findAssetsDir(const std::string& preferred) {
    if (holdsAtlas(preferred)) return preferred;
    if (const char* env = std::getenv("CW_ASSETS_DIR"); env && holdsAtlas(env)) return env;
#ifdef CW_GL_ASSETS_DIR
    if (holdsAtlas(CW_GL_ASSETS_DIR)) return CW_GL_ASSETS_DIR;
#endif
    if (const char* build = std::getenv("CW_BUILD_DIR"); build && holdsAtlas(std::string(build) + "/assets"))
        return std::string(build) + "/assets";
    return {};
}

// Replaces out with the file's contents. When false comes from the read itself, out has already
// been resized, so its contents must not be used.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    const std::streamoff size = f.tellg();
    if (size < 0) return false;
    out.resize(size_t(size));
    f.seekg(0);
    // An empty file is a success with an empty vector.
    return size == 0 || bool(f.read(reinterpret_cast<char*>(out.data()), size));
}

// Gives read-only access to a file's bytes. data stays valid as long as the returned pointer or a
// copy of it lives, so keep it beside data. On failure it returns null and leaves data and size as
// they were.
std::shared_ptr<const void> mapFileBytes(const std::string& path, const uint8_t*& data, size_t& size) {
#if CW_MAP_FILES
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    // mmap refuses a length of 0, so an empty file takes the reading path below, as does one that
    // cannot be mapped.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t length = size_t(st.st_size);
        void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        // The mapping outlives the descriptor, which is why the file could be closed just above on
        // success and failure alike.
        if (at != MAP_FAILED) {
            data = static_cast<const uint8_t*>(at);
            size = length;
            // munmap needs the length again, so the deleter carries it.
            return std::shared_ptr<const void>(at, [length](const void* p) { ::munmap(const_cast<void*>(p), length); });
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
#endif
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (!readFileBytes(path, *bytes)) return nullptr;
    data = bytes->data();
    size = bytes->size();
    // The shared pointer still knows it owns a vector after the conversion to void, so the last
    // copy frees it properly.
    return bytes;
}

// Rates each sheet page for a scene: 3 for its own groups, 2 for pages in no group, 1 for groups
// of scenes that may follow, 0 for other groups. With page 0 grouped for "a", page 1 for "b", page
// 2 ungrouped and "b" following "a", scene "a" gives 3, 1, 2. If "a" is among the cues and
// nextCued is false, page 1 gets 0.
std::vector<uint8_t> AtlasGroups::wanted(size_t sheetPages, std::string_view scene, bool nextCued) const {
    std::vector<uint8_t> out(sheetPages, 2);
    // Raises a page's level without lowering it, so a page shared by this scene and the next keeps
    // 3. A group naming "*" matches whatever scene is asked for.
    const auto mark = [&](std::string_view s, uint8_t level) {
        for (const Group& g : groups)
            for (const std::string& name : g.scenes)
                if (name == s || name == "*")
                    for (uint32_t p : g.pages)
                        if (p < out.size()) out[p] = std::max(out[p], level);
    };
    // Must run before the marking: grouped pages drop from the default 2 to 0, or a page of an
    // unrelated scene would rank above one of the next scene.
    for (const Group& g : groups)
        for (uint32_t p : g.pages)
            if (p < out.size()) out[p] = 0;
    mark(scene, 3);
    // A scene listed in cues holds back what follows it until the caller says the next one is
    // cued.
    const bool waits = !nextCued && std::find(cues.begin(), cues.end(), scene) != cues.end();
    if (auto it = follows.find(scene); it != follows.end() && !waits)
        for (const std::string& next : it->second)
            mark(next, 1);
    return out;
}

bool parseAtlasJson(const std::string& text, std::vector<std::string>& pages,
                    std::vector<AtlasFrameRecord>& frames, std::string* error, AtlasGroups* groups,
                    std::vector<std::pair<int, int>>* pageSizes) {
    // Parsing with exceptions off turns malformed text into a discarded value, tested below. Type
    // errors and missing keys inside the document do throw, hence the try block.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("pages") || !j.contains("sprites")) {
        if (error) *error = "the atlas description is not {\"pages\": [...], \"sprites\": {...}}";
        return false;
    }
    // The output vectors are appended to as entries are read, so after a false return they may
    // hold part of the atlas; pass empty ones and drop them on failure.
    try {
        for (const auto& p : j.at("pages"))
            pages.push_back(p.get<std::string>());
        // Sizes are taken only when there is one for each page. Otherwise the list stays empty and
        // loadAtlas measures the PNGs.
        if (pageSizes && j.contains("pageSizes") && j.at("pageSizes").size() == pages.size())
            for (const auto& wh : j.at("pageSizes")) {
                const int w = wh.at(0).get<int>(), h = wh.at(1).get<int>();
                if (w <= 0 || h <= 0 || w > 1 << 15 || h > 1 << 15) {
                    if (error) *error = "the atlas description gives a page a bad size";
                    return false;
                }
                pageSizes->emplace_back(w, h);
            }
        for (const auto& [name, s] : j.at("sprites").items()) {
            AtlasFrameRecord r;
            r.name = name;
            // Page and rectangle are required, as at() throws without them; the keys tested with
            // contains() below keep the record's defaults when absent.
            r.page = s.at("page").get<int>();
            r.x = s.at("x").get<int>();
            r.y = s.at("y").get<int>();
            r.w = s.at("w").get<int>();
            r.h = s.at("h").get<int>();
            if (s.contains("pivot"))
                for (int i = 0; i < 2; ++i)
                    r.pivot[i] = s.at("pivot").at(size_t(i)).get<float>();
            if (s.contains("border"))
                for (int i = 0; i < 4; ++i)
                    r.border[i] = s.at("border").at(size_t(i)).get<float>();
            if (s.contains("ppu")) r.ppu = s.at("ppu").get<float>();
            if (s.contains("opaque")) r.opaque = s.at("opaque").get<bool>();
            if (s.contains("hull"))
                for (const auto& c : s.at("hull"))
                    r.hull.push_back({c.at(0).get<float>(), c.at(1).get<float>()});
            // loadAtlas later indexes its page list by r.page and divides by w and h without
            // checking again, so bad values have to stop here.
            if (r.page < 0 || size_t(r.page) >= pages.size() || r.w <= 0 || r.h <= 0 || r.ppu <= 0) {
                if (error) *error = "sprite \"" + name + "\" has a bad page, size or ppu";
                return false;
            }
            frames.push_back(std::move(r));
        }
        if (groups && j.contains("groups"))
            for (const auto& [name, g] : j.at("groups").items()) {
                AtlasGroups::Group group;
                group.name = name;
                group.scenes = g.at("scenes").get<std::vector<std::string>>();
                group.shown = g.value("shown", false);
                for (const auto& p : g.at("pages")) {
                    // Read as a signed int so that a negative number is seen and refused before
                    // the cast to uint32_t.
                    const int page = p.get<int>();
                    if (page < 0 || size_t(page) >= pages.size()) {
                        if (error) *error = "group \"" + name + "\" names a page the atlas does not have";
                        return false;
                    }
                    group.pages.push_back(uint32_t(page));
                }
                groups->groups.push_back(std::move(group));
            }
        if (groups && j.contains("follows"))
            for (const auto& [scene, next] : j.at("follows").items())
                groups->follows[scene] = next.get<std::vector<std::string>>();
        if (groups && j.contains("cues")) groups->cues = j.at("cues").get<std::vector<std::string>>();
        if (groups && j.contains("screenPages"))
            for (const auto& p : j.at("screenPages")) {
                const int page = p.get<int>();
                if (page < 0 || size_t(page) >= pages.size()) {
                    if (error) *error = "\"screenPages\" names a page the atlas does not have";
                    return false;
                }
                groups->screenPages.push_back(uint32_t(page));
            }
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = std::string("atlas description: ") + e.what();
        return false;
    }
    return true;
}

bool loadAtlas(const std::string& dir, const std::string& name, SpriteSheet& sheet, std::string* error,
               AtlasGroups* groups) {
    std::vector<uint8_t> bytes;
    const std::string jsonPath = dir + "/" + name + ".json";
    if (!readFileBytes(jsonPath, bytes)) {
        if (error) *error = "cannot read " + jsonPath;
        return false;
    }
    std::vector<std::string> pages;
    std::vector<AtlasFrameRecord> frames;
    // Kept local so that the caller's groups change only when the whole load succeeds.
    AtlasGroups parsed;
    std::vector<std::pair<int, int>> sizes;
    if (!parseAtlasJson(std::string(bytes.begin(), bytes.end()), pages, frames, error, &parsed, &sizes))
        return false;

    // Pages are measured now from their headers; their pixels are decoded on worker threads from now on
    // (the first upload waits for them), or when first drawn where there are no threads.
    std::vector<uint32_t> pageIndex;
    // Runs parallel to pageIndex; both are indexed by the page's number in the JSON, not in the
    // sheet.
    std::vector<std::pair<int, int>> pageSize;
#if CW_ASSET_THREADS
    // Two pages decode at a time: each holds twice its pixels while it decodes, and the window being
    // opened meanwhile needs the CPU too.
    auto slots = std::make_shared<std::counting_semaphore<>>(2);
#if defined(__GLIBC__)
    // Page-sized buffers go back to the system when freed (once uploaded) instead of staying in the
    // decoding threads' heaps, where they would count against the process for good.
    static const bool mmapLargeBuffers = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;
    (void)mmapLargeBuffers;
#endif
#endif
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string path = dir + "/" + pages[i];
        int w = 0, h = 0;
        // A size from the JSON lets a page be added before its PNG exists; without one, the PNG
        // must be readable now or the load fails.
        const bool sized = i < sizes.size();
        if (sized) {
            std::tie(w, h) = sizes[i];
        } else if (!readPngSize(path, w, h)) {
            if (error) *error = "cannot read " + path + " as a PNG";
            return false;
        }
        auto missing = std::make_shared<bool>(false); // said once, not on every frame that wants it
        // Captures by value because it runs after this iteration is over. The missing flag sits
        // behind a pointer so that copies of the lambda share it and its const call operator can
        // still set it.
        auto decode = [path, w, h, sized, missing]() {
            DecodedPage d;
#if CW_ASSET_THREADS
            // Falls through to the PNG when the raw page is absent, has another size or is
            // incomplete.
            if (readRawPage(rawPath(path), w, h, d)) return d;
#endif
            std::vector<uint8_t> png;
            if (!readFileBytes(path, png)) {
                // An absent file is expected for a page whose size came from the JSON, so it is
                // mere information; a page measured from its own PNG was there a moment ago, so it
                // is an error.
                if (!sized) logError("atlas page " + path + " cannot be read");
                else if (!*missing) logInfo("atlas page " + path + " is not here yet");
                *missing = true;
                return d;
            }
            int dw = 0, dh = 0, dn = 0;
            // The final 4 asks for RGBA whatever the file holds, which the size arithmetic below
            // relies on; dn receives the file's own channel count and is not used.
            stbi_uc* px = stbi_load_from_memory(png.data(), int(png.size()), &dw, &dh, &dn, 4);
            // Frames' texture coordinates are computed from w and h, so an image of another size
            // would show the wrong parts and is refused, leaving rgba empty.
            if (px && dw == w && dh == h)
                d.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
            else
                logError("atlas page " + path +
                         " does not decode: " + (px ? "size changed" : stbi_failure_reason()));
            if (px) stbi_image_free(px);
#if CW_ASSET_THREADS
            // The levels the sampler reads, made here rather than by the GL on the first frame.
            int lw = w, lh = h;
            const std::vector<uint8_t>* above = &d.rgba;
            for (int level = 1; level <= kPageMipLevels && !d.rgba.empty() && (lw > 1 || lh > 1); ++level) {
                // Each level is made from the one above it, with that level's size. The result is
                // complete before push_back can move the vectors that above points into, and above
                // is set anew afterwards.
                d.mips.push_back(halveRgba(*above, lw, lh));
                lw = std::max(lw / 2, 1);
                lh = std::max(lh / 2, 1);
                above = &d.mips.back();
            }
#endif
            return d;
        };
#if CW_ASSET_THREADS
        // A std::function because the two branches store lambdas of different types.
        std::function<void(SpritePage&)> load;
        if (hasRawPage(rawPath(path), w, h)) {
            // Read when uploaded, by whichever thread uploads it: reading is quick, and pages read
            // ahead of the uploads would all sit in memory at once.
            load = [decode](SpritePage& p) {
                DecodedPage d = decode();
                p.rgba = std::move(d.rgba);
                p.mips = std::move(d.mips);
            };
        } else {
            // std::function needs a copyable callable and a future is not one, so it sits behind a
            // shared pointer. Destroying a future from std::async waits for its thread, so
            // dropping a page whose result was not taken can block.
            auto job = std::make_shared<std::future<DecodedPage>>(
                std::async(std::launch::async, [decode = std::move(decode), slots] {
                    // The slot is taken inside the thread, so this loop starts all jobs without
                    // waiting for any of them to decode.
                    slots->acquire();
                    DecodedPage d = decode();
                    slots->release();
                    return d;
                }));
            // The first load takes what the worker decoded; a page dropped since decodes again.
            load = [job, decode](SpritePage& p) {
                DecodedPage d = job->valid() ? job->get() : decode();
                p.rgba = std::move(d.rgba);
                p.mips = std::move(d.mips);
            };
        }
#else
        auto load = [decode](SpritePage& p) { p.rgba = decode().rgba; };
#endif
        // Added without pixels, since the loader supplies them later. The returned number is kept
        // because the sheet may already hold other pages.
        pageIndex.push_back(sheet.addPage(w, h, {}, std::move(load)));
#if CW_ASSET_THREADS
        if (hasRawPage(rawPath(path), w, h)) {
            // Relies on addPage having put the new page last.
            SpritePage& added = sheet.pages().back();
            added.bandLevels = std::min(rawPageLevels(rawPath(path)), kPageMipLevels);
            // Holds copies of the path and sizes because it is called after loadAtlas has
            // returned. Its level count is the capped one, so sink gets no level beyond
            // kPageMipLevels.
            added.readBands = [raw = rawPath(path), w, h, levels = added.bandLevels](const SpritePage::BandSink& sink,
                                                                                  int first) {
                return readRawBands(raw, w, h, levels, first, sink);
            };
        }
        int blockLevels = 0;
        // A page can have block data as well as raw bands or a PNG loader; a format of 0 leaves
        // its block fields alone.
        if (const int format = blockPageFormat(blockPath(path), w, h, blockLevels)) {
            SpritePage& added = sheet.pages().back();
            added.blockFormat = format;
            added.blockLevels = std::min(blockLevels, kPageMipLevels);
            added.readBlocks = [blocks = blockPath(path), w, h, format,
                                levels = added.blockLevels](const SpritePage::BandSink& sink, int first) {
                return readBlockBands(blocks, w, h, format, levels, first, sink);
            };
        }
#endif
        pageSize.push_back({w, h});
    }
    // A screen page holds as few pixels per canvas unit as the least of its sprites.
    for (uint32_t p : parsed.screenPages) {
        // 0 stands for no sprite seen yet, and remains the result for a screen page without
        // sprites. Sprites at 2 and 1.5 give 1.5.
        float ppu = 0;
        for (const AtlasFrameRecord& r : frames)
            if (uint32_t(r.page) == p) ppu = ppu > 0 ? std::min(ppu, r.ppu) : r.ppu;
        sheet.pages()[pageIndex[p]].screenPpu = ppu;
    }
    for (const AtlasFrameRecord& r : frames) {
        const auto [pw, ph] = pageSize[size_t(r.page)];
        SpriteFrame f;
        f.page = pageIndex[size_t(r.page)];
        // Texture coordinates are fractions of the page, with v growing downwards from the top
        // row: x 256 and w 128 on a page 1024 wide give 0.25 to 0.375.
        f.u0 = float(r.x) / float(pw);
        f.u1 = float(r.x + r.w) / float(pw);
        f.vTop = float(r.y) / float(ph);
        f.vBottom = float(r.y + r.h) / float(ph);
        f.width = r.w;
        f.height = r.h;
        f.pivot = {r.pivot[0], r.pivot[1]};
        for (int i = 0; i < 4; ++i)
            f.border[i] = r.border[i];
        f.ppu = r.ppu;
        f.opaque = r.opaque;
        // Fewer than three points enclose no area and more than kMaxHull do not fit the frame's
        // array; such a hull is left out whole, not cut short.
        if (r.hull.size() >= 3 && r.hull.size() <= size_t(SpriteFrame::kMaxHull)) {
            f.hullCount = uint8_t(r.hull.size());
            // Turns pixels measured from the sprite's top left into fractions with y pointing up:
            // in a 40 x 20 sprite, the point (10, 5) becomes (0.25, 0.75).
            for (size_t i = 0; i < r.hull.size(); ++i)
                f.hull[i] = {r.hull[i][0] / float(r.w), 1.0f - r.hull[i][1] / float(r.h)};
        }
        sheet.addFrame(r.name, f);
    }
    // One shown group is enough to mark a page that several groups share.
    for (const AtlasGroups::Group& g : parsed.groups)
        for (uint32_t p : g.pages)
            if (g.shown) sheet.pages()[pageIndex[p]].whenShown = true;
    if (groups) {
        // Has to come after the loops above, which still look pages up by their JSON numbers;
        // wanted() then works with sheet numbers.
        for (AtlasGroups::Group& g : parsed.groups)
            for (uint32_t& p : g.pages)
                p = pageIndex[p];
        for (uint32_t& p : parsed.screenPages)
            p = pageIndex[p];
        // Describes the atlas as one run of pages, which holds as long as the sheet numbers added
        // pages consecutively. An atlas without pages gives 0 and 0.
        parsed.firstPage = pageIndex.empty() ? 0 : pageIndex.front();
        parsed.pageCount = uint32_t(pageIndex.size());
        *groups = std::move(parsed);
    }
    return true;
}

} // namespace cw
