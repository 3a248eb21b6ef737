#pragma once

#include "engine/InlineMath.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// One tempo division of the synced LFO: its label and its period in beats.
struct LfoSyncDivision
{
    const char* label;
    float beats;
};

inline constexpr std::array<LfoSyncDivision, 10> lfoSyncDivisions { {
    { "1/1", 4.0f },
    { "1/2", 2.0f },
    { "1/3", 4.0f / 3.0f },
    { "1/4", 1.0f },
    { "1/6", 2.0f / 3.0f },
    { "1/8", 1.0f / 2.0f },
    { "1/12", 1.0f / 3.0f },
    { "1/16", 1.0f / 4.0f },
    { "1/24", 1.0f / 6.0f },
    { "1/32", 1.0f / 8.0f },
} };

// The division picked by a normalised rate-knob position: the position clamped
// to 0..1 (NaN counts as 0), times 9, rounded half away from zero.
inline int lfoSyncDivisionIndex (float position) noexcept
{
    const float p = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
    const auto index = static_cast<int> (std::lround (p * 9.0f));
    return index < 0 ? 0 : (index > 9 ? 9 : index);
}

inline float lfoSyncBeats (float position) noexcept
{
    return lfoSyncDivisions[static_cast<std::size_t> (lfoSyncDivisionIndex (position))].beats;
}

// The voice's LFO at the base rate: sine, triangle, square or sample-and-hold,
// free-running in Hz or synced to a division of the tempo, read at a phase
// offset. The sample-and-hold levels come from a 48-bit linear congruential
// generator.
struct Lfo
{
    enum Shape : int { sine = 0, triangle = 1, square = 2, sampleAndHold = 3 };

    static constexpr float fallbackBpm = 120.0f;

    double sampleRate = 44100.0;
    float invSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;        // cycles, 0..1
    float increment = 0.0f;    // cycles per sample
    float rateHz = 1.0f;       // the free rate
    float bpm = fallbackBpm;
    float phaseOffset = 0.0f;  // cycles
    float heldValue = 0.0f;    // the sample-and-hold level, -1..1
    int shape = sine;
    float beats = 0.5f;        // the synced period in beats
    bool sync = false;
    std::uint64_t generator = 0xC0FFEEu;

    // rate: the base sample rate. A rate not above 0 leaves the LFO standing still.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        invSampleRate = rate > 0.0 ? static_cast<float> (1.0 / rate) : 0.0f;
        phase = 0.0f;
        heldValue = 0.0f;
        generator = 0x10F010Fu;
        updateIncrement();
    }

    // The host's (or the fallback parameter's) tempo. A tempo that is not
    // finite or not above 0 counts as 120 BPM.
    void setTempo (float newBpm) noexcept
    {
        bpm = (std::isfinite (newBpm) && newBpm > 0.0f) ? newBpm : fallbackBpm;
        if (sync)
            updateIncrement();
    }

    // Called every base-rate sample and at prepare.
    //   freeRateHz:    the free-running rate (modulation included)
    //   ratePosition:  the rate knob's normalised position, which picks the division when synced
    //   phaseDegrees:  the phase offset
    //   rawShape, rawSync: the raw choice values of the shape and sync parameters
    void updateRate (float freeRateHz, float ratePosition, float phaseDegrees, float rawShape, float rawSync) noexcept
    {
        rateHz = freeRateHz > 0.001f ? (freeRateHz < 200.0f ? freeRateHz : 200.0f) : 0.001f;

        const float divisionBeats = lfoSyncBeats (ratePosition);
        beats = divisionBeats > 1.0f / 32.0f ? (divisionBeats < 16.0f ? divisionBeats : 16.0f) : 1.0f / 32.0f;

        setShape (choiceIndex (rawShape));
        sync = choiceIndex (rawSync) == 1;
        updateIncrement();
        phaseOffset = phaseDegrees / 360.0f;
    }

    // Switching to sample-and-hold draws a new level at once.
    void setShape (int newShape) noexcept
    {
        const int s = newShape < 0 ? 0 : (newShape > 3 ? 3 : newShape);
        if (s != shape && s > 2)
            drawHeldValue();
        shape = s;
    }

    void updateIncrement() noexcept
    {
        const float hz = sync ? (beats > 0.0f ? bpm / 60.0f / beats : 0.0f) : rateHz;
        increment = hz * invSampleRate;
    }

    // Jumps to phase p (wrapped into 0..1) and clears the held level, drawing a
    // fresh one for sample-and-hold. A retrigger is setPhase (0).
    void setPhase (float p) noexcept
    {
        phase = p - std::floor (p);
        heldValue = 0.0f;
        if (shape == sampleAndHold)
            drawHeldValue();
    }

    void drawHeldValue() noexcept
    {
        generator = (generator * 0x5DEECE66Dull + 11u) & ((std::uint64_t { 1 } << 48) - 1u);
        const auto bits = static_cast<std::uint32_t> (generator >> 16);
        float u = static_cast<float> (bits) * 2.3283064365386962890625e-10f; // 2^-32
        if (u > 0.99999988f)
            u = 0.99999988f;
        heldValue = 2.0f * u - 1.0f;
    }

    // The value at the current phase (plus offset), then one step forward.
    float next() noexcept
    {
        const float shifted = phase + phaseOffset;
        const float p = shifted - std::floor (shifted);

        const float value = valueAt (shape, p, heldValue);
        advance();
        return value;
    }

    // One step forward, for a sample whose value nobody reads.
    void advance() noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
        {
            phase -= std::floor (phase);
            if (shape == sampleAndHold)
                drawHeldValue();
        }
    }

    // The level of a shape at a phase p in 0..1; `held` is the sample-and-hold level.
    static float valueAt (int shapeIndex, float p, float held) noexcept
    {
        switch (shapeIndex)
        {
            case sine:          return inlinemath::sinTurns (p);
            case triangle:      return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
            case square:        return p < 0.5f ? 1.0f : -1.0f;
            case sampleAndHold: return held;
            default:            return 0.0f;
        }
    }

    // A raw choice value truncated towards zero, kept within int range; NaN counts as 0.
    static int choiceIndex (float raw) noexcept
    {
        if (! (raw > -1000.0f))
            return raw < 0.0f ? -1000 : 0;
        if (raw > 1000.0f)
            return 1000;
        return static_cast<int> (raw);
    }
};
