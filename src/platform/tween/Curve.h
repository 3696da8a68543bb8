#pragma once
// Keyframed animation curve: scene-authored eases (a curve from (0, 0) to (1, 1) used in place of a
// named Ease, evaluated at normalised tween time) and animator tracks (evaluated in seconds).
// Between two keys the curve is a cubic Hermite segment; outside the key range it holds the first or
// last value.
#include <limits>
#include <utility>
#include <vector>

namespace cw {

// Tangents are slopes in value units per time unit. An infinite tangent (kStepTangent) makes the
// segment it touches constant: the curve holds the earlier key's value and jumps at the later key.
struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;  // slope arriving at this key from the previous one
    float outTangent = 0.0f; // slope leaving this key towards the next one
};

class Curve {
public:
    static constexpr float kStepTangent = std::numeric_limits<float>::infinity();

    // (time, value) pairs as the builders take them.
    using Points = std::vector<std::pair<float, float>>;

    Curve() = default;
    // Keys in any order; they are sorted by time (keys sharing a time keep their order, and the
    // curve jumps from the first to the last of them at that time).
    explicit Curve(std::vector<CurveKey> keys);

    // Through the points with tangents chosen so that the curve never leaves the range of the data
    // between two keys: monotonic data gives a monotonic curve, and a local extremum of the data is
    // flat. Overshoot is therefore only ever authored, as a key beyond the end value (a wobble).
    static Curve smooth(Points points);
    // Straight segments between the points (each key's in and out slope are its two secants).
    static Curve linear(Points points);
    // Holds each point's value until the next point's time.
    static Curve step(Points points);

    // Value at t (same time units as the keys). 0 for an empty curve, the key's value for one key;
    // exactly the first/last value at or beyond the ends and exactly a key's value at its time.
    // NaN evaluates as the start of the curve.
    float evaluate(float t) const;

    const std::vector<CurveKey>& keys() const { return m_keys; }
    bool empty() const { return m_keys.empty(); }

private:
    std::vector<CurveKey> m_keys;
};

} // namespace cw
