// The engine's random generator: integer ranges exclude the upper bound, float ranges include both
// ends, and a seed reproduces the sequence.
#include "EngineTesting.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(EngineRandom, IntRangeExcludesItsUpperBoundAndReachesTheRest) {
    cw::Random r(7);
    for (auto [lo, hi] : {std::pair{0, 2}, {-3, 0}, {5, 6}, {0, 10}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.range(lo, hi);
            ASSERT_GE(v, lo);
            ASSERT_LT(v, hi);
            seen.insert(v);
        }
        EXPECT_EQ(size_t(hi - lo), seen.size()) << lo << ".." << hi;
    }
    EXPECT_EQ(5, r.range(5, 5)) << "an empty range gives its lower bound";
    EXPECT_EQ(5, r.range(5, 3));
}

TEST(EngineRandom, FloatRangeIncludesBothEnds) {
    // Seeds whose first draw is the generator's largest and smallest value.
    cw::Random top(19333426), bottom(3054910);
    EXPECT_EQ(5.0f, top.range(2.0f, 5.0f));
    EXPECT_EQ(2.0f, bottom.range(2.0f, 5.0f));
    cw::Random r(1);
    for (int i = 0; i < 10000; ++i) {
        const float v = r.range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(EngineRandom, SeedingReproducesTheSequence) {
    auto draw = [](cw::Random& r) {
        std::vector<float> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(i % 2 ? r.value() : float(r.range(0, 1000)));
        return v;
    };
    cw::Random a(42), b(42), c(43);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.setSeed(42);
    EXPECT_EQ(first, draw(a));

    cw::Harness::Options opts;
    opts.seed = 42;
    cw::Harness h(std::move(opts));
    EXPECT_EQ(first, draw(h.engine().random())) << "the engine's generator takes the harness seed";
}

} // namespace
