#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

// Single-writer, single-reader ring of mono samples from the audio thread to
// the scope. One slot always stays empty, so it holds at most capacity - 1
// samples; when it is full the writer drops the oldest ones.
struct ScopeFifo
{
    static constexpr int maxRead = 1024;

    const int capacity = 4096;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    // Made with the fifo: a reset only clears it, so a reader running meanwhile
    // never sees the ring replaced under it.
    std::vector<std::atomic<float>> storage = std::vector<std::atomic<float>> ((size_t) capacity);

    // Before streaming: a ring of zeros, both indices at 0.
    void reset() noexcept
    {
        for (auto& s : storage)
            s.store (0.0f, std::memory_order_relaxed);

        writeIndex.exchange (0);
        readIndex.exchange (0);
    }

    int usedSlots (int r, int w) const noexcept { return ((w - r) % capacity + capacity) % capacity; }

    // Audio thread: appends the mono mix of left and right (right may be null,
    // then left alone is the signal). Only the newest capacity - 1 samples of
    // a longer block are kept.
    void write (const float* left, const float* right, int numSamples) noexcept
    {
        if (storage.empty() || left == nullptr || numSamples <= 0)
            return;

        if (right == nullptr)
            right = left;

        const int maxHeld = capacity - 1;
        if (numSamples > maxHeld)
        {
            const int skip = numSamples - maxHeld;
            left += skip;
            right += skip;
            numSamples = maxHeld;
        }

        int r = readIndex.load (std::memory_order_acquire);
        int w = writeIndex.load (std::memory_order_relaxed);
        int free = capacity - usedSlots (r, w) - 1;

        if (free < numSamples)
        {
            int newRead = r + numSamples - free;
            if (newRead >= capacity)
                newRead -= capacity;
            readIndex.exchange (newRead);
        }

        r = readIndex.load (std::memory_order_acquire);
        w = writeIndex.load (std::memory_order_relaxed);
        free = r > w ? r - w - 1 : r - w + capacity - 1;
        const int count = std::min (numSamples, free);

        const int first = std::min (count, capacity - w);
        for (int i = 0; i < first; ++i)
            storage[(size_t) (w + i)].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);

        int second = 0;
        if (count > first)
        {
            second = std::min (r, count - first);
            for (int i = 0; i < second; ++i)
                storage[(size_t) i].store ((left[first + i] + right[first + i]) * 0.5f, std::memory_order_relaxed);
        }

        int newWrite = w + first + second;
        if (newWrite >= capacity)
            newWrite -= capacity;
        writeIndex.exchange (newWrite);
    }

    // Reader thread: copies up to maxRead of the oldest unread samples.
    int read (float* dest) noexcept
    {
        if (dest == nullptr || storage.empty())
            return 0;

        int r = readIndex.load (std::memory_order_acquire);
        int w = writeIndex.load (std::memory_order_acquire);
        int n = std::min (usedSlots (r, w), maxRead);
        if (n <= 0)
            return 0;

        r = readIndex.load (std::memory_order_acquire);
        w = writeIndex.load (std::memory_order_acquire);
        n = std::min (n, usedSlots (r, w));

        const int first = std::min (n, capacity - r);
        for (int i = 0; i < first; ++i)
            dest[i] = storage[(size_t) (r + i)].load (std::memory_order_relaxed);

        int second = 0;
        if (n > first)
        {
            second = std::min (w, n - first);
            for (int i = 0; i < second; ++i)
                dest[first + i] = storage[(size_t) i].load (std::memory_order_relaxed);
        }

        int newRead = readIndex.load (std::memory_order_acquire) + first + second;
        if (newRead >= capacity)
            newRead -= capacity;
        readIndex.exchange (newRead);
        return first + second;
    }
};
