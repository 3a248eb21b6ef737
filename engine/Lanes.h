#pragma once

// Four floats worked on lane by lane. Where the compiler has vector types (GCC, Clang) they are
// one SSE or NEON register; elsewhere (MSVC) a plain record of four floats with the same
// operators. Either way every lane's arithmetic is a float's own, so both give the same samples.

#include <bit>
#include <cstddef>
#include <cstdint>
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
template <std::size_t N> inline PlainMask<N> operator>= (PlainLanes<N> a, PlainLanes<N> b) noexcept { return lanes_detail::each<PlainMask> (a, b, [] (float x, float y) { return x >= y; }); }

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

inline PlainStereoLanes select (bool mask, PlainStereoLanes a, PlainStereoLanes b) noexcept { return mask ? a : b; }

inline PlainStereoLanes select (PlainStereoMask mask, PlainStereoLanes a, PlainStereoLanes b) noexcept
{
    return { { mask.lane[0] ? a.lane[0] : b.lane[0], mask.lane[1] ? a.lane[1] : b.lane[1] } };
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

inline bool any (bool mask) noexcept { return mask; }

// Which lanes of a and b differ in any bit.
inline bool bitsDiffer (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) != std::bit_cast<std::uint32_t> (b);
}

inline PlainStereoMask bitsDiffer (PlainStereoLanes a, PlainStereoLanes b) noexcept
{
    return { { bitsDiffer (a.lane[0], b.lane[0]), bitsDiffer (a.lane[1], b.lane[1]) } };
}

inline PlainStereoLanes absolute (PlainStereoLanes v) noexcept
{
    for (auto& lane : v.lane)
        lane = std::bit_cast<float> (std::bit_cast<std::uint32_t> (lane) & 0x7fffffffu);
    return v;
}
inline bool any (PlainStereoMask mask) noexcept { return mask.lane[0] || mask.lane[1]; }

#if defined(__GNUC__) || defined(__clang__)
using StereoBits = std::uint32_t __attribute__ ((vector_size (16)));

inline auto notFinite (StereoLanes v) noexcept
{
    return (std::bit_cast<StereoBits> (v) & 0x7f800000u) == 0x7f800000u;
}

inline auto notANumber (StereoLanes v) noexcept
{
    return (std::bit_cast<StereoBits> (v) & 0x7fffffffu) > 0x7f800000u;
}

inline auto bitsDiffer (StereoLanes a, StereoLanes b) noexcept
{
    return std::bit_cast<StereoBits> (a) != std::bit_cast<StereoBits> (b);
}

// |v| lane by lane: the sign bit cleared, as std::abs does.
inline StereoLanes absolute (StereoLanes v) noexcept
{
    return std::bit_cast<StereoLanes> (std::bit_cast<StereoBits> (v) & 0x7fffffffu);
}

template <typename Mask>
inline bool any (Mask mask) noexcept
{
    return mask[0] != 0 || mask[1] != 0; // the sides' lanes; the idle ones are not read
}
#endif

// x set to 0 in the lanes where mask holds.
template <typename T, typename Mask>
inline void zeroWhere (Mask mask, T& x) noexcept
{
    x = select (mask, splat<T> (0.0f), x);
}
} // namespace lanes
