#pragma once

#include <atomic>
#include <cmath>

// One parameter's raw value, read lock-free. A parameter missing from the tree reads as
// `missing`; a value that is not finite reads as the parameter's default (so a NaN that
// reaches the tree never reaches the sound), and a finite one outside the range is clamped
// into it.
struct ParameterReader
{
    std::atomic<float>* value = nullptr;
    float missing = 0.0f;
    float fallback = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;

    float read() const noexcept
    {
        return value == nullptr ? missing : sanitise (value->load (std::memory_order_relaxed));
    }

    // What read() gives for a stored value v of a parameter that exists.
    float sanitise (float v) const noexcept
    {
        if (v >= lowest && v <= highest)
            return v;
        if (! std::isfinite (v))
            return fallback;
        return v < lowest ? lowest : highest;
    }
};
