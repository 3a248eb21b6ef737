#pragma once

#include <cstdint>
#include <numbers>

// One noise generator of the voice: a 32-bit xorshift white source, optionally
// coloured pink (Paul Kellet's refined filter) or brown (a leaky, bounded
// integrator). The voice keeps one per stereo side; both the pre-chain and the
// post-chain noise draw from the same generator.
struct NoiseSource
{
    double sampleRate = 44100.0;
    std::uint32_t state = 0xC0FFEE13u;
    int colour = 0;          // 0 white, 1 pink, 2 brown
    float pink[7] {};        // filter states b0..b6
    float brown = 0.0f;      // the integrator
    float brownCoefficient = static_cast<float> (32.0 * std::numbers::pi / 44100.0); // as prepared at 44100 Hz

    // rate: the base sample rate (not the oversampled one). Clears the filters
    // and restarts the white sequence from the given seed.
    void prepare (double rate, std::uint32_t seed) noexcept
    {
        sampleRate = rate;
        // Written so that a NaN rate falls back to 1 like a rate below 1 does.
        const double safeRate = rate > 1.0 ? rate : 1.0;
        const double c = 32.0 * std::numbers::pi / safeRate;
        brownCoefficient = static_cast<float> (c < 1.0 ? (c > 0.0 ? c : 0.0) : 1.0);
        for (auto& b : pink)
            b = 0.0f;
        brown = 0.0f;
        state = seed;
    }

    // The next white value in [-1, 1): the xorshift state read as a signed
    // 32-bit integer times 2^-31.
    float nextWhite() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (static_cast<std::int32_t> (state)) * 4.656612873077392578125e-10f;
    }

    // The next sample of the current colour. An unknown colour gives 0 but
    // still advances the generator.
    float next() noexcept
    {
        const float w = nextWhite();

        switch (colour)
        {
            case 0: // white
                return w;

            case 1: // pink
            {
                float* b = pink;
                b[0] = 0.99886f * b[0] + 0.0555179f * w;
                b[1] = 0.99332f * b[1] + 0.0750759f * w;
                b[2] = 0.969f * b[2] + 0.153852f * w;
                b[3] = 0.8665f * b[3] + 0.3104856f * w;
                b[4] = 0.55f * b[4] + 0.5329522f * w;
                b[5] = -0.7616f * b[5] - 0.016898f * w;
                const float out = 0.11f * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w);
                b[6] = 0.115926f * w;
                return out;
            }

            case 2: // brown
            {
                brown = brown + (w - brown) * brownCoefficient + 0.02f * w;
                if (brown > 1.0f)
                {
                    brown = 1.0f;
                    return 3.5f;
                }
                if (brown < -1.0f)
                {
                    brown = -1.0f;
                    return -3.5f;
                }
                return 3.5f * brown;
            }

            default:
                return 0.0f;
        }
    }
};
