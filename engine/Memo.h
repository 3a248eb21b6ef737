#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// A value worked out again only when its input changes. The functions memoised this way are
// pure, so the sound is the same as working them out every time.
struct Memo
{
    float input = std::numeric_limits<float>::quiet_NaN();
    float output = 0.0f;

    template <typename Function>
    float get (float x, Function&& f) noexcept
    {
        if (! juce::exactlyEqual (x, input))
        {
            input = x;
            output = f (x);
        }
        return output;
    }
};

// A Memo of a function that also depends on a mode: worked out again when either changes.
struct ModeMemo
{
    int mode = -1;
    Memo memo;

    template <typename Function>
    float get (int m, float x, Function&& f) noexcept
    {
        if (m != mode)
        {
            mode = m;
            memo = Memo {};
        }
        return memo.get (x, f);
    }
};
