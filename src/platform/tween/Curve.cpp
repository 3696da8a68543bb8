#include "platform/tween/Curve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace cw {

namespace {

bool byTime(const CurveKey& a, const CurveKey& b) {
    return a.time < b.time;
}

// Keys from points, sorted by time, all tangents zero.
std::vector<CurveKey> keysFrom(Curve::Points points) {
    std::vector<CurveKey> keys;
    keys.reserve(points.size());
    for (const auto& [time, value] : points)
        keys.push_back({time, value, 0.0f, 0.0f});
    std::stable_sort(keys.begin(), keys.end(), byTime);
    return keys;
}

// Slope of the segment from key k to key k + 1; a zero-width segment (a jump) counts as flat so it
// neither feeds an infinite slope into its neighbours' tangents nor makes them overshoot.
float secant(const std::vector<CurveKey>& keys, std::size_t k) {
    const float h = keys[k + 1].time - keys[k].time;
    return h > 0.0f ? (keys[k + 1].value - keys[k].value) / h : 0.0f;
}

float width(const std::vector<CurveKey>& keys, std::size_t k) {
    return keys[k + 1].time - keys[k].time;
}

int sign(float x) {
    return (x > 0.0f) - (x < 0.0f);
}

// End tangent from the two segments next to the end (h0, d0 the end segment, h1, d1 its neighbour):
// a three-point estimate, limited so that the end segment cannot leave the range of its two keys.
float endTangent(float h0, float d0, float h1, float d1) {
    if (h0 + h1 <= 0.0f) return 0.0f;
    float m = ((2.0f * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (sign(m) != sign(d0)) return 0.0f;
    if (sign(d0) != sign(d1) && std::fabs(m) > 3.0f * std::fabs(d0)) m = 3.0f * d0;
    return m;
}

} // namespace

Curve::Curve(std::vector<CurveKey> keys) : m_keys(std::move(keys)) {
    std::stable_sort(m_keys.begin(), m_keys.end(), byTime);
}

Curve Curve::smooth(Points points) {
    std::vector<CurveKey> keys = keysFrom(std::move(points));
    const std::size_t n = keys.size();
    std::vector<float> slope(n, 0.0f);
    if (n == 2) {
        slope[0] = slope[1] = secant(keys, 0);
    } else if (n > 2) {
        // Interior keys: weighted harmonic mean of the two secants, zero where the data turns. Slopes
        // of at most three times either secant keep every segment within its keys' values.
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const float dPrev = secant(keys, k - 1);
            const float dNext = secant(keys, k);
            if (dPrev * dNext <= 0.0f) continue;
            const float hPrev = width(keys, k - 1);
            const float hNext = width(keys, k);
            const float wPrev = 2.0f * hNext + hPrev;
            const float wNext = hNext + 2.0f * hPrev;
            slope[k] = (wPrev + wNext) / (wPrev / dPrev + wNext / dNext);
        }
        slope[0] = endTangent(width(keys, 0), secant(keys, 0), width(keys, 1), secant(keys, 1));
        slope[n - 1] =
            endTangent(width(keys, n - 2), secant(keys, n - 2), width(keys, n - 3), secant(keys, n - 3));
    }
    for (std::size_t k = 0; k < n; ++k)
        keys[k].inTangent = keys[k].outTangent = slope[k];
    Curve curve;
    curve.m_keys = std::move(keys);
    return curve;
}

Curve Curve::linear(Points points) {
    std::vector<CurveKey> keys = keysFrom(std::move(points));
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        const float d = secant(keys, k);
        keys[k].outTangent = d;
        keys[k + 1].inTangent = d;
    }
    if (!keys.empty()) {
        // The outer tangents only matter to a caller that appends keys; continue the end slopes.
        keys.front().inTangent = keys.front().outTangent;
        keys.back().outTangent = keys.back().inTangent;
    }
    Curve curve;
    curve.m_keys = std::move(keys);
    return curve;
}

Curve Curve::step(Points points) {
    std::vector<CurveKey> keys = keysFrom(std::move(points));
    for (CurveKey& key : keys)
        key.inTangent = key.outTangent = kStepTangent;
    Curve curve;
    curve.m_keys = std::move(keys);
    return curve;
}

float Curve::evaluate(float t) const {
    if (m_keys.empty()) return 0.0f;
    if (!(t > m_keys.front().time)) return m_keys.front().value;
    if (t >= m_keys.back().time) return m_keys.back().value;

    // front.time < t < back.time, so the segment exists and has positive width; at a key's own time
    // the segment starting there is chosen, which returns the key's value exactly.
    const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                                       [](float time, const CurveKey& key) { return time < key.time; });
    const CurveKey& a = *(next - 1);
    const CurveKey& b = *next;
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are per time unit; the Hermite basis works in segment-normalised time, hence dt.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

} // namespace cw
