/*
 * Checks HalfBandDownsampler against the JUCE 2x half-band polyphase IIR oversampler by running
 * both down over the same upsampled input and requiring exactly equal output. Blocks of varying
 * length run for four rounds so that filter state carries across calls. Inputs range from loud
 * noise to noise that turns to silence. The Reference calls processSamplesUp once, only to get its
 * upsampled block; each block's random input is then written straight into that block. A second
 * test checks that reset leaves a downsampler acting like a freshly prepared one.
 */
#include "engine/HalfBandDownsampler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// The oversampler the voice reports its latency from, run down over the same input.
struct Reference
{
    // Two channels, factor 1 (a single halving stage), polyphase IIR half-band filters at maximum
    // quality, without integer latency.
    juce::dsp::Oversampling<float> oversampling { 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false };
    juce::AudioBuffer<float> work;
    juce::dsp::AudioBlock<float> up;

    explicit Reference (int capacity)
    {
        oversampling.initProcessing ((size_t) capacity);
        oversampling.reset();
        work.setSize (2, capacity);
        work.clear();
        // Called once on silence, only to get the 2 * capacity upsampled block that later writes
        // fill and processSamplesDown reads.
        up = oversampling.processSamplesUp (juce::dsp::AudioBlock<float> (work));
    }
};

// Blocks of varying length, including 1 and the capacity, so that the state carries across calls.
constexpr int blockLengths[] { 512, 1, 7, 64, 3, 200, 511, 32 };
// Equals the longest entry of blockLengths, so no block overruns the prepared size.
constexpr int capacity = 512;

void fillRandom (std::mt19937& rng, float amplitude, float* left, float* right, int n)
{
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    for (int i = 0; i < n; ++i)
    {
        left[i] = dist (rng);
        right[i] = dist (rng);
    }
}

struct InputCase
{
    const char* name;
    float amplitude;
    bool decayToSilence; // a tail of zeros, so the states pass through the snap to zero
};

class HalfBandDownsamplerMatchesOversampler : public ::testing::TestWithParam<InputCase> {};

TEST_P (HalfBandDownsamplerMatchesOversampler, SampleForSample)
{
    const auto& c = GetParam();
    Reference reference (capacity);
    HalfBandDownsampler downsampler;
    downsampler.prepare();

    std::vector<float> outLeft ((size_t) capacity), outRight ((size_t) capacity);
    std::mt19937 rng (1234);
    int block = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (const int n : blockLengths)
        {
            float* upLeft = reference.up.getChannelPointer (0);
            float* upRight = reference.up.getChannelPointer (1);
            // The decaying cases feed two rounds of noise, then two rounds of zeros in rounds 2
            // and 3.
            const bool silent = c.decayToSilence && round >= 2;
            if (silent)
            {
                // Each output sample takes two upsampled inputs, so n outputs need 2 * n samples.
                std::fill (upLeft, upLeft + 2 * n, 0.0f);
                std::fill (upRight, upRight + 2 * n, 0.0f);
            }
            else
            {
                fillRandom (rng, c.amplitude, upLeft, upRight, 2 * n);
            }

            // The downsampler reads the shared upsampled samples before the reference's down pass
            // runs on them.
            downsampler.process (upLeft, upRight, outLeft.data(), outRight.data(), n);
            auto down = juce::dsp::AudioBlock<float> (reference.work).getSubBlock (0, (size_t) n);
            reference.oversampling.processSamplesDown (down);

            for (int i = 0; i < n; ++i)
            {
                // Exact equality, not a tolerance: the downsampler must give the oversampler's
                // very values.
                ASSERT_EQ (outLeft[(size_t) i], reference.work.getSample (0, i)) << "block " << block << " sample " << i;
                ASSERT_EQ (outRight[(size_t) i], reference.work.getSample (1, i)) << "block " << block << " sample " << i;
            }
            ++block;
        }
    }
}

// The amplitudes run from 40 down to 1e-7.
INSTANTIATE_TEST_SUITE_P (Inputs, HalfBandDownsamplerMatchesOversampler,
                          ::testing::Values (InputCase { "FullScale", 1.0f, false },
                                             InputCase { "Loud", 40.0f, false },
                                             InputCase { "Quiet", 1.0e-6f, false },
                                             InputCase { "DecayingToSilence", 1.0f, true },
                                             InputCase { "TinyDecayingToSilence", 1.0e-7f, true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HalfBandDownsampler, ResetClearsTheMemory)
{
    HalfBandDownsampler downsampler;
    downsampler.prepare();
    std::vector<float> in (64, 0.5f), out (32), fresh (32);
    downsampler.process (in.data(), in.data(), out.data(), out.data(), 32);
    // The 0.5 input filled the state, so the impulse below shows whether any of it survived the
    // reset.
    downsampler.reset();

    HalfBandDownsampler other;
    other.prepare();
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    downsampler.process (impulse.data(), impulse.data(), out.data(), out.data(), 32);
    other.process (impulse.data(), impulse.data(), fresh.data(), fresh.data(), 32);
    EXPECT_EQ (out, fresh);
}
} // namespace
