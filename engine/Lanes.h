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
inline PlainLanes4 operator/ (PlainLanes4 a, float b) noexcept { return a / lanes_detail::splat (b); }

#if defined(__GNUC__) || defined(__clang__)
using Lanes4 = float __attribute__ ((vector_size (16)));
#else
using Lanes4 = PlainLanes4;
#endif
