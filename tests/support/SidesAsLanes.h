#pragma once

// For the stages that run both sides of the voice as the lanes of one: one step of the two-sided
// stage and of a plain stage per side on the same inputs, and whether each lane came out with the
// bits of its side's own stage.

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>

template <typename Lanes, typename Both, typename Plain>
::testing::AssertionResult eachSideAsItsOwn (Both& both, Plain& left, Plain& right, float xl, float xr)
{
    Lanes x {};
    x[0] = xl;
    x[1] = xr;
    const Lanes y = both.process (x);
    const float expected[2] { left.process (xl), right.process (xr) };
    for (std::size_t i = 0; i < 2; ++i)
        if (std::bit_cast<std::uint32_t> (y[i]) != std::bit_cast<std::uint32_t> (expected[i]))
            return ::testing::AssertionFailure() << (i == 0 ? "left" : "right") << " lane gives " << y[i]
                                                 << ", its own stage " << expected[i];
    return ::testing::AssertionSuccess();
}
