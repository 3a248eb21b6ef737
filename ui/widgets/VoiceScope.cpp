/*
 * Draws the voice's waveform over a smoothed spectrum, fed by a 33 ms timer. Each tick,
 * pullLiveSamples decides the picture: a live read from the processor while a note sounds, or,
 * after a few quiet ticks while on screen, one made from the oscillator parameters for the mode
 * picked in the OSC 1 / OSC 2 / MIX selector. The tick then finds a trigger point, sets the
 * display gain, windows the samples, transforms them and smooths the spectrum. An unchanged
 * computed picture under a settled spectrum skips the tick entirely. paint only reads the shared
 * buffers and flags.
 */
#include "ui/widgets/VoiceScope.h"

#include "engine/ParameterIds.h"
#include "engine/Waveshapes.h"
#include "processor/PluginProcessor.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    // A read whose peak is at or below liveThreshold counts as silence. At one tick per 33 ms,
    // three quiet reads (about 100 ms) pass before the computed picture replaces the live one.
    // maxIdleTicks caps the counter so it never overflows.
    constexpr float liveThreshold = 0.0001f;
    constexpr int quietTicksBeforeComputed = 3;
    constexpr int maxIdleTicks = 1 << 24;

    // The magnitude of a bin at the bars' bottom, −80 dB of the full 1024.
    constexpr float spectrumFloor = 0.1024f;

    // The largest absolute sample; 0 when count is 0.
    float peakOf (const float* data, int count) noexcept
    {
        float peak = 0.0f;

        for (int i = 0; i < count; ++i)
            peak = juce::jmax (peak, std::abs (data[i]));

        return peak;
    }

    // Rounds a choice value to a wave index from 0 to 8, with non-finite input taken as 0; 3.6
    // gives 4 and 12 gives 8. The index also selects the entry in the waveshape gain table.
    int waveIndex (float raw) noexcept
    {
        return juce::jlimit (0, 8, (int) std::lround (std::isfinite (raw) ? raw : 0.0f));
    }

    // Decibels to linear amplitude, silent at −60 dB and below; −6 dB gives 10^−0.3, about 0.50.
    float levelGain (float dB) noexcept
    {
        return dB > -60.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
    }
} // namespace

//==============================================================================
VoiceScope::VoiceScope (VorlapsAudioProcessor& p)
    : processor (p)
{
    // A Hann window (6.2831855 is 2π). Dividing by size − 1 makes both the first and last entries
    // zero.
    for (int i = 0; i < size; ++i)
        window[i] = (1.0f - std::cos (6.2831855f * (float) i / (float) (size - 1))) * 0.5f;

    // Looked up once: the timer reads them at every tick.
    const char* const computedIds[] { pid::osc1Wave, pid::osc2Wave, pid::osc1DcwDepth, pid::osc2DcwDepth,
                                      pid::osc1Level, pid::osc2Level, pid::osc2PhaseOffset };

    // The loop takes one id per entry of computedParameters, so the id list must be at least that
    // long. An unknown id leaves a null pointer, which computedInputs reads as 0.
    for (size_t i = 0; i < computedParameters.size(); ++i)
        computedParameters[i] = processor.apvts.getRawParameterValue (computedIds[i]);

    setSize (580, 256);
    // About 30 ticks a second.
    startTimer (33);
}

VoiceScope::~VoiceScope()
{
    stopTimer();
}

void VoiceScope::visibilityChanged()
{
    showing = isShowing();
}

void VoiceScope::parentHierarchyChanged()
{
    showing = isShowing();
}

bool VoiceScope::isOnScreen() const
{
    // Any hidden ancestor, or no peer at all (not on the desktop), counts as not on screen.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return getPeer() != nullptr;
}

int VoiceScope::selectorX() const noexcept
{
    // Right-aligns the selector inside the 8 px inset, 4 px from the inner edge; at width 580 this
    // is 568 − selectorWidth.
    return juce::jmax (getWidth() - 16, 0) + 8 - selectorWidth - 4;
}

int VoiceScope::barCount (int innerWidth) noexcept
{
    // One bar per 4 px of inner width, at most 96. An inner width of 200 gives 50 bars; 564 gives
    // 96.
    return juce::jmin ((int) ((float) innerWidth * 0.25f), 96);
}

//==============================================================================
bool VoiceScope::pullLiveSamples()
{
    // A negative note means no note is held.
    const auto note = processor.lastNote.load (std::memory_order_relaxed);
    const auto n = juce::jlimit (0, size, processor.readScopeSamples (incoming));

    // A broken sample (inf or NaN) would stay in the smoothed spectrum and the
    // display level for good; it is shown as silence instead.
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (incoming[i]))
            incoming[i] = 0.0f;

    const auto peak = peakOf (incoming, n);

    // Live only with a held note, a non-empty read and audible signal. The unread tail of the
    // buffer is cleared so that no old samples remain in it.
    if (note >= 0 && n > 0 && peak > liveThreshold)
    {
        idleTicks = 0;
        showingComputed = false;
        std::copy (incoming, incoming + n, samples);
        std::fill (samples + n, samples + size, 0.0f);
        return true;
    }

    // A quiet read.
    idleTicks = juce::jmin (idleTicks + 1, maxIdleTicks);

    // While hidden or during the first quiet ticks, the picture stays live. Returns whether the
    // samples changed.
    if (! showing || idleTicks < quietTicksBeforeComputed)
    {
        // The live trace keeps what was read at its start; the computed
        // picture is not overwritten by the silence of a quiet read.
        if (n == 0 || showingComputed)
            return false;

        std::copy (incoming, incoming + n, samples);
        return true;
    }

    // The computed picture is made again only when what it shows has changed.
    if (showingComputed && computedInputs() == renderedInputs)
        return false;

    // Makes the picture again from the parameters and the selected mode.
    renderComputedWave();
    showingComputed = true;
    return true;
}

std::array<float, VoiceScope::numComputedInputs> VoiceScope::computedInputs() const
{
    // The last slot holds the mode, so a selector change counts as changed input even when no
    // parameter moved.
    std::array<float, numComputedInputs> inputs {};

    for (size_t i = 0; i < computedParameters.size(); ++i)
        inputs[i] = computedParameters[i] != nullptr ? computedParameters[i]->load (std::memory_order_relaxed) : 0.0f;

    inputs.back() = (float) mode;
    return inputs;
}

void VoiceScope::renderComputedWave()
{
    // Recorded for the comparison in pullLiveSamples. The spectrum is marked unsettled so that the
    // next tick analyses the new picture.
    renderedInputs = computedInputs();
    spectrumSettled = false;

    // Needs exactly eight inputs. The mode used below is the member itself, not shownMode.
    const auto& [rawWave1, rawWave2, rawDepth1, rawDepth2, level1, level2, phaseDegrees, shownMode] = renderedInputs;
    juce::ignoreUnused (shownMode);

    const auto wave1 = waveIndex (rawWave1);
    const auto wave2 = waveIndex (rawWave2);
    const auto d1 = juce::jlimit (0.0f, 1.0f, rawDepth1);
    const auto d2 = juce::jlimit (0.0f, 1.0f, rawDepth2);
    const auto g1 = levelGain (level1);
    const auto g2 = levelGain (level2);
    // Degrees to a fraction of a cycle; 90° gives 0.25.
    const auto ph = phaseDegrees / 360.0f;
    const auto* gains = waveshapeGains();

    for (int i = 0; i < size; ++i)
    {
        // 512 samples per cycle. Taking u − floor(u) wraps the phase into [0, 1), with oscillator
        // 2 shifted by ph.
        const auto t = (float) i / 512.0f;
        const auto u = t + ph;
        const auto a = pdWaveshape (wave1, t - std::floor (t), d1, 16.0f) * gains[wave1] * g1;
        const auto b = pdWaveshape (wave2, u - std::floor (u), d2, 16.0f) * gains[wave2] * g2;

        // Mode 0 shows oscillator 1, mode 1 shows oscillator 2, and anything else shows their
        // average.
        samples[i] = mode == 0 ? a : mode == 1 ? b : (a + b) * 0.5f;
    }

    triggerIndex = 0;
}

//==============================================================================
void VoiceScope::timerCallback()
{
    // Showing or hiding an ancestor (the synth page when the browser opens)
    // tells only that ancestor, so the cached flag is brought up to date here.
    showing = isOnScreen();

    const auto changed = pullLiveSamples();

    // A computed picture that has not changed, under a spectrum that has
    // come to rest, stands still: nothing to analyse and nothing to repaint.
    if (changed)
        spectrumSettled = false;
    else if (showingComputed && spectrumSettled)
        return;

    const auto peak = peakOf (samples, size);
    // Live traces are drawn from the start of the buffer; only a computed picture searches for a
    // trigger below.
    triggerIndex = 0;

    if (showingComputed)
    {
        // Looks for the first sample at or below −30% of the peak, then the next sample at or
        // above zero. This is a rising zero crossing after a trough, so each render starts at the
        // same phase. With a peak of 1, the arm level is −0.3. Near-silent pictures stay at index
        // 0.
        const auto armLevel = 0.3f * peak;

        if (armLevel >= 0.001f)
        {
            bool armed = false;

            for (int i = 1; i < size / 2; ++i)
            {
                if (samples[i] <= -armLevel)
                    armed = true;

                if (armed && samples[i] >= 0.0f)
                {
                    triggerIndex = i;
                    break;
                }
            }
        }

        // A computed picture is shown at its own scale, with no automatic gain.
        displayLevel = peak;
        displayGain = 1.0f;
    }
    else
    {
        // Rises fast (35% per tick) and falls slowly (5%). The gain target is 0.85 / level,
        // clamped to 1–4: level 0.5 gives 1.7, and level 0.1 gives 4. The gain moves 20% of the
        // way to its target each tick.
        displayLevel += (peak - displayLevel) * (peak > displayLevel ? 0.35f : 0.05f);
        const auto target = displayLevel < 0.001f ? 1.0f : juce::jlimit (1.0f, 4.0f, 0.85f / displayLevel);
        displayGain += (target - displayGain) * 0.2f;
    }

    // Clearing the whole buffer keeps everything past the windowed samples at zero.
    std::fill (std::begin (fftData), std::end (fftData), 0.0f);

    for (int i = 0; i < size; ++i)
        fftData[i] = samples[i] * window[i];

    fft.performFrequencyOnlyForwardTransform (fftData);

    auto settled = true;

    for (int k = 0; k < size / 2; ++k)
    {
        // One-pole smoothing: 60% of the old magnitude and 40% of the new.
        const auto next = 0.6f * spectrum[k] + (1.0f - 0.6f) * fftData[k];

        // Bars move by far less than a pixel once every bin changes by less
        // than a thousandth of itself (or of the level the bars start at).
        if (std::abs (next - spectrum[k]) > 0.001f * juce::jmax (next, spectrumFloor))
            settled = false;

        spectrum[k] = next;
    }

    // Settled only when this tick brought no new picture.
    spectrumSettled = settled && ! changed;
    repaint();
}

//==============================================================================
void VoiceScope::mouseDown (const juce::MouseEvent& e)
{
    const auto x0 = (float) selectorX();
    const auto x = e.position.x;
    const auto y = e.position.y;

    // Clicks outside the selector are ignored.
    if (x < x0 || x >= x0 + (float) selectorWidth || y < (float) selectorTop || y >= (float) (selectorTop + selectorHeight))
        return;

    // Three 48 px segments; a click 100 px in gives 2, which is MIX.
    mode = juce::jlimit (0, 2, (int) ((x - x0) / 48.0f));

    // With no note held, the new mode is drawn at once instead of waiting for a tick.
    if (processor.lastNote.load (std::memory_order_relaxed) < 0)
    {
        renderComputedWave();
        showingComputed = true;
    }

    repaint();
}

void VoiceScope::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto iw = juce::jmax (w - 16, 0);
    const auto ih = juce::jmax (h - 16, 0);

    // Well.
    g.setColour (Palette::well);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 4.0f, 1.0f);

    if (iw == 0 || ih == 0)
        return;

    const auto fiw = (float) iw;
    const auto fih = (float) ih;

    // Spectrum bars, bins spaced logarithmically from 20 to 512.
    if (const auto n = barCount (iw); n > 0)
    {
        const auto pitch = fiw / (float) n;
        // Bar i reads bin 10^(i/n·span + lowest). With 96 bars, bar 0 reads bin 20 and bar 48
        // reads about bin 101.
        const auto lowest = std::log10 (20.0);
        const auto span = std::log10 (512.0) - lowest;
        g.setColour (Palette::accent.withAlpha (showingComputed ? 0.2f : 0.3f));

        for (int i = 0; i < n; ++i)
        {
            const auto bin = juce::jlimit (1, size / 2 - 1, (int) std::pow (10.0, (double) i / n * span + lowest));
            // Decibels relative to a magnitude of 1024, floored to avoid log of zero. −80 dB draws
            // no bar and 0 dB draws a full-height bar.
            const auto level = 20.0f * std::log10 (juce::jmax (spectrum[bin], 0.000001f) / 1024.0f);
            const auto v = juce::jlimit (0.0f, 1.0f, (level + 80.0f) / 80.0f) * fih;
            g.fillRect (juce::Rectangle<float> (8.0f + (float) i * pitch, fih + 8.0f - v, pitch * 0.85f, v));
        }
    }

    // Trace: one cycle from the trigger in computed mode, the whole read in live mode.
    {
        const auto count = showingComputed ? size / 2 : size;
        // first is clamped so that first + count never runs past the buffer.
        const auto first = showingComputed ? juce::jlimit (0, size - count, triggerIndex) : 0;
        juce::Path trace;
        trace.preallocateSpace (3 * count + 3);

        for (int i = 0; i < count; ++i)
        {
            const auto x = 8.0f + (float) i / (float) (count - 1) * fiw;
            // Clipped to ±1 after gain; full scale reaches 45% of the inner height from the
            // centre.
            const auto s = juce::jlimit (-1.0f, 1.0f, samples[first + i] * displayGain);
            const auto y = fih * 0.5f + 8.0f - fih * 0.45f * s;

            if (i == 0)
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
        }

        g.setColour (showingComputed ? Palette::accent.withAlpha ((juce::uint8) 0x8C) : Palette::accent);
        g.strokePath (trace, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    const auto x0 = (float) selectorX();
    const auto top = (float) selectorTop;
    const auto font = makeFont (6);

    // LIVE badge.
    if (! showingComputed)
    {
        g.setColour (Palette::hot.withAlpha ((juce::uint8) 0x2E));
        g.fillRoundedRectangle (x0 - 46.0f, top, 38.0f, 20.0f, 3.0f);
        g.setColour (Palette::hot.withAlpha ((juce::uint8) 0x8C));
        g.drawRoundedRectangle (x0 - 45.5f, top + 0.5f, 37.0f, 19.0f, 3.0f, 1.0f);
        g.setColour (Palette::textBright.withAlpha ((juce::uint8) 0xCC));
        g.setFont (font);
        g.drawText (styledText (6, "LIVE"), juce::Rectangle<float> (x0 - 46.0f, top, 38.0f, 20.0f),
                    juce::Justification::centred, true);
    }

    // Selector, dimmed while the live trace is shown.
    const auto dim = showingComputed ? 1.0f : 0.45f;
    g.setColour (Palette::surface.withAlpha (dim * 0.72f));
    g.fillRoundedRectangle (x0, top, (float) selectorWidth, (float) selectorHeight, 3.0f);
    g.setColour (Palette::hairline.withAlpha (dim));
    g.drawRoundedRectangle (x0 + 0.5f, top + 0.5f, (float) selectorWidth - 1.0f, (float) selectorHeight - 1.0f, 3.0f, 1.0f);

    static const char* const labels[] { "OSC 1", "OSC 2", "MIX" };
    g.setFont (font);

    for (int k = 0; k < 3; ++k)
    {
        // Segment positions match the 48 px hit test in mouseDown.
        const auto xk = x0 + 48.0f * (float) k;

        if (k == mode)
        {
            g.setColour (Palette::accentInk.withAlpha (dim * 0.24f));
            g.fillRoundedRectangle (xk + 1.0f, top + 1.0f, 46.0f, 18.0f, 2.0f);
        }

        if (k > 0)
        {
            g.setColour (Palette::hairline.withAlpha (dim * 0.65f));
            g.fillRect (juce::roundToInt (xk), selectorTop + 3, 1, 14);
        }

        g.setColour ((k == mode ? Palette::textBright : Palette::textPrimary).withAlpha (dim));
        g.drawText (styledText (6, labels[k]), juce::Rectangle<float> (xk, top, 48.0f, 20.0f),
                    juce::Justification::centred, true);
    }
}

} // namespace vorlaps::ui::widgets
