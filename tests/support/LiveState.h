#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Everything a refused load must leave as it was: every parameter's value,
// the learn map and the preset's identity.
struct LiveState
{
    explicit LiveState (VorlapsAudioProcessor& p)
    {
        for (auto* param : p.parameterList)
            values.push_back (param->getValue());
        for (auto& c : p.ccToParameter)
            learnt.push_back (c.load());
        name = p.getPresetName();
        source = p.getPresetSource();
        dirty = p.presetDirty.load();
    }

    bool operator== (const LiveState& other) const
    {
        return values == other.values && learnt == other.learnt && name == other.name && source == other.source
            && dirty == other.dirty;
    }

    std::vector<float> values;
    std::vector<int> learnt;
    juce::String name, source;
    bool dirty = false;
};

// Whether b holds the parameter values of a, within a rounding: JUCE does
// not apply a value that lies that close to the parameter's current one.
inline ::testing::AssertionResult sameValues (VorlapsAudioProcessor& a, VorlapsAudioProcessor& b)
{
    for (size_t i = 0; i < a.parameterList.size(); ++i)
        if (std::abs (a.parameterList[i]->getValue() - b.parameterList[i]->getValue()) > 1.0e-6f)
            return ::testing::AssertionFailure() << a.parameterList[i]->getParameterID() << ": "
                                                 << a.parameterList[i]->getValue() << " then " << b.parameterList[i]->getValue();
    return ::testing::AssertionSuccess();
}
