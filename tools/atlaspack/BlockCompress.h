#pragma once
// Block-compressed pages: straight RGBA8 images turned into the 4x4-texel blocks GPUs sample without
// unpacking them (BC1 where every texel is opaque, 8 bytes a block; BC3 with alpha, 16 bytes a block), and
// back, the way the sampler reads them, for checking the result.
//
// Blocks run left to right, then top to bottom; an edge that is not a multiple of 4 gets a last block
// whose texels past the edge repeat the edge. Each block is little-endian as the formats have it: BC3's
// 8 alpha bytes (two endpoints, sixteen 3-bit indices) come before its colour block; a colour block is two
// RGB565 endpoints, the first the greater (four-colour mode), then sixteen 2-bit indices.
#include <cstdint>
#include <vector>

namespace cw {

enum class BlockFormat : std::uint32_t { bc1 = 1, bc3 = 3 };

constexpr int blockBytes(BlockFormat f) { return f == BlockFormat::bc1 ? 8 : 16; }
constexpr std::size_t blockImageBytes(BlockFormat f, int w, int h) {
    return static_cast<std::size_t>((w + 3) / 4) * static_cast<std::size_t>((h + 3) / 4) *
           static_cast<std::size_t>(blockBytes(f));
}

// `rgba` is w x h straight RGBA8 rows from the top. With bc1 the alpha is ignored (taken as opaque).
std::vector<std::uint8_t> compressBlocks(const std::uint8_t* rgba, int w, int h, BlockFormat format);

// The texels a sampler reads from compressBlocks' output: w x h straight RGBA8 rows from the top.
std::vector<std::uint8_t> decompressBlocks(const std::uint8_t* blocks, int w, int h, BlockFormat format);

} // namespace cw
