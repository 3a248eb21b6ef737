#pragma once

// Floats worked on lane by lane: four (Lanes4), or the voice's two sides (StereoLanes). Where the
// compiler has vector types (GCC, Clang) they are one SSE or NEON register; elsewhere (MSVC) a
// plain record of floats with the same operators. Either way every lane's arithmetic is a float's
// own, so both give the same samples. The namespace lanes holds what code written once for a
// float and for lanes needs: select, clamp, the lane tests and the per-lane helpers.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The plain record of N floats (and of N lane conditions) with the operators of the vector types.
template <std::size_t N>
struct PlainLanes
{
    float lane[N];

    float operator[] (std::size_t i) const noexcept { return lane[i]; }
    float& operator[] (std::size_t i) noexcept { return lane[i]; }
};

template <std::size_t N>
struct PlainMask
{
    bool lane[N];
};

using PlainLanes4 = PlainLanes<4>;

namespace lanes_detail
{
// op of each pair of lanes, into lanes (arithmetic) or a mask (comparisons).
template <template <std::size_t> class Result = PlainLanes, std::size_t N, typename Op>
inline Result<N> each (PlainLanes<N> a, PlainLanes<N> b, Op op) noexcept
{
    Result<N> r;
    for (std::size_t i = 0; i < N; ++i)
        r.lane[i] = op (a.lane[i], b.lane[i]);
    return r;
}

template <std::size_t N>
inline PlainLanes<N> splat (float x) noexcept
{
    PlainLanes<N> r;
    for (auto& lane : r.lane)
        lane = x;
    return r;
}
} // namespace lanes_detail

template <std::size_t N> inline PlainLanes<N> operator+ (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x + y; }); }
template <std::size_t N> inline PlainLanes<N> operator- (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x - y; }); }
template <std::size_t N> inline PlainLanes<N> operator* (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x * y; }); }
template <std::size_t N> inline PlainLanes<N> operator/ (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x / y; }); }
template <std::size_t N> inline PlainLanes<N> operator+ (float a, PlainLanes<N> b) noexcept { return lanes_detail::splat<N> (a) + b; }
template <std::size_t N> inline PlainLanes<N> operator- (float a, PlainLanes<N> b) noexcept { return lanes_detail::splat<N> (a) - b; }
template <std::size_t N> inline PlainLanes<N> operator* (float a, PlainLanes<N> b) noexcept { return lanes_detail::splat<N> (a) * b; }
template <std::size_t N> inline PlainLanes<N> operator/ (float a, PlainLanes<N> b) noexcept { return lanes_detail::splat<N> (a) / b; }
template <std::size_t N> inline PlainLanes<N> operator+ (PlainLanes<N> a, float b) noexcept { return a + lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainLanes<N> operator- (PlainLanes<N> a, float b) noexcept { return a - lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainLanes<N> operator* (PlainLanes<N> a, float b) noexcept { return a * lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainLanes<N> operator/ (PlainLanes<N> a, float b) noexcept { return a / lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainMask<N> operator< (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each<PlainMask> (a, b, [] (float x, float y) { return x < y; }); }
template <std::size_t N> inline PlainMask<N> operator> (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each<PlainMask> (a, b, [] (float x, float y) { return x > y; }); }
template <std::size_t N> inline PlainMask<N> operator<= (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each<PlainMask> (a, b, [] (float x, float y) { return x <= y; }); }
template <std::size_t N> inline PlainMask<N> operator>= (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each<PlainMask> (a, b, [] (float x, float y) { return x >= y; }); }
template <std::size_t N> inline PlainMask<N> operator< (PlainLanes<N> a, float b) noexcept { return a < lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainMask<N> operator> (PlainLanes<N> a, float b) noexcept { return a > lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainMask<N> operator<= (PlainLanes<N> a, float b) noexcept { return a <= lanes_detail::splat<N> (b); }
template <std::size_t N> inline PlainMask<N> operator>= (PlainLanes<N> a, float b) noexcept { return a >= lanes_detail::splat<N> (b); }

// Comparisons of four lanes give a mask that lanes::select reads.
using PlainMask4 = PlainMask<4>;

namespace lanes
{
// f applied to each lane of the plain record.
template <std::size_t N, typename F>
inline PlainLanes<N> eachLane (PlainLanes<N> x, F f) noexcept
{
    for (auto& lane : x.lane)
        lane = f (lane);
    return x;
}
} // namespace lanes

// Four unsigned 32-bit integers worked on lane by lane, for bit generators: exclusive or, the
// shifts, and each lane read as a signed integer and made a float. Bits4 is one vector register
// where Lanes4 is, PlainBits4 otherwise; a lane's bits are the same either way.
struct PlainBits4
{
    std::uint32_t lane[4];

    std::uint32_t operator[] (std::size_t i) const noexcept { return lane[i]; }
    std::uint32_t& operator[] (std::size_t i) noexcept { return lane[i]; }
};

inline PlainBits4 operator^ (PlainBits4 a, PlainBits4 b) noexcept
{
    return { { a.lane[0] ^ b.lane[0], a.lane[1] ^ b.lane[1], a.lane[2] ^ b.lane[2], a.lane[3] ^ b.lane[3] } };
}
inline PlainBits4 operator<< (PlainBits4 a, int n) noexcept { return { { a.lane[0] << n, a.lane[1] << n, a.lane[2] << n, a.lane[3] << n } }; }
inline PlainBits4 operator>> (PlainBits4 a, int n) noexcept { return { { a.lane[0] >> n, a.lane[1] >> n, a.lane[2] >> n, a.lane[3] >> n } }; }

inline float signedToFloat (std::uint32_t bits) noexcept { return static_cast<float> (static_cast<std::int32_t> (bits)); }
inline PlainLanes4 signedToFloat (PlainBits4 bits) noexcept
{
    return { { signedToFloat (bits.lane[0]), signedToFloat (bits.lane[1]), signedToFloat (bits.lane[2]), signedToFloat (bits.lane[3]) } };
}

// f worked out in double precision and rounded once to single precision: for a float, and lane
// by lane for four (f takes and gives double, or two double lanes where the compiler has vector
// types; the same arithmetic per lane either way).
template <typename F>
inline float inDoublePrecision (float x, F f) noexcept
{
    return static_cast<float> (f (static_cast<double> (x)));
}

template <typename F>
inline PlainLanes4 inDoublePrecision (PlainLanes4 x, F f) noexcept
{
    return lanes::eachLane (x, [&f] (float v) noexcept { return inDoublePrecision (v, f); });
}

#if defined(__GNUC__) || defined(__clang__)
using Lanes4 = float __attribute__ ((vector_size (16)));
using Bits4 = std::uint32_t __attribute__ ((vector_size (16)));

inline Lanes4 signedToFloat (Bits4 bits) noexcept
{
    using SignedBits4 = std::int32_t __attribute__ ((vector_size (16)));
    return __builtin_convertvector ((SignedBits4) bits, Lanes4);
}

// Four doubles do not fit one SSE or NEON register, so the lanes go through f in two halves.
template <typename F>
inline Lanes4 inDoublePrecision (Lanes4 x, F f) noexcept
{
    using Doubles = double __attribute__ ((vector_size (32)));
    const Doubles wide = __builtin_convertvector (x, Doubles);
    const auto low = f (__builtin_shufflevector (wide, wide, 0, 1));
    const auto high = f (__builtin_shufflevector (wide, wide, 2, 3));
    return __builtin_convertvector (__builtin_shufflevector (low, high, 0, 1, 2, 3), Lanes4);
}
#else
using Lanes4 = PlainLanes4;
using Bits4 = PlainBits4;
#endif

//==============================================================================
// The two sides of the voice (lane 0 left, 1 right) worked on lane by lane. Where the compiler has
// vector types they are the low lanes of one four-float register (the upper two are idle and stay
// at what they are given, 0 unless set); elsewhere a plain record of two floats with the same
// operators. Comparisons give a mask that select() reads; either way every lane's arithmetic is a
// float's own.

using PlainStereoLanes = PlainLanes<2>;
using PlainStereoMask = PlainMask<2>;

#if defined(__GNUC__) || defined(__clang__)
using StereoLanes = float __attribute__ ((vector_size (16)));
#else
using StereoLanes = PlainStereoLanes;
#endif

namespace lanes
{
// The lanes of a from where mask holds, of b elsewhere; for a plain float, a bool mask.
inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }

template <std::size_t N>
inline PlainLanes<N> select (bool mask, PlainLanes<N> a, PlainLanes<N> b) noexcept { return mask ? a : b; }

template <std::size_t N>
inline PlainLanes<N> select (PlainMask<N> mask, PlainLanes<N> a, PlainLanes<N> b) noexcept
{
    for (std::size_t k = 0; k < N; ++k)
        a.lane[k] = mask.lane[k] ? a.lane[k] : b.lane[k];
    return a;
}

#if defined(__GNUC__) || defined(__clang__)
template <typename Mask>
inline StereoLanes select (Mask mask, StereoLanes a, StereoLanes b) noexcept
{
    return mask ? a : b;
}
#endif

// Every lane of x (or x itself) as the type T.
template <typename T>
inline T splat (float x) noexcept
{
    if constexpr (std::is_same_v<T, PlainStereoLanes>)
        return lanes_detail::splat<2> (x);
    else
        return T {} + x;
}

// v held to lo..hi lane by lane, as v < lo ? lo : (v > hi ? hi : v) does it (a NaN stays a NaN).
template <typename T>
inline T clamp (T v, float lo, float hi) noexcept
{
    return select (v < lo, splat<T> (lo), select (v > hi, splat<T> (hi), v));
}

// Lane i of x; for a plain float, x itself.
template <typename T>
inline float lane (const T& x, std::size_t i) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return x;
    else
        return x[i];
}

template <typename T>
inline void setLane (T& x, std::size_t i, float v) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        x = v;
    else
        x[i] = v;
}

// Which lanes hold infinity or NaN: for a float, whether it does (a bit test, so that it holds under
// -ffinite-math-only as well).
inline bool notFinite (float v) noexcept
{
    return (std::bit_cast<std::uint32_t> (v) & 0x7f800000u) == 0x7f800000u;
}

inline PlainStereoMask notFinite (PlainStereoLanes v) noexcept
{
    return { { notFinite (v.lane[0]), notFinite (v.lane[1]) } };
}

// Which lanes hold NaN.
inline bool notANumber (float v) noexcept
{
    return (std::bit_cast<std::uint32_t> (v) & 0x7fffffffu) > 0x7f800000u;
}

inline PlainStereoMask notANumber (PlainStereoLanes v) noexcept
{
    return { { notANumber (v.lane[0]), notANumber (v.lane[1]) } };
}

// Whether the mask holds for either side's lane (for a plain float, whether it holds).
inline bool eitherSide (bool mask) noexcept { return mask; }

// Which lanes of a and b differ in any bit.
inline bool bitsDiffer (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) != std::bit_cast<std::uint32_t> (b);
}

inline PlainStereoMask bitsDiffer (PlainStereoLanes a, PlainStereoLanes b) noexcept
{
    return { { bitsDiffer (a.lane[0], b.lane[0]), bitsDiffer (a.lane[1], b.lane[1]) } };
}

inline bool eitherSide (PlainStereoMask mask) noexcept { return mask.lane[0] || mask.lane[1]; }

// |v| lane by lane: the sign bit cleared, as std::abs does.
inline float absolute (float v) noexcept
{
    return std::bit_cast<float> (std::bit_cast<std::uint32_t> (v) & 0x7fffffffu);
}

template <std::size_t N>
inline PlainLanes<N> absolute (PlainLanes<N> v) noexcept
{
    return eachLane (v, [] (float x) noexcept { return absolute (x); });
}

// The magnitude of `magnitude` with the sign of x, lane by lane (as std::copysign).
inline float copySign (float magnitude, float x) noexcept { return std::copysign (magnitude, x); }

inline PlainLanes4 copySign (float magnitude, PlainLanes4 x) noexcept
{
    return eachLane (x, [magnitude] (float v) noexcept { return copySign (magnitude, v); });
}

// Four consecutive floats as lanes, and back; for a plain float, the one.
template <typename T>
inline T load (const float* from) noexcept
{
    T x;
    std::memcpy (&x, from, sizeof (T));
    return x;
}

template <typename T>
inline void store (float* to, T x) noexcept
{
    std::memcpy (to, &x, sizeof (T));
}

// out[i] = value(i, ...) for i < count: four at a time as the lanes of Lanes (value(i, Lanes {})
// gives those of i to i + 3), the rest one by one (value(i, 0.0f)).
template <typename Lanes, typename Value>
inline void fourAtATime (int count, float* out, Value&& value) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        store (out + i, value (i, Lanes {}));
    for (; i < count; ++i)
        out[i] = value (i, 0.0f);
}

// Whether the first count floats of x (count > 0) all have the bits of x[0].
inline bool allSameBits (const float* x, int count) noexcept
{
    const auto first = std::bit_cast<std::uint32_t> (x[0]);
    std::uint32_t differ = 0;
    for (int i = 0; i < count; ++i)
        differ |= std::bit_cast<std::uint32_t> (x[i]) ^ first;
    return differ == 0;
}

// Which lanes are not within (-limit, limit) (NaN included), as one bool.
inline bool anyOutside (float v, float limit) noexcept { return ! (std::fabs (v) < limit); }

inline bool anyOutside (PlainLanes4 v, float limit) noexcept
{
    bool outside = false;
    for (float lane : v.lane)
        outside = outside || anyOutside (lane, limit);
    return outside;
}

#if defined(__GNUC__) || defined(__clang__)
inline auto notFinite (StereoLanes v) noexcept
{
    return (std::bit_cast<Bits4> (v) & 0x7f800000u) == 0x7f800000u;
}

inline auto notANumber (StereoLanes v) noexcept
{
    return (std::bit_cast<Bits4> (v) & 0x7fffffffu) > 0x7f800000u;
}

inline auto bitsDiffer (StereoLanes a, StereoLanes b) noexcept
{
    return std::bit_cast<Bits4> (a) != std::bit_cast<Bits4> (b);
}

inline StereoLanes absolute (StereoLanes v) noexcept
{
    return std::bit_cast<StereoLanes> (std::bit_cast<Bits4> (v) & 0x7fffffffu);
}

template <typename Mask>
inline bool eitherSide (Mask mask) noexcept
{
    return mask[0] != 0 || mask[1] != 0; // the idle lanes are not read
}

inline Lanes4 copySign (float magnitude, Lanes4 x) noexcept
{
    return std::bit_cast<Lanes4> ((std::bit_cast<Bits4> (x) & 0x80000000u) | (std::bit_cast<std::uint32_t> (magnitude) & 0x7fffffffu));
}

inline bool anyOutside (Lanes4 v, float limit) noexcept
{
    const auto inside = absolute (v) < limit; // false for NaN
    return ! (inside[0] != 0 && inside[1] != 0 && inside[2] != 0 && inside[3] != 0);
}
#endif

// x set to 0 in the lanes where mask holds.
template <typename T, typename Mask>
inline void zeroWhere (Mask mask, T& x) noexcept
{
    x = select (mask, splat<T> (0.0f), x);
}
} // namespace lanes
