#pragma once
// Easing functions of the tween facility. An ease maps normalised tween time t in [0, 1] to progress,
// where 0 is the start value and 1 the end value; Back and Elastic leave [0, 1] on the way.
#include <cstddef>
#include <optional>
#include <string_view>

namespace cw {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Number of eases; the values of Ease are 0 .. kEaseCount - 1 in declaration order.
inline constexpr std::size_t kEaseCount = static_cast<std::size_t>(Ease::InOutBounce) + 1;

// Progress of `ease` at normalised time t. Every ease returns exactly 0 for t <= 0 and exactly 1 for
// t >= 1, so a tween lands on its end value; t outside [0, 1] is clamped and NaN counts as 0.
// An out-of-range enum value evaluates as Linear.
float evaluateEase(Ease ease, float t);

// The ease's name as scenes write it, identical to its enumerator ("OutBack"); "?" when out of range.
const char* easeName(Ease ease);

// Inverse of easeName: exact, case-sensitive match; std::nullopt for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);

} // namespace cw
