#pragma once

// Four floats worked on lane by lane. Where the compiler has vector types (GCC, Clang) they are
// one SSE or NEON register; elsewhere (MSVC) a plain record of four floats with the same
// operators. Either way every lane's arithmetic is a float's own, so both give the same samples.

#include <cstddef>

struct PlainLanes4
{
    float lane[4];

    float operator[] (std::size_t i) const noexcept { return lane[i]; }
    float& operator[] (std::size_t i) noexcept { return lane[i]; }
};

namespace lanes_detail
{
template <typename Op>
inline PlainLanes4 each (PlainLanes4 a, PlainLanes4 b, Op op) noexcept
{
    return { { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]), op (a.lane[2], b.lane[2]), op (a.lane[3], b.lane[3]) } };
}

inline PlainLanes4 splat (float x) noexcept { return { { x, x, x, x } }; }
} // namespace lanes_detail

inline PlainLanes4 operator+ (PlainLanes4 a, PlainLanes4 b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x + y; }); }
inline PlainLanes4 operator- (PlainLanes4 a, PlainLanes4 b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x - y; }); }
inline PlainLanes4 operator* (PlainLanes4 a, PlainLanes4 b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x * y; }); }
inline PlainLanes4 operator/ (PlainLanes4 a, PlainLanes4 b) noexcept { return lanes_detail::each (a, b, [] (float x, float y) { return x / y; }); }
inline PlainLanes4 operator+ (float a, PlainLanes4 b) noexcept { return lanes_detail::splat (a) + b; }
inline PlainLanes4 operator- (float a, PlainLanes4 b) noexcept { return lanes_detail::splat (a) - b; }
inline PlainLanes4 operator* (float a, PlainLanes4 b) noexcept { return lanes_detail::splat (a) * b; }
inline PlainLanes4 operator* (PlainLanes4 a, float b) noexcept { return a * lanes_detail::splat (b); }
inline PlainLanes4 operator/ (PlainLanes4 a, float b) noexcept { return a / lanes_detail::splat (b); }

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
    for (auto& lane : x.lane)
        lane = inDoublePrecision (lane, f);
    return x;
}

#if defined(__GNUC__) || defined(__clang__)
using Lanes4 = float __attribute__ ((vector_size (16)));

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
#endif
