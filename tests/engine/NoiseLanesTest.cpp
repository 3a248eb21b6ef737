#include "engine/NoiseSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Four generators stepped as lanes must give, lane by lane and bit for bit, the samples of
// four single generators with the lanes' seeds, whether drawn one at a time or ahead in runs:
// through every colour, an unknown one, and colour changes in the middle of a run (the filter
// states of a colour not in use must stay as they were, and the white sequence must run on).
struct LanesCase
{
    const char* name;
    std::array<int, 3> colours; // one stretch of steps each, in this order
    double rate;
    std::array<std::uint32_t, 4> seeds;
    bool reachesBrownBounds; // the fixture drives the integrator into its clamp
};

void PrintTo (const LanesCase& c, std::ostream* os) { *os << c.name; }

constexpr int stepsPerColour = 3000;

// The lengths fill is called with in turn, an empty one among them.
constexpr std::array<int, 6> fillLengths { 1, 64, 0, 7, 2, 500 };

template <typename Floats, typename Bits>
void expectLanesMatchSingleGenerators (const LanesCase& c, const char* lanesName)
{
    std::array<NoiseSource, 4> single;
    BasicNoiseSource<Floats, Bits> stepped, filled; // drawn by next(), and ahead by fill()
    Bits seeds {};
    for (std::size_t i = 0; i < 4; ++i)
    {
        single[i].prepare (c.rate, c.seeds[i]);
        seeds[i] = c.seeds[i];
    }
    stepped.prepare (c.rate, seeds);
    filled.prepare (c.rate, seeds);

    std::vector<Floats> drawn ((std::size_t) stepsPerColour);
    bool sawBound = false;
    for (std::size_t stretch = 0; stretch < c.colours.size(); ++stretch)
    {
        const int colour = c.colours[stretch];
        stepped.colour = filled.colour = colour;
        for (auto& s : single)
            s.colour = colour;

        for (int done = 0, k = 0; done < stepsPerColour; ++k)
        {
            const int n = std::min (fillLengths[(std::size_t) k % fillLengths.size()], stepsPerColour - done);
            filled.fill (drawn.data() + done, n);
            done += n;
        }

        for (int step = 0; step < stepsPerColour; ++step)
        {
            const Floats v = stepped.next();
            const Floats f = drawn[(std::size_t) step];
            for (std::size_t i = 0; i < 4; ++i)
            {
                const float expected = single[i].next();
                sawBound = sawBound || std::abs (expected) >= 3.5f; // brown's output at its bounds
                ASSERT_EQ (std::bit_cast<std::uint32_t> (v[i]), std::bit_cast<std::uint32_t> (expected))
                    << lanesName << ", next: colour " << colour << ", step " << step << ", lane " << i
                    << ": " << v[i] << " vs " << expected;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (f[i]), std::bit_cast<std::uint32_t> (expected))
                    << lanesName << ", fill: colour " << colour << ", step " << step << ", lane " << i
                    << ": " << f[i] << " vs " << expected;
            }
        }
    }
    EXPECT_EQ (sawBound, c.reachesBrownBounds) << lanesName;
}

class NoiseLanesMatchSingleGenerators : public ::testing::TestWithParam<LanesCase> {};

TEST_P (NoiseLanesMatchSingleGenerators, SampleForSample)
{
    expectLanesMatchSingleGenerators<Lanes4, Bits4> (GetParam(), "vector lanes");
    expectLanesMatchSingleGenerators<PlainLanes4, PlainBits4> (GetParam(), "plain lanes"); // builds without vector types
}

constexpr std::uint32_t leftSeed = 0xA1B2C3D4u;
constexpr std::uint32_t rightSeed = 0xD4C3B2A1u;

INSTANTIATE_TEST_SUITE_P (
    Colours, NoiseLanesMatchSingleGenerators,
    ::testing::Values (
        LanesCase { "WhiteThenPinkThenWhite", { 0, 1, 0 }, 48000.0, { leftSeed, rightSeed, 1u, 0xFFFFFFFFu }, false },
        LanesCase { "PinkThenBrownThenPink", { 1, 2, 1 }, 44100.0, { rightSeed, leftSeed, 0x80000000u, 0x12345678u }, false },
        // At 50 Hz the integrator barely leaks and often passes its bounds.
        LanesCase { "BrownAtALowRateThenWhiteThenBrown", { 2, 0, 2 }, 50.0, { leftSeed, rightSeed, 0x7FFFFFFFu, 0xC0FFEE13u }, true },
        LanesCase { "UnknownThenBrownThenUnknown", { 7, 2, -1 }, 96000.0, { 0xDEADBEEFu, leftSeed, rightSeed, 2u }, false },
        // A zero seed stays zero: a silent lane beside the others.
        LanesCase { "PinkThenUnknownThenPinkWithASilentLane", { 1, 3, 1 }, 44100.0, { leftSeed, 0u, rightSeed, 0x0F0F0F0Fu }, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
