// The voice scope against a real processor: what its timer reads from the
// scope FIFO, the computed picture it draws while nothing sounds, the live
// trace, spectrum and display gain while a note sounds, the selector, and the
// painted picture.

#include "VisualiserTestSupport.h"
#include "support/Screenshots.h"

#include "engine/Waveshapes.h"
#include "ui/look/Palette.h"
#include "ui/widgets/VoiceScope.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::VoiceScope;

namespace
{
    constexpr int blockSize = 512;

    // The scope's timer is stopped: every test drives the ticks itself.
    class VoiceScopeTest : public ::testing::Test
    {
    protected:
        VoiceScopeTest()
        {
            processor.prepareToPlay (44100.0, blockSize);
            scope.stopTimer();
        }

        ~VoiceScopeTest() override
        {
            if (scope.isOnDesktop())
                scope.removeFromDesktop();
        }

        void showOnScreen()
        {
            tolerateX11Errors();
            scope.addToDesktop (0);
            scope.setVisible (true);
            ASSERT_TRUE (scope.showing);
        }

        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                scope.timerCallback();
        }

        // One block through the processor; returns its mono mix.
        std::vector<float> renderBlock (juce::MidiBuffer midi = {})
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            processor.processBlock (buffer, midi);

            std::vector<float> mono ((size_t) blockSize);
            for (int i = 0; i < blockSize; ++i)
                mono[(size_t) i] = (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f;

            return mono;
        }

        std::vector<float> noteOn (int note)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            return renderBlock (midi);
        }

        // Samples straight into the processor's FIFO, as its block function puts them.
        void feed (const std::vector<float>& mono)
        {
            processor.scopeFifo.write (mono.data(), nullptr, (int) mono.size());
        }

        static std::vector<float> sine (float amplitude, float cyclesPer1024, int count = 1024)
        {
            std::vector<float> s ((size_t) count);
            for (int i = 0; i < count; ++i)
                s[(size_t) i] = amplitude * std::sin (2.0f * std::numbers::pi_v<float> * cyclesPer1024 * (float) i / 1024.0f);
            return s;
        }

        VorlapsAudioProcessor processor;
        VoiceScope scope { processor };
    };

    float brightestIn (const juce::Image& image, juce::Rectangle<int> region)
    {
        float best = 0.0f;
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());

        return best;
    }

    int countRuns (const juce::Image& image, int y, int x0, int x1, std::function<bool (juce::Colour)> inside)
    {
        int runs = 0;
        bool previous = false;

        for (int x = x0; x < x1; ++x)
        {
            const auto now = inside (image.getPixelAt (x, y));
            if (now && ! previous)
                ++runs;
            previous = now;
        }

        return runs;
    }
} // namespace

//==============================================================================
TEST_F (VoiceScopeTest, StartsWithAZeroComputedTraceAndItsSize)
{
    EXPECT_EQ (scope.getWidth(), 580);
    EXPECT_EQ (scope.getHeight(), 256);
    EXPECT_TRUE (scope.showingComputed);
    EXPECT_EQ (scope.mode, 2);
    EXPECT_EQ (VoiceScope (processor).getTimerInterval(), 33);

    for (float s : scope.samples)
        ASSERT_EQ (s, 0.0f);

    // The Hann window: 0 at both ends, 1 in the middle.
    EXPECT_EQ (scope.window[0], 0.0f);
    EXPECT_NEAR (scope.window[1023], 0.0f, 1.0e-6f);
    EXPECT_NEAR (scope.window[511], 1.0f, 1.0e-5f);
}

TEST_F (VoiceScopeTest, ComputedPictureFromTheThirdQuietTick)
{
    setReal (processor, "osc1Wave", 0.0f);        // saw at DCW 0: a plain cosine
    setReal (processor, "osc1DcwDepth", 0.0f);
    setReal (processor, "osc1Level", 0.0f);
    setReal (processor, "osc2Level", -60.0f);
    scope.mode = 0;
    showOnScreen();

    ticks (2);
    for (float s : scope.samples)
        ASSERT_EQ (s, 0.0f) << "two quiet ticks are not enough";

    ticks (1);
    EXPECT_TRUE (scope.showingComputed);

    // Two cycles of the cosine over the buffer, at the saw's gain.
    const auto gain = waveshapeGains()[0];
    for (int i : { 0, 128, 256, 384, 512, 700 })
        EXPECT_NEAR (scope.samples[i], gain * std::cos (2.0f * std::numbers::pi_v<float> * (float) i / 512.0f), 1.0e-4f) << i;

    // The first sample at or above 0 after the trace went below -0.3 x peak:
    // the cosine passes -0.3 near 153 and comes back to 0 at 384.
    EXPECT_EQ (scope.triggerIndex, 384);
    EXPECT_EQ (scope.displayGain, 1.0f);
    EXPECT_NEAR (scope.displayLevel, gain, 1.0e-4f);
}

TEST_F (VoiceScopeTest, ComputedPictureOfEachSelectorMode)
{
    setReal (processor, "osc1Wave", 1.0f);          // square
    setReal (processor, "osc1DcwDepth", 0.6f);
    setReal (processor, "osc1Level", -6.0f);
    setReal (processor, "osc2Wave", 5.0f);          // ressaw
    setReal (processor, "osc2DcwDepth", 0.3f);
    setReal (processor, "osc2Level", 0.0f);
    setReal (processor, "osc2PhaseOffset", 90.0f);

    const auto* gains = waveshapeGains();
    const auto g1 = std::pow (10.0f, 0.05f * -6.0f);

    for (int mode = 0; mode < 3; ++mode)
    {
        scope.mode = mode;
        scope.renderComputedWave();

        for (int i : { 0, 100, 300, 511, 640, 1023 })
        {
            const auto t = (float) i / 512.0f;
            const auto u = t + 0.25f;
            const auto a = pdWaveshape (1, t - std::floor (t), 0.6f, 16.0f) * gains[1] * g1;
            const auto b = pdWaveshape (5, u - std::floor (u), 0.3f, 16.0f) * gains[5];
            const auto expected = mode == 0 ? a : mode == 1 ? b : (a + b) * 0.5f;
            EXPECT_NEAR (scope.samples[i], expected, 1.0e-4f) << "mode " << mode << " sample " << i;
        }
    }
}

TEST_F (VoiceScopeTest, SilentSecondOscillatorDrawsAFlatLine)
{
    setReal (processor, "osc2Level", -60.0f);
    showOnScreen();
    ticks (3);

    // Selecting OSC 2 while no key is held redraws at once.
    const auto x0 = (float) scope.selectorX();
    scope.mouseDown (mouseEvent (scope, { x0 + 60.0f, 20.0f }, { x0 + 60.0f, 20.0f }));
    ASSERT_EQ (scope.mode, 1);

    for (float s : scope.samples)
        ASSERT_EQ (s, 0.0f);

    ticks (1);
    EXPECT_EQ (scope.triggerIndex, 0);
}

TEST_F (VoiceScopeTest, WaveThatNeverDipsIsDrawnFromSampleZero)
{
    // The ressaw at DCW 0 stays above -0.1 while its peak is 1.
    setReal (processor, "osc1Wave", 5.0f);
    setReal (processor, "osc1DcwDepth", 0.0f);
    scope.mode = 0;
    showOnScreen();
    ticks (3);

    ASSERT_TRUE (scope.showingComputed);
    EXPECT_EQ (scope.triggerIndex, 0);
}

// While nothing plays the computed picture stands still: once its spectrum
// has come to rest a tick neither recomputes nor repaints, quiet reads of the
// FIFO included; a change of what the picture shows wakes it up again.
TEST_F (VoiceScopeTest, AnIdlePictureStandsStillUntilItsInputsChange)
{
    showOnScreen();
    auto& repaints = RepaintCounter::attachTo (scope);
    const auto settle = [&] { ticks (80); repaints.reset(); };

    ticks (3);
    ASSERT_TRUE (scope.showingComputed);
    settle();

    ticks (30);
    feed (std::vector<float> (512, 0.0f));   // a host playing silence
    ticks (30);
    EXPECT_EQ (repaints.count, 0);

    // A parameter the picture shows: recomputed and repainted at once, then at rest again.
    const auto before = scope.samples[100];
    setReal (processor, "osc1DcwDepth", 0.7f);
    ticks (1);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_NE (scope.samples[100], before);
    ticks (5);
    EXPECT_EQ (repaints.count, 6) << "the spectrum moves towards the new picture";

    settle();
    ticks (10);
    EXPECT_EQ (repaints.count, 0);

    // A parameter it does not show changes nothing.
    setReal (processor, "filterCutoff", 500.0f);
    ticks (10);
    EXPECT_EQ (repaints.count, 0);

    // The selector: repainted by the press, and the spectrum follows on the ticks.
    const auto x0 = (float) scope.selectorX();
    const juce::Point<float> osc2 (x0 + 60.0f, 20.0f);
    scope.mouseDown (mouseEvent (scope, osc2, osc2));
    EXPECT_EQ (scope.mode, 1);
    EXPECT_GE (repaints.count, 1);
    repaints.reset();
    ticks (2);
    EXPECT_EQ (repaints.count, 2);
}

TEST_F (VoiceScopeTest, HiddenScopeDrainsTheFifoButComputesNothing)
{
    ASSERT_FALSE (scope.showing);
    feed (std::vector<float> (700, 0.0f));
    ticks (5);

    float rest[1024];
    EXPECT_EQ (processor.readScopeSamples (rest), 0) << "the ticks have read the FIFO";

    for (float s : scope.samples)
        ASSERT_EQ (s, 0.0f) << "no computed picture while not showing";

    EXPECT_EQ (scope.idleTicks, 5);
}

TEST_F (VoiceScopeTest, PageShownAfterTheWindowOpenedGetsItsComputedPicture)
{
    // The scope's page is hidden when its window opens (the browser is in
    // front) and shown later: only the page hears of that.
    tolerateX11Errors();
    juce::Component window, page;
    window.setSize (600, 300);
    page.setSize (600, 300);
    page.addAndMakeVisible (scope);
    window.addChildComponent (page);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_FALSE (scope.isShowing());

    page.setVisible (true);
    ASSERT_TRUE (scope.isShowing());
    ticks (3);

    EXPECT_TRUE (scope.showingComputed);
    EXPECT_GT (std::abs (scope.samples[0]) + std::abs (scope.samples[100]), 0.1f) << "the computed picture is there";

    // Hidden again: no more computed pictures.
    page.setVisible (false);
    std::fill (std::begin (scope.samples), std::end (scope.samples), 0.0f);
    ticks (3);
    EXPECT_EQ (scope.samples[0], 0.0f);

    page.removeChildComponent (&scope);
    window.removeFromDesktop();
}

TEST_F (VoiceScopeTest, HeldNoteShowsTheLiveOutput)
{
    showOnScreen();
    auto played = noteOn (69);
    const auto second = renderBlock();
    played.insert (played.end(), second.begin(), second.end());
    ASSERT_GE (processor.lastNote.load(), 0);

    ticks (1);

    EXPECT_FALSE (scope.showingComputed);
    EXPECT_EQ (scope.idleTicks, 0);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (scope.samples[i], played[(size_t) i]) << i;

    // A short read clears the rest of the trace.
    feed (sine (0.5f, 8.0f, 100));
    ticks (1);
    EXPECT_FALSE (scope.showingComputed);
    EXPECT_NEAR (scope.samples[10], 0.5f * std::sin (2.0f * std::numbers::pi_v<float> * 8.0f * 10.0f / 1024.0f), 1.0e-6f);
    for (int i = 100; i < 1024; ++i)
        ASSERT_EQ (scope.samples[i], 0.0f) << i;
}

TEST_F (VoiceScopeTest, LiveModeSurvivesShortGapsThenTurnsComputed)
{
    showOnScreen();
    processor.lastNote = 60;
    feed (sine (0.5f, 4.0f));
    ticks (1);
    ASSERT_FALSE (scope.showingComputed);

    // Released: two quiet ticks keep the live picture, the third computes.
    processor.lastNote = -1;
    ticks (2);
    EXPECT_FALSE (scope.showingComputed);
    ticks (1);
    EXPECT_TRUE (scope.showingComputed);
}

TEST_F (VoiceScopeTest, SilentHeldNoteCountsAsQuiet)
{
    showOnScreen();
    processor.lastNote = 60;

    for (int t = 0; t < 3; ++t)
    {
        feed (std::vector<float> (1024, 0.00005f));
        ticks (1);
    }

    EXPECT_TRUE (scope.showingComputed);
    EXPECT_NE (scope.samples[0], 0.00005f) << "the computed picture replaced the quiet read";
}

TEST_F (VoiceScopeTest, SpectrumOfTheLiveTrace)
{
    processor.lastNote = 60;
    feed (sine (0.5f, 32.0f));   // exactly bin 32
    ticks (1);

    // |X[32]| of a Hann-windowed sine is about amplitude x 1024 / 4; one tick
    // moves the smoothed value 0.4 of the way from 0.
    EXPECT_NEAR (scope.spectrum[32], 0.4f * 0.5f * 1024.0f / 4.0f, 1.0f);
    EXPECT_NEAR (scope.spectrum[31] / scope.spectrum[32], 0.5f, 0.01f) << "the window's neighbour bin";
    EXPECT_LT (scope.spectrum[40], scope.spectrum[32] * 1.0e-3f);
    EXPECT_LT (scope.spectrum[5], scope.spectrum[32] * 1.0e-3f);

    // A second tick of the same signal: 0.6 x old + 0.4 x new.
    const auto first = scope.spectrum[32];
    feed (sine (0.5f, 32.0f));
    ticks (1);
    EXPECT_NEAR (scope.spectrum[32], 0.6f * first + 0.4f * first / 0.4f, 0.5f);
}

TEST_F (VoiceScopeTest, DisplayGainFollowsTheLiveLevel)
{
    processor.lastNote = 60;

    // A quiet output: the gain climbs a fifth of the way towards 4 per tick.
    feed (sine (0.05f, 8.0f));
    ticks (1);
    EXPECT_NEAR (scope.displayLevel, 0.05f * 0.35f, 1.0e-4f);
    EXPECT_NEAR (scope.displayGain, 1.6f, 1.0e-4f);

    for (int t = 0; t < 40; ++t)
    {
        const auto before = scope.displayGain;
        feed (sine (0.05f, 8.0f));
        ticks (1);
        ASSERT_NEAR (scope.displayGain - before, 0.2f * (4.0f - before), 1.0e-4f) << "tick " << t;
    }
    EXPECT_NEAR (scope.displayGain, 4.0f, 0.01f);

    // A full-scale output brings it back to 1 and never below.
    for (int t = 0; t < 80; ++t)
    {
        feed (sine (1.0f, 8.0f));
        ticks (1);
        ASSERT_GE (scope.displayGain, 1.0f);
    }
    EXPECT_NEAR (scope.displayGain, 1.0f, 0.01f);
}

TEST_F (VoiceScopeTest, BrokenSamplesAreShownAsSilence)
{
    processor.lastNote = 60;
    auto s = sine (0.5f, 8.0f);
    s[10] = std::numeric_limits<float>::quiet_NaN();
    s[20] = std::numeric_limits<float>::infinity();
    feed (s);
    ticks (1);

    EXPECT_EQ (scope.samples[10], 0.0f);
    EXPECT_EQ (scope.samples[20], 0.0f);
    EXPECT_TRUE (std::isfinite (scope.displayGain));
    EXPECT_TRUE (std::isfinite (scope.displayLevel));

    for (float v : scope.spectrum)
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (VoiceScopeTest, SelectorPresses)
{
    const auto x0 = (float) scope.selectorX();
    ASSERT_EQ (scope.selectorX(), 580 - 12 - 144) << "the selector's right edge is 12 from the scope's";

    const struct { const char* what; juce::Point<float> at; int startMode; int mode; } cases[] {
        { "left third",         { x0 + 10.0f, 20.0f },     2, 0 },
        { "middle third",       { x0 + 50.0f, 20.0f },     0, 1 },
        { "x0 + 100",           { x0 + 100.0f, 20.0f },    0, 2 },
        { "last pixel",         { x0 + 143.9f, 31.9f },    0, 2 },
        { "top edge",           { x0 + 10.0f, 12.0f },     2, 0 },
        { "at y 32",            { x0 + 100.0f, 32.0f },    0, 0 },
        { "above",              { x0 + 10.0f, 11.9f },     2, 2 },
        { "left of it",         { x0 - 0.5f, 20.0f },      2, 2 },
        { "right of it",        { x0 + 144.0f, 20.0f },    0, 0 },
        { "elsewhere",          { 100.0f, 150.0f },        1, 1 },
    };

    for (const auto& c : cases)
    {
        scope.mode = c.startMode;
        scope.mouseDown (mouseEvent (scope, c.at, c.at));
        EXPECT_EQ (scope.mode, c.mode) << c.what;
    }
}

TEST_F (VoiceScopeTest, SelectorLeavesTheLiveTraceAlone)
{
    processor.lastNote = 60;
    feed (sine (0.5f, 8.0f));
    ticks (1);
    ASSERT_FALSE (scope.showingComputed);

    std::vector<float> before (std::begin (scope.samples), std::end (scope.samples));
    const auto x0 = (float) scope.selectorX();
    scope.mouseDown (mouseEvent (scope, { x0 + 10.0f, 20.0f }, { x0 + 10.0f, 20.0f }));

    EXPECT_EQ (scope.mode, 0);
    EXPECT_FALSE (scope.showingComputed);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), std::begin (scope.samples)));
}

//==============================================================================
TEST_F (VoiceScopeTest, BarCountFollowsTheInnerWidth)
{
    // Every bin full scale: each bar fills the inner height.
    std::fill (std::begin (scope.spectrum), std::end (scope.spectrum), 1024.0f);

    const auto isBar = [] (juce::Colour c) { return c.getRed() > 30; };

    const struct { int width; int bars; } cases[] { { 112, 24 }, { 416, 96 }, { 580, 96 } };

    // Painted four times larger, so that even the narrowest gap between
    // bars is at least one clear pixel wide.
    constexpr int scale = 4;

    for (const auto& c : cases)
    {
        scope.setSize (c.width, 120);
        juce::Image image (juce::Image::ARGB, c.width * scale, 120 * scale, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            scope.paintEntireComponent (g, true);
        }

        // A row in the lower half, below the flat trace and the selector.
        EXPECT_EQ (countRuns (image, 100 * scale, 8 * scale, (c.width - 8) * scale, isBar), c.bars) << "width " << c.width;
    }
}

TEST_F (VoiceScopeTest, PicturesOfBothModes)
{
    tolerateX11Errors();
    setReal (processor, "osc1Wave", 0.0f);
    setReal (processor, "osc1DcwDepth", 0.7f);
    setReal (processor, "osc2Wave", 1.0f);
    setReal (processor, "osc2DcwDepth", 0.5f);
    setReal (processor, "osc2Level", -3.0f);
    showOnScreen();
    ticks (4);
    ASSERT_TRUE (scope.showingComputed);

    const auto computed = render (scope);
    EXPECT_TRUE (saveScreenshot (computed, "scope-computed.png"));

    EXPECT_TRUE (channelsNear (computed.getPixelAt (20, 3), Palette::well, 2)) << describe (computed.getPixelAt (20, 3));
    EXPECT_TRUE (channelsNear (computed.getPixelAt (0, 128), Palette::hairline, 30)) << describe (computed.getPixelAt (0, 128));

    // The trace starts at a rising zero crossing: the middle line at the left.
    const auto middle = 8 + (256 - 16) / 2;
    EXPECT_GT (brightestIn (computed, { 8, middle - 3, 2, 6 }), 0.4f);
    EXPECT_LT (brightestIn (computed, { 8, 20, 2, middle - 30 }), 0.3f) << "nothing of the trace high up at the left";

    // No LIVE badge; the selected MIX cell carries bright text.
    const auto x0 = scope.selectorX();
    EXPECT_TRUE (channelsNear (computed.getPixelAt (x0 - 27, 14), Palette::well, 4)) << describe (computed.getPixelAt (x0 - 27, 14));
    EXPECT_GT (brightestIn (computed, { x0 + 96, 14, 48, 16 }), 0.8f);

    // Live: a real note through the processor, several ticks.
    auto played = noteOn (45);
    for (int t = 0; t < 6; ++t)
    {
        renderBlock();
        renderBlock();
        ticks (1);
    }
    ASSERT_FALSE (scope.showingComputed);

    const auto live = render (scope);
    EXPECT_TRUE (saveScreenshot (live, "scope-live.png"));

    // The badge: hot outline, tinted inside.
    const auto outline = live.getPixelAt (x0 - 46, 22);
    EXPECT_GT (outline.getRed(), outline.getBlue() + 10) << describe (outline);
    const auto inside = live.getPixelAt (x0 - 43, 15);
    EXPECT_GT (inside.getRed(), Palette::well.getRed() + 20) << describe (inside);
    EXPECT_GT (inside.getRed(), inside.getGreen()) << describe (inside);

    // The dimmed selector is darker than the computed one.
    EXPECT_LT (brightestIn (live, { x0 + 96, 14, 48, 16 }), brightestIn (computed, { x0 + 96, 14, 48, 16 }) - 0.2f);
}
