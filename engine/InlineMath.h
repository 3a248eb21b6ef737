#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// The transcendental functions the voice evaluates per sample, written out inline so that they
// cost a few multiplies and no library call. Each one's accuracy over the range the voice feeds
// it is a table in the tests.
namespace inlinemath
{
namespace detail
{
    // e^(n·ln 2 + r) for |r| <= ln 2 / 2 and n in -126 .. 127: e^r from its series (minimax
    // coefficients for e^r − 1 − r), 2^n put into the exponent.
    inline float expOfReduced(std::int32_t n, float r) noexcept
    {
        float p = 1.9875691500e-4f;
        p = p * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        const float er = (p * r * r + r) + 1.0f;
        return er * std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23u);
    }

    inline std::int32_t roundToInt(float t) noexcept
    {
        return static_cast<std::int32_t>(t + std::copysign(0.5f, t));
    }
} // namespace detail

// e^x for x in -87 .. 88 (single precision, within 2 ulp).
inline float exp(float x) noexcept
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2Hi = 0.693359375f; // few bits, so that n·ln2Hi is exact
    constexpr float ln2Lo = -2.12194440e-4f;
    const std::int32_t n = detail::roundToInt(x * log2e);
    const float nf = static_cast<float>(n);
    return detail::expOfReduced(n, (x - nf * ln2Hi) - nf * ln2Lo);
}

// 10^(dB/20) for dB up to 760 (more gives the gain of 760 dB); 0 for -755 dB and below (within
// 2 ulp). Not for NaN. The exponent is split in double precision, so that the rounding of
// dB·ln 10/20 does not show in the gain.
inline float dbToGain(float db) noexcept
{
    constexpr double log2OfTenOver20 = 0.166096404744368118; // log2(10) / 20
    constexpr double ln2 = std::numbers::ln2;
    const double t = static_cast<double>(db) * log2OfTenOver20;
    if (t < -125.0)
        return 0.0f;
    const std::int32_t n = detail::roundToInt(static_cast<float>(t < 126.0 ? t : 126.0));
    const double r = ((t < 126.0 ? t : 126.0) - static_cast<double>(n)) * ln2;
    return detail::expOfReduced(n, static_cast<float>(r));
}

// tanh(x) for any x (single precision, within 2e-7 of the exact value, and of its sign; NaN
// stays NaN): a series below 0.625, 1 − 2/(e^{2|x|} + 1) above, ±1 beyond 9.
inline float tanh(float x) noexcept
{
    const float a = std::abs(x);
    if (a < 0.625f)
    {
        const float z = x * x;
        float p = -5.70498872745e-3f;
        p = p * z + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        return p * z * x + x;
    }
    if (! (a < 9.0f))
        return a >= 9.0f ? std::copysign(1.0f, x) : x; // x is NaN when a is neither < 9 nor >= 9
    const float t = 1.0f - 2.0f / (inlinemath::exp(2.0f * a) + 1.0f);
    return std::copysign(t, x);
}

// tan(x) for x in 0 .. 1.5 (single precision, within 2 ulp): the series for |x| <= π/4 and
// 1 / tan(π/2 − x) above. T is float or a vector of floats (the compiler's vector extension),
// lane by lane the same arithmetic.
template <typename T>
inline T tan(T x) noexcept
{
    constexpr float quarterPi = std::numbers::pi_v<float> / 4.0f;
    constexpr float halfPiHi = 1.57079637050628662f;   // π/2 rounded up to single precision
    constexpr float halfPiLo = -4.37113900018624283e-8f; // what that rounding added
    const auto reflect = x > quarterPi;
    // For x in π/4 .. π/2 the difference halfPiHi − x is exact.
    const T r = reflect ? (halfPiHi - x) + halfPiLo : x;
    const T z = r * r;
    T p = 9.38540185543e-3f * z + 3.11992232697e-3f;
    p = p * z + 2.44301354525e-2f;
    p = p * z + 5.34112807005e-2f;
    p = p * z + 1.33387994085e-1f;
    p = p * z + 3.33331568548e-1f;
    const T t = p * z * r + r;
    const T inverse = 1.0f / t;
    return reflect ? inverse : t;
}

// 2^x for x in -126 .. 127 (single precision, within 2 ulp).
inline float exp2(float x) noexcept
{
    const std::int32_t n = detail::roundToInt(x);
    return detail::expOfReduced(n, (x - static_cast<float>(n)) * std::numbers::ln2_v<float>);
}

// Sine and cosine worked out in double precision and rounded once, for |x| up to 1e5: the
// nearest single-precision value, as the library's single-precision functions give it in all
// but rare halfway cases.
struct SinCos
{
    float sin;
    float cos;
};

namespace detail
{
    // sin and cos of |r| <= π/4 by their series to r^13 and r^14 (error below 1e-15).
    inline double sinKernel(double r) noexcept
    {
        const double z = r * r;
        double p = 1.0 / 6227020800.0;
        p = p * z - 1.0 / 39916800.0;
        p = p * z + 1.0 / 362880.0;
        p = p * z - 1.0 / 5040.0;
        p = p * z + 1.0 / 120.0;
        p = p * z - 1.0 / 6.0;
        return r + r * z * p;
    }

    inline double cosKernel(double r) noexcept
    {
        const double z = r * r;
        double p = -1.0 / 87178291200.0;
        p = p * z + 1.0 / 479001600.0;
        p = p * z - 1.0 / 3628800.0;
        p = p * z + 1.0 / 40320.0;
        p = p * z - 1.0 / 720.0;
        p = p * z + 1.0 / 24.0;
        p = p * z - 0.5;
        return 1.0 + z * p;
    }

    // x = n·π/2 + r with |r| <= π/4 (π/2 in two parts, so that r is exact to double precision).
    inline double reduce(float x, int& quadrant) noexcept
    {
        constexpr double twoOverPi = 2.0 / std::numbers::pi;
        constexpr double halfPiHi = 1.5707963267341256;   // 33 bits
        constexpr double halfPiLo = 6.077100506506192e-11;
        const double d = static_cast<double>(x);
        const double t = d * twoOverPi;
        const auto whole = static_cast<std::int64_t>(t + std::copysign(0.5, t));
        const double n = static_cast<double>(whole);
        quadrant = static_cast<int>(whole & 3);
        return (d - n * halfPiHi) - n * halfPiLo;
    }

    // One of ±sin r, ±cos r by the quadrant, without branches (the quadrant of a moving
    // argument is not predictable): the kernel by the quadrant's low bit, the sign by a flip.
    inline float pickByQuadrant(double sine, double cosine, int quadrant, bool cosineFirst) noexcept
    {
        const int q = cosineFirst ? quadrant + 1 : quadrant;
        const double both[2] { sine, cosine };
        const double v = both[q & 1];
        const auto negate = static_cast<std::uint64_t>((q >> 1) & 1) << 63u;
        return static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) ^ negate));
    }
} // namespace detail

// Reduced by π rather than π/2, so that one kernel serves every argument and no branch picks one:
// x = n·π + r with |r| <= π/2, cos x = (−1)^n cos r, cos r by its series to r^16 (error below
// 1e-12).
inline float cos(float x) noexcept
{
    constexpr double oneOverPi = 1.0 / std::numbers::pi;
    constexpr double piHi = 3.1415926534682512;     // 33 bits, so that n·piHi is exact
    constexpr double piLo = 1.2154201013012384e-10;
    const double d = static_cast<double>(x);
    const double t = d * oneOverPi;
    const auto whole = static_cast<std::int64_t>(t + std::copysign(0.5, t));
    const double n = static_cast<double>(whole);
    const double r = (d - n * piHi) - n * piLo;
    const double z = r * r;
    double p = 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    p = p * z - 0.5;
    const double c = 1.0 + z * p;
    const auto negate = static_cast<std::uint64_t>(whole & 1) << 63u;
    return static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(c) ^ negate));
}

inline float sin(float x) noexcept
{
    int q = 0;
    const double r = detail::reduce(x, q);
    return detail::pickByQuadrant(detail::sinKernel(r), detail::cosKernel(r), q, false);
}
} // namespace inlinemath
