#pragma once

#include "engine/Crossfade.h"
#include "engine/InlineMath.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// The voice's saturator: one sample in, one sample out.
//
// Three transfer curves (0 "soft", 1 "diode", 2 "fold"; any other mode passes
// the signal through), an input gain written by the engine from the drive
// amount, and an equal-power crossfade from the previous curve whenever the
// mode changes. Runs at the oversampled rate; single precision throughout.
//
// The signal is of type T: a float for one side, or StereoLanes (engine/Lanes.h) for both sides
// of the voice at once, lane by lane the same arithmetic as the float stage's (both sides share
// mode and input gain).
struct DriveDesign
{
    static constexpr float maxDriveDb = 24.0f;
    static constexpr float gainAtMaxDrive = 15.8489323f; // inlinemath::dbToGain(maxDriveDb), to the bit

    // Input gain for a drive amount in dB (clamped to 0..24 dB).
    static float inputGainForDrive(float driveDb) noexcept
    {
        // The top of the range, where a modulated drive often rests, without working it out.
        if (driveDb >= maxDriveDb)
            return gainAtMaxDrive;
        return inlinemath::dbToGain(clampDriveDb(driveDb));
    }

    // Fraction of the drive amount (in dB) that the auto makeup gives back.
    static float makeupSlope(int curve) noexcept
    {
        switch (curve)
        {
            case 1:  return 0.55f;
            case 2:  return 0.4f;
            default: return 0.5f;
        }
    }

    // Output gain that compensates the drive amount. Uses the unclamped amount,
    // so modulation beyond 24 dB keeps raising it; 1 when switched off or when
    // the amount is not above 0.01 dB.
    static float autoMakeupGain(int curve, float driveDb, bool enabled) noexcept
    {
        if (! enabled || ! (driveDb > 0.01f))
            return 1.0f;
        return inlinemath::dbToGain(makeupSlope(curve) * driveDb);
    }

private:
    static float clampDriveDb(float db) noexcept
    {
        // Written so that NaN lands on 0 dB.
        return db > maxDriveDb ? maxDriveDb : (db > 0.0f ? db : 0.0f);
    }
};

template <typename T>
struct BasicDriveStage : DriveDesign
{
    int mode = 0;
    int previousMode = 0;
    float inputGain = 1.0f;     // linear; the engine keeps it in 1..15.85 (0..24 dB)
    T previousInput {};         // last input sample, for the fold's antiderivative
    int crossfadeLength = 1;    // samples
    int crossfadeCounter = 0;   // samples of the running crossfade left, 0 when none

    // The fold's last cosine: at a steady input gain this sample's cos(k·x) is the next
    // sample's cos(k·previous input), so each is worked out once.
    mutable T foldCosineArgument {};
    mutable T foldCosineValue = lanes::splat<T>(1.0f);

    // sampleRate is the rate process() is called at (the engine's doubled rate).
    // Keeps the mode and the input gain.
    void prepare(double sampleRate) noexcept
    {
        crossfadeLength = Crossfade::lengthFor(sampleRate);
        crossfadeCounter = 0;
        previousInput = T {};
    }

    // Switches to a new curve with a crossfade from the current one. A change
    // while a crossfade runs restarts it from the curve that was fading in.
    void changeMode(int newMode) noexcept
    {
        if (newMode == mode)
            return;
        previousMode = mode;
        mode = newMode;
        crossfadeCounter = crossfadeLength;
    }

    // Switches to a curve at once, ending any running crossfade (note-on).
    void snapMode(int newMode) noexcept
    {
        mode = newMode;
        previousMode = newMode;
        crossfadeCounter = 0;
    }

    // One curve at the current input gain, against the stored previous input.
    [[gnu::always_inline]] T transfer(int curve, T x) const noexcept
    {
        const float g = inputGain;
        switch (curve)
        {
            case 0:
                if (g <= 1.000001f)
                    return x;
                return inlinemath::tanh(g * x) / g;

            case 1:
            {
                // Solve y + 0.1·(e − 0.7/e) = v, e = exp(38.461536·y), by two
                // Newton steps from y = v; the 0.7 makes the halves unequal.
                const T v = 0.5f * g * x;
                T y = v;
                for (int step = 0; step < 2; ++step)
                {
                    const T e = inlinemath::exp(lanes::clamp(38.461536f * y, -30.0f, 30.0f));
                    const T f = 0.1f * (e - 0.7f / e) + y - v;
                    const T slope = 3.8461537f * (e + 0.7f / e) + 1.0f;
                    y = y - f / slope;
                }
                return 2.0f / std::max(g, 1.0f) * y * 0.9f;
            }

            case 2:
                return fold(g, x);

            default:
                return x;
        }
    }

    // Inlined into the caller's loop: the call would cost a tenth of the fold's work.
    [[gnu::always_inline]] T process(T x) noexcept
    {
        if (crossfadeCounter > 0)
            return processCrossfading(x);
        const T y = transfer(mode, x);
        storePreviousInput(x);
        return y;
    }

    // Every state's lane `from` copied into lane `to` (both sides of the voice playing alike).
    void copyLane(std::size_t from, std::size_t to) noexcept
    {
        for (T* s : { &previousInput, &foldCosineArgument, &foldCosineValue })
            lanes::setLane(*s, to, lanes::lane(*s, from));
    }

private:
    // The rare case out of line, so that the usual one stays small enough to inline.
    [[gnu::noinline]] T processCrossfading(T x) noexcept
    {
        const int c = crossfadeCounter;
        const T newer = transfer(mode, x);
        const T older = transfer(previousMode, x);
        storePreviousInput(x);
        crossfadeCounter = c - 1;
        const auto fade = Crossfade::gains(c, crossfadeLength);
        return fade.outgoing * older + fade.incoming * newer;
    }

    // First-order antiderivative of 0.7·sin(k·x) between the previous and the current input;
    // where the two are too close for the difference quotient, 0.7·sin(k·x) itself.
    [[gnu::always_inline]] T fold(float g, T x) const noexcept
    {
        const float k = 6.0f * (g - 1.0f) + 1.0f;
        const T a = k * x;
        const T b = k * previousInput;
        const T difference = a - b;
        const auto close = lanes::absolute(difference) < lanes::splat<T>(0.0001f);
        if constexpr (std::is_same_v<T, float>)
            if (close)
                return 0.7f * inlinemath::sin(a);

        // cos(b) is the last call's cos(a) while the gain holds; cos(a) is always new.
        const T cosineB = foldCosine(b);
        const T cosineA = inlinemath::cos(a);
        foldCosineArgument = a;
        foldCosineValue = cosineA;
        const T quotient = 0.7f * (cosineB - cosineA) / difference;
        if constexpr (std::is_same_v<T, float>)
            return quotient;
        else
            return lanes::eitherSide(close) ? lanes::select(close, sineOf(a), quotient) : quotient;
    }

    // 0.7·sin of each lane (the rare case of a lane whose input holds still).
    static T sineOf(T a) noexcept
    {
        T s = a;
        for (std::size_t i = 0; i < 2; ++i)
            lanes::setLane(s, i, 0.7f * inlinemath::sin(lanes::lane(a, i)));
        return s;
    }

    T foldCosine(T argument) const noexcept
    {
        if (lanes::eitherSide(lanes::bitsDiffer(argument, foldCosineArgument)))
        {
            foldCosineArgument = argument;
            foldCosineValue = inlinemath::cos(argument);
        }
        return foldCosineValue;
    }

    // A non-finite input must not linger in the fold's memory.
    void storePreviousInput(T x) noexcept
    {
        previousInput = lanes::select(lanes::notFinite(x), lanes::splat<T>(0.0f), x);
    }
};

using DriveStage = BasicDriveStage<float>;
using StereoDriveStage = BasicDriveStage<StereoLanes>;
