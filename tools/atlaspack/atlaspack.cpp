// atlaspack: packs rasterised sprites into texture pages at build time.
//
//   atlaspack --out DIR --name NAME --max-size 2048 --padding 2 [--scale S] [--raw-mips N] [--groups FILE]
//             input.png...
//
// With --groups, FILE names the sprites that only some scenes draw (see packAtlasGroups); each group
// gets pages of its own, and the description says which scenes need which pages; the sprites its
// "screen" list names (never zoomed by a camera) get pages of their own within their group.
// Writes DIR/NAME_0.png, NAME_1.png, ... and DIR/NAME.json (format in AtlasPack.h); with --raw-mips,
// also NAME_0.rgba, ...: each page with N mip levels, ready to upload without decoding, and NAME_0.blocks,
// ...: the same block-compressed. The sprite name
// is the input's file stem. An optional sidecar next to an input, "<stem>.meta.json", holds
// {"pivot":[px,py],"border":[l,b,r,t],"ppu":z[,"anchors":{name:[x,y]}][,"outline":[[x,y],...]]} with the
// border, anchors and outline in canvas units; without one the
// sprite gets pivot (0.5, 0.5), no border and ppu = --scale (default 1).
// Exit status: 0 done, 1 bad input (message on stderr), 2 bad command line.
#include "AtlasPack.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

struct CommandLine {
    fs::path outDir;
    std::string name;
    int maxSize = 2048;
    int padding = 2;
    double scale = 1.0;
    int rawMips = -1; // < 0: no raw pages
    fs::path groups;  // empty: one group, every page shared
    std::vector<fs::path> inputs;
};

std::optional<CommandLine> parseCommandLine(int argc, char** argv) {
    CommandLine cl;
    bool haveOut = false;
    bool haveName = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (arg == "--out" && hasValue) {
                cl.outDir = argv[++i];
                haveOut = true;
            } else if (arg == "--name" && hasValue) {
                cl.name = argv[++i];
                haveName = !cl.name.empty();
            } else if (arg == "--max-size" && hasValue) {
                cl.maxSize = std::stoi(argv[++i]);
            } else if (arg == "--padding" && hasValue) {
                cl.padding = std::stoi(argv[++i]);
            } else if (arg == "--raw-mips" && hasValue) {
                cl.rawMips = std::stoi(argv[++i]);
            } else if (arg == "--groups" && hasValue) {
                cl.groups = argv[++i];
            } else if (arg == "--scale" && hasValue) {
                cl.scale = std::stod(argv[++i]);
            } else if (arg.starts_with("--")) {
                return std::nullopt;
            } else {
                cl.inputs.emplace_back(arg);
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (!haveOut || !haveName || cl.inputs.empty() || cl.scale <= 0)
        return std::nullopt;
    return cl;
}

cw::AtlasImage loadPng(const fs::path& path) {
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    if (!data)
        throw cw::AtlasError("cannot read " + path.string() + ": " + stbi_failure_reason());
    cw::AtlasImage img(w, h);
    std::copy(data, data + img.rgba.size(), img.rgba.begin());
    stbi_image_free(data);
    return img;
}

// Reads the sidecar the SVG step writes; values missing from it keep their defaults.
void applySidecar(const fs::path& png, cw::AtlasSpriteInput& sprite) {
    fs::path meta = png;
    meta.replace_extension(".meta.json");
    if (!fs::exists(meta))
        return;
    std::ifstream in(meta);
    nlohmann::json j;
    try {
        in >> j;
        if (j.contains("anchors")) sprite.anchors = j.at("anchors");
        if (j.contains("outline")) sprite.outline = j.at("outline");
        if (j.contains("ppu"))
            sprite.ppu = j.at("ppu").get<double>();
        if (j.contains("pivot")) {
            const auto p = j.at("pivot").get<std::vector<double>>();
            if (p.size() != 2)
                throw cw::AtlasError("pivot needs two numbers");
            sprite.pivot = {p[0], p[1]};
        }
        if (j.contains("border")) {
            const auto b = j.at("border").get<std::vector<double>>();
            if (b.size() != 4)
                throw cw::AtlasError("border needs four numbers");
            for (size_t i = 0; i < 4; ++i)
                sprite.border[i] = static_cast<int>(std::lround(b[i] * sprite.ppu));
        }
    } catch (const nlohmann::json::exception& e) {
        throw cw::AtlasError(meta.string() + ": " + e.what());
    } catch (const cw::AtlasError& e) {
        throw cw::AtlasError(meta.string() + ": " + e.what());
    }
    if (sprite.ppu <= 0)
        throw cw::AtlasError(meta.string() + ": ppu must be positive");
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw cw::AtlasError("cannot write " + path.string());
}

int run(const CommandLine& cl) {
    // The description is the build's record of this step: drop it first and write it last, so a run
    // that fails half-way leaves none and the build runs the step again.
    const fs::path description = cl.outDir / (cl.name + ".json");
    fs::remove(description);

    std::vector<cw::AtlasSpriteInput> sprites;
    for (const auto& input : cl.inputs) {
        cw::AtlasSpriteInput s;
        s.name = input.stem().string();
        s.image = loadPng(input);
        s.ppu = cl.scale;
        applySidecar(input, s);
        sprites.push_back(std::move(s));
    }
    cw::Atlas atlas;
    if (cl.groups.empty()) {
        atlas = cw::packAtlas(std::move(sprites), {cl.maxSize, cl.padding});
    } else {
        std::ifstream in(cl.groups);
        nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
        if (!in.is_open() || manifest.is_discarded())
            throw cw::AtlasError("cannot read " + cl.groups.string() + " as JSON");
        atlas = cw::packAtlasGroups(std::move(sprites), cw::parseAtlasGroups(manifest), {cl.maxSize, cl.padding},
                                     cw::parseAtlasScreenSprites(manifest));
        if (manifest.contains("follows")) atlas.follows = manifest.at("follows");
        if (manifest.contains("cues")) atlas.cues = manifest.at("cues");
    }

    fs::create_directories(cl.outDir);
    for (size_t i = 0; i < atlas.pages.size(); ++i) {
        const auto& page = atlas.pages[i];
        const fs::path path = cl.outDir / cw::atlasPageFileName(cl.name, static_cast<int>(i));
        if (!stbi_write_png(path.string().c_str(), page.width, page.height, 4, page.rgba.data(), page.width * 4))
            throw cw::AtlasError("cannot write " + path.string());
        const fs::path raw = cl.outDir / cw::atlasRawPageFileName(cl.name, static_cast<int>(i));
        const fs::path blocks = cl.outDir / cw::atlasBlockPageFileName(cl.name, static_cast<int>(i));
        if (cl.rawMips >= 0) {
            const std::vector<std::uint8_t> bytes = cw::atlasRawPage(page, cl.rawMips);
            writeFile(raw, std::string(bytes.begin(), bytes.end()));
            const std::vector<std::uint8_t> compressed = cw::atlasBlockPage(page, cw::atlasMipLevels(page, cl.rawMips));
            writeFile(blocks, std::string(compressed.begin(), compressed.end()));
        } else {
            fs::remove(raw); // a raw page of an earlier build must not outlive its PNG
            fs::remove(blocks);
        }
    }
    // Pages left over from an earlier, larger atlas would otherwise linger beside the new one.
    for (int i = static_cast<int>(atlas.pages.size());; ++i) {
        fs::remove(cl.outDir / cw::atlasRawPageFileName(cl.name, i));
        fs::remove(cl.outDir / cw::atlasBlockPageFileName(cl.name, i));
        const fs::path stale = cl.outDir / cw::atlasPageFileName(cl.name, i);
        if (!fs::remove(stale))
            break;
    }
    writeFile(description, cw::atlasJson(atlas, cl.name).dump(1) + "\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto cl = parseCommandLine(argc, argv);
    if (!cl) {
        std::cerr << "usage: atlaspack --out DIR --name NAME [--max-size 2048] [--padding 2] [--scale S] "
                     "[--raw-mips N] [--groups FILE] input.png...\n";
        return 2;
    }
    try {
        return run(*cl);
    } catch (const std::exception& e) {
        std::cerr << "atlaspack: " << e.what() << "\n";
        return 1;
    }
}
