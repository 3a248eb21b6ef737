#pragma once

#include "engine/Lanes.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <type_traits>

// The transcendental functions the voice evaluates per sample, written out inline so that they
// cost a few multiplies and no library call. Each one's accuracy over the range the voice feeds
// it is a table in the tests.
namespace inlinemath
{
namespace detail
{
    // e^(n·ln 2 + r) for |r| <= ln 2 / 2 and n in -126 .. 127: e^r from its series (minimax
    // coefficients for e^r − 1 − r), 2^n put into the exponent.
    // e^r, lane by lane when T is a lane type.
    template <typename T>
    inline T expSeries(T r) noexcept
    {
        T p = 1.9875691500e-4f * r + 1.3981999507e-3f;
        p = p * r + 8.3334519073e-3f;
        p = p * r + 4.1665795894e-2f;
        p = p * r + 1.6666665459e-1f;
        p = p * r + 5.0000001201e-1f;
        return (p * r * r + r) + 1.0f;
    }

    inline float expOfReduced(std::int32_t n, float r) noexcept
    {
        return expSeries(r) * std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23u);
    }

    inline std::int32_t roundToInt(float t) noexcept
    {
        return static_cast<std::int32_t>(t + std::copysign(0.5f, t));
    }

    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2Hi = 0.693359375f; // few bits, so that n·ln2Hi is exact
    constexpr float ln2Lo = -2.12194440e-4f;

    // tanh(x) for |x| < 0.625 by its series, lane by lane when T is a lane type.
    template <typename T>
    inline T tanhSeries(T x) noexcept
    {
        const T z = x * x;
        T p = -5.70498872745e-3f * z + 2.06390887954e-2f;
        p = p * z - 5.37397155531e-2f;
        p = p * z + 1.33314422036e-1f;
        p = p * z - 3.33332819422e-1f;
        return p * z * x + x;
    }
} // namespace detail

// e^x for x in -87 .. 88 (single precision, within 2 ulp).
inline float exp(float x) noexcept
{
    using detail::log2e, detail::ln2Hi, detail::ln2Lo;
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
        return detail::tanhSeries(x);
    if (! (a < 9.0f))
        return a >= 9.0f ? std::copysign(1.0f, x) : x; // x is NaN when a is neither < 9 nor >= 9
    const float t = 1.0f - 2.0f / (inlinemath::exp(2.0f * a) + 1.0f);
    return std::copysign(t, x);
}

// exp and tanh lane by lane, each lane the value they give for it.
inline PlainStereoLanes exp(PlainStereoLanes x) noexcept
{
    return lanes::eachLane(x, [](float v) noexcept { return inlinemath::exp(v); });
}

inline PlainStereoLanes tanh(PlainStereoLanes x) noexcept
{
    return lanes::eachLane(x, [](float v) noexcept { return inlinemath::tanh(v); });
}

#if defined(__GNUC__) || defined(__clang__)
// exp lane by lane with the arithmetic of exp above (the rounding to a whole number truncates
// after adding ±1/2, as the conversion there does).
inline StereoLanes exp(StereoLanes x) noexcept
{
    using namespace detail;
    using Bits = Bits4;
    using Whole = std::int32_t __attribute__ ((vector_size (16)));
    const StereoLanes t = x * log2e;
    const StereoLanes half = std::bit_cast<StereoLanes>(std::bit_cast<Bits>(StereoLanes {} + 0.5f) | (std::bit_cast<Bits>(t) & 0x80000000u));
    const Whole n = __builtin_convertvector(t + half, Whole);
    const StereoLanes nf = __builtin_convertvector(n, StereoLanes);
    const StereoLanes r = (x - nf * ln2Hi) - nf * ln2Lo;
    return expSeries(r) * std::bit_cast<StereoLanes>((std::bit_cast<Bits>(n) + 127u) << 23u);
}

// Both of tanh's forms for every lane, each lane taking the one its size calls for, with the
// same arithmetic as above.
inline StereoLanes tanh(StereoLanes x) noexcept
{
    using Bits = Bits4;
    constexpr std::uint32_t signBit = 0x80000000u;
    const Bits sign = std::bit_cast<Bits>(x) & signBit;
    const StereoLanes a = std::bit_cast<StereoLanes>(std::bit_cast<Bits>(x) & ~signBit);
    const auto withSign = [sign](StereoLanes v) noexcept { return std::bit_cast<StereoLanes>((std::bit_cast<Bits>(v) & ~signBit) | sign); };

    const StereoLanes e = inlinemath::exp(2.0f * a);
    const StereoLanes large = withSign(1.0f - 2.0f / (e + 1.0f));
    const StereoLanes beyond = lanes::select(a >= 9.0f, withSign(StereoLanes {} + 1.0f), x);
    return lanes::select(a < 0.625f, detail::tanhSeries(x), lanes::select(a < 9.0f, large, beyond));
}
#endif

// tan(x) for |x| <= π/4 (single precision, within 2 ulp): tan's series alone, without its
// reflection and its division. T is float or Lanes4, lane by lane the same arithmetic.
template <typename T>
inline T tanQuarterRange(T x) noexcept
{
    const T z = x * x;
    T p = 9.38540185543e-3f * z + 3.11992232697e-3f;
    p = p * z + 2.44301354525e-2f;
    p = p * z + 5.34112807005e-2f;
    p = p * z + 1.33387994085e-1f;
    p = p * z + 3.33331568548e-1f;
    return p * z * x + x;
}

// tan(x) for x in 0 .. 1.5 (single precision, within 2 ulp): the series for |x| <= π/4 and
// 1 / tan(π/2 − x) above. T is float or Lanes4 (engine/Lanes.h), lane by lane the same
// arithmetic; the plain four-float record has its own overload below.
template <typename T>
inline T tan(T x) noexcept
{
    constexpr float quarterPi = std::numbers::pi_v<float> / 4.0f;
    constexpr float halfPiHi = 1.57079637050628662f;   // π/2 rounded up to single precision
    constexpr float halfPiLo = -4.37113900018624283e-8f; // what that rounding added
    const auto reflect = x > quarterPi;
    // For x in π/4 .. π/2 the difference halfPiHi − x is exact.
    const T r = reflect ? (halfPiHi - x) + halfPiLo : x;
    const T t = tanQuarterRange(r);
    const T inverse = 1.0f / t;
    return reflect ? inverse : t;
}

// tan lane by lane for the plain four-float record (where the compiler has no vector types).
inline PlainLanes4 tan(PlainLanes4 x) noexcept
{
    return lanes::eachLane(x, [](float v) noexcept { return inlinemath::tan(v); });
}

inline PlainLanes4 tanQuarterRange(PlainLanes4 x) noexcept
{
    return lanes::eachLane(x, [](float v) noexcept { return inlinemath::tanQuarterRange(v); });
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

    // cos r from z = r² and p, the series' coefficients from r^14 up worked into one (lane by
    // lane when D is a lane type): the terms from r^12 down.
    template <typename D>
    inline D cosSeriesBelow14(D p, D z) noexcept
    {
        p = p * z + 1.0 / 479001600.0;
        p = p * z - 1.0 / 3628800.0;
        p = p * z + 1.0 / 40320.0;
        p = p * z - 1.0 / 720.0;
        p = p * z + 1.0 / 24.0;
        p = p * z - 0.5;
        return 1.0 + z * p;
    }

    inline double cosKernel(double r) noexcept
    {
        return cosSeriesBelow14(-1.0 / 87178291200.0, r * r);
    }

    constexpr double oneOverPi = 1.0 / std::numbers::pi;
    constexpr double piHi = 3.1415926534682512;     // 33 bits, so that n·piHi is exact
    constexpr double piLo = 1.2154201013012384e-10;

    // cos r for |r| <= π/2 from z = r², lane by lane when D is a lane type.
    template <typename D>
    inline D cosSeries(D z) noexcept
    {
        return cosSeriesBelow14<D>((1.0 / 20922789888000.0) * z - 1.0 / 87178291200.0, z);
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
    inline float pickByQuadrant(double sine, double cosine, int quadrant) noexcept
    {
        const double both[2] { sine, cosine };
        const double v = both[quadrant & 1];
        const auto negate = static_cast<std::uint64_t>((quadrant >> 1) & 1) << 63u;
        return static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) ^ negate));
    }
} // namespace detail

// Reduced by π rather than π/2, so that one kernel serves every argument and no branch picks one:
// x = n·π + r with |r| <= π/2, cos x = (−1)^n cos r, cos r by its series to r^16 (error below
// 1e-12).
inline float cos(float x) noexcept
{
    using namespace detail;
    const double d = static_cast<double>(x);
    const double t = d * oneOverPi;
    const auto whole = static_cast<std::int64_t>(t + std::copysign(0.5, t));
    const double n = static_cast<double>(whole);
    const double r = (d - n * piHi) - n * piLo;
    const double c = cosSeries(r * r);
    const auto negate = static_cast<std::uint64_t>(whole & 1) << 63u;
    return static_cast<float>(std::bit_cast<double>(std::bit_cast<std::uint64_t>(c) ^ negate));
}

// cos lane by lane, each lane the value cos gives for it.
inline PlainStereoLanes cos(PlainStereoLanes x) noexcept
{
    return lanes::eachLane(x, [](float v) noexcept { return inlinemath::cos(v); });
}

#if defined(__GNUC__) || defined(__clang__)
// The two sides' lanes in double precision, two lanes of one register, with the arithmetic of
// cos above lane by lane (the whole number of half turns is converted as there).
inline StereoLanes cos(StereoLanes x) noexcept
{
    using namespace detail;
    using Sides = float __attribute__ ((vector_size (8)));
    using Doubles = double __attribute__ ((vector_size (16)));
    using Wholes = std::int64_t __attribute__ ((vector_size (16)));
    using Bits = std::uint64_t __attribute__ ((vector_size (16)));
    constexpr std::uint64_t signBit = std::uint64_t(1) << 63u;

    const Doubles d = __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), Doubles);
    const Doubles t = d * oneOverPi;
    const Doubles half = std::bit_cast<Doubles>((std::bit_cast<Bits>(t) & signBit) | std::bit_cast<Bits>(Doubles {} + 0.5));
    const Wholes whole = __builtin_convertvector(t + half, Wholes);
    const Doubles n = __builtin_convertvector(whole, Doubles);
    const Doubles r = (d - n * piHi) - n * piLo;
    const Doubles c = cosSeries(r * r);
    const Bits negate = (std::bit_cast<Bits>(whole) & std::uint64_t(1)) << 63u;
    const Sides y = __builtin_convertvector(std::bit_cast<Doubles>(std::bit_cast<Bits>(c) ^ negate), Sides);
    return __builtin_shufflevector(y, y, 0, 1, 0, 1);
}
#endif

inline float sin(float x) noexcept
{
    int q = 0;
    const double r = detail::reduce(x, q);
    return detail::pickByQuadrant(detail::sinKernel(r), detail::cosKernel(r), q);
}

//==============================================================================
// Angles in turns, for the oscillators (whose phase is a fraction of a cycle):
//
//   cosTurns, sinTurns - cos(2 pi x) and sin(2 pi x) of an angle given in turns, within about
//                        1e-7 of the exact value; the waves call them for values that do not
//                        build up from sample to sample, so an error this small stays this small;
//   cosTurnsInRange,   - the same for |x| below 2^20, without the range check (for angles
//   sinTurnsInRange      that are small by construction);
//   fractionalPart     - x - floor(x) for |x| below 2^22, bit for bit, without the library floor;
//   exp2Small          - 2^x for |x| <= 1/64, correctly rounded: worked out in double precision
//                        and rounded once, because it scales a phase increment, and an error
//                        there builds up in the phase sample after sample;
//   fourthRoot         - x^(1/4) for x >= 0, likewise in double precision and rounded once.
//
// All are pure, branch-light and free of table look-ups, so they can also run lane by lane.

namespace detail
{
// sin(2 pi u) for |u| <= 1/4: u times a polynomial in u^2 fitted on Chebyshev nodes (off by less
// than 1e-8 there), evaluated in double precision in two halves that can run side by side, and
// rounded once.
template <typename T>
inline T sinQuarterTurn(T quarter) noexcept
{
    return inDoublePrecision(quarter, [](auto u) noexcept
    {
        const auto s = u * u;
        const auto s2 = s * s;
        const auto low = 6.2831852801544065 + s * -41.341680613346515;
        const auto high = 81.602476368925180 + s * -76.581172644278724 + s2 * 39.759827085319101;
        return u * (low + s2 * high);
    });
}

// x minus the nearest whole number, in [-1/2, 1/2] (exact). |x| must be below 2^22.
template <typename T>
inline T minusNearest(T x) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: adding it rounds to a whole number
    const T nearest = (x + shifter) - shifter;
    return x - nearest;
}

constexpr float largestReduced = 1048576.0f; // 2^20 turns: beyond, the library functions take over
} // namespace detail

// cosTurns and sinTurns for an angle known to lie below 2^20 turns either way, such as a wave's
// angle at a phase in [0, 1): the same values, without the check for the library's range. NaN
// gives NaN; a larger angle gives a meaningless value.
//
// cos(2 pi x) = sin(2 pi (1/4 - |r|)) with r = x minus its nearest whole number.
// T is float, Lanes4 or PlainLanes4 (engine/Lanes.h), lane by lane the same arithmetic.
template <typename T>
inline T cosTurnsInRange(T x) noexcept
{
    const T r = detail::minusNearest(x);
    return detail::sinQuarterTurn(0.25f - lanes::absolute(r));
}

// sin(2 pi x) = sin(2 pi r), with r folded into [-1/4, 1/4] by sin(2 pi r) = sin(2 pi (+-1/2 - r)).
template <typename T>
inline T sinTurnsInRange(T x) noexcept
{
    const T r = detail::minusNearest(x);
    const T u = lanes::select(lanes::absolute(r) > 0.25f, lanes::copySign(0.5f, r) - r, r);
    return detail::sinQuarterTurn(u);
}

// The two for any angle: the library takes over beyond 2^20 turns, and for NaN and infinity.
inline float cosTurns(float x) noexcept
{
    if (! (std::fabs(x) < detail::largestReduced)) // also NaN and infinity
        return std::cos(6.28318530717958647692f * x);
    return cosTurnsInRange(x);
}

// sinTurns lane by lane too: the lanes go the library's way, each on its own, when any of them
// lies out of range.
template <typename T>
inline T sinTurns(T x) noexcept
{
    if (lanes::anyOutside(x, detail::largestReduced))
    {
        for (std::size_t k = 0; k < (std::is_same_v<T, float> ? 1 : 4); ++k)
        {
            const float lane = lanes::lane(x, k);
            lanes::setLane(x, k, std::fabs(lane) < detail::largestReduced ? sinTurnsInRange(lane)
                                                                          : std::sin(6.28318530717958647692f * lane));
        }
        return x;
    }
    return sinTurnsInRange(x);
}

// x minus the largest whole number not above it, in [0, 1], for |x| below 2^22: bit for bit
// x - std::floor(x) (exact, but for a tiny negative x, where x + 1 rounds, both alike), without
// the library's floor. NaN and infinity give NaN, as there.
template <typename T>
inline T fractionalPart(T x) noexcept
{
    const T r = detail::minusNearest(x);
    return r + lanes::select(r < 0.0f, lanes::splat<T>(1.0f), lanes::splat<T>(0.0f));
}

// 2^x for |x| <= 1/64: the Taylor series of e^(x ln 2) up to the fifth power, with the powers of
// ln 2 in the coefficients (the rest is below 3e-15 there), in double precision, rounded once to
// single precision. Every single-precision x in the range gives the same bits as the series to
// the sixth power in x ln 2 did, and as 2^x rounded once.
// T is float, Lanes4 or PlainLanes4 (engine/Lanes.h), lane by lane the same arithmetic.
template <typename T>
inline T exp2Small(T x) noexcept
{
    return inDoublePrecision(x, [](auto u) noexcept
    {
        constexpr double ln2 = 0.69314718055994530942;
        auto p = (ln2 * ln2 * ln2 * ln2 * ln2 / 120.0) * u + ln2 * ln2 * ln2 * ln2 / 24.0;
        p = p * u + ln2 * ln2 * ln2 / 6.0;
        p = p * u + ln2 * ln2 / 2.0;
        p = p * u + ln2;
        return p * u + 1.0;
    });
}

// x^(1/4) for x >= 0.
inline float fourthRoot(float x) noexcept
{
    return static_cast<float>(std::sqrt(std::sqrt(static_cast<double>(x))));
}
} // namespace inlinemath
