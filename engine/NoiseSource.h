#pragma once

#include "engine/Lanes.h"

#include <cstdint>
#include <numbers>
#include <type_traits>

// The voice's noise: a 32-bit xorshift white source, optionally coloured pink
// (Paul Kellet's refined filter) or brown (a leaky, bounded integrator).
//
// Floats and Bits are float and std::uint32_t for one generator (NoiseSource),
// or Lanes4 and Bits4 (engine/Lanes.h) for four generators stepped together,
// each lane with its own seed and filter states but one colour and rate
// (NoiseLanes). Every lane's arithmetic is that of the one generator, so lane i
// of NoiseLanes gives the samples of a NoiseSource with lane i's seed.
template <typename Floats, typename Bits>
struct BasicNoiseSource
{
    double sampleRate = 44100.0;
    Bits state = allLanes (0xC0FFEE13u);
    int colour = 0;          // 0 white, 1 pink, 2 brown
    Floats pink[7] {};       // filter states b0..b6
    Floats brown {};         // the integrator
    float brownCoefficient = static_cast<float> (32.0 * std::numbers::pi / 44100.0); // as prepared at 44100 Hz

    // rate: the base sample rate (not the oversampled one). Clears the filters
    // and restarts the white sequence from the given seed (one per lane).
    void prepare (double rate, Bits seed) noexcept
    {
        sampleRate = rate;
        // Written so that a NaN rate falls back to 1 like a rate below 1 does.
        const double safeRate = rate > 1.0 ? rate : 1.0;
        const double c = 32.0 * std::numbers::pi / safeRate;
        brownCoefficient = static_cast<float> (c < 1.0 ? (c > 0.0 ? c : 0.0) : 1.0);
        for (auto& b : pink)
            b = Floats {};
        brown = Floats {};
        state = seed;
    }

    // The next white value in [-1, 1): the xorshift state read as a signed
    // 32-bit integer times 2^-31.
    Floats nextWhite() noexcept
    {
        state = state ^ (state << 13);
        state = state ^ (state >> 17);
        state = state ^ (state << 5);
        return 4.656612873077392578125e-10f * signedToFloat (state);
    }

    // The next sample of the current colour. An unknown colour gives 0 but
    // still advances the generator.
    Floats next() noexcept
    {
        const Floats w = nextWhite();
        switch (colour)
        {
            case 0: return w;
            case 1: return pinkStep (w);
            case 2: return brownStep (w);
            default: return Floats {};
        }
    }

    // The next count samples of the current colour into out, as count calls of
    // next() give them; the colour is looked at once.
    void fill (Floats* out, int count) noexcept
    {
        auto g = *this; // a local copy, whose states the loop can keep in registers
        switch (colour)
        {
            case 0:
                for (int i = 0; i < count; ++i)
                    out[i] = g.nextWhite();
                break;
            case 1:
                for (int i = 0; i < count; ++i)
                    out[i] = g.pinkStep (g.nextWhite());
                break;
            case 2:
                for (int i = 0; i < count; ++i)
                    out[i] = g.brownStep (g.nextWhite());
                break;
            default:
                for (int i = 0; i < count; ++i)
                {
                    g.nextWhite();
                    out[i] = Floats {};
                }
                break;
        }
        *this = g;
    }

private:
    Floats pinkStep (Floats w) noexcept
    {
        Floats* b = pink;
        b[0] = 0.99886f * b[0] + 0.0555179f * w;
        b[1] = 0.99332f * b[1] + 0.0750759f * w;
        b[2] = 0.969f * b[2] + 0.153852f * w;
        b[3] = 0.8665f * b[3] + 0.3104856f * w;
        b[4] = 0.55f * b[4] + 0.5329522f * w;
        b[5] = -0.7616f * b[5] - 0.016898f * w;
        const Floats out = 0.11f * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w);
        b[6] = 0.115926f * w;
        return out;
    }

    // Held within -1..1, where the output is ±3.5.
    Floats brownStep (Floats w) noexcept
    {
        brown = lanes::clamp (brown + brownCoefficient * (w - brown) + 0.02f * w, -1.0f, 1.0f);
        return 3.5f * brown;
    }

    static Bits allLanes (std::uint32_t x) noexcept
    {
        if constexpr (std::is_same_v<Bits, std::uint32_t>)
            return x;
        else
            return Bits { x, x, x, x };
    }
};

using NoiseSource = BasicNoiseSource<float, std::uint32_t>;
using NoiseLanes = BasicNoiseSource<Lanes4, Bits4>;
