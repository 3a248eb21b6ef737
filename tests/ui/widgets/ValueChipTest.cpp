/*
 * Tests the value chip, which shows and edits one parameter of the processor's tree, and the free
 * functions it relies on. formatParameterValue turns a parameter id and a real value into text by
 * unit rules, and readTypedValue reads typed text back using the unit of the text the chip shows.
 * ValueChipOnTree binds chips to a live processor, and a ParameterRecorder checks that the writes
 * from drags, presses, keys, the wheel, typed text and drops fall inside gestures. The field tests
 * open the inline editor with a key, type, end with Return or Escape and wait for the posted
 * message that closes it. Further tests check drops that assign a modulation source, repaints from
 * parameter changes, and parameters with texts of their own.
 */
#include "WidgetTestSupport.h"
#include "support/BareProcessor.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ValueChip.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::ValueChip;
using vorlaps::ui::widgets::formatParameterValue;

//==============================================================================
TEST (FormatParameterValue, EveryUnitAtItsBoundaries)
{
    const auto inf = utf8 ("\xe2\x88\x9e");
    const auto cent = utf8 ("\xc2\xa2");
    const auto degree = utf8 ("\xc2\xb0");

    // Each row gives an id, a real value and the exact text, and ids match exactly, so
    // "FilterCutoff" gets no rule. 999.5 rounds to 1000 yet stays in Hz, while 998.5 rounds to the
    // even 998, and 1234.5 Hz shows as 1.23 kHz. Levels at -90 or below show the silent end, but
    // -89.95 shows 90.0 with a minus. 0.9996 s is under a second, so it shows as 1000 ms. 0.355
    // gives 36% but 0.125 gives 12%. lfoSyncBpm drops trailing zeros up to three decimals: 97.25,
    // but 133.333.
    const struct { const char* id; double x; juce::String text; } cases[] {
        // Hz below 1000, kHz from there (rounded halves to even).
        { "filterCutoff", 20.0,      "20 Hz" },
        { "filterCutoff", 999.4,     "999 Hz" },
        { "filterCutoff", 999.5,     "1000 Hz" },
        { "filterCutoff", 998.5,     "998 Hz" },
        { "filterCutoff", 1000.0,    "1.00 kHz" },
        { "filterCutoff", 1234.5,    "1.23 kHz" },
        { "filterCutoff", 20000.0,   "20.00 kHz" },
        { "lfo1Rate",     1.0,       "1.00 Hz" },
        { "lfo1Rate",     0.05,      "0.05 Hz" },
        { "lfo1Rate",     20.0,      "20.00 Hz" },
        { "lfoSyncBpm",   120.0,     "120" },
        { "lfoSyncBpm",   97.25,     "97.25" },
        { "lfoSyncBpm",   133.3333333, "133.333" },

        // dB levels, with the silent end.
        { "subLevel",     -90.0,     minus + inf + " dB" },
        { "subLevel",     -120.0,    minus + inf + " dB" },
        { "subLevel",     -89.95,    minus + "90.0 dB" },
        { "noiseLevel",   -90.0,     minus + inf + " dB" },
        { "osc1Level",    0.0,       "0.0 dB" },
        { "osc2Level",    -6.04,     minus + "6.0 dB" },
        { "outputGain",   6.0,       "6.0 dB" },
        { "drive",        12.0,      "12.0 dB" },
        { "driveGain",    -12.0,     minus + "12.0 dB" },
        { "filterEnvAmount", 0.0,    "+0.0 st" },   // semitones
        { "filterEnvAmount", 48.0,   "+48.0 st" },
        { "filterEnvAmount", -12.0,  minus + "12.0 st" },

        // Cents, Hz of detune, degrees.
        { "osc2Detune",   0.0,       "0.0 " + cent },
        { "osc2Detune",   -12.5,     minus + "12.5 " + cent },
        { "osc2Detune",   100.0,     "100.0 " + cent },
        { "osc2DetuneHz", 3.0,       "3.0 Hz" },
        { "osc2DetuneHz", -20.0,     minus + "20.0 Hz" },
        { "lfo1Phase",    -90.0,     minus + "90" + degree },
        { "osc2PhaseOffset", 180.0,  "180" + degree },
        { "osc2PhaseOffset", 12.5,   "12.5" + degree },

        // Times: ms below a second, s from there.
        { "ampAttack",    0.005,     "5 ms" },
        { "ampAttack",    0.001,     "1 ms" },
        { "filterDecay",  0.3,       "300 ms" },
        { "osc1DcwRelease", 0.9996,  "1000 ms" },
        { "ampRelease",   1.0,       "1.00 s" },
        { "ampAttack",    4.0,       "4.00 s" },
        { "glideTime",    0.0,       "0 ms" },
        { "glideTime",    1.5,       "1.50 s" },

        // Percentages, mod amounts with the real minus.
        { "ampSustain",   0.8,       "80%" },
        { "osc2DcwSustain", 0.0,     "0%" },
        { "lfo1Depth",    1.0,       "100%" },
        { "osc1DcwDepth", 0.355,     "36%" },
        { "subDcwDepth",  0.125,     "12%" },
        { "oscDrift",     0.35,      "35%" },
        { "osc1PulseWidth", 0.05,    "5%" },
        { "osc2PulseWidth", 0.95,    "95%" },
        { "velToDrive",   0.5,       "50%" },
        { "velToFilterEnv", 1.0,     "100%" },
        { "noiseRouting", 0.25,      "25%" },
        { "mod2Amount",   -0.25,     minus + "25%" },
        { "mod1Amount",   0.5,       "50%" },
        { "mod4Amount",   -1.0,      minus + "100%" },
        { "mod3Amount",   0.0,       "0%" },
        { "filterReso",   0.456,     "0.46" },

        // No rule: empty.
        { "mode",         0.0,       {} },
        { "filterModel",  1.0,       {} },
        { "FilterCutoff", 100.0,     {} },
        { "",             1.0,       {} },
    };

    // The id and value go into each failure message, so a wrong row can be found.
    for (const auto& c : cases)
        EXPECT_EQ (formatParameterValue (c.id, c.x), c.text) << c.id << " " << c.x;
}

//==============================================================================
class ValueChipOnTree : public ::testing::Test
{
protected:
    VorlapsAudioProcessor processor;
    ParameterRecorder recorder { processor };

    static juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }

    // Reads the parameter's 0 to 1 position, not its real value.
    float normalised (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }

    // Sets a starting position, then clears the recorder so the set-up write is not counted
    // against the chip under test.
    void setNormalised (const juce::String& id, float value)
    {
        processor.apvts.getParameter (id)->setValueNotifyingHost (value);
        recorder.clear();
    }

    // The button goes down and up at (40, 11), inside the default 87 by 22 chip, with no movement:
    // a plain press.
    static void press (ValueChip& chip, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> at (40, 11);
        chip.mouseDown (mouseEvent (chip, at, at, mods));
        chip.mouseUp (mouseEvent (chip, at, at, {}));
    }

    // Types into the open field and ends with the key (Return or Escape),
    // letting the field's posted message arrive.
    static void typeAndEnd (ValueChip& chip, const juce::String& text, int keyCode)
    {
        // A fatal failure here returns only from this helper, so the calling test still fails but
        // carries on.
        ASSERT_NE (chip.inlineEditor, nullptr);
        chip.inlineEditor->setText (text, false);
        chip.inlineEditor->keyPressed (juce::KeyPress (keyCode));
        pumpUntil ([&] { return chip.inlineEditor == nullptr; });
    }
};

TEST_F (ValueChipOnTree, ShowsEachKindInItsOwnWay)
{
    // 0.375 of mod2Amount's range shows as minus 25%, and lfo1Shape at 1.0 is its last choice,
    // S&H.
    setNormalised ("mod2Amount", 0.375f);
    setNormalised ("lfo1Shape", 1.0f);

    const struct { const char* id; juce::String text; } cases[] {
        { "filterCutoff", "20.00 kHz" },
        { "filterModel",  "LADDER" },
        { "driveMode",    "SOFT" },
        { "lfo1Shape",    "S&H" },
        { "octave",       "0" },
        { "driveEnabled", "ON" },
        { "legato",       "OFF" },
        { "subLevel",     minus + utf8 ("\xe2\x88\x9e dB") },
        { "mod2Amount",   minus + "25%" },
        { "ampSustain",   "100%" },
        { "lfo1Rate",     "1.00 Hz" },
    };

    for (const auto& c : cases)
    {
        // The caption is empty, so the title falls back to the parameter id, as checked next.
        ValueChip chip (processor.apvts, c.id, {});
        EXPECT_EQ (chip.displayText(), c.text) << c.id;
        EXPECT_EQ (chip.getTitle(), juce::String (c.id));
    }
}

TEST_F (ValueChipOnTree, TheRateShowsTheSyncDivisionWhileSynced)
{
    ValueChip chip (processor.apvts, "lfo1Rate", "Rate");
    // The rate chip listens to lfo1Sync as well as its own id, so switching sync changes its text.
    EXPECT_EQ (chip.listenedIds, juce::StringArray ({ "lfo1Rate", "lfo1Sync" }));
    EXPECT_EQ (chip.getTitle(), "Rate");

    setNormalised ("lfo1Sync", 1.0f);

    // With sync on, the position picks a division. 0.05 still shows 1/1 while 0.06 shows 1/2, and
    // 0.61 shows 1/8 while 0.62 shows 1/12.
    const struct { float position; const char* label; } cases[] {
        { 0.0f, "1/1" }, { 0.05f, "1/1" }, { 0.06f, "1/2" }, { 0.5f, "1/8" },
        { 0.61f, "1/8" }, { 0.62f, "1/12" }, { 1.0f, "1/32" },
    };

    for (const auto& c : cases)
    {
        setNormalised ("lfo1Rate", c.position);
        EXPECT_EQ (chip.displayText(), c.label) << c.position;
    }

    setNormalised ("lfo1Sync", 0.0f);
    // With sync off, a position converted from 4 Hz shows the rate in Hz again.
    setNormalised ("lfo1Rate", processor.apvts.getParameter ("lfo1Rate")->convertTo0to1 (4.0f));
    EXPECT_EQ (chip.displayText(), "4.00 Hz");
}

TEST_F (ValueChipOnTree, AnUnboundChipShowsItsFallbackAndIgnoresInput)
{
    ValueChip chip;
    // A default-constructed chip has no tree or parameter and a fixed 87 by 22 size.
    EXPECT_EQ (chip.getWidth(), 87);
    EXPECT_EQ (chip.getHeight(), 22);
    EXPECT_EQ (chip.getHelpText(), "Drag vertically, use arrow keys, or double-click to type a value.");

    chip.setFallbackText ("+7.0 Hz");
    EXPECT_EQ (chip.displayText(), "+7.0 Hz");
    EXPECT_EQ (chip.getDescription(), "+7.0 Hz");
    // With no caption, the preferred width is 8 pixels, plus the value text's width rounded up,
    // plus 2 more pixels.
    EXPECT_EQ (chip.preferredWidth(), 8 + (int) std::ceil (juce::GlyphArrangement::getStringWidth (makeFont (5), "+7.0 Hz")) + 2);

    // On an unbound chip a press, a wheel move, keys and a double-click all do nothing. Keys
    // return false so they pass on, no drag begins and no field opens.
    press (chip);
    chip.mouseWheelMove (mouseEvent (chip, { 4, 4 }, { 4, 4 }, {}), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    chip.mouseDoubleClick (mouseEvent (chip, { 4, 4 }, { 4, 4 }, left(), 2));
    EXPECT_FALSE (chip.dragging);
    EXPECT_EQ (chip.inlineEditor, nullptr);

    // A chip on an id the tree does not have behaves the same, but records the id.
    ValueChip missing (processor.apvts, "noSuchParameter", "X");
    EXPECT_EQ (missing.parameter, nullptr);
    EXPECT_EQ (missing.displayText(), juce::String());
    // The id is still listened to even though the tree has no such parameter.
    EXPECT_EQ (missing.listenedIds, juce::StringArray ({ "noSuchParameter" }));
    EXPECT_FALSE (missing.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (recorder.totalWrites(), 0);
}

TEST_F (ValueChipOnTree, PreferredWidthFitsCaptionAndValue)
{
    ValueChip withCaption (processor.apvts, "filterCutoff", "Cutoff");
    const auto valueWidth = (int) std::ceil (juce::GlyphArrangement::getStringWidth (makeFont (5), "20.00 kHz"));
    // With a caption, the width is a 4 pixel margin, the caption, a 4 pixel gap, the value and a 4
    // pixel margin. filterCutoff's starting value, "20.00 kHz", sets the value width.
    EXPECT_EQ (withCaption.preferredWidth(), 4 + textWidth (6, "Cutoff") + 4 + valueWidth + 4);

    ValueChip bare (processor.apvts, "filterCutoff", {});
    // A bare chip adds 8 and 2 pixels around the value, as the unbound chip does.
    EXPECT_EQ (bare.preferredWidth(), 8 + valueWidth + 2);
}

// The widest preferred width holds every text a chip can show: each
// parameter through a sweep of awkward positions (texts with every digit a
// format takes, the changes from ms to s or "999 Hz" to "1.00 kHz", a sign
// appearing), and the rate's sync divisions too; and it is worked out once.
TEST_F (ValueChipOnTree, TheWidestPreferredWidthHoldsEveryValue)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        ValueChip chip (processor.apvts, id, "CAP");
        // This is taken once before any value moves. The check after the sweep shows it does not
        // change with the value shown.
        const auto widest = chip.widestPreferredWidth();
        const auto original = parameter->getValue();

        // Both sync states are swept, so the rate chip's divisions are measured as well as its Hz
        // texts.
        for (const auto synced : { 0.0f, 1.0f })
        {
            processor.apvts.getParameter ("lfo1Sync")->setValueNotifyingHost (synced);

            for (int i = 0; i <= 300; ++i)
            {
                // Positions step by 1/300, plus 0.7071 times (i mod 7) steps, which gives uneven
                // values. For i = 3 that is (3 + 2.1213) / 300, about 0.0171.
                parameter->setValueNotifyingHost (((float) i + 0.7071f * (float) (i % 7)) / 300.0f);
                EXPECT_LE (chip.preferredWidth(), widest) << id << " showing " << chip.displayText();
            }
        }

        // Both values are restored, so the next parameter in the loop is swept from its own
        // starting state with sync off.
        parameter->setValueNotifyingHost (original);
        processor.apvts.getParameter ("lfo1Sync")->setValueNotifyingHost (0.0f);
        EXPECT_EQ (chip.widestPreferredWidth(), widest) << id;
    }

    ValueChip unbound;
    unbound.setFallbackText ("+7.0 Hz");
    // An unbound chip can show only its fallback text, so its widest width is its current one.
    EXPECT_EQ (unbound.widestPreferredWidth(), unbound.preferredWidth());
}

//==============================================================================
TEST_F (ValueChipOnTree, VerticalDragsSweepTheRangeIn200Or2000Pixels)
{
    // A drag sweeps the full 0 to 1 range in 200 pixels, or in 2000 with shift or ctrl held. From
    // 0.2, 100 pixels up adds 100 / 200 = 0.5, giving 0.7. With shift it adds 100 / 2000 = 0.05,
    // giving 0.25. From 0.5, 40 pixels down takes away 0.2, giving 0.3. Results past either end
    // are held at 1 or 0.
    const struct
    {
        const char* what;
        float start;
        float pixelsUp;
        juce::ModifierKeys::Flags modifier;
        float expected;
    } cases[] {
        { "100 px up",             0.2f, 100.0f,  juce::ModifierKeys::noModifiers,   0.7f },
        { "shift: 2000 px range",  0.2f, 100.0f,  juce::ModifierKeys::shiftModifier, 0.25f },
        { "ctrl: 2000 px range",   0.2f, 100.0f,  juce::ModifierKeys::ctrlModifier,  0.25f },
        { "down lowers",           0.5f, -40.0f,  juce::ModifierKeys::noModifiers,   0.3f },
        { "clamped at the top",    0.8f, 100.0f,  juce::ModifierKeys::noModifiers,   1.0f },
        { "clamped at the bottom", 0.2f, -100.0f, juce::ModifierKeys::noModifiers,   0.0f },
    };

    ValueChip chip (processor.apvts, "filterReso", "Reso");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setNormalised ("filterReso", c.start);

        const juce::Point<float> from (40, 11);
        // The end point is pixelsUp above the start, since screen y grows downward.
        dragBy (chip, from, from.translated (0.0f, -c.pixelsUp), juce::ModifierKeys (c.modifier));

        EXPECT_NEAR (normalised ("filterReso"), c.expected, 1.0e-6f);
        // Each whole drag is exactly one gesture, whatever its size.
        EXPECT_EQ (recorder.gestures ("filterReso"), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_FALSE (chip.dragging);
    }
}

TEST_F (ValueChipOnTree, ADragOfManyMovesIsStillOneGesture)
{
    ValueChip chip (processor.apvts, "filterCutoff", {});
    setNormalised ("filterCutoff", 0.0f);

    const juce::Point<float> from (40, 11);
    chip.mouseDown (mouseEvent (chip, from, from));
    // dragging is already set by the press, before any movement.
    EXPECT_TRUE (chip.dragging);

    // Fifty 1 pixel moves up give 50 / 200 = 0.25 of the range, as checked below, with one write
    // per move.
    for (int dy = 1; dy <= 50; ++dy)
        chip.mouseDrag (mouseEvent (chip, from.translated (0.0f, (float) -dy), from, left(), 1, true));

    chip.mouseUp (mouseEvent (chip, from.translated (0.0f, -50.0f), from, {}, 1, true));

    EXPECT_NEAR (normalised ("filterCutoff"), 0.25f, 1.0e-6f);
    EXPECT_EQ (recorder.gestures ("filterCutoff"), 1);
    EXPECT_EQ (recorder.writes ("filterCutoff"), 50);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (ValueChipOnTree, ASwitchTogglesOnEveryPressWithAnyButton)
{
    ValueChip chip (processor.apvts, "legato", "Legato");

    // legato starts OFF, so the first press turns it ON and a right-button press turns it back
    // OFF.
    press (chip);
    EXPECT_EQ (chip.displayText(), "ON");
    press (chip, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (chip.displayText(), "OFF");

    EXPECT_EQ (recorder.gestures ("legato"), 2);
    EXPECT_EQ (recorder.writes ("legato"), 2);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
    EXPECT_FALSE (chip.dragging);

    // A double-click is two presses: back where it was, with the field open.
    press (chip);
    press (chip);
    // The double-click arrives after its two presses have toggled the switch ON and back OFF. It
    // only opens the field, which shows the real value with four decimals.
    chip.mouseDoubleClick (mouseEvent (chip, { 40, 11 }, { 40, 11 }, left(), 2));
    EXPECT_EQ (chip.displayText(), "OFF");
    ASSERT_NE (chip.inlineEditor, nullptr);
    EXPECT_EQ (chip.inlineEditor->getText(), "0.0000");
}

TEST_F (ValueChipOnTree, ArrowsAndWheelStepOneGestureAtATime)
{
    struct Case
    {
        const char* what;
        const char* id;
        float start;
        juce::KeyPress key;      // or the wheel when the key code is 0
        float wheel;
        float expected;
        int gestures;
    };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // Arrows move the position by 0.01, or 0.001 with shift; ctrl gives no finer step. A choice
    // moves one index instead: filterModel's step of 1/3 means four choices, and at either end
    // nothing is written. A switch gets the plain 0.01 nudge. The wheel steps by deltaY times
    // 0.01, so -0.25 gives 0.5 - 0.0025 = 0.4975. On a choice the +0.01 snaps back to index 0 but
    // still counts as one gesture and one write.
    const Case cases[] {
        { "up adds 0.01",                 "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::upKey),    0, 0.51f,  1 },
        { "right adds 0.01",              "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::rightKey), 0, 0.51f,  1 },
        { "down takes 0.01",              "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::downKey),  0, 0.49f,  1 },
        { "left takes 0.01",              "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::leftKey),  0, 0.49f,  1 },
        { "shift: 0.001",                 "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::upKey, shift, 0), 0, 0.501f, 1 },
        { "ctrl is no finer",             "filterReso", 0.5f,  juce::KeyPress (juce::KeyPress::upKey, ctrl, 0),  0, 0.51f,  1 },
        { "clamped at 1, still a gesture", "filterReso", 1.0f, juce::KeyPress (juce::KeyPress::upKey),    0, 1.0f,   1 },
        { "choice steps an index",        "filterModel", 0.0f, juce::KeyPress (juce::KeyPress::upKey),    0, 1.0f / 3.0f, 1 },
        { "choice at its end: nothing",   "filterModel", 1.0f, juce::KeyPress (juce::KeyPress::upKey),    0, 1.0f,   0 },
        { "choice at its start: nothing", "filterModel", 0.0f, juce::KeyPress (juce::KeyPress::leftKey),  0, 0.0f,   0 },
        { "choice steps down",            "filterModel", 1.0f, juce::KeyPress (juce::KeyPress::downKey),  0, 2.0f / 3.0f, 1 },
        { "a switch is nudged",           "legato",      0.0f, juce::KeyPress (juce::KeyPress::upKey),    0, 0.01f,  1 },
        { "wheel up",                     "filterReso",  0.5f, juce::KeyPress(),  1.0f, 0.51f, 1 },
        { "wheel down, finer",            "filterReso",  0.5f, juce::KeyPress(), -0.25f, 0.4975f, 1 },
        { "wheel on a choice snaps",      "filterModel", 0.0f, juce::KeyPress(),  1.0f, 0.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ValueChip chip (processor.apvts, c.id, {});
        setNormalised (c.id, c.start);

        if (c.key.isValid())
            EXPECT_TRUE (chip.keyPressed (c.key));
        else
            chip.mouseWheelMove (mouseEvent (chip, { 4, 4 }, { 4, 4 }, {}),
                                 juce::MouseWheelDetails { 0.0f, c.wheel, false, false, false });

        EXPECT_NEAR (normalised (c.id), c.expected, 1.0e-6f);
        // Writes equal gestures: each key or wheel step is one write inside its own gesture, and a
        // refused step has neither.
        EXPECT_EQ (recorder.gestures (c.id), c.gestures);
        EXPECT_EQ (recorder.writes (c.id), c.gestures);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }

    ValueChip chip (processor.apvts, "filterReso", {});
    // Keys other than arrows, Return and Space return false so they pass on.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (ValueChipOnTree, SpaceTogglesASwitchAndOpensTheFieldElseReturnOpensItEverywhere)
{
    ValueChip toggle (processor.apvts, "driveEnabled", {});
    // Space flips a switch at once and opens no field. driveEnabled starts ON, so it now shows
    // OFF.
    EXPECT_TRUE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (toggle.displayText(), "OFF");
    EXPECT_EQ (toggle.inlineEditor, nullptr);
    EXPECT_EQ (recorder.gestures ("driveEnabled"), 1);

    // Return opens the field even on a switch, showing its real value, now 0, with four decimals.
    EXPECT_TRUE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (toggle.inlineEditor, nullptr);
    EXPECT_EQ (toggle.inlineEditor->getText(), "0.0000");

    for (const auto key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        ValueChip numeric (processor.apvts, "filterCutoff", {});
        EXPECT_TRUE (numeric.keyPressed (juce::KeyPress (key)));
        ASSERT_NE (numeric.inlineEditor, nullptr);
        EXPECT_EQ (numeric.inlineEditor->getText(), "20000.0000");
        EXPECT_EQ (numeric.inlineEditor->getHighlightedText(), "20000.0000");
        // The field sits inside the 87 by 22 chip with 4 pixels at each side and 2 above and
        // below: 4 + 79 + 4 = 87 and 2 + 18 + 2 = 22. Its text starts fully selected, so typing
        // replaces it.
        EXPECT_EQ (numeric.inlineEditor->getBounds(), juce::Rectangle<int> (4, 2, 79, 18));
    }

    ValueChip choice (processor.apvts, "filterModel", {});
    setNormalised ("filterModel", 1.0f);
    choice.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (choice.inlineEditor, nullptr);
    // At position 1.0, filterModel is at index 3, its last, and the field shows the index rather
    // than the choice name.
    EXPECT_EQ (choice.inlineEditor->getText(), "3.0000");
}

//==============================================================================
TEST_F (ValueChipOnTree, TypedValuesAreReadInTheRealUnitAndClamped)
{
    // Text is read in Hz and held to the 20 to 20000 range. "2 ms" keeps only its 2, and "abc",
    // empty text and -5 all give 20. Text with no finite value writes nothing and leaves the 1000
    // Hz start, as a cancel would; 1e400 overflows a double.
    const struct { const char* text; bool writes; float expected; } cases[] {
        { "5000",      true,  5000.0f },
        { " 440.5 ",   true,  440.5f },
        { "1.5e3",     true,  1500.0f },
        { "2 kHz",     true,  2000.0f },     // a unit of the kind the chip shows
        { "2 ms",      true,  20.0f },       // another kind is ignored: 2, clamped
        { "abc",       true,  20.0f },       // no number: 0, clamped
        { "",          true,  20.0f },
        { "99999",     true,  20000.0f },
        { "-5",        true,  20.0f },
        { "nan",       false, 1000.0f },     // no value: like a cancel
        { "NAN",       false, 1000.0f },
        { "inf",       false, 1000.0f },
        { "-inf",      false, 1000.0f },
        { "+Inf Hz",   false, 1000.0f },
        { "1e400",     false, 1000.0f },
    };

    ValueChip chip (processor.apvts, "filterCutoff", "Cutoff");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each row starts at 1000 Hz and reopens the field, since the same chip serves every row.
        setNormalised ("filterCutoff", processor.apvts.getParameter ("filterCutoff")->convertTo0to1 (1000.0f));

        chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        typeAndEnd (chip, c.text, juce::KeyPress::returnKey);

        EXPECT_EQ (chip.inlineEditor, nullptr);
        // The tolerance is relative: 0.01% of the expected value.
        EXPECT_NEAR (realValue (processor, "filterCutoff"), c.expected, c.expected * 1.0e-4f);
        EXPECT_EQ (recorder.gestures ("filterCutoff"), c.writes ? 1 : 0);
        EXPECT_EQ (recorder.writes ("filterCutoff"), c.writes ? 1 : 0);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST (ReadTypedValue, UnitsOfTheKindTheChipShows)
{
    const auto cent = utf8 ("\xc2\xa2");
    const auto degree = utf8 ("\xc2\xb0");
    const auto infinity = utf8 ("\xe2\x88\x9e");

    // kHz or k multiplies by 1000 in any letter case, while Hz keeps the number, so 2 K is 2000.
    // Times are read in seconds, so 300 ms is 0.3. Percentages become fractions, so 35% is 0.35.
    // Cents, st, semitones and degrees are taken as written. A number alone is in the real unit
    // even when the chip shows kHz. A unit of another kind, or any unit on a chip that shows none,
    // such as "0.50" or "1/8", is dropped. Text with no number reads as 0.
    const struct { juce::String typed, shown; double expected; } cases[] {
        { "1.2 kHz",        "1.20 kHz",           1200.0 },
        { "1.2kHz",         "1.20 kHz",           1200.0 },
        { "2k",             "999 Hz",             2000.0 },
        { "2 K",            "1.20 kHz",           2000.0 },
        { "1500 Hz",        "1.20 kHz",           1500.0 },
        { "1.5e3 hz",       "1.20 kHz",           1500.0 },
        { "1.2",            "1.20 kHz",           1.2 },      // a number alone: the real unit
        { "300 ms",         "1.50 s",             0.3 },
        { "1.5 s",          "300 ms",             1.5 },
        { "-6 dB",          "0.0 dB",            -6.0 },
        { minus + "6.0 dB", minus + "12.0 dB",   -6.0 },
        { minus + infinity + " dB", minus + infinity + " dB", -std::numeric_limits<double>::infinity() },
        { "35%",            "80%",                0.35 },
        { minus + "25 %",   "50%",               -0.25 },
        { "-12.5 " + cent,  "0.0 " + cent,      -12.5 },
        { "7 cents",        "0.0 " + cent,        7.0 },
        { "+7 st",          "+0.0 st",            7.0 },
        { "12 semitones",   "+0.0 st",           12.0 },
        { minus + "90" + degree, "0" + degree,  -90.0 },
        { "2 ms",           "1.20 kHz",           2.0 },      // another kind: ignored
        { "50%",            "1.20 kHz",          50.0 },
        { "2 kHz",          "0.50",               2.0 },      // a chip without a unit
        { "3",              "1/8",                3.0 },
        { "abc",            "1.20 kHz",           0.0 },      // no number: 0
        { "kHz",            "1.20 kHz",           0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed + " on a chip showing " + c.shown);
        const auto value = widgets::readTypedValue (c.typed, c.shown);
        ASSERT_TRUE (value.has_value());
        EXPECT_DOUBLE_EQ (*value, c.expected);
    }

    // These texts give no value. By contrast, the minus and infinity text a dB chip shows was read
    // above as minus infinity. "1e400 Hz" is too large for a double.
    for (const juce::String text : { "nan", "inf", "-inf", "+Inf Hz", "1e400 Hz" })
        EXPECT_FALSE (widgets::readTypedValue (text, "1.20 kHz").has_value()) << text;
}

TEST_F (ValueChipOnTree, TypingBackWhatAChipShowsKeepsWhatItShows)
{
    const struct { const char* id; float real; } cases[] {
        { "filterCutoff", 1200.0f }, { "filterCutoff", 1000.0f }, { "filterCutoff", 440.0f },
        { "filterCutoff", 20000.0f }, { "ampAttack", 0.3f }, { "ampRelease", 1.5f },
        { "ampSustain", 0.35f }, { "osc1Level", -6.0f }, { "subLevel", -120.0f }, { "drive", 12.0f },
        { "mod2Amount", -0.25f }, { "osc2Detune", -12.5f }, { "osc2PhaseOffset", -90.0f },
        { "lfo1Rate", 4.0f }, { "filterEnvAmount", 5.0f }, { "filterReso", 0.5f }, { "glideTime", 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.real));
        ValueChip chip (processor.apvts, c.id, {});
        // The chip's own text at each real value is typed back into its field and must come out
        // the same.
        setReal (processor, c.id, c.real);
        const auto shown = chip.displayText();

        chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        typeAndEnd (chip, shown, juce::KeyPress::returnKey);

        EXPECT_EQ (chip.displayText(), shown);
        // The real value may shift by the rounding of the shown text, so it is checked to within
        // 1% plus 0.001.
        EXPECT_NEAR (realValue (processor, c.id), c.real, std::abs (c.real) * 0.01f + 1.0e-3f);
    }
}

TEST_F (ValueChipOnTree, TypedValuesShowInTheUnitTheirSizeCallsFor)
{
    // Through the float of the skewed range, 1000 comes back as 999.99994.
    const struct { const char* id; const char* typed; const char* shown; } cases[] {
        { "filterCutoff", "1000",   "1.00 kHz" },
        { "filterCutoff", "1 kHz",  "1.00 kHz" },
        { "filterCutoff", "1.2k",   "1.20 kHz" },
        { "filterCutoff", "999",    "999 Hz" },
        { "ampAttack",    "1",      "1.00 s" },
        { "ampAttack",    "1000ms", "1.00 s" },
        { "ampAttack",    "999 ms", "999 ms" },
    };

    // Each row uses a fresh chip and commits with Return. 1000 typed, or 1000 ms, reaches kHz or
    // s, while 999 stays in Hz or ms.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + ": " + c.typed);
        ValueChip chip (processor.apvts, c.id, {});
        chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        typeAndEnd (chip, c.typed, juce::KeyPress::returnKey);
        EXPECT_EQ (chip.displayText(), c.shown);
    }
}

TEST_F (ValueChipOnTree, TypingIntoAChoiceOrASwitch)
{
    ValueChip model (processor.apvts, "filterModel", {});
    model.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    typeAndEnd (model, "2", juce::KeyPress::returnKey);
    // On a choice the typed number is an index: 2 picks STATE, and 17, past the last index 3, ends
    // on PHASE.
    EXPECT_EQ (model.displayText(), "STATE");

    model.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    typeAndEnd (model, "17", juce::KeyPress::returnKey);
    EXPECT_EQ (model.displayText(), "PHASE");

    ValueChip toggle (processor.apvts, "legato", {});
    toggle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    typeAndEnd (toggle, "1", juce::KeyPress::returnKey);
    // On a switch, typing 1 turns it ON.
    EXPECT_EQ (toggle.displayText(), "ON");
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (ValueChipOnTree, EscapeCancelsAndLosingFocusCommits)
{
    ValueChip chip (processor.apvts, "ampSustain", {});
    setNormalised ("ampSustain", 0.8f);

    chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Escape closes the field without writing, so the position stays 0.8 and nothing is recorded.
    typeAndEnd (chip, "0.1", juce::KeyPress::escapeKey);
    EXPECT_EQ (chip.inlineEditor, nullptr);
    EXPECT_FLOAT_EQ (normalised ("ampSustain"), 0.8f);
    EXPECT_EQ (recorder.totalWrites(), 0);

    chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (chip.inlineEditor, nullptr);
    chip.inlineEditor->setText ("0.25", false);
    chip.inlineEditor->focusLost (juce::Component::focusChangedByMouseClick);
    // Losing focus commits as Return does, and the field then closes through its posted message.
    pumpUntil ([&] { return chip.inlineEditor == nullptr; });

    EXPECT_EQ (chip.inlineEditor, nullptr);
    EXPECT_FLOAT_EQ (normalised ("ampSustain"), 0.25f);
    EXPECT_EQ (recorder.gestures ("ampSustain"), 1);

    // Opening the field again replaces an open one without committing it.
    chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    chip.inlineEditor->setText ("0.9", false);
    chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The new field shows the parameter's current value, 0.25, not the uncommitted 0.9, and no
    // gesture is added.
    EXPECT_EQ (chip.inlineEditor->getText(), "0.2500");
    EXPECT_EQ (recorder.gestures ("ampSustain"), 1);
}

//==============================================================================
TEST_F (ValueChipOnTree, DropsAssignTheSourceAndMarkTheChip)
{
    ValueChip cutoff (processor.apvts, "filterCutoff", "Cutoff");

    // Any drag source whose description is a non-empty string is of interest, even an id no source
    // has. An empty string or a number is refused.
    EXPECT_TRUE (cutoff.isInterestedInDragSource (dropOf ("lfo1")));
    EXPECT_TRUE (cutoff.isInterestedInDragSource (dropOf ("anything")));
    EXPECT_FALSE (cutoff.isInterestedInDragSource (dropOf ("")));
    EXPECT_FALSE (cutoff.isInterestedInDragSource (dropOf (5)));

    cutoff.itemDragEnter (dropOf ("lfo1"));
    // dropHover marks the chip while a drag is over it, and the drop clears it.
    EXPECT_TRUE (cutoff.dropHover);
    cutoff.itemDropped (dropOf ("lfo1"));
    EXPECT_FALSE (cutoff.dropHover);

    EXPECT_EQ (cutoff.modSourceId, "lfo1");
    EXPECT_EQ (cutoff.modSourceColour, sourceColour ("lfo1"));
    // lfo1 is source 5 and filterCutoff is destination 1, written to slot 2 at 0.5. This is the
    // same write as choosing Filter cutoff from an LFO 1 chip's menu.
    const auto s = slot (processor, 2);
    EXPECT_EQ (s.source, 5);
    EXPECT_EQ (s.destination, 1);
    EXPECT_FLOAT_EQ (s.amount, 0.5f);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    // Drops that assign nothing clear the mark.
    const struct { const char* what; const char* id; const char* description; } refusals[] {
        { "unknown source",        "filterCutoff", "LFO1" },
        { "no destination",        "filterModel",  "lfo1" },
    };

    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.what);
        ValueChip chip (processor.apvts, r.id, {});
        chip.modSourceId = "dcw1Env";
        chip.modSourceColour = sourceColour ("dcw1Env");
        recorder.clear();

        chip.itemDropped (dropOf (r.description));
        EXPECT_TRUE (chip.modSourceId.isEmpty());
        EXPECT_EQ (chip.modSourceColour, juce::Colour());
        EXPECT_EQ (recorder.totalWrites(), 0);
    }

    // A full matrix: nothing assigned, the mark goes.
    for (int n = 1; n <= 4; ++n)
        setSlot (processor, n, 1, 10 + n, 0.5f);

    recorder.clear();
    cutoff.itemDropped (dropOf ("key"));
    EXPECT_TRUE (cutoff.modSourceId.isEmpty());
    EXPECT_EQ (recorder.totalWrites(), 0);

    // An unbound chip has no tree: the mark goes too.
    ValueChip unbound;
    unbound.modSourceId = "key";
    unbound.itemDropped (dropOf ("key"));
    EXPECT_TRUE (unbound.modSourceId.isEmpty());
}

TEST_F (ValueChipOnTree, ParameterChangesRepaintThroughTheMessageThreadAndStopWithTheChip)
{
    // A chip that counts its paints, on screen so that repaints happen.
    struct CountingChip : public ValueChip
    {
        using ValueChip::ValueChip;
        // Counts every paint, then paints as a ValueChip does.
        void paint (juce::Graphics& g) override { ++paints; ValueChip::paint (g); }
        int paints = 0;
    };

    tolerateX11Errors();
    auto chip = std::make_unique<CountingChip> (processor.apvts, "lfo1Rate", "Rate");
    // Putting the chip on the desktop and showing it lets repaints actually reach paint.
    chip->addToDesktop (0);
    chip->setVisible (true);
    // Waits for the first paint, so later counts compare against a settled start.
    pumpUntil ([&] { return chip->paints > 0; });

    const auto before = chip->paints;
    setNormalised ("lfo1Sync", 1.0f);   // not the chip's own id: its text still changes
    EXPECT_TRUE (pumpUntil ([&] { return chip->paints > before; }));

    // A change from another thread posts too.
    const auto again = chip->paints;
    // The write comes from another thread, so the chip's response has to reach the message thread
    // before paint runs there.
    std::thread ([this] { processor.apvts.getParameter ("lfo1Rate")->setValueNotifyingHost (0.9f); }).join();
    EXPECT_TRUE (pumpUntil ([&] { return chip->paints > again; }));

    // Gone chips hear nothing.
    chip->removeFromDesktop();
    chip.reset();
    setNormalised ("lfo1Rate", 0.1f);
    setNormalised ("lfo1Sync", 0.0f);
    // These changes and the pumped messages run after the chip is destroyed; the test passes only
    // if they find no chip to reach.
    pumpMessages();
}

//==============================================================================
namespace
{
    // Builds a float parameter over 0 to 10 in steps of 0.5, starting at 2.5, whose text comes
    // from the given function.
    std::unique_ptr<juce::AudioParameterFloat> floatWithText (const juce::String& id,
                                                               std::function<juce::String (float, int)> text)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 10.0f, 0.5f), 2.5f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text)));
    }
} // namespace

TEST (ValueChipOwnTexts, ParametersWithoutARuleShowTheirOwnTextUnlessItIsABareNumber)
{
    BareProcessor processor ({
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "plain", 1 }, "plain",
                                                     juce::NormalisableRange<float> (0.0f, 10.0f), 2.25f),
        floatWithText ("apples",     [] (float v, int) { return juce::String (v, 1) + " apples"; }),
        floatWithText ("silent",     [] (float, int) { return juce::String(); }),
        floatWithText ("scientific", [] (float, int) { return juce::String ("2.5e0 "); }),
        floatWithText ("negative",   [] (float, int) { return juce::String ("-2.5"); }),
    });
    auto& tree = processor.apvts;

    // plain has no text function and shows 2.25, and apples shows its own text. An empty text, or
    // one that is only a number such as "2.5e0 " or "-2.5", is replaced by the value with two
    // decimals. So "negative" shows its real value, 2.50, not the -2.5 its function gives.
    const struct { const char* id; const char* text; } cases[] {
        { "plain",      "2.25" },
        { "apples",     "2.5 apples" },
        { "silent",     "2.50" },
        { "scientific", "2.50" },
        { "negative",   "2.50" },
    };

    for (const auto& c : cases)
    {
        ValueChip chip (tree, c.id, {});
        EXPECT_EQ (chip.displayText(), c.text) << c.id;
    }

    // The real value is snapped to the range's steps before it is shown.
    ValueChip snapped (tree, "silent", {});
    tree.getParameter ("silent")->setValueNotifyingHost (0.33f);
    // 0.33 of the 0 to 10 range is 3.3, which the 0.5 steps snap to 3.5, shown as "3.50".
    EXPECT_EQ (snapped.displayText(), "3.50");
}
