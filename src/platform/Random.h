#pragma once
// The engine's one random generator (xoshiro128**), seedable for tests and replays.
#include <cstdint>

namespace cw {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint32_t next();
    // Integer in [min, max): the upper bound is excluded (min when max <= min).
    int range(int min, int max);
    // Float in [min, max]: both ends included.
    float range(float min, float max);
    // Float in [0, 1].
    float value();

private:
    uint32_t m_s[4];
};

} // namespace cw
