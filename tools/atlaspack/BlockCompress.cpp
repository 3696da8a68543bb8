/*
 * Compresses RGBA pixels into 4 x 4 BC1 or BC3 blocks and expands them again. compressBlocks
 * gathers the texels and their weights for one block at a time; encodeAlpha (BC3 only) and
 * encodeColour then try several endpoint pairs and keep the one with the least error, and putAlpha
 * and putColour write the bytes. Candidates are scored with the same palette and alphaLevels that
 * decompressBlocks uses, so the search measures what decoding will really give. Two lookup tables,
 * built on first use, are kept between calls.
 */
#include "BlockCompress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace cw {

namespace {

using Texels = std::array<std::array<int, 4>, 16>; // a block's texels, row by row

// Expanding 5- and 6-bit endpoint channels to 8 bits, as the sampler does.
int expand5(int v) { return (v << 3) | (v >> 2); }
// Copying the top bits into the low ones makes the range reach both ends: 0 stays 0 and 63 becomes
// 252 | 3 = 255.
int expand6(int v) { return (v << 2) | (v >> 4); }

std::array<int, 3> unpack565(std::uint16_t c) {
    return {expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31)};
}
// Nothing is masked here, so r5 and b5 must be within 0 to 31 and g6 within 0 to 63; a larger
// value would spill into the neighbouring channel.
std::uint16_t pack565(int r5, int g6, int b5) { return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5); }

// The four colours of a four-colour block, as the sampler makes them (thirds rounded down).
std::array<std::array<int, 3>, 4> palette(std::uint16_t c0, std::uint16_t c1) {
    const auto a = unpack565(c0), b = unpack565(c1);
    std::array<std::array<int, 3>, 4> p{};
    for (int k = 0; k < 3; ++k) {
        p[0][k] = a[k];
        p[1][k] = b[k];
        // Index 2 is the blend nearer c0 and index 3 the one nearer c1. For 255 and 0 they are 170
        // and 85. kAt in encodeColour relies on this order.
        p[2][k] = (2 * a[k] + b[k]) / 3;
        p[3][k] = (a[k] + 2 * b[k]) / 3;
    }
    return p;
}

// The alpha levels of a BC3 alpha block.
std::array<int, 8> alphaLevels(int a0, int a1) {
    std::array<int, 8> v{};
    v[0] = a0;
    v[1] = a1;
    // The order of the two ends selects the mode, so swapping them changes the levels. With 255
    // and 0, codes 2 to 7 give 218, 182, 145, 109, 72 and 36.
    if (a0 > a1) {
        for (int code = 2; code < 8; ++code) v[size_t(code)] = (a0 * (8 - code) + a1 * (code - 1)) / 7;
    } else {
        // Equal ends come here as well. With 100 and 150 the four blends are 110, 120, 130 and
        // 140, and codes 6 and 7 add exact 0 and 255.
        for (int code = 2; code < 6; ++code) v[size_t(code)] = (a0 * (6 - code) + a1 * (code - 1)) / 5;
        v[6] = 0;
        v[7] = 255;
    }
    return v;
}

// For every 8-bit value, the pair of endpoint codes (of `bits` bits) whose first third-point lands
// nearest it: a block of one colour is matched far better by a blend than by its nearest endpoint.
struct ThirdPoint {
    // Indexed by the 8-bit value; each entry holds the code for c0, then the code for c1.
    std::array<std::array<std::uint8_t, 2>, 256> codes{};
    std::array<std::uint8_t, 256> error{};
};
ThirdPoint thirdPointTable(int bits) {
    ThirdPoint t;
    const int n = 1 << bits;
    for (int v = 0; v < 256; ++v) {
        int best = 1 << 30;
        for (int e0 = 0; e0 < n; ++e0)
            for (int e1 = 0; e1 < n; ++e1) {
                const int x0 = bits == 5 ? expand5(e0) : expand6(e0);
                const int x1 = bits == 5 ? expand5(e1) : expand6(e1);
                // Rounds down exactly as palette does, or the table would favour pairs that decode
                // differently. For value 4 with 5 bits, the codes 0 and 2 expand to 0 and 16 and
                // blend to 5, off by 1, while the nearest single endpoints, 0 and 8, are off by 4.
                const int err = std::abs((2 * x0 + x1) / 3 - v);
                if (err < best) {
                    best = err;
                    t.codes[size_t(v)] = {std::uint8_t(e0), std::uint8_t(e1)};
                }
            }
        t.error[size_t(v)] = std::uint8_t(best);
    }
    return t;
}
const ThirdPoint& thirdPoint5() {
    // Trying every pair for 256 values is slow, so the table is built on the first call and kept.
    // Initialising a static local is thread-safe in C++.
    static const ThirdPoint t = thirdPointTable(5);
    return t;
}
const ThirdPoint& thirdPoint6() {
    static const ThirdPoint t = thirdPointTable(6);
    return t;
}

// One candidate colour block. The indices take 2 bits per texel with texel 0 in the lowest bits,
// and they refer to c0 and c1 as stored here, after any swap.
struct ColourBlock {
    std::uint16_t c0 = 0, c1 = 0;
    std::uint32_t indices = 0;
    double error = 0;
};

// Picks each texel's nearest of the block's four colours; the weighted squared error in `error`.
ColourBlock withNearest(std::uint16_t c0, std::uint16_t c1, const Texels& px, const std::array<double, 16>& weight) {
    if (c0 < c1) std::swap(c0, c1); // four-colour mode needs the greater first
    ColourBlock b{c0, c1, 0, 0};
    const auto p = palette(c0, c1);
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestErr = 1 << 30;
        // With equal endpoints BC1 is read in three-colour mode, where index 3 means clear. Using
        // only index 0 keeps such a block opaque.
        const int candidates = c0 == c1 ? 1 : 4; // equal endpoints: index 0 says it plainly
        for (int k = 0; k < candidates; ++k) {
            int e = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = px[size_t(i)][size_t(c)] - p[size_t(k)][size_t(c)];
                e += d * d;
            }
            // A strict comparison keeps the lowest index on a tie.
            if (e < bestErr) {
                bestErr = e;
                best = k;
            }
        }
        b.indices |= std::uint32_t(best) << (2 * i);
        b.error += weight[size_t(i)] * bestErr;
    }
    return b;
}

std::uint16_t quantise565(const double c[3]) {
    // Rounds to the nearest code: 128 becomes 16 of 31 in red and blue, and 32 of 63 in green.
    const auto q = [](double v, int max) { return std::clamp(int(std::lround(v * max / 255.0)), 0, max); };
    return pack565(q(c[0], 31), q(c[1], 63), q(c[2], 31));
}

// Tries a single-colour match, then a line through the colours, then a refinement of that line,
// and returns whichever had the least error. The weights must not add up to zero, because the mean
// is divided by their sum.
ColourBlock encodeColour(const Texels& px, const std::array<double, 16>& weight) {
    double total = 0, mean[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        total += weight[size_t(i)];
        for (int c = 0; c < 3; ++c) mean[c] += weight[size_t(i)] * px[size_t(i)][size_t(c)];
    }
    for (double& m : mean) m /= total;

    // A block of one colour (within what the eye can tell): the endpoints whose third-point is nearest.
    bool flat = true;
    // Texels are compared with texel 0 in each channel, so two others may differ from each other
    // by 2 and the block still counts as flat.
    for (int i = 0; i < 16 && flat; ++i)
        for (int c = 0; c < 3 && flat; ++c) flat = std::abs(px[size_t(i)][size_t(c)] - px[0][size_t(c)]) <= 1;
    ColourBlock best;
    {
        const int r = std::clamp(int(std::lround(mean[0])), 0, 255), g = std::clamp(int(std::lround(mean[1])), 0, 255),
                  b = std::clamp(int(std::lround(mean[2])), 0, 255);
        const auto &t5 = thirdPoint5(), &t6 = thirdPoint6();
        // Each channel picks its own pair, so the mean colour lands on the blend at index 2. If
        // withNearest swaps the endpoints, the same blend moves to index 3 and nothing is lost.
        const std::uint16_t c0 = pack565(t5.codes[size_t(r)][0], t6.codes[size_t(g)][0], t5.codes[size_t(b)][0]);
        const std::uint16_t c1 = pack565(t5.codes[size_t(r)][1], t6.codes[size_t(g)][1], t5.codes[size_t(b)][1]);
        best = withNearest(c0, c1, px, weight);
        const ColourBlock plain = withNearest(quantise565(mean), quantise565(mean), px, weight);
        if (plain.error < best.error) best = plain;
        // Blocks that are not flat keep this result as the one to beat, so the line fit below can
        // never make them worse.
        if (flat) return best;
    }

    // The line through the colours: the principal axis of their spread, by power iteration.
    double cov[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const double w = weight[size_t(i)];
        const double d[3] = {px[size_t(i)][0] - mean[0], px[size_t(i)][1] - mean[1], px[size_t(i)][2] - mean[2]};
        cov[0] += w * d[0] * d[0];
        cov[1] += w * d[0] * d[1];
        cov[2] += w * d[0] * d[2];
        cov[3] += w * d[1] * d[1];
        cov[4] += w * d[1] * d[2];
        cov[5] += w * d[2] * d[2];
    }
    // Starting from the covariance's row of the widest channel: never at right angles to the axis
    // (as a fixed start such as grey is when one channel falls while another rises).
    double axis[3] = {cov[0], cov[1], cov[2]};
    if (cov[3] >= cov[0] && cov[3] >= cov[5]) {
        axis[0] = cov[1];
        axis[1] = cov[3];
        axis[2] = cov[4];
    } else if (cov[5] >= cov[0] && cov[5] >= cov[3]) {
        axis[0] = cov[2];
        axis[1] = cov[4];
        axis[2] = cov[5];
    }
    for (int it = 0; it < 8; ++it) {
        const double n[3] = {cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2],
                             cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2],
                             cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2]};
        // Scaling by the largest component keeps the numbers in range over the rounds. The axis
        // therefore does not have length 1, which len2 makes up for later.
        const double len = std::max({std::abs(n[0]), std::abs(n[1]), std::abs(n[2])});
        // A product this close to zero has no usable direction, so the previous axis is kept
        // rather than divided by it.
        if (len < 1e-9) break;
        for (int c = 0; c < 3; ++c) axis[c] = n[c] / len;
    }
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < 16; ++i) {
        if (weight[size_t(i)] <= 0) continue;
        double t = 0;
        for (int c = 0; c < 3; ++c) t += (px[size_t(i)][size_t(c)] - mean[c]) * axis[c];
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    // t is a plain dot product with an axis of any length. For axis (1, 1, 0) and a texel 10 above
    // the mean in red and green, t is 20 and len2 is 2, which leads back to an offset of 10.
    const double len2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    double e0[3], e1[3];
    for (int c = 0; c < 3; ++c) {
        e0[c] = std::clamp(mean[c] + axis[c] * hi / len2, 0.0, 255.0);
        e1[c] = std::clamp(mean[c] + axis[c] * lo / len2, 0.0, 255.0);
    }
    ColourBlock fit = withNearest(quantise565(e0), quantise565(e1), px, weight);
    if (fit.error < best.error) best = fit;

    // Least squares: the endpoints that best match the texels given which colour each took, twice over.
    for (int it = 0; it < 2; ++it) {
        static constexpr double kAt[4] = {1.0, 0.0, 2.0 / 3.0, 1.0 / 3.0}; // weight of c0 for each index
        double aa = 0, ab = 0, bb = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
        for (int i = 0; i < 16; ++i) {
            const double w = weight[size_t(i)];
            const double a = kAt[(fit.indices >> (2 * i)) & 3], b = 1 - a;
            // Sums for two equations per channel, in which each texel should equal a times the
            // first endpoint plus b times the second.
            aa += w * a * a;
            ab += w * a * b;
            bb += w * b * b;
            for (int c = 0; c < 3; ++c) {
                ax[c] += w * a * px[size_t(i)][size_t(c)];
                bx[c] += w * b * px[size_t(i)][size_t(c)];
            }
        }
        // The determinant vanishes when the texels all took the same index, as one blend cannot
        // fix two endpoints.
        const double det = aa * bb - ab * ab;
        if (std::abs(det) < 1e-9) break;
        for (int c = 0; c < 3; ++c) {
            e0[c] = std::clamp((ax[c] * bb - bx[c] * ab) / det, 0.0, 255.0);
            e1[c] = std::clamp((bx[c] * aa - ax[c] * ab) / det, 0.0, 255.0);
        }
        fit = withNearest(quantise565(e0), quantise565(e1), px, weight);
        // Each round reassigns the texels and solves again. A round that does not beat the best so
        // far ends the loop.
        if (fit.error < best.error) best = fit;
        else break;
    }
    return best;
}

// One candidate alpha block: 16 indices of 3 bits, so the low 48 bits are used. The error is a
// plain sum of squares without weights.
struct AlphaBlock {
    int a0 = 0, a1 = 0;
    std::uint64_t indices = 0;
    int error = 0;
};

// Unlike withNearest this never swaps the ends, because their order chooses between eight and six
// levels. The caller decides the mode by the order it passes.
AlphaBlock withNearestAlpha(int a0, int a1, const Texels& px) {
    AlphaBlock b{a0, a1, 0, 0};
    const auto v = alphaLevels(a0, a1);
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestErr = 1 << 30;
        for (int k = 0; k < 8; ++k) {
            const int d = px[size_t(i)][3] - v[size_t(k)];
            if (d * d < bestErr) {
                bestErr = d * d;
                best = k;
            }
        }
        b.indices |= std::uint64_t(best) << (3 * i);
        b.error += bestErr;
    }
    return b;
}

AlphaBlock encodeAlpha(const Texels& px) {
    int lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (const auto& t : px) {
        lo = std::min(lo, t[3]);
        hi = std::max(hi, t[3]);
        if (t[3] != 0 && t[3] != 255) {
            innerLo = std::min(innerLo, t[3]);
            innerHi = std::max(innerHi, t[3]);
        }
    }
    // Equal ends reproduce a constant alpha exactly at index 0, so no search is needed.
    if (lo == hi) return withNearestAlpha(lo, lo, px);
    // Eight levels between the extremes, or six between the values other than 0 and 255 plus those two
    // (soft edges of shapes mostly take the second), each tried with its ends nudged a step or two.
    AlphaBlock best = withNearestAlpha(hi, lo, px);
    if (best.error > 0)
        for (int d0 = -2; d0 <= 2; ++d0)
            for (int d1 = -2; d1 <= 2; ++d1) {
                const int a0 = std::clamp(hi + d0, 0, 255), a1 = std::clamp(lo + d1, 0, 255);
                // Nudged ends that meet or cross would switch to the six-level mode, which is
                // tried separately below.
                if (a0 <= a1) continue;
                const AlphaBlock b = withNearestAlpha(a0, a1, px);
                if (b.error < best.error) best = b;
            }
    // Still crossed means that no value other than 0 and 255 occurs. Equal zeros select the
    // six-level mode, whose codes 6 and 7 supply both.
    if (innerLo > innerHi) innerLo = innerHi = 0;
    // For alphas 0, 100, 150 and 255 this is exact, with ends 100 and 150 and the fixed 0 and 255,
    // while eight levels from 255 to 0 come no closer to 100 than 109.
    const AlphaBlock six = withNearestAlpha(innerLo, innerHi, px);
    if (six.error < best.error) best = six;
    if (best.error > 0 && innerLo < innerHi)
        for (int d0 = -2; d0 <= 2; ++d0)
            for (int d1 = -2; d1 <= 2; ++d1) {
                const int a0 = std::clamp(innerLo + d0, 0, 255), a1 = std::clamp(innerHi + d1, 0, 255);
                // Here the first end must not exceed the second, or the block would turn into the
                // eight-level kind.
                if (a0 > a1) continue;
                const AlphaBlock b = withNearestAlpha(a0, a1, px);
                if (b.error < best.error) best = b;
            }
    return best;
}

// Writes 8 bytes: both endpoints with the low byte first, then the indices, also from the lowest
// byte up, so texel 0 sits in the lowest bits of byte 4.
void putColour(const ColourBlock& b, std::uint8_t* out) {
    out[0] = std::uint8_t(b.c0 & 255);
    out[1] = std::uint8_t(b.c0 >> 8);
    out[2] = std::uint8_t(b.c1 & 255);
    out[3] = std::uint8_t(b.c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(b.indices >> (8 * i));
}

// Writes 8 bytes: the two ends, then the 48 index bits from the lowest byte up. Some indices
// straddle two bytes.
void putAlpha(const AlphaBlock& b, std::uint8_t* out) {
    out[0] = std::uint8_t(b.a0);
    out[1] = std::uint8_t(b.a1);
    for (int i = 0; i < 6; ++i) out[2 + i] = std::uint8_t(b.indices >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> compressBlocks(const std::uint8_t* rgba, int w, int h, BlockFormat format) {
    // The output is sized once and then filled through a moving pointer, 8 bytes per block for BC1
    // and 16 for BC3, so blockImageBytes has to count partial blocks at the edges as whole ones.
    std::vector<std::uint8_t> out(blockImageBytes(format, w, h));
    if (w <= 0 || h <= 0) return out;
    std::uint8_t* at = out.data();
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4) {
            Texels px{};
            std::array<double, 16> weight{};
            for (int i = 0; i < 16; ++i) {
                // Blocks that hang over the edge repeat the last column or row. With w = 6, the
                // second block reads columns 4, 5, 5 and 5, which adds no new colours to fit.
                const int x = std::min(bx + (i & 3), w - 1), y = std::min(by + (i >> 2), h - 1);
                const std::uint8_t* p = rgba + (size_t(y) * size_t(w) + size_t(x)) * 4;
                px[size_t(i)] = {p[0], p[1], p[2], format == BlockFormat::bc1 ? 255 : p[3]};
                // Colour counts for what shows of it; a clear texel's still reaches the screen a little
                // through filtering beside a visible one.
                weight[size_t(i)] = (px[size_t(i)][3] + 8) / 263.0;
            }
            // In BC3 the alpha half comes before the colour half, and decompressBlocks reads them
            // in that order.
            if (format == BlockFormat::bc3) {
                putAlpha(encodeAlpha(px), at);
                at += 8;
            }
            putColour(encodeColour(px, weight), at);
            at += 8;
        }
    return out;
}

std::vector<std::uint8_t> decompressBlocks(const std::uint8_t* blocks, int w, int h, BlockFormat format) {
    // A negative width or height counts as zero and yields an empty result. The input must hold a
    // whole block for each 4 x 4 square that the image touches.
    std::vector<std::uint8_t> out(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4);
    const std::uint8_t* at = blocks;
    for (int by = 0; by < h; by += 4)
        for (int bx = 0; bx < w; bx += 4) {
            std::array<int, 16> alpha;
            alpha.fill(255);
            if (format == BlockFormat::bc3) {
                const auto v = alphaLevels(at[0], at[1]);
                std::uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= std::uint64_t(at[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[size_t(i)] = v[(bits >> (3 * i)) & 7];
                at += 8;
            }
            const std::uint16_t c0 = std::uint16_t(at[0] | (at[1] << 8)), c1 = std::uint16_t(at[2] | (at[3] << 8));
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits |= std::uint32_t(at[4 + i]) << (8 * i);
            auto p = palette(c0, c1);
            std::array<int, 4> clear{0, 0, 0, 0};
            // Only BC1 takes its mode from the order of the endpoints; BC3 colour is read with
            // four colours whatever the order. Equal endpoints also count as three-colour, but
            // compressBlocks gives those index 0 throughout, which reads the same in both modes.
            const bool threeColour = format == BlockFormat::bc1 && c0 <= c1;
            if (threeColour) { // not written by compressBlocks, read as the sampler would
                for (int k = 0; k < 3; ++k) p[2][size_t(k)] = (p[0][size_t(k)] + p[1][size_t(k)]) / 2;
            }
            at += 8;
            for (int i = 0; i < 16; ++i) {
                const int x = bx + (i & 3), y = by + (i >> 2);
                // Drops the texels that lie beyond the image in an edge block, which
                // compressBlocks had filled with repeats.
                if (x >= w || y >= h) continue;
                const unsigned k = (bits >> (2 * i)) & 3;
                std::uint8_t* o = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
                // Index 3 in this mode is clear black, so alpha is written as 0 too instead of the
                // 255 that BC1 texels otherwise get.
                if (threeColour && k == 3) {
                    for (int c = 0; c < 4; ++c) o[c] = std::uint8_t(clear[size_t(c)]);
                    continue;
                }
                for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(p[k][size_t(c)]);
                o[3] = std::uint8_t(alpha[size_t(i)]);
            }
        }
    return out;
}

} // namespace cw
