#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Hands parameters to a juce::ADSR when they change, so that a changed time takes effect from
// the next block, continuing from the current level.
//
// A release needs care: juce::ADSR::setParameters works the release rate out from the
// sustain level, which would cut a release that started anywhere else short (sustain 0: at
// once) or stretch it. So while the envelope releases, a change of the release time restarts
// the release from the current level over the new time (as a note-off would), and the other
// settings, which a release does not read, wait until it has ended or the next note-on.
struct EnvelopeControl
{
    juce::ADSR::Parameters wanted;
    juce::ADSR::Parameters given;
    bool hasGiven = false;
    bool releasing = false;

    void setParameters (juce::ADSR& envelope, const juce::ADSR::Parameters& p) noexcept
    {
        wanted = p;
        apply (envelope);
    }

    void apply (juce::ADSR& envelope) noexcept
    {
        if (releasing && ! envelope.isActive())
            releasing = false;

        if (hasGiven && juce::exactlyEqual (wanted.attack, given.attack)
            && juce::exactlyEqual (wanted.decay, given.decay)
            && juce::exactlyEqual (wanted.sustain, given.sustain)
            && juce::exactlyEqual (wanted.release, given.release))
            return;

        if (releasing)
        {
            if (! juce::exactlyEqual (wanted.release, given.release))
                retimeRelease (envelope);
            return;
        }

        envelope.setParameters (wanted);
        given = wanted;
        hasGiven = true;
    }

    // The release from the current level over the wanted release time (none: the envelope
    // ends). The sustain handed over with it only has to keep setParameters from ending the
    // release; the wanted one follows when the release is over.
    void retimeRelease (juce::ADSR& envelope) noexcept
    {
        auto p = wanted;
        if (! (p.sustain > 0.0f))
            p.sustain = 1.0f;
        envelope.setParameters (p);
        envelope.noteOff();
        given = p;
        releasing = envelope.isActive();
    }

    void noteOn (juce::ADSR& envelope) noexcept
    {
        releasing = false;
        apply (envelope);
        envelope.noteOn();
    }

    void noteOff (juce::ADSR& envelope) noexcept
    {
        envelope.noteOff();
        releasing = envelope.isActive();
    }

    // After a change of sample rate: the rates must be worked out again.
    void reset (juce::ADSR& envelope) noexcept
    {
        envelope.reset();
        releasing = false;
        hasGiven = false;
        apply (envelope);
    }
};
