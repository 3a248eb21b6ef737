#pragma once

// What the voice engine's source files share: small conversions and the modulation sources that move.

#include "engine/VoiceEngine.h"

#include <cmath>

namespace voicedetail
{
// Clamp written so that NaN lands on the lower bound.
inline float clampf (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// A raw choice or switch value as an index. The readers keep raw values finite and in range, so
// a plain truncation is safe.
inline int choice (float raw) noexcept
{
    return static_cast<int> (raw);
}

inline float dbToGain (float db, float silenceAtOrBelow) noexcept
{
    return db > silenceAtOrBelow ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// The modulation sources that move within a block by themselves (the others are constant, or
// follow a smoother).
constexpr bool sourceMovesBySample (int source) noexcept
{
    return source == modSourceLfo1 || source == modSourceDcw1Env || source == modSourceDcw2Env;
}
} // namespace voicedetail
