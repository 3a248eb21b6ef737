#include "VisualiserTestSupport.h"

#include "engine/Lfo.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/ValueChip.h"

#include <cmath>
#include <set>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::LfoCard;
using vorlaps::ui::widgets::LfoPreviewStrip;

namespace
{
    constexpr const char* shapeNames[] { "sine", "tri", "sqr", "s&h" };

    const juce::Colour lfoColour = sourceColour ("lfo1");

    // The engine's LFO value at a phase, for the shapes whose level is a
    // function of the phase alone.
    float engineValue (int shape, float p)
    {
        Lfo lfo;
        lfo.shape = shape;
        lfo.phase = p - std::floor (p);
        lfo.increment = 0.0f;
        return lfo.next();
    }

    class LfoPreviewStripTest : public ::testing::Test
    {
    protected:
        LfoPreviewStripTest()
        {
            // Ticks are driven by the tests themselves.
            strip.stopTimer();
        }

        void setNormalised (const juce::String& id, float value)
        {
            processor.apvts.getParameter (id)->setValueNotifyingHost (value);
            recorder.clear();
        }

        float normalised (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }

        // The phase after one tick from 0.
        float oneTick()
        {
            strip.phase = 0.0f;
            strip.timerCallback();
            return strip.phase;
        }

        VorlapsAudioProcessor processor;
        LfoPreviewStrip strip { processor.apvts };
        ParameterRecorder recorder { processor };
    };
} // namespace

//==============================================================================
TEST (LfoPreviewStrip, StartsAtItsSizeWithItsTimerRunning)
{
    VorlapsAudioProcessor processor;
    LfoPreviewStrip strip (processor.apvts);

    EXPECT_EQ (strip.getWidth(), 280);
    EXPECT_EQ (strip.getHeight(), 70);
    EXPECT_TRUE (strip.isTimerRunning());
    EXPECT_EQ (strip.getTimerInterval(), 33);
    EXPECT_EQ (strip.phase, 0.0f);
    EXPECT_EQ (strip.rateParam, processor.apvts.getParameter ("lfo1Rate"));
    EXPECT_EQ (strip.bpmParam, processor.apvts.getParameter ("lfoSyncBpm"));
}

TEST_F (LfoPreviewStripTest, FreeRateScrollsAThirtiethOfItsCyclesPerTick)
{
    for (const auto hz : { 1.0f, 0.05f, 7.5f, 20.0f })
    {
        setReal (processor, "lfo1Rate", hz);
        EXPECT_NEAR (oneTick(), hz / 30.0f, 1.0e-5f) << hz << " Hz";
    }

    // Thirty ticks at 1 Hz make about one cycle.
    setReal (processor, "lfo1Rate", 1.0f);
    strip.phase = 0.0f;

    for (int i = 0; i < 30; ++i)
        strip.timerCallback();

    EXPECT_NEAR (strip.phase, 1.0f, 1.0e-4f);
}

// With sync on, the rate knob's position picks a division and the tempo
// comes from the "sync bpm" parameter.
TEST_F (LfoPreviewStripTest, SyncedRateFollowsTheDivisionAndTheTempoParameter)
{
    setReal (processor, "lfo1Sync", 1.0f);

    for (const auto bpm : { 120.0f, 60.0f, 240.0f })
    {
        setReal (processor, "lfoSyncBpm", bpm);

        for (int k = 0; k < 10; ++k)
        {
            setNormalised ("lfo1Rate", (float) k / 9.0f);
            const auto hz = bpm / 60.0f / lfoSyncDivisions[(size_t) k].beats;
            EXPECT_NEAR (strip.previewRateHz(), hz, 1.0e-4f) << lfoSyncDivisions[(size_t) k].label << " at " << bpm;
            EXPECT_NEAR (oneTick(), hz / 30.0f, 1.0e-5f) << lfoSyncDivisions[(size_t) k].label << " at " << bpm;
        }
    }

    // The two ends at 120 BPM: "1/1" is 0.5 Hz, "1/32" 16 Hz.
    setReal (processor, "lfoSyncBpm", 120.0f);
    setNormalised ("lfo1Rate", 0.0f);
    EXPECT_NEAR (strip.previewRateHz(), 0.5f, 1.0e-5f);
    setNormalised ("lfo1Rate", 1.0f);
    EXPECT_NEAR (strip.previewRateHz(), 16.0f, 1.0e-4f);

    // Free again: the knob's own rate.
    setReal (processor, "lfo1Sync", 0.0f);
    EXPECT_NEAR (strip.previewRateHz(), 20.0f, 1.0e-4f);
}

TEST_F (LfoPreviewStripTest, PhaseStaysBelowSixteen)
{
    setReal (processor, "lfo1Rate", 20.0f);
    strip.phase = 0.0f;
    double expected = 0.0;

    for (int i = 0; i < 200; ++i)
    {
        strip.timerCallback();
        expected = std::fmod (expected + 20.0 / 30.0, 16.0);
        ASSERT_LT (strip.phase, 16.0f) << "tick " << i;
        ASSERT_GE (strip.phase, 0.0f) << "tick " << i;
    }

    EXPECT_NEAR (strip.phase, expected, 1.0e-3);

    // A position at the wrap itself is taken back into range at the next tick.
    setNormalised ("lfo1Rate", 0.0f);
    strip.phase = 16.0f - 0.05f / 30.0f;
    strip.timerCallback();
    EXPECT_LT (strip.phase, 16.0f);
}

// A tick repaints only a picture that moved or changed since it was last
// painted: a scroll of a pixel or more, a new shape or depth.
TEST_F (LfoPreviewStripTest, TicksRepaintOnlyAPictureThatChanged)
{
    strip.setSize (220, 72);   // two cycles over 204 pixels: 102 per cycle
    auto& repaints = RepaintCounter::attachTo (strip);
    const auto paintAndReset = [&] { render (strip); repaints.reset(); };

    // At 1 Hz a tick scrolls 3.4 pixels: every tick repaints the band the
    // curve sweeps, here the faint curve's (depth 0) around the centre line.
    setReal (processor, "lfo1Rate", 1.0f);
    setReal (processor, "lfo1Depth", 0.0f);
    paintAndReset();
    strip.timerCallback();
    strip.timerCallback();
    EXPECT_EQ (repaints.count, 2);
    EXPECT_TRUE (repaints.areas.back().contains (juce::Rectangle<int> (8, 36 - 6, 204, 12))) << repaints.areas.back().toString();
    EXPECT_LE (repaints.areas.back().getHeight(), 16);

    // At the slowest rate (0.05 Hz) a tick scrolls 0.17 pixel: the sixth
    // tick, the first past a whole pixel, repaints.
    setReal (processor, "lfo1Rate", 0.05f);
    paintAndReset();

    for (int tick = 1; tick <= 6; ++tick)
    {
        strip.timerCallback();
        EXPECT_EQ (repaints.count, tick < 6 ? 0 : 1) << "tick " << tick;
    }

    // Standing still, nothing repaints until the depth or the shape changes.
    strip.phase = 3.0f;
    paintAndReset();
    const auto stillTick = [&] { strip.phase = 3.0f; strip.timerCallback(); };
    stillTick();
    stillTick();
    EXPECT_EQ (repaints.count, 0);

    // A deeper curve: the repaint covers the new, taller band.
    setReal (processor, "lfo1Depth", 0.8f);
    stillTick();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (repaints.areas.back().contains (juce::Rectangle<int> (8, 36 - 18, 204, 36))) << repaints.areas.back().toString();
    paintAndReset();

    setReal (processor, "lfo1Shape", 2.0f);
    stillTick();
    EXPECT_EQ (repaints.count, 1);

    // The scroll is measured the short way round the wrap at 16 cycles.
    setReal (processor, "lfo1Rate", 0.05f);
    strip.phase = 15.9995f;
    paintAndReset();
    strip.phase = 0.0f;
    strip.timerCallback();   // from 0.0005 cycle before the wrap to 0.0017 after it: 0.22 pixel
    EXPECT_EQ (repaints.count, 0);
}

// A repaint of the curve's band draws, within the band, exactly what a paint
// of the whole strip draws there: each shape, deep and faint, at the display
// scales.
TEST_F (LfoPreviewStripTest, BandRepaintDrawsWhatAWholePaintDraws)
{
    strip.setSize (204, 72);

    for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        for (int shape = 0; shape < 5; ++shape)
        {
            for (const auto depth : { 0.0f, 1.0f })
            {
                setReal (processor, "lfo1Shape", (float) shape);
                setReal (processor, "lfo1Depth", depth);
                strip.phase = 0.37f;

                const auto paintWithin = [&] (juce::Rectangle<int> clip)
                {
                    juce::Image image (juce::Image::ARGB, juce::roundToInt (204 * scale), juce::roundToInt (72 * scale),
                                       true, juce::SoftwareImageType());
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.reduceClipRegion (clip);
                    strip.paintEntireComponent (g, true);
                    return image;
                };

                const auto band = strip.curveBand (strip.currentPicture());
                ASSERT_TRUE (strip.clearOfFrame().contains (band)) << band.toString();

                const auto whole = paintWithin (strip.getLocalBounds());
                const auto banded = paintWithin (band);
                const auto deviceBand = band.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
                int differing = 0;

                for (int y = deviceBand.getY() + 1; y < deviceBand.getBottom() - 1; ++y)
                    for (int x = deviceBand.getX() + 1; x < deviceBand.getRight() - 1; ++x)
                        if (whole.getPixelAt (x, y) != banded.getPixelAt (x, y))
                            ++differing;

                EXPECT_EQ (differing, 0) << "scale " << scale << ", shape " << shape << ", depth " << depth;
            }
        }
    }
}

// The pixel a scroll has to reach is one of the screen: on a display scale
// of 1.5 two thirds of a pixel of the strip.
TEST_F (LfoPreviewStripTest, ScrollIsMeasuredInPixelsOfTheScreen)
{
    juce::Component parent;
    parent.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 220, 72);   // 102 pixels of the strip per cycle
    setReal (processor, "lfo1Depth", 0.5f);

    const struct { float scale, stripPixels; bool repaints; } cases[] {
        { 1.0f, 0.9f, false }, { 1.0f, 1.05f, true },
        { 1.5f, 0.6f, false }, { 1.5f, 0.7f, true },
        { 0.75f, 1.2f, false }, { 0.75f, 1.4f, true },
    };

    for (const auto& c : cases)
    {
        parent.setTransform (juce::AffineTransform::scale (c.scale));
        strip.phase = 2.0f;
        render (strip);
        auto& repaints = RepaintCounter::attachTo (strip);
        strip.phase = 2.0f + c.stripPixels / 102.0f;
        setReal (processor, "lfo1Rate", 0.05f);
        strip.phase -= 0.05f / 30.0f;   // the tick adds it back
        strip.timerCallback();
        EXPECT_EQ (repaints.count, c.repaints ? 1 : 0) << c.scale << " " << c.stripPixels;
    }
}

//==============================================================================
// The drawn curve at sampled points, per shape, at full and half depth: each
// shape as the engine's LFO plays it (the triangle starts at -1).
TEST_F (LfoPreviewStripTest, DrawsEachShapeAtItsDepth)
{
    constexpr int w = 520, h = 136;
    strip.setSize (w, h);
    const float iw = w - 16, ih = h - 16, cy = ih * 0.5f + 8.0f, a = ih * 0.4f;
    strip.phase = 0.3f;

    for (int shape = 0; shape < 3; ++shape)
    {
        for (const auto depth : { 1.0f, 0.5f })
        {
            setReal (processor, "lfo1Shape", (float) shape);
            setNormalised ("lfo1Depth", depth);
            const auto image = render (strip);

            for (int i = 0; i < 256; i += 9)
            {
                const auto u = strip.phase + 2.0f * (float) i / 255.0f;
                const auto p = u - std::floor (u);

                // Stay clear of the square's jumps.
                if (shape == 2 && (std::abs (p - 0.5f) < 0.03f || p < 0.03f || p > 0.97f))
                    continue;

                const auto v = engineValue (shape, u);
                const juce::Point<float> point (iw * (float) i / 255.0f + 8.0f, cy - depth * v * a);
                const auto what = juce::String (shapeNames[shape]) + " at depth " + juce::String (depth) + ", point " + juce::String (i);

                EXPECT_GT (inkNear (image, point, lfoColour, Palette::well), 0.5f) << what;

                for (const auto row : inkedRows (image, (int) point.x, lfoColour, Palette::well, 2, h - 2))
                    EXPECT_NEAR ((float) row, point.y, 3.5f) << what;
            }
        }
    }
}

TEST_F (LfoPreviewStripTest, SampleAndHoldDrawsOneLevelPerCycle)
{
    constexpr int w = 520, h = 136;
    strip.setSize (w, h);
    const float iw = w - 16, ih = h - 16, cy = ih * 0.5f + 8.0f, a = ih * 0.4f;
    setReal (processor, "lfo1Shape", 3.0f);
    setNormalised ("lfo1Depth", 1.0f);

    std::set<int> levels;

    for (const auto phase : { 0.0f, 5.5f, 15.2f })
    {
        strip.phase = phase;
        const auto image = render (strip);

        // Columns well inside each whole cycle hold the same single level.
        for (int cycle = (int) std::ceil (phase); cycle + 1 <= (int) std::floor (phase + 2.0f); ++cycle)
        {
            std::set<int> rowsInCycle;

            for (float u = (float) cycle + 0.1f; u < (float) cycle + 0.9f; u += 0.1f)
            {
                const auto x = (int) (8.0f + iw * (u - phase) / 2.0f);
                const auto rows = inkedRows (image, x, lfoColour, Palette::well, 2, h - 2);
                ASSERT_FALSE (rows.empty()) << "cycle " << cycle << " at " << x;
                rowsInCycle.insert ((rows.front() + rows.back()) / 2);
                EXPECT_LE (rows.back() - rows.front(), 3) << "a flat step, not a ramp";
                EXPECT_GE (rows.front(), (int) (cy - a) - 2);
                EXPECT_LE (rows.back(), (int) (cy + a) + 2);
            }

            EXPECT_LE (*rowsInCycle.rbegin() - *rowsInCycle.begin(), 1) << "cycle " << cycle;
            levels.insert (*rowsInCycle.begin());
        }
    }

    EXPECT_GE (levels.size(), 3u) << "the held levels differ from cycle to cycle";
}

TEST_F (LfoPreviewStripTest, SquareIsNoRamp)
{
    constexpr int w = 520, h = 136;
    strip.setSize (w, h);
    const float ih = h - 16, cy = ih * 0.5f + 8.0f, a = ih * 0.4f;
    setReal (processor, "lfo1Shape", 2.0f);
    setNormalised ("lfo1Depth", 1.0f);
    strip.phase = 0.0f;
    const auto image = render (strip);

    // First half of the first cycle: high all along; second half: low all along.
    for (const auto x : { 40, 80, 120 })
        EXPECT_GT (inkNear (image, { (float) x, cy - a }, lfoColour, Palette::well), 0.5f) << x;

    for (const auto x : { 150, 190, 230 })
        EXPECT_GT (inkNear (image, { (float) x, cy + a }, lfoColour, Palette::well), 0.5f) << x;

    EXPECT_TRUE (inkedRows (image, 80, lfoColour, Palette::well, (int) cy - 10, (int) cy + 10).empty());
}

TEST_F (LfoPreviewStripTest, TinyDepthDrawsADimThinCurve)
{
    constexpr int w = 520, h = 136;
    strip.setSize (w, h);
    const float iw = w - 16, ih = h - 16, cy = ih * 0.5f + 8.0f, a = ih * 0.4f;
    setReal (processor, "lfo1Shape", 0.0f);
    strip.phase = 0.0f;

    for (const auto depth : { 0.0f, 0.019f })
    {
        setNormalised ("lfo1Depth", depth);
        const auto image = render (strip);

        // The sine's crest a quarter of the way into the first cycle, at 0.22 of the height.
        const juce::Point<float> crest (8.0f + iw * 0.125f, cy - 0.22f * a);
        const auto ink = inkNear (image, crest, lfoColour, Palette::well);
        EXPECT_GT (ink, 0.15f) << depth;
        EXPECT_LT (ink, 0.45f) << "dimmed at depth " << depth;

        // Not a flat line.
        EXPECT_LT (inkNear (image, { crest.x, cy }, lfoColour, Palette::well, 0), 0.1f) << depth;
    }

    // From 0.02 on the depth itself is the size, drawn opaque.
    setNormalised ("lfo1Depth", 0.02f);
    const auto image = render (strip);
    EXPECT_GT (inkNear (image, { 8.0f + iw * 0.125f, cy - 0.02f * a }, lfoColour, Palette::well), 0.5f);
}

TEST_F (LfoPreviewStripTest, FrameCentreLineAndTinySizes)
{
    strip.setSize (204, 72);
    setNormalised ("lfo1Depth", 1.0f);
    setReal (processor, "lfo1Shape", 2.0f);
    strip.phase = 0.0f;
    const auto image = render (strip);

    EXPECT_TRUE (channelsNear (image.getPixelAt (100, 3), Palette::well, 0)) << describe (image.getPixelAt (100, 3));
    EXPECT_TRUE (channelsNear (image.getPixelAt (100, 0), Palette::hairline, 40)) << describe (image.getPixelAt (100, 0));

    // The faint centre line at y 36, where the square does not pass.
    const auto line = image.getPixelAt (40, 36);
    EXPECT_GT (line.getBlue(), Palette::well.getBlue()) << describe (line);
    EXPECT_LT (line.getBlue(), Palette::well.getBlue() + 30) << describe (line);

    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 16, 70 }, std::pair { 280, 10 }, std::pair { 17, 17 } })
    {
        strip.setSize (w, h);
        render (strip);
    }
}

//==============================================================================
TEST_F (LfoPreviewStripTest, DraggingChangesRateAndDepthInGestures)
{
    const struct { float rate, depth, dx, dy, expectedRate, expectedDepth; } cases[] {
        { 0.2f, 0.3f, 120.0f, -100.0f, 0.7f, 0.8f },   // right raises the rate, up the depth
        { 0.5f, 0.5f, -300.0f, 300.0f, 0.0f, 0.0f },   // clamped below
        { 0.9f, 0.9f, 48.0f, -40.0f, 1.0f, 1.0f },     // clamped above
        { 0.4f, 0.6f, 240.0f, 0.0f, 1.0f, 0.6f },      // 240 pixels span the rate
        { 0.4f, 0.0f, 0.0f, -200.0f, 0.4f, 1.0f },     // 200 pixels span the depth
    };

    for (const auto& c : cases)
    {
        processor.apvts.getParameter ("lfo1Rate")->setValueNotifyingHost (c.rate);
        setNormalised ("lfo1Depth", c.depth);

        const juce::Point<float> from (100, 35);
        dragBy (strip, from, from + juce::Point<float> (c.dx, c.dy));

        EXPECT_NEAR (normalised ("lfo1Rate"), c.expectedRate, 1.0e-4f) << c.dx << ", " << c.dy;
        EXPECT_NEAR (normalised ("lfo1Depth"), c.expectedDepth, 1.0e-4f) << c.dx << ", " << c.dy;
        EXPECT_EQ (recorder.gestures ("lfo1Rate"), 1);
        EXPECT_EQ (recorder.gestures ("lfo1Depth"), 1);
        EXPECT_EQ (recorder.totalGestures(), 2);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_FALSE (strip.dragging);

        // The rate's gesture opens first.
        ASSERT_GE (recorder.events.size(), 2u);
        EXPECT_EQ (recorder.events[0].id, "lfo1Rate");
        EXPECT_EQ (recorder.events[1].id, "lfo1Depth");
    }
}

TEST_F (LfoPreviewStripTest, MovesMeasureFromThePressAndNeedAPress)
{
    const juce::Point<float> from (100, 35);
    strip.mouseDrag (mouseEvent (strip, from + juce::Point<float> (50, -50), from,
                                 juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_TRUE (recorder.events.empty());

    processor.apvts.getParameter ("lfo1Rate")->setValueNotifyingHost (0.5f);
    setNormalised ("lfo1Depth", 0.5f);
    strip.mouseDown (mouseEvent (strip, from, from));

    for (const auto d : { 24.0f, 48.0f, -24.0f })
        strip.mouseDrag (mouseEvent (strip, from + juce::Point<float> (d, -d), from,
                                     juce::ModifierKeys::leftButtonModifier, 1, true));

    strip.mouseUp (mouseEvent (strip, from, from, {}, 1, true));
    EXPECT_NEAR (normalised ("lfo1Rate"), 0.4f, 1.0e-4f);
    EXPECT_NEAR (normalised ("lfo1Depth"), 0.38f, 1.0e-4f);
    EXPECT_EQ (recorder.gestures ("lfo1Rate"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (LfoPreviewStripTest, APressDuringADragLeavesNoGestureOpen)
{
    const juce::Point<float> at (100, 35);
    strip.mouseDown (mouseEvent (strip, at, at));
    strip.mouseDown (mouseEvent (strip, at, at));
    strip.mouseUp (mouseEvent (strip, at, at, {}));

    EXPECT_EQ (recorder.gestures ("lfo1Rate"), 2);
    EXPECT_EQ (recorder.gestureEnds ("lfo1Depth"), 2);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST (LfoPreviewStrip, ADragCutShortByItsDestructionStillEndsItsGestures)
{
    VorlapsAudioProcessor processor;
    ParameterRecorder recorder (processor);

    {
        LfoPreviewStrip strip (processor.apvts);
        const juce::Point<float> from (100, 35);
        strip.mouseDown (mouseEvent (strip, from, from));
        strip.mouseDrag (mouseEvent (strip, from + juce::Point<float> (30, -30), from,
                                     juce::ModifierKeys::leftButtonModifier, 1, true));
    }

    EXPECT_EQ (recorder.gestureEnds ("lfo1Rate"), 1);
    EXPECT_EQ (recorder.gestureEnds ("lfo1Depth"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

//==============================================================================
TEST (LfoPreviewStrip, MissingParametersFallBackToTheirDefaults)
{
    // Nothing at all: 1 Hz, depth 0.5, the sine; no drags.
    {
        BareProcessor bare;
        LfoPreviewStrip strip (bare.apvts);
        strip.stopTimer();
        EXPECT_FLOAT_EQ (strip.previewRateHz(), 1.0f);

        strip.setSize (520, 136);
        const auto image = render (strip);
        const float cy = 68.0f, a = 48.0f;
        EXPECT_GT (inkNear (image, { 8.0f + 504.0f * 0.125f, cy - 0.5f * a }, lfoColour, Palette::well), 0.5f);

        const juce::Point<float> from (100, 35);
        strip.mouseDown (mouseEvent (strip, from, from));
        EXPECT_FALSE (strip.dragging);
    }

    // Sync on without a rate parameter: half a beat at the tempo parameter, else at 120.
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "lfo1Sync", 1 }, "lfo 1 sync",
                                                                  juce::StringArray { "free", "sync" }, 1));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lfo1Depth", 1 }, "lfo 1 depth",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        BareProcessor bare (std::move (layout));
        LfoPreviewStrip strip (bare.apvts);
        strip.stopTimer();
        EXPECT_FLOAT_EQ (strip.previewRateHz(), 4.0f);

        // The depth alone is not enough for a drag.
        const juce::Point<float> from (100, 35);
        strip.mouseDown (mouseEvent (strip, from, from));
        EXPECT_FALSE (strip.dragging);
    }
}

//==============================================================================
TEST (LfoPreviewStrip, SitsInTheLfoCardWhoseRateChipNamesTheDivision)
{
    VorlapsAudioProcessor processor;
    LfoCard card (processor.apvts);
    card.setSize (220, 204);

    ASSERT_NE (card.previewStrip, nullptr);
    EXPECT_EQ (card.previewStrip->getParentComponent(), &card);
    EXPECT_EQ (card.previewStrip->getBounds(), juce::Rectangle<int> (8, 80, 204, 68));
    EXPECT_TRUE (card.previewStrip->isTimerRunning());
    card.previewStrip->stopTimer();

    setReal (processor, "lfo1Sync", 1.0f);
    setReal (processor, "lfoSyncBpm", 120.0f);

    for (int k = 0; k < 10; ++k)
    {
        processor.apvts.getParameter ("lfo1Rate")->setValueNotifyingHost ((float) k / 9.0f);
        pumpMessages (2);
        EXPECT_EQ (card.rateChip->displayText(), lfoSyncDivisions[(size_t) k].label);
        EXPECT_NEAR (card.previewStrip->previewRateHz(), 2.0f / lfoSyncDivisions[(size_t) k].beats, 1.0e-4f);
    }
}

//==============================================================================
// Contact sheets for a look by eye: each shape at full, half and tiny depth
// at the card's size, and the whole card.
TEST (LfoPreviewScreenshot, ShapesAndDepths)
{
    VorlapsAudioProcessor processor;
    Editor::VorlapsLookAndFeel lookAndFeel;
    LfoPreviewStrip strip (processor.apvts);
    strip.stopTimer();
    strip.setSize (204, 72);
    strip.phase = 0.15f;

    std::vector<juce::Image> pictures;

    for (int shape = 0; shape < 4; ++shape)
    {
        for (const auto depth : { 1.0f, 0.5f, 0.0f })
        {
            setReal (processor, "lfo1Shape", (float) shape);
            processor.apvts.getParameter ("lfo1Depth")->setValueNotifyingHost (depth);
            pictures.push_back (render (strip));
        }
    }

    EXPECT_TRUE (saveScreenshot (contactSheet (pictures, 2, Palette::panel), "lfo-shapes.png"));

    LfoCard card (processor.apvts);
    card.setLookAndFeel (&lookAndFeel);
    card.setSize (220, 204);
    card.previewStrip->stopTimer();
    card.previewStrip->phase = 0.4f;
    setReal (processor, "lfo1Shape", 1.0f);
    processor.apvts.getParameter ("lfo1Depth")->setValueNotifyingHost (0.7f);
    pumpMessages();
    EXPECT_TRUE (saveScreenshot (contactSheet ({ render (card) }, 2, Palette::background), "lfo-card.png"));
    card.setLookAndFeel (nullptr);
}
