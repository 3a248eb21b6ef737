// The filter response strip against a real processor's parameter tree: the
// drawn response of each model, the envelope's second curve, the handles and
// their drags, the refresh through a posted message, and the picture.

#include "WidgetTestSupport.h"
#include "support/Screenshots.h"
#include "support/BareProcessor.h"

#include "ui/look/Palette.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/SectionCards.h"

#include <cmath>
#include <cstdlib>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::FilterResponseStrip;

namespace
{
    // Returns the vertices of a path built from lines: only sub-path starts and lineTo ends are
    // kept, so curve and close elements add no points.
    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;

        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ it.x1, it.y1 });

        return points;
    }

    // Linear gain to decibels, e.g. 0.5 gives about -6.02.
    float decibels (float gain) { return 20.0f * std::log10 (gain); }

    // The strip at 580 x 100: plot area (8, 8, 564, 72). Its timer is stopped;
    // tests refresh it themselves.
    class FilterResponseStripTest : public ::testing::Test
    {
    protected:
        FilterResponseStripTest()
        {
            // 580 x 100 leaves a 564 x 72 plot: 8 px at the left, right and top and 20 below, the
            // same as 400 x 120 giving 384 x 92 later.
            strip.setSize (580, 100);
            strip.stopTimer();
            // Two passes of the message loop consume refreshes posted while setting up, before a
            // test begins.
            pumpMessages (2);
        }

        // Writes a value in the parameter's own units, where setNormalised writes 0..1.
        void set (const char* id, float real) { setReal (processor, id, real); }

        void setNormalised (const char* id, float value)
        {
            processor.apvts.getParameter (id)->setValueNotifyingHost (value);
        }

        float normalised (const char* id) { return processor.apvts.getParameter (id)->getValue(); }

        // Envelope handles far apart and away from the cutoff handle.
        void spreadEnvelope()
        {
            setNormalised ("filterAttack", 0.2f);
            setNormalised ("filterDecay", 0.3f);
            setNormalised ("filterSustain", 0.5f);
            setNormalised ("filterRelease", 0.4f);
            set ("filterCutoff", 1000.0f);
            set ("filterReso", 0.25f);
            // refresh rebuilds the curves at once, without waiting for a message or a tick.
            strip.refresh();
        }

        // Sends only the mouse-down; a case sends the matching mouse-up itself.
        void press (juce::Point<float> at) { strip.mouseDown (mouseEvent (strip, at, at)); }

        VorlapsAudioProcessor processor;
        FilterResponseStrip strip { processor.apvts };
    };
} // namespace

//==============================================================================
TEST (FilterResponseCurve, MagnitudesOfEachModel)
{
    // The first four ladder rows follow 1 / sqrt (1 + ratio^8): ratio 2 gives 1 / sqrt (257),
    // -24.10 dB, and ratio 4 gives -48.16 dB. At resonance 1 the expected gain at the cutoff
    // differs by model, and model 7 expects the ladder's value. The phase model expects the same
    // gain at half and at twice the cutoff, and about 0 dB at 50 times it.
    const struct { const char* what; int model; float resonance; float ratio; float expectedDb; float tolerance; } cases[] {
        { "ladder, far below the cutoff",       0, 0.0f, 0.05f,  0.0f,   0.01f },
        { "ladder at the cutoff",               0, 0.0f, 1.0f,  -3.01f,  0.01f },
        { "ladder an octave up",                0, 0.0f, 2.0f,  -24.10f, 0.02f },
        { "ladder two octaves up",              0, 0.0f, 4.0f,  -48.16f, 0.02f },
        { "ladder, resonance 1, at the cutoff", 0, 1.0f, 1.0f,  decibels (4.7071f), 0.01f },
        { "diode, resonance 1",                 1, 1.0f, 1.0f,  decibels (5.7071f), 0.01f },
        { "state, resonance 1",                 2, 1.0f, 1.0f,  decibels (3.9571f), 0.01f },
        { "unknown model acts as the ladder",   7, 1.0f, 1.0f,  decibels (4.7071f), 0.01f },
        { "phase at the cutoff",                3, 0.0f, 1.0f,  -3.33f,  0.02f },
        { "phase at half the cutoff",           3, 0.0f, 0.5f,  decibels (0.75f * 0.9534f * 0.9997f), 0.02f },
        { "phase at twice the cutoff",          3, 0.0f, 2.0f,  decibels (0.75f * 0.9534f * 0.9997f), 0.02f },
        { "phase, resonance 1, at the cutoff",  3, 1.0f, 1.0f,  decibels (0.1f * 0.9926f * 0.9926f), 0.05f },
        { "phase far from its notches",         3, 0.5f, 50.0f, 0.0f,    0.01f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (decibels (FilterResponseStrip::responseMagnitude (1000.0f * c.ratio, 1000.0f, c.resonance, c.model)),
                     c.expectedDb, c.tolerance) << c.what;
}

TEST_F (FilterResponseStripTest, DrawnCurveSpansTheAxes)
{
    set ("filterModel", 0.0f);
    set ("filterCutoff", 1000.0f);
    set ("filterReso", 0.0f);
    strip.refresh();

    const auto points = pointsOf (strip.responsePath);
    // The response is sampled at 96 frequencies.
    ASSERT_EQ (points.size(), 96u);

    // From 20 Hz at the left edge, at 0 dB (36/48 of the way up), to 20 kHz at
    // the right edge, far below the bottom and so on it.
    EXPECT_NEAR (points.front().x, 8.0f, 1.0e-3f);
    // The axis spans 48 dB, +12 at the top and -36 at the bottom, so 0 dB lies at 80 - 54 = 26.
    EXPECT_NEAR (points.front().y, 8.0f + 72.0f - 72.0f * 36.0f / 48.0f, 1.0e-3f);
    EXPECT_NEAR (points.back().x, 572.0f, 1.0e-3f);
    // At ratio 20 the ladder is far below -36 dB, and the curve is held at the plot's bottom, y
    // 80.
    EXPECT_NEAR (points.back().y, 80.0f, 1.0e-3f);

    // Resonance 1: the bump of about +13.5 dB is drawn at the +12 dB top edge.
    set ("filterReso", 1.0f);
    strip.refresh();
    // Starts below every point of the strip so the loop finds the topmost y.
    float top = 1000.0f;
    for (const auto& p : pointsOf (strip.responsePath))
        top = juce::jmin (top, p.y);
    EXPECT_NEAR (top, 8.0f, 1.0e-3f);
}

TEST_F (FilterResponseStripTest, EnvelopeCurveSitsWhereTheEnvelopeTakesTheCutoff)
{
    set ("filterCutoff", 1000.0f);
    set ("filterReso", 0.3f);
    set ("filterModel", 2.0f);
    // 12 moves the cutoff up one octave, 1000 to 2000 Hz, as the comparison below expects.
    set ("filterEnvAmount", 12.0f);
    strip.refresh();

    const auto envelope = pointsOf (strip.envelopePath);
    ASSERT_EQ (envelope.size(), 96u);

    // The curve of a cutoff one octave higher.
    juce::Path octaveUp;
    // Fills a path the same way for any cutoff, resonance and model, so the expected curve can be
    // built directly.
    strip.computeResponseCurve (octaveUp, 2000.0f, 0.3f, 2);
    const auto expected = pointsOf (octaveUp);

    for (size_t i = 0; i < envelope.size(); ++i)
        ASSERT_NEAR (envelope[i].y, expected[i].y, 0.02f) << i;

    // Far down, the envelope clamps at 20 Hz.
    set ("filterEnvAmount", -48.0f);
    // -48 is four octaves down, 100 / 16 = 6.25 Hz, below 20 Hz, so the second curve must equal
    // the 20 Hz curve.
    set ("filterCutoff", 100.0f);
    strip.refresh();
    strip.computeResponseCurve (octaveUp, 20.0f, 0.3f, 2);
    const auto clamped = pointsOf (octaveUp);
    const auto down = pointsOf (strip.envelopePath);
    for (size_t i = 0; i < down.size(); ++i)
        ASSERT_NEAR (down[i].y, clamped[i].y, 0.02f) << i;
}

TEST_F (FilterResponseStripTest, SecondCurveIsDrawnOnlyWithAnEnvelopeAmount)
{
    set ("filterModel", 0.0f);
    set ("filterCutoff", 1000.0f);
    set ("filterReso", 0.0f);
    // Sustain is low, yet the expected second curve still sits at the full 2000 Hz.
    setNormalised ("filterSustain", 0.2f);
    strip.refresh();

    // At 1.5 kHz the curve an octave up is near 0 dB; the main curve is far below.
    const auto x = juce::roundToInt (strip.frequencyToX (1500.0f));
    // The point where the 2000 Hz curve crosses 1.5 kHz, in the strip's own pixel coordinates.
    const auto y = juce::roundToInt (strip.decibelsToY (decibels (FilterResponseStrip::responseMagnitude (1500.0f, 2000.0f, 0.0f, 0))));

    // The bluest pixel of a short column through the curve's point.
    const auto bluest = [&]
    {
        const auto image = render (strip);
        // Starts at the column's top pixel and keeps the bluest of five, so a curve drawn a pixel
        // off still counts.
        auto best = image.getPixelAt (x, y - 2);
        for (int dy = -2; dy <= 2; ++dy)
            if (const auto c = image.getPixelAt (x, y + dy); c.getBlue() > best.getBlue())
                best = c;
        return best;
    };

    set ("filterEnvAmount", 0.0f);
    strip.refresh();
    const auto without = bluest();

    set ("filterEnvAmount", 12.0f);
    strip.refresh();
    const auto with = bluest();

    // With no envelope amount the spot has little blue; with one it is clearly blue and beats red
    // by more than 30.
    EXPECT_LT (without.getBlue(), 40) << describe (without);
    EXPECT_GT (with.getBlue(), 80) << describe (with);
    EXPECT_GT (with.getBlue(), with.getRed() + 30) << describe (with);
}

//==============================================================================
TEST_F (FilterResponseStripTest, HandlesSitWhereTheirParametersSay)
{
    spreadEnvelope();

    const auto h = strip.cutoffHandlePoint();
    // log10 (1000 / 20) = 1.699 of three decades, 8 + 564 * 1.699 / 3 ≈ 327.4.
    EXPECT_NEAR (h.x, 8.0f + 564.0f * std::log10 (50.0f) / 3.0f, 0.01f) << "1 kHz is log10 50 of three decades along";
    // Resonance sets the cutoff handle's height: 0 at the plot's bottom, 1 at its top; 0.25 gives
    // y 62.
    EXPECT_NEAR (h.y, 8.0f + 72.0f - 72.0f * normalised ("filterReso"), 0.01f);

    // T = 0.2 + 0.3 + 1 + 0.4 = 1.9.
    const auto p = strip.envelopeHandlePoints();
    EXPECT_NEAR (p[0].x, 8.0f + 564.0f * 0.2f / 1.9f, 0.01f);
    EXPECT_NEAR (p[0].y, 8.0f, 0.01f);
    EXPECT_NEAR (p[1].x, p[0].x + 564.0f * 0.3f / 1.9f, 0.01f);
    // The decay's end sits at the sustain level, 0.5 here, halfway down the 72 px plot.
    EXPECT_NEAR (p[1].y, 8.0f + 72.0f * 0.5f, 0.01f);
    EXPECT_NEAR (p[2].x, p[1].x + 564.0f / 1.9f, 0.01f);
    EXPECT_NEAR (p[2].y, p[1].y, 0.01f);
    // The release's end is always the plot's bottom right corner, 572, 80.
    EXPECT_NEAR (p[3].x, 572.0f, 0.01f);
    EXPECT_NEAR (p[3].y, 80.0f, 0.01f);
}

TEST_F (FilterResponseStripTest, PressPicksTheHandleWithinReach)
{
    spreadEnvelope();
    const auto cutoff = strip.cutoffHandlePoint();
    const auto points = strip.envelopeHandlePoints();

    // The cutoff handle is within reach up to 8 px and the envelope handles up to 12 px; the 9 and
    // 13 px cases sit just outside.
    const struct { const char* what; juce::Point<float> at; int target; } cases[] {
        { "on the cutoff handle",          cutoff,                                   FilterResponseStrip::cutoffHandle },
        { "8 px right of the cutoff",      cutoff + juce::Point<float> (8.0f, 0.0f), FilterResponseStrip::cutoffHandle },
        { "9 px right of the cutoff",      cutoff + juce::Point<float> (9.0f, 0.0f), FilterResponseStrip::none },
        { "on the attack peak",            points[0],                                FilterResponseStrip::attackHandle },
        { "on the decay end",              points[1],                                FilterResponseStrip::decayHandle },
        { "12 px below the sustain end",   points[2] + juce::Point<float> (0.0f, 12.0f), FilterResponseStrip::sustainHandle },
        { "13 px below the sustain end",   points[2] + juce::Point<float> (0.0f, 13.0f), FilterResponseStrip::none },
        { "near the release end",          points[3] + juce::Point<float> (-6.0f, -6.0f), FilterResponseStrip::releaseHandle },
        { "nowhere near",                  { 300.0f, 95.0f },                        FilterResponseStrip::none },
    };

    for (const auto& c : cases)
    {
        press (c.at);
        EXPECT_EQ (strip.dragTarget, c.target) << c.what;
        strip.mouseUp (mouseEvent (strip, c.at, c.at));
        // The release clears the drag target whatever the press picked.
        EXPECT_EQ (strip.dragTarget, FilterResponseStrip::none);
    }
}

TEST_F (FilterResponseStripTest, CutoffDragIsOneGestureOnCutoffAndResonance)
{
    spreadEnvelope();
    ParameterRecorder recorder (processor);

    const auto from = strip.cutoffHandlePoint();
    // y 8 + 72 * 0.25 = 26 is a quarter of the way down, so resonance should become 0.75.
    dragBy (strip, from, { strip.frequencyToX (4000.0f), 8.0f + 72.0f * 0.25f });

    // Both gestures open on the press, both writes inside them, both closed on the release.
    using E = ParameterRecorder::Event;
    const struct { E::Kind kind; const char* id; } expected[] {
        { E::begin, "filterCutoff" }, { E::begin, "filterReso" },
        { E::value, "filterCutoff" }, { E::value, "filterReso" },
        { E::end, "filterCutoff" },   { E::end, "filterReso" },
    };

    // Exactly six events in this order: both gestures open before any write and both close after.
    ASSERT_EQ (recorder.events.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (recorder.events[i].kind, expected[i].kind) << i;
        EXPECT_EQ (recorder.events[i].id, expected[i].id) << i;
    }

    // Within 0.2 % of 4 kHz.
    EXPECT_NEAR (realValue (processor, "filterCutoff"), 4000.0f, 4000.0f * 0.002f);
    EXPECT_NEAR (normalised ("filterReso"), 0.75f, 1.0e-4f);
}

TEST_F (FilterResponseStripTest, CutoffDragFollowsThePointerToTheEdges)
{
    // Positions outside the plot clamp to its edges. y 40 gives (80 - 40) / 72 ≈ 0.5555. Above the
    // plot resonance is 1, and x 290 is 282 of 564 px along, half of three decades: 20 * 10^1.5 ≈
    // 632 Hz.
    const struct { const char* what; juce::Point<float> to; float cutoffHz; float resonance; } cases[] {
        { "left edge, top",         { 8.0f, 8.0f },     20.0f,    1.0f },
        { "right edge, bottom",     { 572.0f, 80.0f },  20000.0f, 0.0f },
        { "beyond the left",        { -50.0f, 40.0f },  20.0f,    0.5555f },
        { "beyond the right, below",{ 700.0f, 99.0f },  20000.0f, 0.0f },
        { "above the plot",         { 290.0f, -30.0f }, std::pow (10.0f, std::log10 (20.0f) + 3.0f * 282.0f / 564.0f), 1.0f },
    };

    for (const auto& c : cases)
    {
        // Each case starts again from 1 kHz and 0.5, so no case depends on the previous drag.
        set ("filterCutoff", 1000.0f);
        set ("filterReso", 0.5f);
        strip.refresh();

        dragBy (strip, strip.cutoffHandlePoint(), c.to);
        EXPECT_NEAR (realValue (processor, "filterCutoff"), c.cutoffHz, c.cutoffHz * 0.002f) << c.what;
        EXPECT_NEAR (normalised ("filterReso"), c.resonance, 1.0e-3f) << c.what;
    }
}

TEST_F (FilterResponseStripTest, EnvelopeDragsAreOneGestureOnTheirStage)
{
    // Dragging straight up adds 0.005 per pixel, dragging down subtracts it, and the result is
    // clamped to 0..1: decay 0.3 + 100 px gives 0.8, release 0.3 + 300 px stops at 1, decay 0.3 -
    // 100 px stops at 0.
    const struct { const char* id; int handle; float start; float up; float expected; } cases[] {
        { "filterDecay",   1, 0.3f, 100.0f,  0.8f },
        { "filterAttack",  0, 0.3f, 40.0f,   0.5f },
        { "filterSustain", 2, 0.5f, -50.0f,  0.25f },
        { "filterRelease", 3, 0.3f, 300.0f,  1.0f },
        { "filterDecay",   1, 0.3f, -100.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        spreadEnvelope();
        // Set after spreadEnvelope so it overrides that stage's value, then refreshed so the
        // handle point is read from the new value.
        setNormalised (c.id, c.start);
        strip.refresh();
        ParameterRecorder recorder (processor);

        const auto from = strip.envelopeHandlePoints()[(size_t) c.handle];
        dragBy (strip, from, from - juce::Point<float> (0.0f, c.up));

        EXPECT_NEAR (normalised (c.id), c.expected, 1.0e-5f) << c.id;
        EXPECT_EQ (recorder.totalGestures(), 1) << c.id;
        EXPECT_EQ (recorder.gestures (c.id), 1) << c.id;
        EXPECT_TRUE (recorder.allWritesInsideGestures()) << c.id;
        // Only the dragged stage's parameter is written.
        EXPECT_EQ (recorder.writeOrder(), juce::StringArray (c.id)) << c.id;
    }
}

TEST_F (FilterResponseStripTest, PressAwayFromHandlesChangesNothing)
{
    spreadEnvelope();
    ParameterRecorder recorder (processor);
    // (300, 95) is below the plot's bottom at 80 and out of reach of every handle, so the whole
    // drag records nothing.
    dragBy (strip, { 300.0f, 95.0f }, { 100.0f, 10.0f });
    EXPECT_TRUE (recorder.events.empty());
}

//==============================================================================
TEST_F (FilterResponseStripTest, ParameterChangeRefreshesThroughAPostedMessage)
{
    strip.refresh();
    const auto before = pointsOf (strip.responsePath);

    // The change posts a refresh message rather than rebuilding on the spot.
    setNormalised ("filterCutoff", 0.3f);

    // Nothing happens on the spot: the change arrives as a message.
    EXPECT_NE (strip.lastValues[FilterResponseStrip::cutoff], 0.3f);
    EXPECT_EQ (pointsOf (strip.responsePath), before);

    pumpMessages();
    EXPECT_EQ (strip.lastValues[FilterResponseStrip::cutoff], 0.3f);
    EXPECT_NE (pointsOf (strip.responsePath), before);

    // Envelope parameters update the picture but leave the curves alone.
    const auto curves = pointsOf (strip.responsePath);
    // An envelope value reaches lastValues through the same message, but the response path stays
    // as it was.
    setNormalised ("filterSustain", 0.9f);
    pumpMessages();
    EXPECT_EQ (strip.lastValues[FilterResponseStrip::sustain], 0.9f);
    EXPECT_EQ (pointsOf (strip.responsePath), curves);
}

TEST_F (FilterResponseStripTest, MessageForADeletedStripIsDropped)
{
    // Its refresh is posted by the change below and is still queued when the strip is destroyed;
    // the test passes if pumping the queue completes.
    auto doomed = std::make_unique<FilterResponseStrip> (processor.apvts);
    doomed->stopTimer();
    setNormalised ("filterReso", 0.7f);
    doomed.reset();
    pumpMessages();   // the posted refresh finds no strip
    SUCCEED();
}

TEST_F (FilterResponseStripTest, ResizeRebuildsTheCurvesOnTheNextTick)
{
    // A temporary strip, to read the 66 ms timer interval.
    EXPECT_EQ (FilterResponseStrip (processor.apvts).getTimerInterval(), 66);

    strip.refresh();
    ASSERT_FALSE (strip.responsePath.isEmpty());

    strip.setSize (400, 120);
    // A resize empties both paths; they are rebuilt on the next tick or refresh.
    EXPECT_TRUE (strip.responsePath.isEmpty());
    EXPECT_TRUE (strip.envelopePath.isEmpty());
    // 400 - 16 by 120 - 28.
    EXPECT_EQ (strip.plotArea, juce::Rectangle<int> (8, 8, 384, 92));

    strip.timerCallback();
    const auto points = pointsOf (strip.responsePath);
    ASSERT_EQ (points.size(), 96u);
    // The last point sits at the new right edge, 8 + 384.
    EXPECT_NEAR (points.back().x, 392.0f, 1.0e-3f);
    EXPECT_FALSE (strip.envelopePath.isEmpty());
}

TEST_F (FilterResponseStripTest, TinyStripDrawsAndDragsNothing)
{
    strip.setSize (10, 10);
    // 10 - 16 is negative, so the plot has no area.
    EXPECT_TRUE (strip.plotArea.isEmpty());
    strip.refresh();
    EXPECT_TRUE (strip.responsePath.isEmpty());

    ParameterRecorder recorder (processor);
    // With no plot there is no handle to grab, so the drag records nothing.
    dragBy (strip, { 0.0f, 0.0f }, { 5.0f, 5.0f });
    EXPECT_TRUE (recorder.events.empty());

    const auto image = render (strip);
    EXPECT_TRUE (channelsNear (image.getPixelAt (5, 5), Palette::well, 2));
}

TEST (FilterResponseStripPanel, TheFilterPanelHoldsTheScopeAndTheStrip)
{
    VorlapsAudioProcessor processor;
    vorlaps::ui::widgets::VoiceFilterPanel panel (processor.apvts, processor);
    panel.setSize (568, 492);

    EXPECT_NE (dynamic_cast<vorlaps::ui::widgets::VoiceScope*> (panel.scope.get()), nullptr);
    EXPECT_NE (dynamic_cast<FilterResponseStrip*> (panel.responseStrip.get()), nullptr);
    // The panel's strip is 552 x 136, hence 552 - 16 by 136 - 28.
    EXPECT_EQ (panel.responseStrip->plotArea, juce::Rectangle<int> (8, 8, 536, 108));
}

//==============================================================================
TEST_F (FilterResponseStripTest, Pictures)
{
    // Sets up the sizes for the pictures below: 552 x 136 gives a 536 x 108 plot.
    strip.setSize (552, 136);   // as in the filter panel

    const struct { const char* file; int model; float cutoff; float reso; float env; } cases[] {
        { "filter-response-ladder.png", 0, 800.0f,  0.55f, 24.0f },
        { "filter-response-diode.png",  1, 2500.0f, 1.0f,  -12.0f },
        { "filter-response-phase.png",  3, 1000.0f, 0.4f,  0.0f },
    };

    for (const auto& c : cases)
    {
        set ("filterModel", (float) c.model);
        set ("filterCutoff", c.cutoff);
        set ("filterReso", c.reso);
        set ("filterEnvAmount", c.env);
        spreadEnvelope();
        // spreadEnvelope set cutoff back to 1 kHz and resonance to 0.25, so this case's values are
        // written again; model and envelope amount survive it.
        set ("filterCutoff", c.cutoff);
        set ("filterReso", c.reso);
        strip.refresh();

        const auto image = render (strip);
        EXPECT_TRUE (saveScreenshot (image, c.file));

        // The cutoff handle: accent inside, the panel colour as its ring.
        const auto h = strip.cutoffHandlePoint();
        const auto centre = image.getPixelAt (juce::roundToInt (h.x), juce::roundToInt (h.y));
        // The handle's centre pixel must be the accent within a tolerance of 8.
        EXPECT_TRUE (channelsNear (centre, Palette::accent, 8)) << c.file << " " << describe (centre);
        // Across the ring's right side one pixel is the ring's own colour
        // (the curve may run behind it).
        bool ringFound = false;
        // Scans 4 to 7 px right of the centre, so any one pixel in the ring's colour passes.
        for (int dx = 4; dx <= 7; ++dx)
            ringFound = ringFound || channelsNear (image.getPixelAt (juce::roundToInt (h.x) + dx, juce::roundToInt (h.y)), Palette::panel, 12);
        EXPECT_TRUE (ringFound) << c.file;

        // An envelope handle dot, and the well away from everything.
        const auto dotAt = strip.envelopeHandlePoints()[1];
        const auto dot = image.getPixelAt (juce::roundToInt (dotAt.x), juce::roundToInt (dotAt.y));
        EXPECT_TRUE (channelsNear (dot, Palette::modBlue, 8)) << c.file << " " << describe (dot);
        // (4, 60) is in the left margin, outside the plot.
        EXPECT_TRUE (channelsNear (image.getPixelAt (4, 60), Palette::well, 2)) << c.file;

        // The 1 kHz grid line.
        const auto gridX = juce::roundToInt (strip.frequencyToX (1000.0f));
        // The grid line is brighter than the bare well by more than 0.05.
        EXPECT_GT (image.getPixelAt (gridX, 100).getBrightness(), Palette::well.getBrightness() + 0.05f) << c.file;
    }
}

// The frequency labels are drawn the same wherever the handles are: with no
// resonance the cutoff handle rests on the plot's bottom edge, right above
// the label of its frequency, and the release's end always sits at 20 kHz.
TEST_F (FilterResponseStripTest, FrequencyLabelsStayReadableWhereverTheHandlesAre)
{
    for (const auto& size : { juce::Point<int> (552, 136), juce::Point<int> (580, 100) })   // the panel's, its own
    {
        SCOPED_TRACE (size.toString());
        strip.setSize (size.x, size.y);
        spreadEnvelope();
        const auto row = strip.labelRow;
        ASSERT_FALSE (row.isEmpty());
        // The label row, widened to the strip's full width less 1 px on each side, must still lie
        // inside the 1 px inset.
        ASSERT_TRUE (strip.getLocalBounds().reduced (1).contains (row.withX (1).withWidth (size.x - 2)));

        for (const auto f : { 20.0f, 100.0f, 1000.0f, 10000.0f, 20000.0f })
        {
            SCOPED_TRACE (f);
            // With resonance 0 the handle rests on the plot's bottom edge right above the label,
            // and with resonance 1 it is at the top; identical label rows show the handle never
            // reaches into them.
            set ("filterCutoff", f);
            set ("filterReso", 0.0f);
            strip.refresh();
            const auto onTheLabel = render (strip);
            set ("filterReso", 1.0f);
            strip.refresh();
            const auto away = render (strip);

            int differing = 0;
            for (int y = row.getY(); y < row.getBottom(); ++y)
                for (int x = 0; x < size.x; ++x)
                    differing += onTheLabel.getPixelAt (x, y) != away.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0);

            // Nothing of a handle's colours in the labels' row.
            for (int y = row.getY(); y < row.getBottom(); ++y)
                for (int x = 0; x < size.x; ++x)
                    for (const auto handle : { Palette::accent, Palette::modBlue })
                        ASSERT_FALSE (channelsNear (onTheLabel.getPixelAt (x, y), handle, 60)) << x << ", " << y;
        }

        // The labels are there, and inside the border: the text's outermost
        // columns (above the rounded corners) keep off the outline.
        const auto image = render (strip);
        int first = size.x, last = -1;

        // The last 3 rows are skipped, and x runs from 1 to width - 2, leaving out the outline's
        // columns.
        for (int y = row.getY(); y < row.getBottom() - 3; ++y)
            for (int x = 1; x < size.x - 1; ++x)
                if (image.getPixelAt (x, y).getBrightness() > Palette::well.getBrightness() + 0.1f)
                    first = juce::jmin (first, x), last = juce::jmax (last, x);

        // The text keeps 2 px off each side and spans more than half the width.
        EXPECT_GE (first, 2);
        EXPECT_LE (last, size.x - 3);
        EXPECT_GT (last - first, size.x / 2);
    }

    // The pictures: cutoff and release's end at 20 kHz, at two display scales.
    strip.setSize (552, 136);
    spreadEnvelope();
    set ("filterCutoff", 20000.0f);
    set ("filterReso", 0.0f);
    strip.refresh();

    for (const auto scale : { 1.0f, 1.5f })
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (strip.getWidth() * scale), juce::roundToInt (strip.getHeight() * scale),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Scales the drawing, so at 1.5 the 552 x 136 strip fills a 828 x 204 image.
        g.addTransform (juce::AffineTransform::scale (scale));
        strip.paintEntireComponent (g, true);
        EXPECT_TRUE (saveScreenshot (image, "filter-response-20k-x" + juce::String (scale) + ".png"));
    }
}

//==============================================================================
namespace
{
    // A tree that holds only some of the strip's parameters.
    juce::AudioProcessorValueTreeState::ParameterLayout partialLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // Only resonance and sustain exist; the strip's other parameters are missing from this
        // tree.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "filterReso", 1 }, "resonance",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "filterSustain", 1 }, "sustain",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        return l;
    }
} // namespace

TEST (FilterResponseStripMissingParameters, SkipsWhatIsMissingAndUsesDefaults)
{
    BareProcessor processor (partialLayout());
    FilterResponseStrip strip (processor.apvts);
    strip.stopTimer();
    strip.setSize (580, 100);
    strip.refresh();

    // A missing parameter leaves its slot null; without cutoff the handle point is the origin.
    EXPECT_EQ (strip.params[FilterResponseStrip::cutoff], nullptr);
    EXPECT_NE (strip.params[FilterResponseStrip::reso], nullptr);
    EXPECT_EQ (strip.cutoffHandlePoint(), juce::Point<float>());

    // Attack, decay and release at 0.1, 0.2 and 0.3; the sustain its own 0.5.
    const auto p = strip.envelopeHandlePoints();
    // Defaults 0.1 + 0.2 + 1 + 0.3 = 1.6, so the attack's peak is 564 * 0.1 / 1.6 ≈ 35 px in from
    // x 8.
    const auto total = 0.1f + 0.2f + 1.0f + 0.3f;
    EXPECT_NEAR (p[0].x, 8.0f + 564.0f * 0.1f / total, 0.01f);
    EXPECT_NEAR (p[1].y, 8.0f + 72.0f * 0.5f, 0.01f);
    EXPECT_NEAR (p[3].x, 572.0f, 0.01f);

    // A press where the cutoff handle would be grabs nothing; a drag of an
    // envelope handle without its parameter writes nothing.
    strip.mouseDown (mouseEvent (strip, { 0.0f, 0.0f }, { 0.0f, 0.0f }));
    EXPECT_EQ (strip.dragTarget, FilterResponseStrip::none);
    strip.mouseUp (mouseEvent (strip, { 0.0f, 0.0f }, { 0.0f, 0.0f }));

    // The attack has no parameter, so its drag writes nothing; the sustain drag, 50 px up, takes
    // 0.5 to 0.5 + 50 * 0.005 = 0.75.
    dragBy (strip, p[0], p[0] - juce::Point<float> (0.0f, 50.0f));
    dragBy (strip, p[2], p[2] - juce::Point<float> (0.0f, 50.0f));
    EXPECT_NEAR (processor.apvts.getParameter ("filterSustain")->getValue(), 0.75f, 1.0e-5f);

    const auto image = render (strip);
    // (20, 90) lies below the plot and must show the well colour.
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 90), Palette::well, 2));
}
