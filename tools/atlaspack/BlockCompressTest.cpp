// Block compression of atlas pages: what the sampler reads back from the blocks, against the texels.
#include "AtlasPack.h"
#include "BlockCompress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using cw::BlockFormat;

struct Image {
    int w, h;
    std::vector<std::uint8_t> rgba;
};

Image paint(int w, int h, const std::function<std::array<int, 4>(int, int)>& texel) {
    Image img{w, h, std::vector<std::uint8_t>(size_t(w) * size_t(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto t = texel(x, y);
            for (int c = 0; c < 4; ++c) img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = std::uint8_t(t[size_t(c)]);
        }
    return img;
}

struct Errors {
    int colour = 0, alpha = 0; // largest difference of a channel, over texels with any alpha for colour
    double psnr = 0;           // over the colour of visible texels
};

Errors roundTrip(const Image& img, BlockFormat format) {
    const auto blocks = cw::compressBlocks(img.rgba.data(), img.w, img.h, format);
    EXPECT_EQ(blocks.size(), cw::blockImageBytes(format, img.w, img.h));
    const auto back = cw::decompressBlocks(blocks.data(), img.w, img.h, format);
    Errors e;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        const int a = format == BlockFormat::bc1 ? 255 : img.rgba[i + 3];
        e.alpha = std::max(e.alpha, std::abs(int(back[i + 3]) - a));
        if (a == 0) continue;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(back[i + c]) - int(img.rgba[i + c]));
            e.colour = std::max(e.colour, d);
            sum += double(d) * d;
            ++n;
        }
    }
    e.psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
    return e;
}

TEST(BlockCompress, WhatTheSamplerReadsBackStaysCloseToTheTexels) {
    struct Case {
        const char* name;
        Image image;
        BlockFormat format;
        int colour, alpha; // largest channel error allowed
        double psnr;       // least
    };
    const auto disc = [](int x, int y) { // an anti-aliased orange disc on clear texels, bled with its colour
        const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16) - 11;
        const int a = int(std::lround(std::clamp(0.5 - d, 0.0, 1.0) * 255));
        return std::array<int, 4>{240, 130, 20, a};
    };
    const Case cases[] = {
        // One colour that no endpoint holds: the blend of two matches it within a step.
        {"flat teal", paint(8, 8, [](int, int) { return std::array<int, 4>{37, 150, 171, 255}; }), BlockFormat::bc3, 2, 0, 45},
        {"flat teal, opaque format", paint(8, 8, [](int, int) { return std::array<int, 4>{37, 150, 171, 255}; }),
         BlockFormat::bc1, 2, 0, 45},
        // Two colours meeting in a block: both are endpoints, off only by their rounding to 5:6:5.
        {"hard edge", paint(8, 4, [](int x, int) { return x < 3 ? std::array<int, 4>{200, 30, 40, 255} : std::array<int, 4>{20, 60, 230, 255}; }),
         BlockFormat::bc3, 4, 0, 45},
        {"ramp", paint(16, 4, [](int x, int) { return std::array<int, 4>{x * 16, 255 - x * 8, 90, 255}; }), BlockFormat::bc1, 12, 0, 32},
        // Soft edges: the edge's alpha within what eight levels a block can hold.
        {"soft disc", paint(32, 32, disc), BlockFormat::bc3, 6, 18, 38},
        {"alpha steps", paint(4, 4, [](int x, int) { return std::array<int, 4>{255, 255, 255, x * 85}; }),
         BlockFormat::bc3, 0, 1, 45},
        // Edges that are not a multiple of 4: the last blocks repeat the edge; nothing past it shows.
        {"odd size", paint(6, 5, [](int x, int y) { return std::array<int, 4>{(x + y) * 25, 128, 255 - (x + y) * 25, 255}; }),
         BlockFormat::bc3, 26, 0, 28},
    };
    for (const Case& c : cases) {
        const Errors e = roundTrip(c.image, c.format);
        EXPECT_LE(e.colour, c.colour) << c.name;
        EXPECT_LE(e.alpha, c.alpha) << c.name;
        EXPECT_GE(e.psnr, c.psnr) << c.name;
    }
}

TEST(BlockCompress, ClearAndSolidTexelsBesideASoftEdgeKeepTheirAlphaExactly) {
    const Image img = paint(4, 4, [](int x, int) { return std::array<int, 4>{255, 255, 255, std::array{0, 90, 200, 255}[size_t(x)]}; });
    const auto blocks = cw::compressBlocks(img.rgba.data(), 4, 4, BlockFormat::bc3);
    const auto back = cw::decompressBlocks(blocks.data(), 4, 4, BlockFormat::bc3);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(back[size_t(y * 16 + 3)], 0);
        EXPECT_EQ(back[size_t(y * 16 + 15)], 255);
    }
}

TEST(BlockCompress, ColourBlocksAreAlwaysInFourColourMode) {
    // A BC1 block whose first endpoint is not the greater is read as three colours and clear black;
    // every block written must have c0 > c1, or both equal with every index 0.
    for (int v : {0, 1, 37, 128, 254, 255}) {
        const Image img = paint(4, 4, [v](int x, int y) { return std::array<int, 4>{v, (v + 40 * x) % 256, (v + 60 * y) % 256, 255}; });
        const auto blocks = cw::compressBlocks(img.rgba.data(), 4, 4, BlockFormat::bc1);
        const int c0 = blocks[0] | (blocks[1] << 8), c1 = blocks[2] | (blocks[3] << 8);
        const std::uint32_t indices = blocks[4] | (blocks[5] << 8) | (blocks[6] << 16) | (std::uint32_t(blocks[7]) << 24);
        EXPECT_TRUE(c0 > c1 || (c0 == c1 && indices == 0)) << v;
    }
}

TEST(BlockCompress, APageHoldsItsHeaderThenEveryLevelAndIsBc1OnlyWhenEveryTexelIsOpaque) {
    cw::AtlasImage page(8, 12);
    for (size_t i = 0; i < page.rgba.size(); i += 4) page.rgba[i] = page.rgba[i + 3] = 255;
    const auto levels = cw::atlasMipLevels(page, 2); // 4 x 6, 2 x 3
    ASSERT_EQ(levels.size(), 2u);
    const auto header = [](const std::vector<std::uint8_t>& b, int at) {
        return std::uint32_t(b[size_t(at)]) | (std::uint32_t(b[size_t(at) + 1]) << 8) |
               (std::uint32_t(b[size_t(at) + 2]) << 16) | (std::uint32_t(b[size_t(at) + 3]) << 24);
    };
    struct Case {
        std::uint8_t alpha;
        std::uint32_t format;
        size_t blockBytes;
    };
    for (const Case& c : {Case{255, 1, 8}, Case{254, 3, 16}}) {
        page.rgba[7] = c.alpha; // the second texel
        const auto bytes = cw::atlasBlockPage(page, levels);
        ASSERT_GE(bytes.size(), 24u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("CWBLOCK\1", 8));
        EXPECT_EQ(header(bytes, 8), 8u);
        EXPECT_EQ(header(bytes, 12), 12u);
        EXPECT_EQ(header(bytes, 16), 2u);
        EXPECT_EQ(header(bytes, 20), c.format);
        EXPECT_EQ(bytes.size(), 24 + (2 * 3 + 1 * 2 + 1 * 1) * c.blockBytes);
    }
}

} // namespace
