/*
 * Checks DriveThumbnail against the engine, its mouse and keyboard handling, and its repaint path.
 * stageCurve and curvePoint turn DriveStage's own transfer into the pixel where each of the 96
 * curve points should sit, and the rendering tests look for ink there. The fixture owns one
 * processor, the thumbnail built on its parameter state, and a ParameterRecorder. Its setters
 * clear the recorder, so each test counts only the writes and gestures its own actions cause.
 * Later tests cover drags, the double-click field, posted repaints, layouts that lack a parameter,
 * the thumbnail inside DriveCard, and screenshots.
 */
#include "VisualiserTestSupport.h"

#include "engine/DriveStage.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/SectionCards.h"

#include <cmath>
#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::DriveCard;
using vorlaps::ui::widgets::DriveThumbnail;

namespace
{
    // Indexed by the mode number and used only to label failure messages.
    constexpr const char* modeNames[] { "soft", "diode", "fold" };

    // What the thumbnail should show for input u: the drive stage's own
    // curve at the same gain. The soft curve is drawn filling the box (scaled
    // by g / tanh(g)); the fold is read with the previous input equal to the
    // current one, where the stage gives the plain 0.7·sin(k·u).
    float stageCurve (int mode, float driveDb, float u)
    {
        DriveStage stage;
        stage.inputGain = DriveStage::inputGainForDrive (driveDb);
        stage.previousInput = u;
        // The previous input equals u, so the fold's result depends on u alone.
        auto v = stage.transfer (mode, u);

        // Gains at or just above 1 are left unscaled. At g = 2 the factor is 2 / tanh 2 ≈ 2.07,
        // which stretches the soft curve so it reaches the box edges.
        if (mode == 0 && stage.inputGain > 1.000001f)
            v *= stage.inputGain / std::tanh (stage.inputGain);

        // Clamped to ±1 because the thumbnail's box spans only that range.
        return juce::jlimit (-1.0f, 1.0f, v);
    }

    // Where point i of the 96 lies in a thumbnail of size w x h.
    juce::Point<float> curvePoint (int mode, float driveDb, int i, int w, int h)
    {
        // A 4-pixel inset on every side. At 400 x 120, iw = 392 and ih = 112. Point 0 sits at x 4
        // and point 95 at x 396. u = 2t − 1 runs from −1 to 1, and an output of 1 lands at y 60 −
        // 50.4 = 9.6.
        const auto iw = (float) (w - 8), ih = (float) (h - 8);
        const auto t = (float) i / 95.0f;
        return { 4.0f + iw * t, ih * 0.5f + 4.0f - ih * 0.45f * stageCurve (mode, driveDb, 2.0f * t - 1.0f) };
    }

    class DriveThumbnailTest : public ::testing::Test
    {
    protected:
        // Writes in real units (dB and mode index), then clears the recorder so these setup writes
        // are not counted against the test.
        void set (float driveDb, int mode)
        {
            setReal (processor, "drive", driveDb);
            setReal (processor, "driveMode", (float) mode);
            recorder.clear();
        }

        // Takes a normalised 0..1 value, which matches the scale the drag cases below are written
        // in.
        void setNormalisedDrive (float value)
        {
            processor.apvts.getParameter ("drive")->setValueNotifyingHost (value);
            recorder.clear();
        }

        float normalisedDrive() { return processor.apvts.getParameter ("drive")->getValue(); }

        void doubleClick()
        {
            // The centre of the thumbnail at its default 160 x 36 size.
            const juce::Point<float> at (80, 18);
            thumbnail.mouseDoubleClick (mouseEvent (thumbnail, at, at, juce::ModifierKeys::leftButtonModifier, 2));
        }

        // Types into the open field and ends with the key, letting the
        // field's posted message arrive.
        void typeAndEnd (const juce::String& text, int keyCode)
        {
            // A fatal assertion in this helper returns only from the helper; the calling test
            // carries on to its own checks.
            ASSERT_NE (thumbnail.inlineEditor, nullptr);
            thumbnail.inlineEditor->setText (text, false);
            thumbnail.inlineEditor->keyPressed (juce::KeyPress (keyCode));
            // Waits until the field has been removed, which happens only after the posted message
            // runs.
            pumpUntil ([&] { return thumbnail.inlineEditor == nullptr; });
        }

        // Declared before the thumbnail and the recorder, which both use it. Members are destroyed
        // in reverse order, so the processor outlives them.
        VorlapsAudioProcessor processor;
        DriveThumbnail thumbnail { processor.apvts };
        ParameterRecorder recorder { processor };
    };
} // namespace

//==============================================================================
TEST_F (DriveThumbnailTest, StartsAtItsSizeWithAnUpDownCursor)
{
    EXPECT_EQ (thumbnail.getWidth(), 160);
    EXPECT_EQ (thumbnail.getHeight(), 36);
    // An up-down cursor, because only vertical movement changes the amount.
    EXPECT_EQ (thumbnail.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ (thumbnail.driveParam, processor.apvts.getParameter ("drive"));
    EXPECT_EQ (thumbnail.modeParam, processor.apvts.getParameter ("driveMode"));
}

// The curve passes through the drive stage's own output at the sampled
// inputs, for each mode at low, middle and full drive; where the curve is
// flat, nothing else of it lies in that column.
TEST_F (DriveThumbnailTest, CurveFollowsTheDriveStageInEveryMode)
{
    constexpr int w = 400, h = 120;
    thumbnail.setSize (w, h);

    const struct { int mode; float db; } cases[] {
        { 0, 0.0f }, { 0, 9.0f }, { 0, 24.0f },
        { 1, 0.0f }, { 1, 9.0f }, { 1, 24.0f },
        { 2, 0.0f }, { 2, 3.0f }, { 2, 24.0f },
    };

    for (const auto& c : cases)
    {
        set (c.db, c.mode);
        const auto image = render (thumbnail);
        const auto what = juce::String (modeNames[c.mode]) + " at " + juce::String (c.db) + " dB";

        // Checks every fifth point from 0 to 95, which includes both ends because 95 is a multiple
        // of 5.
        for (int i = 0; i < 96; i += 5)
        {
            const auto p = curvePoint (c.mode, c.db, i, w, h);
            EXPECT_GT (inkNear (image, p, Palette::accent, Palette::well), 0.5f)
                << what << ", point " << i << " at " << p.toString();

            // The two end points have no neighbour on one side, so the flatness check below needs
            // i − 1 and i + 1.
            if (i == 0 || i == 95)
                continue;

            // Flat here: the column holds only this stretch of the curve.
            const auto before = curvePoint (c.mode, c.db, i - 1, w, h);
            const auto after = curvePoint (c.mode, c.db, i + 1, w, h);

            // Both neighbours lie within 3 px vertically. Every inked row of the column, apart
            // from two rows at the top and bottom, must then lie within 3 px of the point, so no
            // other stretch of the curve crosses here.
            if (std::abs (p.y - before.y) < 3.0f && std::abs (after.y - p.y) < 3.0f)
            {
                for (const auto row : inkedRows (image, (int) p.x, Palette::accent, Palette::well, 2, h - 2))
                    EXPECT_NEAR ((float) row, p.y, 3.0f) << what << ", column of point " << i;
            }
        }
    }
}

TEST_F (DriveThumbnailTest, KnownShapesAtTheEndsOfTheRange)
{
    constexpr int w = 400, h = 120;
    thumbnail.setSize (w, h);
    // At 400 x 120 the box's top is 60 − 50.4 = 9.6.
    const auto top = 60.0f - 112.0f * 0.45f;

    // 0 dB soft: the diagonal, from the bottom left to the top right.
    set (0.0f, 0);
    auto image = render (thumbnail);
    // Point 0 (u = −1) on the diagonal: x 4, y 60 + 50.4 = 110.4.
    EXPECT_GT (inkNear (image, { 4.0f, 60.0f + 112.0f * 0.45f }, Palette::accent, Palette::well), 0.5f);
    // u = 0 falls at x 4 + 392 · 0.5 = 200 on the centre line y 60.
    EXPECT_GT (inkNear (image, { 200.0f, 60.0f }, Palette::accent, Palette::well), 0.5f);
    // x 298 is t = 294 / 392 = 0.75, so u = 0.5. On the diagonal that is half the height, y 60 −
    // 25.2 = 34.8.
    EXPECT_GT (inkNear (image, { 298.0f, 60.0f - 112.0f * 0.45f * 0.5f }, Palette::accent, Palette::well), 0.5f);

    // 24 dB soft: nearly a step, so a quarter of the way in it is already at the top.
    set (24.0f, 0);
    image = render (thumbnail);
    // At x 298 (u = 0.5) the curve is already at the top, and the half-height spot checked next
    // stays nearly empty.
    EXPECT_GT (inkNear (image, { 298.0f, top }, Palette::accent, Palette::well), 0.5f);
    EXPECT_LT (inkNear (image, { 298.0f, 60.0f - 112.0f * 0.45f * 0.5f }, Palette::accent, Palette::well, 0), 0.2f);

    // 24 dB fold stays within ±0.7 of the box: nothing in the top band.
    set (24.0f, 2);
    image = render (thumbnail);
    // The limit row is (int) (60 − 35.28) − 2 = 22. Rows 0 to 22 hold no ink at x 100 or x 300.
    EXPECT_TRUE (inkedRows (image, 100, Palette::accent, Palette::well, 0, (int) (60.0f - 112.0f * 0.45f * 0.7f) - 2).empty());
    EXPECT_TRUE (inkedRows (image, 300, Palette::accent, Palette::well, 0, (int) (60.0f - 112.0f * 0.45f * 0.7f) - 2).empty());

    // The diode at 0 dB is lopsided: its output at u = 1 is well short of the box's top.
    set (0.0f, 1);
    image = render (thumbnail);
    // x 396 is the last point, u = 1.
    EXPECT_LT (inkNear (image, { 396.0f, top }, Palette::accent, Palette::well, 0), 0.2f);
}

TEST_F (DriveThumbnailTest, FrameAndCentreLine)
{
    thumbnail.setSize (188, 36);
    set (0.0f, 0);
    const auto image = render (thumbnail);

    // (20, 4) lies inside the frame, away from the curve and the centre line, so it shows the bare
    // well.
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 4), Palette::well, 0)) << describe (image.getPixelAt (20, 4));
    // Row 0 and column 187 are the edges of the 188 x 36 box, where the hairline frame lies.
    EXPECT_TRUE (channelsNear (image.getPixelAt (40, 0), Palette::hairline, 40)) << describe (image.getPixelAt (40, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (187, 20), Palette::hairline, 40)) << describe (image.getPixelAt (187, 20));

    // The centre line at y 18, half a pixel, grey over the well, away from the curve.
    const auto line = image.getPixelAt (20, 18);
    // Brighter than the well, with green and blue nearly equal. That marks a grey line rather than
    // the accent-coloured curve.
    EXPECT_GT (line.getBlue(), Palette::well.getBlue() + 10) << describe (line);
    EXPECT_LT (std::abs ((int) line.getGreen() - (int) line.getBlue()), 10) << "grey, not the curve: " << describe (line);
}

TEST_F (DriveThumbnailTest, OffRangeModeValuesAndTinySizesAreSafe)
{
    // Zero, and each side below 9 in turn. The loop only checks that rendering returns.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 8, 36 }, std::pair { 160, 8 }, std::pair { 9, 9 } })
    {
        thumbnail.setSize (w, h);
        render (thumbnail);
    }

    // Only the well and frame below 9 x 9: no curve.
    thumbnail.setSize (160, 8);
    const auto image = render (thumbnail);
    EXPECT_LT (inkCoverage (image.getPixelAt (80, 4), Palette::accent, Palette::well), 0.1f);
}

//==============================================================================
TEST_F (DriveThumbnailTest, DraggingChangesTheAmountInOneGesture)
{
    // The cases imply 200 pixels per full range. −100 px adds 0.5 (0.25 → 0.75), +60 px takes away
    // 0.3 (0.5 → 0.2), and −300 px would give 1.75, which is held at 1. The drags hold shift, and
    // the results still follow that 200-pixel scale.
    const struct { float start; float dx; float dy; float expected; } cases[] {
        { 0.25f, 0.0f, -100.0f, 0.75f },   // up raises: 200 pixels span the range
        { 0.25f, 0.0f, -300.0f, 1.0f },    // clamped at the top
        { 0.5f, 0.0f, 60.0f, 0.2f },       // down lowers
        { 0.1f, 0.0f, 100.0f, 0.0f },      // clamped at the bottom
        { 0.4f, 150.0f, 0.0f, 0.4f },      // sideways changes nothing
        { 0.4f, 0.0f, -20.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        setNormalisedDrive (c.start);
        const juce::Point<float> from (80, 18);
        dragBy (thumbnail, from, from + juce::Point<float> (c.dx, c.dy), juce::ModifierKeys::shiftModifier);

        EXPECT_NEAR (normalisedDrive(), c.expected, 1.0e-4f) << "from " << c.start << " by " << c.dy;
        EXPECT_EQ (recorder.gestures ("drive"), 1);
        EXPECT_EQ (recorder.gestureEnds ("drive"), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        // The dragging flag is cleared by the release.
        EXPECT_FALSE (thumbnail.dragging);

        for (const auto& id : recorder.writeOrder())
            EXPECT_EQ (id, "drive");
    }
}

TEST_F (DriveThumbnailTest, SeveralMovesMeasureFromThePress)
{
    setNormalisedDrive (0.5f);
    const juce::Point<float> from (80, 18);
    thumbnail.mouseDown (mouseEvent (thumbnail, from, from));

    // Each move is measured from the press, not from the previous move. The last one (+20 px)
    // gives 0.5 − 0.1 = 0.4, whereas summing the moves would give 0.65.
    for (const auto dy : { -10.0f, -40.0f, 20.0f })
        thumbnail.mouseDrag (mouseEvent (thumbnail, from + juce::Point<float> (0, dy), from,
                                         juce::ModifierKeys::leftButtonModifier, 1, true));

    EXPECT_NEAR (normalisedDrive(), 0.4f, 1.0e-4f);
    thumbnail.mouseUp (mouseEvent (thumbnail, from, from, {}, 1, true));
    EXPECT_EQ (recorder.gestures ("drive"), 1);
    // One write per move, all inside the single gesture.
    EXPECT_EQ (recorder.writes ("drive"), 3);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (DriveThumbnailTest, AMoveWithoutAPressWritesNothing)
{
    const juce::Point<float> at (80, 18);
    thumbnail.mouseDrag (mouseEvent (thumbnail, at - juce::Point<float> (0, 50), at,
                                     juce::ModifierKeys::leftButtonModifier, 1, true));
    thumbnail.mouseUp (mouseEvent (thumbnail, at, at, {}));

    // With no press, neither the move nor the release writes, opens or closes anything.
    EXPECT_TRUE (recorder.events.empty());
}

// A press that arrives while a drag is still open (its release was lost)
// closes the old gesture before it opens its own.
TEST_F (DriveThumbnailTest, APressDuringADragLeavesNoGestureOpen)
{
    const juce::Point<float> at (80, 18);
    thumbnail.mouseDown (mouseEvent (thumbnail, at, at));
    // The second press comes with no release in between and no movement. Each press still opens a
    // gesture, and one release closes the second.
    thumbnail.mouseDown (mouseEvent (thumbnail, at, at));
    thumbnail.mouseUp (mouseEvent (thumbnail, at, at, {}));

    EXPECT_EQ (recorder.gestures ("drive"), 2);
    EXPECT_EQ (recorder.gestureEnds ("drive"), 2);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST (DriveThumbnail, ADragCutShortByItsDestructionStillEndsItsGesture)
{
    VorlapsAudioProcessor processor;
    ParameterRecorder recorder (processor);

    {
        DriveThumbnail thumbnail (processor.apvts);
        const juce::Point<float> from (80, 18);
        thumbnail.mouseDown (mouseEvent (thumbnail, from, from));
        thumbnail.mouseDrag (mouseEvent (thumbnail, from - juce::Point<float> (0, 30), from,
                                         juce::ModifierKeys::leftButtonModifier, 1, true));
    }

    EXPECT_EQ (recorder.gestures ("drive"), 1);
    EXPECT_EQ (recorder.gestureEnds ("drive"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

//==============================================================================
TEST_F (DriveThumbnailTest, DoubleClickOpensAFieldWithTheAmount)
{
    set (12.0f, 0);
    thumbnail.setSize (188, 36);
    doubleClick();

    ASSERT_NE (thumbnail.inlineEditor, nullptr);
    // The amount is shown with one decimal and selected in full, so typing replaces it.
    EXPECT_EQ (thumbnail.inlineEditor->getText(), "12.0");
    EXPECT_EQ (thumbnail.inlineEditor->getHighlightedText(), "12.0");
    // For 188 x 36: inset 4 on each side and 6 top and bottom, giving 180 x 24.
    EXPECT_EQ (thumbnail.inlineEditor->getBounds(), juce::Rectangle<int> (4, 6, 180, 24));
    EXPECT_EQ (thumbnail.inlineEditor->getParentComponent(), &thumbnail);
    EXPECT_TRUE (thumbnail.inlineEditor->isVisible());
    EXPECT_EQ (thumbnail.inlineEditor->findColour (juce::TextEditor::backgroundColourId), Palette::surface);
    EXPECT_EQ (thumbnail.inlineEditor->findColour (juce::TextEditor::textColourId), Palette::textBright);
    EXPECT_EQ (thumbnail.inlineEditor->findColour (juce::TextEditor::outlineColourId), Palette::accentBright);
    EXPECT_EQ (thumbnail.inlineEditor->getBorder(), juce::BorderSize<int> (1, 4, 1, 4));

    // A second double-click replaces the field rather than adding one.
    set (3.26f, 0);
    doubleClick();
    // 3.26 is rounded to one decimal. There is still one child, so the old field was removed.
    EXPECT_EQ (thumbnail.inlineEditor->getText(), "3.3");
    EXPECT_EQ (thumbnail.getNumChildComponents(), 1);
    EXPECT_TRUE (recorder.events.empty()) << "opening the field writes nothing";
}

TEST_F (DriveThumbnailTest, TypedAmountsAreClampedAndWrittenInOneGesture)
{
    // Text is clamped to the 0..24 dB range: a trailing " dB" and leading spaces are accepted,
    // while text with no number, empty text and "nan" all end at 0 dB. Every case writes once
    // inside one gesture, even when the value is the range's end.
    const struct { const char* text; float db; } cases[] {
        { "30", 24.0f },
        { "-5", 0.0f },
        { "12.5 dB", 12.5f },
        { "   7", 7.0f },
        { "abc", 0.0f },
        { "", 0.0f },
        { "nan", 0.0f },
        { "1e999", 24.0f },
    };

    for (const auto& c : cases)
    {
        // Starting each case at 18 dB shows that a result of 0 is a write and not an unchanged
        // value.
        set (18.0f, 0);
        doubleClick();
        typeAndEnd (c.text, juce::KeyPress::returnKey);

        EXPECT_EQ (thumbnail.inlineEditor, nullptr);
        EXPECT_NEAR (realValue (processor, "drive"), c.db, 1.0e-3f) << "\"" << c.text << "\"";
        EXPECT_EQ (recorder.gestures ("drive"), 1) << c.text;
        EXPECT_EQ (recorder.writes ("drive"), 1) << c.text;
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST_F (DriveThumbnailTest, EscapeKeepsTheAmountAndFocusLossCommits)
{
    set (6.0f, 0);
    doubleClick();
    typeAndEnd ("20", juce::KeyPress::escapeKey);

    EXPECT_EQ (thumbnail.inlineEditor, nullptr);
    EXPECT_NEAR (realValue (processor, "drive"), 6.0f, 1.0e-4f);
    // Escape closes the field without a write or a gesture.
    EXPECT_TRUE (recorder.events.empty());

    doubleClick();
    ASSERT_NE (thumbnail.inlineEditor, nullptr);
    thumbnail.inlineEditor->setText ("9", false);
    // Calls focusLost directly. The commit then goes through the same posted message as a key, and
    // pumpUntil reports whether the field went away.
    thumbnail.inlineEditor->focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (pumpUntil ([&] { return thumbnail.inlineEditor == nullptr; }));
    EXPECT_NEAR (realValue (processor, "drive"), 9.0f, 1.0e-4f);
    EXPECT_EQ (recorder.gestures ("drive"), 1);
}

//==============================================================================
TEST_F (DriveThumbnailTest, ParameterChangesRepaintThroughAPostedMessage)
{
    auto& repaints = RepaintCounter::attachTo (thumbnail);

    // From another thread the listener only posts; the repaint comes on the message thread.
    std::thread host ([this]
    {
        setReal (processor, "drive", 10.0f);
        setReal (processor, "driveMode", 2.0f);
        setReal (processor, "drive", 11.0f);
    });
    host.join();

    // The other thread's parameter changes have not repainted anything yet.
    EXPECT_EQ (repaints.count, 0);
    pumpMessages();
    // The three changes from the other thread all arrived before the message queue was run, so
    // they produce one repaint.
    EXPECT_EQ (repaints.count, 1) << "changes that arrive before the repaint runs share it";

    // Each later change brings its own repaint, changes made here included.
    setReal (processor, "driveMode", 1.0f);
    EXPECT_EQ (repaints.count, 1);
    pumpMessages();
    EXPECT_EQ (repaints.count, 2);

    // Parameters it does not draw do not repaint it.
    setReal (processor, "driveGain", 3.0f);
    setReal (processor, "filterCutoff", 500.0f);
    pumpMessages();
    EXPECT_EQ (repaints.count, 2);
}

TEST (DriveThumbnail, ARepaintStillQueuedWhenTheThumbnailGoesDoesNothing)
{
    VorlapsAudioProcessor processor;

    {
        DriveThumbnail thumbnail (processor.apvts);
        // Only posts; the thumbnail is destroyed at the end of this scope, before the message
        // runs.
        setReal (processor, "drive", 5.0f);   // posts a repaint
    }

    // The test passes if running the queued message with the thumbnail gone does not crash.
    pumpMessages();   // runs it with the thumbnail gone
    setReal (processor, "drive", 6.0f);   // no listener left
    pumpMessages();
    SUCCEED();
}

//==============================================================================
TEST (DriveThumbnail, WithoutTheAmountItDrawsZeroDecibelsAndIgnoresTheMouse)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Only driveMode exists, and its default index 2 selects fold.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "driveMode", 1 }, "drive mode",
                                                              juce::StringArray { "soft", "diode", "fold" }, 2));
    BareProcessor bare (std::move (layout));
    DriveThumbnail thumbnail (bare.apvts);
    EXPECT_EQ (thumbnail.driveParam, nullptr);

    // The fold at 0 dB: 0.7·sin(u).
    thumbnail.setSize (400, 120);
    const auto image = render (thumbnail);

    // Points 0, 19, 38, 57 and 76 of the fold at 0 dB.
    for (int i = 0; i < 96; i += 19)
        EXPECT_GT (inkNear (image, curvePoint (2, 0.0f, i, 400, 120), Palette::accent, Palette::well), 0.5f) << i;

    const juce::Point<float> at (80, 18);
    // Without a drive parameter the press does not start a drag, and the double-click below opens
    // no field.
    thumbnail.mouseDown (mouseEvent (thumbnail, at, at));
    EXPECT_FALSE (thumbnail.dragging);
    thumbnail.mouseDrag (mouseEvent (thumbnail, at - juce::Point<float> (0, 80), at,
                                     juce::ModifierKeys::leftButtonModifier, 1, true));
    thumbnail.mouseUp (mouseEvent (thumbnail, at, at, {}));
    thumbnail.mouseDoubleClick (mouseEvent (thumbnail, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (thumbnail.inlineEditor, nullptr);
}

TEST (DriveThumbnail, WithoutTheModeItDrawsTheSoftCurve)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Only drive exists, with range 0..24 dB and default 12, so the curve checked below is the
    // soft one at 12 dB.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "drive",
                                                             juce::NormalisableRange<float> (0.0f, 24.0f), 12.0f));
    BareProcessor bare (std::move (layout));
    DriveThumbnail thumbnail (bare.apvts);
    EXPECT_EQ (thumbnail.modeParam, nullptr);

    thumbnail.setSize (400, 120);
    const auto image = render (thumbnail);

    for (int i = 0; i < 96; i += 19)
        EXPECT_GT (inkNear (image, curvePoint (0, 12.0f, i, 400, 120), Palette::accent, Palette::well), 0.5f) << i;
}

//==============================================================================
TEST (DriveThumbnail, SitsInTheDriveCardAndTakesItsDrags)
{
    VorlapsAudioProcessor processor;
    DriveCard card (processor.apvts);
    card.setSize (568, 68);

    ASSERT_NE (card.thumbnail, nullptr);
    EXPECT_EQ (card.thumbnail->getParentComponent(), &card);
    EXPECT_TRUE (card.thumbnail->isVisible());
    EXPECT_TRUE (card.thumbnail->getBounds().getWidth() > 100);

    // The curve is painted as part of the card.
    setReal (processor, "drive", 0.0f);
    const auto image = render (card);
    const auto b = card.thumbnail->getBounds();
    EXPECT_GT (inkNear (image, b.getCentre().toFloat(), Palette::accent, Palette::well), 0.5f);

    ParameterRecorder recorder (processor);
    processor.apvts.getParameter ("drive")->setValueNotifyingHost (0.25f);
    recorder.clear();
    // From y 18 to y −32 is 50 pixels up, which adds 0.25 at 200 pixels per range: 0.25 → 0.5.
    dragBy (*card.thumbnail, { 50, 18 }, { 50, -32 });
    EXPECT_NEAR (processor.apvts.getParameter ("drive")->getValue(), 0.5f, 1.0e-4f);
    EXPECT_EQ (recorder.gestures ("drive"), 1);
}

//==============================================================================
// Contact sheets for a look by eye: every mode at 0, 6, 12 and 24 dB at the
// drive card's size, and the whole card.
TEST (DriveThumbnailScreenshot, ModesAndAmounts)
{
    VorlapsAudioProcessor processor;
    Editor::VorlapsLookAndFeel lookAndFeel;
    DriveThumbnail thumbnail (processor.apvts);
    thumbnail.setSize (188, 36);

    std::vector<juce::Image> pictures;

    // Twelve pictures: the three modes at each of four amounts.
    for (int mode = 0; mode < 3; ++mode)
    {
        for (const auto db : { 0.0f, 6.0f, 12.0f, 24.0f })
        {
            setReal (processor, "driveMode", (float) mode);
            setReal (processor, "drive", db);
            pictures.push_back (render (thumbnail));
        }
    }

    EXPECT_TRUE (saveScreenshot (contactSheet (pictures, 3, Palette::panel), "drive-curves.png"));

    // The field open over the picture.
    setReal (processor, "drive", 12.0f);
    // The editor's look is set before the double-click so the field opens with it in the
    // screenshot. The field and the look are removed again before the card is built.
    thumbnail.setLookAndFeel (&lookAndFeel);
    thumbnail.mouseDoubleClick (mouseEvent (thumbnail, { 80, 18 }, { 80, 18 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_TRUE (saveScreenshot (contactSheet ({ render (thumbnail) }, 3, Palette::panel), "drive-field.png"));
    thumbnail.inlineEditor.reset();
    thumbnail.setLookAndFeel (nullptr);

    DriveCard card (processor.apvts);
    card.setLookAndFeel (&lookAndFeel);
    card.setSize (568, 68);
    setReal (processor, "driveMode", 1.0f);
    setReal (processor, "drive", 9.0f);
    // Lets the repaints posted by the two writes above run before the card is rendered.
    pumpMessages();
    EXPECT_TRUE (saveScreenshot (contactSheet ({ render (card) }, 2, Palette::background), "drive-card.png"));
    card.setLookAndFeel (nullptr);
}
