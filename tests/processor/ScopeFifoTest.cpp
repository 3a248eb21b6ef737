/*
 * Tests ScopeFifo, a ring of atomic floats that the processor's output fills and the editor's
 * scope reads. write mixes left and right to mono. When the ring is full, write moves the read
 * index forward so the oldest samples are dropped. read copies at most maxRead samples from
 * readIndex up to writeIndex and returns how many it copied. Some tests set storage and the
 * indices directly to build a wrapped ring, and one runs a writer thread against a reader thread.
 */
#include "processor/PluginProcessor.h"
#include "processor/ScopeFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Each sample's value is its position plus start, so a test can tell from the values alone which
// samples survived and in what order.
std::vector<float> ramp (int n, float start)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = start + (float) i;
    return v;
}
} // namespace

TEST (ScopeFifo, EmptyBeforeResetAndAfterAResetWithUnreadSamples)
{
    ScopeFifo fifo;
    float dest[ScopeFifo::maxRead];
    EXPECT_EQ (fifo.read (dest), 0);
    // Even with nothing written, a null destination must give a count of zero rather than be
    // written to.
    EXPECT_EQ (fifo.read (nullptr), 0);

    fifo.reset();
    const auto block = ramp (100, 1.0f);
    fifo.write (block.data(), nullptr, 100);
    // A reset with 100 unread samples still leaves nothing to read.
    fifo.reset();
    EXPECT_EQ (fifo.read (dest), 0);
}

TEST (ScopeFifo, TheRingExistsFromTheStartAndAResetKeepsIt)
{
    // A reader (the editor's scope) may run before and during the first
    // prepareToPlay: the reset must not replace the ring it reads.
    ScopeFifo fifo;
    ASSERT_EQ ((int) fifo.storage.size(), fifo.capacity);
    const auto* ring = fifo.storage.data();

    fifo.reset();
    EXPECT_EQ (fifo.storage.data(), ring);
    EXPECT_EQ ((int) fifo.storage.size(), fifo.capacity);
}

TEST (ScopeFifo, MixesLeftAndRightToMono)
{
    ScopeFifo fifo;
    fifo.reset();
    const auto left = ramp (100, 0.0f);
    const auto right = ramp (100, 10.0f);
    // The mix is the mean of both channels: left i and right i + 10 give (2i + 10) / 2 = i + 5.
    fifo.write (left.data(), right.data(), 100);

    float dest[ScopeFifo::maxRead];
    ASSERT_EQ (fifo.read (dest), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ (dest[i], (float) i + 5.0f);

    fifo.write (left.data(), nullptr, 100); // a mono buffer gives its own samples
    ASSERT_EQ (fifo.read (dest), 100);
    EXPECT_FLOAT_EQ (dest[99], 99.0f);
}

TEST (ScopeFifo, AFullRingKeepsTheNewest4095AndReadsInPiecesOf1024)
{
    ScopeFifo fifo;
    fifo.reset();
    // 8 blocks of 512 give 4096 samples, one more than the ring holds, so the oldest, sample 0, is
    // dropped.
    for (int b = 0; b < 8; ++b)
    {
        const auto block = ramp (512, (float) (b * 512));
        fifo.write (block.data(), nullptr, 512);
    }

    float dest[ScopeFifo::maxRead];
    std::vector<float> got;
    // The 4095 kept samples arrive in pieces of at most 1024: 1024 + 1024 + 1024 + 1023 = 4095,
    // then an empty read.
    for (const int expected : { 1024, 1024, 1024, 1023, 0 })
    {
        const int n = fifo.read (dest);
        EXPECT_EQ (n, expected);
        got.insert (got.end(), dest, dest + n);
    }

    ASSERT_EQ (got.size(), 4095u);
    EXPECT_FLOAT_EQ (got.front(), 1.0f);    // sample 0 was dropped
    EXPECT_FLOAT_EQ (got.back(), 4095.0f);
}

TEST (ScopeFifo, ReadWrapsAroundTheEndOfTheRing)
{
    ScopeFifo fifo;
    fifo.reset();
    for (int i = 0; i < fifo.capacity; ++i)
        fifo.storage[(size_t) i].store ((float) i);
    // The 16 expected samples are the 6 from 4090 to the end of the ring plus the 10 at its start,
    // ending at writeIndex.
    fifo.readIndex = 4090;
    fifo.writeIndex = 10;

    float dest[ScopeFifo::maxRead];
    ASSERT_EQ (fifo.read (dest), 16);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (dest[i], 4090.0f + (float) i);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (dest[6 + i], (float) i);
    EXPECT_EQ (fifo.readIndex.load(), 10);
}

TEST (ScopeFifo, BlocksLongerThanTheRingKeepTheirNewestSamples)
{
    for (const int length : { 4095, 4096, 8192, 20000 })
    {
        SCOPED_TRACE (length);
        ScopeFifo fifo;
        fifo.reset();
        const auto first = ramp (300, -1000.0f);
        // These 300 negative samples must all be pushed out by the longer block.
        fifo.write (first.data(), nullptr, 300);
        const auto block = ramp (length, 0.0f);
        fifo.write (block.data(), nullptr, length);

        EXPECT_GE (fifo.readIndex.load(), 0);
        EXPECT_LT (fifo.readIndex.load(), fifo.capacity);
        EXPECT_GE (fifo.writeIndex.load(), 0);
        EXPECT_LT (fifo.writeIndex.load(), fifo.capacity);

        float dest[ScopeFifo::maxRead];
        std::vector<float> got;
        while (const int n = fifo.read (dest))
            got.insert (got.end(), dest, dest + n);
        ASSERT_EQ (got.size(), 4095u);
        // Only the block's last 4095 samples remain, so for a length of 8192 they run from 4097 to
        // 8191.
        EXPECT_FLOAT_EQ (got.front(), (float) (length - 4095));
        EXPECT_FLOAT_EQ (got.back(), (float) (length - 1));
    }
}

// Under contention the writer may move the read index past a reader in the
// middle of its copy, so samples may arrive out of order or twice: what is
// checked is that every read stays within its bounds and delivers samples
// that were written, whole, and that the indices never leave the ring.
TEST (ScopeFifo, AWriterAndAReaderThreadNeverLeaveTheRing)
{
    ScopeFifo fifo;
    fifo.reset();
    std::atomic<bool> done { false };
    long readTotal = 0;
    int readsOutOfBounds = 0, samplesNeverWritten = 0;

    std::thread reader ([&] {
        float dest[ScopeFifo::maxRead];
        while (! done.load())
        {
            const int n = fifo.read (dest);
            if (n < 0 || n > ScopeFifo::maxRead)
            {
                ++readsOutOfBounds;
                continue;
            }
            for (int i = 0; i < n; ++i)
                if (dest[i] < 0.0f || dest[i] - std::floor (dest[i]) > 0.0f)
                    ++samplesNeverWritten;
            readTotal += n;
        }
    });

    std::vector<float> block (700);
    float counter = 0.0f;
    bool indicesInTheRing = true;
    // Writing stops as soon as either index is seen outside the ring.
    for (int b = 0; b < 20000 && indicesInTheRing; ++b)
    {
        for (auto& s : block)
            s = counter++;
        fifo.write (block.data(), nullptr, (int) block.size());
        const int r = fifo.readIndex.load(), w = fifo.writeIndex.load();
        indicesInTheRing = r >= 0 && r < fifo.capacity && w >= 0 && w < fifo.capacity;
    }
    done = true;
    reader.join();

    EXPECT_TRUE (indicesInTheRing);
    EXPECT_EQ (readsOutOfBounds, 0);
    EXPECT_EQ (samplesNeverWritten, 0);
    EXPECT_GT (readTotal, 0);
}

TEST (ScopeFifo, ProcessorFeedsTheRingWithItsOutput)
{
    VorlapsAudioProcessor p;
    float dest[ScopeFifo::maxRead];
    // Before prepareToPlay the processor has no samples to read.
    EXPECT_EQ (p.readScopeSamples (dest), 0); // not prepared yet

    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // One stereo block of 256 samples reaches the ring as 256 mono samples.
    EXPECT_EQ (p.readScopeSamples (dest), 256);
    EXPECT_EQ (p.readScopeSamples (nullptr), 0);
}
