#pragma once

// Four floats worked on lane by lane. Where the compiler has vector types (GCC, Clang) they are
// one SSE or NEON register; elsewhere (MSVC) a plain record of four floats with the same
// operators. Either way every lane's arithmetic is a float's own, so both give the same samples.

#include <cstddef>
#include <cstdint>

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

#if defined(__GNUC__) || defined(__clang__)
using Lanes4 = float __attribute__ ((vector_size (16)));
using Bits4 = std::uint32_t __attribute__ ((vector_size (16)));

inline Lanes4 signedToFloat (Bits4 bits) noexcept
{
    using SignedBits4 = std::int32_t __attribute__ ((vector_size (16)));
    return __builtin_convertvector ((SignedBits4) bits, Lanes4);
}
#else
using Lanes4 = PlainLanes4;
using Bits4 = PlainBits4;
#endif
