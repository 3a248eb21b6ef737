#pragma once

// Inline replacements for the library functions the oscillators used to call on every sample.
//
//   cosTurns, sinTurns - cos(2 pi x) and sin(2 pi x) of an angle given in turns, within about
//                        1e-7 of the exact value; the waves call them for values that do not
//                        build up from sample to sample, so an error this small stays this small;
//   exp2Small          - 2^x for |x| <= 1/64, correctly rounded: worked out in double precision
//                        and rounded once, because it scales a phase increment, and an error
//                        there builds up in the phase sample after sample;
//   fourthRoot         - x^(1/4) for x >= 0, likewise in double precision and rounded once.
//
// All are pure, branch-light and free of table look-ups, so they can also run lane by lane.

#include <cmath>

namespace fastmath
{
namespace detail
{
// sin(2 pi u) for |u| <= 1/4: u times a polynomial in u^2 fitted on Chebyshev nodes (off by less
// than 1e-8 there), evaluated in double precision in two halves that can run side by side, and
// rounded once.
inline float sinQuarterTurn(float quarter) noexcept
{
    const double u = static_cast<double>(quarter);
    const double s = u * u;
    const double s2 = s * s;
    const double low = 6.2831852801544065 + s * -41.341680613346515;
    const double high = 81.602476368925180 + s * -76.581172644278724 + s2 * 39.759827085319101;
    return static_cast<float>(u * (low + s2 * high));
}

// x minus the nearest whole number, in [-1/2, 1/2] (exact). |x| must be below 2^22.
inline float minusNearest(float x) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: adding it rounds to a whole number
    const float nearest = (x + shifter) - shifter;
    return x - nearest;
}

constexpr float largestReduced = 1048576.0f; // 2^20 turns: beyond, the library functions take over
} // namespace detail

// cos(2 pi x) = sin(2 pi (1/4 - |r|)) with r = x minus its nearest whole number.
inline float cosTurns(float x) noexcept
{
    if (! (std::fabs(x) < detail::largestReduced)) // also NaN and infinity
        return std::cos(6.28318530717958647692f * x);
    const float r = detail::minusNearest(x);
    return detail::sinQuarterTurn(0.25f - std::fabs(r));
}

// sin(2 pi x) = sin(2 pi r), with r folded into [-1/4, 1/4] by sin(2 pi r) = sin(2 pi (+-1/2 - r)).
inline float sinTurns(float x) noexcept
{
    if (! (std::fabs(x) < detail::largestReduced))
        return std::sin(6.28318530717958647692f * x);
    const float r = detail::minusNearest(x);
    const float u = std::fabs(r) > 0.25f ? std::copysign(0.5f, r) - r : r;
    return detail::sinQuarterTurn(u);
}

// 2^x for |x| <= 1/64: the Taylor series of e^(x ln 2) up to the sixth power (the rest is below
// 1e-18 there), in double precision, rounded once to single precision.
inline float exp2Small(float x) noexcept
{
    const double t = static_cast<double>(x) * 0.69314718055994530942;
    double p = 1.0 / 720.0;
    p = p * t + 1.0 / 120.0;
    p = p * t + 1.0 / 24.0;
    p = p * t + 1.0 / 6.0;
    p = p * t + 0.5;
    p = p * t + 1.0;
    p = p * t + 1.0;
    return static_cast<float>(p);
}

// x^(1/4) for x >= 0.
inline float fourthRoot(float x) noexcept
{
    return static_cast<float>(std::sqrt(std::sqrt(static_cast<double>(x))));
}
} // namespace fastmath
