#include "platform/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace cw {

namespace {

using EaseFn = float (*)(float);

constexpr float kPi = std::numbers::pi_v<float>;

// Back overshoot: the classic 1.70158 gives a 10 % overshoot; InOutBack scales it by 1.525 so each
// half overshoots by the same 10 %.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Elastic oscillation: period 0.3 of the tween for In/Out and 0.45 (0.3 * 1.5) for InOut, with the
// phase chosen so the sine passes zero at the ends. The angular speeds below are 2 pi / (10 * period)
// because the time inside sin() is pre-scaled by 10 (by 20 for InOut).
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

constexpr float kBounceScale = 7.5625f; // 1 / (1 / 2.75)^2: the first arc reaches 1 at t = 1 / 2.75
constexpr float kBounceStep = 2.75f;

float linear(float t) {
    return t;
}

float inSine(float t) {
    return 1.0f - std::cos(t * kPi / 2.0f);
}
float outSine(float t) {
    return std::sin(t * kPi / 2.0f);
}
float inOutSine(float t) {
    return -(std::cos(kPi * t) - 1.0f) / 2.0f;
}

// Power family: In = t^n, Out = 1 - (1 - t)^n, InOut joins a half-size In and Out at t = 0.5.
template <int N> float power(float x) {
    float r = x;
    for (int i = 1; i < N; ++i)
        r *= x;
    return r;
}
template <int N> float inPower(float t) {
    return power<N>(t);
}
template <int N> float outPower(float t) {
    return 1.0f - power<N>(1.0f - t);
}
template <int N> float inOutPower(float t) {
    return t < 0.5f ? power<N>(2.0f * t) / 2.0f : 1.0f - power<N>(2.0f - 2.0f * t) / 2.0f;
}

float inExpo(float t) {
    return std::exp2(10.0f * t - 10.0f);
}
float outExpo(float t) {
    return 1.0f - std::exp2(-10.0f * t);
}
float inOutExpo(float t) {
    return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f : (2.0f - std::exp2(10.0f - 20.0f * t)) / 2.0f;
}

// Clamps a rounding-negative argument near the ends to 0 before the root.
float safeSqrt(float x) {
    return std::sqrt(x > 0.0f ? x : 0.0f);
}
float inCirc(float t) {
    return 1.0f - safeSqrt(1.0f - t * t);
}
float outCirc(float t) {
    return safeSqrt(1.0f - (t - 1.0f) * (t - 1.0f));
}
float inOutCirc(float t) {
    const float u = 2.0f * t;
    return t < 0.5f ? (1.0f - safeSqrt(1.0f - u * u)) / 2.0f
                    : (safeSqrt(1.0f - (u - 2.0f) * (u - 2.0f)) + 1.0f) / 2.0f;
}

float inBack(float t) {
    return (kBack + 1.0f) * t * t * t - kBack * t * t;
}
float outBack(float t) {
    const float u = t - 1.0f;
    return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
}
float inOutBack(float t) {
    const float u = 2.0f * t;
    if (t < 0.5f) return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
    const float v = u - 2.0f;
    return (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f) / 2.0f;
}

float inElastic(float t) {
    return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
}
float outElastic(float t) {
    return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
}
float inOutElastic(float t) {
    const float wave = std::sin((20.0f * t - 11.125f) * kElasticInOut);
    return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * wave) / 2.0f
                    : std::exp2(10.0f - 20.0f * t) * wave / 2.0f + 1.0f;
}

// Four parabolic arcs of falling height: 1, 0.25, 0.0625, 0.015625 below the top.
float outBounce(float t) {
    if (t < 1.0f / kBounceStep) return kBounceScale * t * t;
    if (t < 2.0f / kBounceStep) {
        const float u = t - 1.5f / kBounceStep;
        return kBounceScale * u * u + 0.75f;
    }
    if (t < 2.5f / kBounceStep) {
        const float u = t - 2.25f / kBounceStep;
        return kBounceScale * u * u + 0.9375f;
    }
    const float u = t - 2.625f / kBounceStep;
    return kBounceScale * u * u + 0.984375f;
}
float inBounce(float t) {
    return 1.0f - outBounce(1.0f - t);
}
float inOutBounce(float t) {
    return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
}

struct EaseEntry {
    Ease ease;
    const char* name;
    EaseFn fn;
};

// Indexed by the enum value; the static_assert below keeps it in step with the enum.
constexpr std::array<EaseEntry, kEaseCount> kEases{{
    {Ease::Linear, "Linear", linear},
    {Ease::InSine, "InSine", inSine},
    {Ease::OutSine, "OutSine", outSine},
    {Ease::InOutSine, "InOutSine", inOutSine},
    {Ease::InQuad, "InQuad", inPower<2>},
    {Ease::OutQuad, "OutQuad", outPower<2>},
    {Ease::InOutQuad, "InOutQuad", inOutPower<2>},
    {Ease::InCubic, "InCubic", inPower<3>},
    {Ease::OutCubic, "OutCubic", outPower<3>},
    {Ease::InOutCubic, "InOutCubic", inOutPower<3>},
    {Ease::InQuart, "InQuart", inPower<4>},
    {Ease::OutQuart, "OutQuart", outPower<4>},
    {Ease::InOutQuart, "InOutQuart", inOutPower<4>},
    {Ease::InQuint, "InQuint", inPower<5>},
    {Ease::OutQuint, "OutQuint", outPower<5>},
    {Ease::InOutQuint, "InOutQuint", inOutPower<5>},
    {Ease::InExpo, "InExpo", inExpo},
    {Ease::OutExpo, "OutExpo", outExpo},
    {Ease::InOutExpo, "InOutExpo", inOutExpo},
    {Ease::InCirc, "InCirc", inCirc},
    {Ease::OutCirc, "OutCirc", outCirc},
    {Ease::InOutCirc, "InOutCirc", inOutCirc},
    {Ease::InBack, "InBack", inBack},
    {Ease::OutBack, "OutBack", outBack},
    {Ease::InOutBack, "InOutBack", inOutBack},
    {Ease::InElastic, "InElastic", inElastic},
    {Ease::OutElastic, "OutElastic", outElastic},
    {Ease::InOutElastic, "InOutElastic", inOutElastic},
    {Ease::InBounce, "InBounce", inBounce},
    {Ease::OutBounce, "OutBounce", outBounce},
    {Ease::InOutBounce, "InOutBounce", inOutBounce},
}};

constexpr bool tableMatchesEnum() {
    for (std::size_t i = 0; i < kEases.size(); ++i)
        if (static_cast<std::size_t>(kEases[i].ease) != i) return false;
    return true;
}
static_assert(tableMatchesEnum(), "kEases must list every Ease in enum order");

const EaseEntry* entry(Ease ease) {
    const auto index = static_cast<std::size_t>(ease);
    return index < kEases.size() ? &kEases[index] : nullptr;
}

} // namespace

float evaluateEase(Ease ease, float t) {
    // The ends are pinned here rather than in each formula: several formulas only reach 0 or 1 up to
    // rounding (Back's (c + 1) - c, Elastic's sine), and tweens must finish exactly on their values.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const EaseEntry* e = entry(ease);
    return e ? e->fn(t) : t;
}

const char* easeName(Ease ease) {
    const EaseEntry* e = entry(ease);
    return e ? e->name : "?";
}

std::optional<Ease> easeFromName(std::string_view name) {
    for (const EaseEntry& e : kEases)
        if (name == e.name) return e.ease;
    return std::nullopt;
}

} // namespace cw
