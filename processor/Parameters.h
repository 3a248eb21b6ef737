/*
 * Declares the parameter layout's shared pieces: option lists for choice parameters, range makers,
 * factories for float, choice and bool parameters, and the function that assembles the whole
 * layout. The processor's constructor passes createParameterLayout() straight to its
 * AudioProcessorValueTreeState.
 */
#pragma once

#include "engine/ModRouting.h"
#include "engine/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/* Each list holds the option labels of a choice parameter; makeChoiceParameter takes one of them,
   and its default index points into that list. */
extern const juce::StringArray waveChoices;
extern const juce::StringArray modeChoices;
extern const juce::StringArray phaseModeChoices;
extern const juce::StringArray subModeChoices;
extern const juce::StringArray detuneModeChoices;
extern const juce::StringArray stereoModeChoices;
extern const juce::StringArray octaveChoices;
extern const juce::StringArray driveModeChoices;
extern const juce::StringArray filterModelChoices;
extern const juce::StringArray noiseColourChoices;
extern const juce::StringArray drivePositionChoices;
extern const juce::StringArray subRoutingChoices;
extern const juce::StringArray lfoShapeChoices;
extern const juce::StringArray lfoSyncChoices;
extern const juce::StringArray lfoRetrigChoices;
extern const juce::StringArray curveChoices;
extern const juce::StringArray modSourceChoices;
extern const juce::StringArray modDestinationChoices;

using ParameterVector = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

juce::NormalisableRange<float> makeLogRange (float start, float end);
juce::NormalisableRange<float> makeEnvelopeTimeRange();

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                juce::NormalisableRange<float> range, float defaultValue);
std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::RangedAudioParameter> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                               bool defaultValue);

/* Appends to params instead of returning a vector, so a layout can gather several envelopes and
   other parameters into one ParameterVector. */
void addEnvelopeParameters (ParameterVector& params, const juce::String& idPrefix, const juce::String& namePrefix,
                            float attack, float decay, float sustain, float release);

/* The processor reads vorlaps::pid::lfoSyncBpm and vorlaps::pid::legato by raw pointer, and falls
   back to 120 BPM and non-legato if either is missing from this layout. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
