/*
 * Tests the header on its own, built over a full processor's parameter tree at the fixed 1100 by
 * 64 size. It checks where the controls sit, what texts they carry, how the octave chips and label
 * behave, and the two-way bindings of the knobs and legato toggle. It also covers the strip's
 * callbacks, the A/B chip and what the header paints. Parameter changes reach the header through
 * posted messages, so most steps pump the message loop before they look. A ParameterRecorder
 * checks that writes land inside gestures, and a last test builds the header over a tree that
 * holds none of its parameters.
 */
#include "widgets/WidgetTestSupport.h"
#include "support/BareProcessor.h"

#include "processor/PluginProcessor.h"
#include "ui/Header.h"
#include "ui/look/Palette.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
    class HeaderTest : public ::testing::Test
    {
    protected:
        // The header is built here so every test starts laid out at 1100 by 64. The processor is
        // declared before it, so it is constructed first and destroyed last.
        HeaderTest()
        {
            header = std::make_unique<Header> (processor.apvts);
            header->setBounds (0, 0, 1100, 64);
        }

        // The header goes before the fixture's processor, then one pump lets messages already
        // posted run while the processor still exists.
        void TearDown() override
        {
            header.reset();
            pumpMessages (1);
        }

        // Writes the octave choice by index, then pumps twice so the header's posted refresh has
        // run before the test reads the label.
        void setOctave (int index)
        {
            setReal (processor, "octave", (float) index);
            pumpMessages (2);
        }

        VorlapsAudioProcessor processor;
        std::unique_ptr<Header> header;
    };

    // A tree that holds none of the header's parameters.
    juce::AudioProcessorValueTreeState::ParameterLayout unrelatedLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // A single parameter with a default of 0.5, so the bare test can see that nothing wrote to
        // it.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "other", 1 }, "other", 0.0f, 1.0f, 0.5f));
        return layout;
    }
} // namespace

//==============================================================================
TEST_F (HeaderTest, LayoutAtTheFixedSize)
{
    // Expected bounds at width 1100: the strip and A/B chip on the left, then the octave label and
    // chips, glide, legato and master towards the right edge.
    const struct { const char* what; juce::Component* component; juce::Rectangle<int> bounds; } cases[] {
        { "strip",  &header->presetStrip,   { 128, 14, 372, 36 } },
        { "a/b",    &header->abChip,        { 533, 18, 48, 28 } },
        { "master", header->masterKnob.get(), { 1028, 4, 56, 56 } },
        { "legato", &header->legatoButton,  { 935, 18, 60, 28 } },
        { "glide",  header->glideKnob.get(), { 875, 6, 52, 52 } },
        { "+1",     &header->octaveUp,      { 814, 18, 28, 28 } },
        { "-1",     &header->octaveDown,    { 778, 18, 28, 28 } },
        { "label",  &header->octaveLabel,   { 714, 18, 56, 28 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;
        EXPECT_EQ (c.component->getParentComponent(), header.get()) << c.what;
        EXPECT_TRUE (c.component->isVisible()) << c.what;
    }

    // Divider positions are listed in the order the layout adds them, not sorted. 516 falls
    // between the strip's end at 500 and the chip at 533. 1011 falls between legato's end at 995
    // and master at 1028. 858 falls between the +1 chip's end at 842 and glide at 875.
    EXPECT_EQ (header->dividerXs, (std::vector<int> { 516, 1011, 858 }));

    // A second layout does not pile up dividers.
    header->setBounds (0, 0, 1000, 64);
    // Laying out at 1000 and back to 1100 must still give exactly three dividers, so the layout
    // replaces the list rather than appending to it.
    header->setBounds (0, 0, 1100, 64);
    EXPECT_EQ (header->dividerXs, (std::vector<int> { 516, 1011, 858 }));
}

TEST_F (HeaderTest, ControlsCarryTheirTexts)
{
    EXPECT_EQ (header->octaveDown.getButtonText(), minus + "1");
    EXPECT_EQ (header->octaveUp.getButtonText(), "+1");
    EXPECT_EQ (header->octaveDown.getTooltip(), "Octave " + minus + "1");
    EXPECT_EQ (header->octaveUp.getTooltip(), "Octave +1");
    EXPECT_EQ (header->octaveDown.getTitle(), "Octave down");
    EXPECT_EQ (header->octaveUp.getTitle(), "Octave up");
    EXPECT_EQ (header->octaveDown.getHelpText(), "Lower the oscillator octave by one step.");
    EXPECT_EQ (header->octaveUp.getHelpText(), "Raise the oscillator octave by one step.");

    // sizeClass tells the two knobs apart, matching the 52-wide glide and 56-wide master in the
    // layout.
    EXPECT_EQ (header->glideKnob->sizeClass, 0);
    EXPECT_EQ (header->masterKnob->sizeClass, 1);

    for (auto* knob : { header->glideKnob.get(), header->masterKnob.get() })
    {
        EXPECT_FALSE (knob->showsText);
        EXPECT_FALSE (knob->bipolar);
        EXPECT_FALSE (knob->modulated);
    }

    EXPECT_EQ (header->glideKnob->caption, "GLIDE");
    EXPECT_EQ (header->masterKnob->caption, "MASTER");
    EXPECT_EQ (header->glideKnob->getTooltip(), utf8 ("portamento time \xc2\xb7 0 = off"));
    EXPECT_EQ (header->masterKnob->getTooltip(), "master output gain");
    EXPECT_EQ (header->legatoButton.getButtonText(), "LEGATO");
    EXPECT_EQ (header->legatoButton.getHelpText(), "Toggle legato envelope retriggering.");
    EXPECT_EQ (header->abChip.getTitle(), "A/B compare");
}

// Indices 0 to 4 give shifts of -2 to +2: the label shows index minus 2, with a plus sign only on
// positive shifts.
TEST (HeaderOctave, LabelTexts)
{
    const struct { int index; juce::String text; } cases[] {
        { 0, "OCT " + minus + "2" }, { 1, "OCT " + minus + "1" }, { 2, "OCT 0" }, { 3, "OCT +1" }, { 4, "OCT +2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (octaveLabelText (c.index), c.text) << c.index;
}

TEST_F (HeaderTest, StepChipsMoveTheOctaveInsideOneGestureAndStopAtTheEnds)
{
    ParameterRecorder recorder (processor);

    // Each row is start index, step, expected index and expected gesture count. Stepping past an
    // end (4 up, 0 down) leaves the index alone and makes neither a gesture nor a write.
    const struct { int from; int step; int to; int gestures; } cases[] {
        { 2, 1, 3, 1 }, { 2, -1, 1, 1 }, { 4, 1, 4, 0 }, { 0, -1, 0, 0 }, { 3, 1, 4, 1 }, { 1, -1, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " step " + juce::String (c.step));
        setOctave (c.from);
        // Clearing after setOctave keeps the fixture's own write out of the counts.
        recorder.clear();

        (c.step > 0 ? header->octaveUp : header->octaveDown).triggerClick();
        pumpMessages (3);

        EXPECT_EQ (choiceIndex (processor, "octave"), c.to);
        EXPECT_EQ (recorder.gestures ("octave"), c.gestures);
        // Writes equal gestures: one write for each step that moves the index, none when it is
        // clamped.
        EXPECT_EQ (recorder.writes ("octave"), c.gestures);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_EQ (header->octaveLabel.getText(), octaveLabelText (c.to));
    }
}

TEST_F (HeaderTest, OctaveLabelFollowsTheParameterOnlyThroughTheMessageLoop)
{
    EXPECT_EQ (header->octaveLabel.getText(), "OCT 0");

    setReal (processor, "octave", 4.0f);
    EXPECT_EQ (header->octaveLabel.getText(), "OCT 0");   // posted, not yet run

    // Two pumps are enough for the refresh to run and show index 4 as OCT +2.
    pumpMessages (2);
    EXPECT_EQ (header->octaveLabel.getText(), "OCT +2");

    // A refresh posted for a header that is gone does nothing.
    setReal (processor, "octave", 0.0f);
    header.reset();
    pumpMessages (2);
}

TEST_F (HeaderTest, KnobsAndToggleAreBoundBothWays)
{
    const struct { const char* id; juce::Slider* slider; float value; } knobs[] {
        { "glideTime",  header->glideKnob.get(),  0.25f },
        { "outputGain", header->masterKnob.get(), -12.0f },
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        setReal (processor, k.id, k.value);
        pumpMessages (2);
        EXPECT_NEAR (k.slider->getValue(), k.value, 1.0e-3);

        // The slider-to-parameter direction is synchronous: no pump sits between setValue and the
        // check, while the other direction needed one.
        k.slider->setValue (k.value / 2.0, juce::sendNotificationSync);
        EXPECT_NEAR (realValue (processor, k.id), k.value / 2.0f, 1.0e-3);
    }

    // Legato is forced off first, so the click that follows is a known off-to-on toggle.
    setReal (processor, "legato", 0.0f);
    pumpMessages (2);
    EXPECT_FALSE (header->legatoButton.getToggleState());

    header->legatoButton.triggerClick();
    pumpMessages (2);
    EXPECT_TRUE (header->legatoButton.getToggleState());
    EXPECT_FLOAT_EQ (realValue (processor, "legato"), 1.0f);

    // Turning legato off from the parameter side shows the button follows the processor, not only
    // its own clicks.
    setReal (processor, "legato", 0.0f);
    pumpMessages (2);
    EXPECT_FALSE (header->legatoButton.getToggleState());
}

TEST_F (HeaderTest, StripClicksBecomeTheHeadersCallbacks)
{
    // Unset callbacks: clicks do nothing.
    for (auto* button : std::initializer_list<juce::Button*> { &header->presetStrip.prevButton,
                                                               &header->presetStrip.nextButton,
                                                               &header->presetStrip.browseButton })
        button->triggerClick();

    // Anything the unset clicks posted has run before the callbacks are assigned, so those clicks
    // cannot show up in the list.
    pumpMessages (2);

    juce::StringArray calls;
    header->onPrevious = [&] { calls.add ("previous"); };
    header->onNext = [&] { calls.add ("next"); };
    header->onBrowse = [&] { calls.add ("browse"); };

    header->presetStrip.nextButton.triggerClick();
    pumpMessages (2);
    header->presetStrip.prevButton.triggerClick();
    pumpMessages (2);
    header->presetStrip.browseButton.triggerClick();
    pumpMessages (2);

    EXPECT_EQ (calls, (juce::StringArray { "next", "previous", "browse" }));

    // Looked up at the moment of the click.
    header->onNext = [&] { calls.add ("next again"); };
    header->presetStrip.nextButton.triggerClick();
    pumpMessages (2);
    EXPECT_EQ (calls[3], "next again");
}

TEST_F (HeaderTest, ABChipSelectsWithMouseAndKeysAndTouchesNoParameter)
{
    auto& chip = header->abChip;
    ParameterRecorder recorder (processor);

    // The chip is 48 wide, so the B half starts at 24 and x 36 selects B. pressed stays set until
    // mouseUp.
    chip.mouseDown (mouseEvent (chip, { 36.0f, 14.0f }, { 36.0f, 14.0f }));
    EXPECT_FALSE (chip.showsA);
    EXPECT_TRUE (chip.pressed);
    chip.mouseUp (mouseEvent (chip, { 36.0f, 14.0f }, { 36.0f, 14.0f }));
    EXPECT_FALSE (chip.pressed);

    // x 23 is the last pixel of the A half, and the next press at 24 lands on the first pixel of
    // B.
    chip.mouseDown (mouseEvent (chip, { 23.0f, 14.0f }, { 23.0f, 14.0f }));
    EXPECT_TRUE (chip.showsA);
    chip.mouseDown (mouseEvent (chip, { 24.0f, 14.0f }, { 24.0f, 14.0f }));   // the B half starts at w / 2
    EXPECT_FALSE (chip.showsA);

    // Return and space toggle the choice; left always selects A and right always selects B. All
    // four are reported handled, while other keys are refused and leave the choice alone.
    const struct { int key; bool startA; bool handled; bool endA; } keys[] {
        { juce::KeyPress::returnKey, true,  true,  false },
        { juce::KeyPress::spaceKey,  false, true,  true },
        { juce::KeyPress::leftKey,   true,  true,  true },
        { juce::KeyPress::rightKey,  true,  true,  false },
        { juce::KeyPress::rightKey,  false, true,  false },
        { juce::KeyPress::leftKey,   false, true,  true },
        { 'a',                       true,  false, true },
        { juce::KeyPress::tabKey,    false, false, false },
    };

    for (const auto& k : keys)
    {
        SCOPED_TRACE (k.key);
        chip.showsA = k.startA;
        EXPECT_EQ (chip.keyPressed (juce::KeyPress (k.key)), k.handled);
        EXPECT_EQ (chip.showsA, k.endA);
    }

    // Modifiers are not looked at.
    chip.showsA = true;
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (chip.showsA);

    // Through every click and key above, the chip only switched its own display and never wrote or
    // gestured a parameter.
    EXPECT_EQ (recorder.totalWrites(), 0);
    EXPECT_EQ (recorder.totalGestures(), 0);
}

TEST_F (HeaderTest, DrawsNoBackgroundOfItsOwn)
{
    // Only the header is rendered, so a pixel the header does not paint stays empty.
    const auto image = render (*header);

    // Between the strip and the A/B chip, beside the divider: nothing.
    EXPECT_TRUE (regionIsEmpty (image, { 502, 2, 12, 58 }));
    // The band from 600 to 700, right of the chip and left of the octave label at 714, holds no
    // control at this width.
    EXPECT_TRUE (regionIsEmpty (image, { 600, 2, 100, 60 }));

    // The bottom line, the divider and the logo mark.
    EXPECT_TRUE (channelsNear (image.getPixelAt (300, 63), Palette::hairline, 2)) << describe (image.getPixelAt (300, 63));
    EXPECT_TRUE (channelsNear (image.getPixelAt (516, 32), Palette::hairline, 2)) << describe (image.getPixelAt (516, 32));
    // The divider at x 516 begins below y 21, so the column above it stays empty.
    EXPECT_TRUE (regionIsEmpty (image, { 516, 0, 1, 21 }));
    // x 20 falls on the logo mark, drawn in the bright text colour.
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 32), Palette::textBright, 2)) << describe (image.getPixelAt (20, 32));

    // The word is drawn in its box.
    EXPECT_FALSE (regionIsEmpty (image, { 34, 20, 78, 24 }));
}

TEST (HeaderBare, MissingParametersLeaveControlsUnboundAndTheOctaveAtZero)
{
    // The bare processor's tree lacks every parameter the header looks for.
    BareProcessor processor (unrelatedLayout());
    Header header (processor.apvts);
    header.setBounds (0, 0, 1100, 64);

    EXPECT_EQ (header.octaveLabel.getText(), "OCT 0");

    // Stepping both ways and clicking up must not move the label from OCT 0 when there is no
    // octave parameter to write.
    header.stepOctave (1);
    header.stepOctave (-1);
    header.octaveUp.triggerClick();
    pumpMessages (2);

    EXPECT_EQ (header.octaveLabel.getText(), "OCT 0");
    // The one existing parameter keeps its default, so no step wrote to it instead.
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("other")->getValue(), 0.5f);
}
