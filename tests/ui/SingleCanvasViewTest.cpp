/*
 * Checks how SingleCanvasView places its eleven children at a full, narrow, low and empty size,
 * their order and visibility, the matrix button's callback and texts, and the colours the page
 * paints. The fixture owns a processor and the page; children() pairs each child with its expected
 * bounds in a fixed order, and expectLayout compares them one by one and names any mismatch.
 */
#include "UiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/look/Palette.h"
#include "ui/views/SingleCanvasView.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::views::SingleCanvasView;

namespace
{
    class SingleCanvasViewTest : public ::testing::Test
    {
    protected:
        using Bounds = juce::Rectangle<int>;

        struct Expected
        {
            const char* name;
            juce::Component* child;
            Bounds bounds;
        };

        // Arguments follow this order: three columns from left to right, each from top to bottom,
        // with the matrix button last.
        std::vector<Expected> children (Bounds osc1, Bounds detune, Bounds osc2, Bounds sub, Bounds noise,
                                        Bounds filter, Bounds drive, Bounds lfo, Bounds env, Bounds midi, Bounds matrix)
        {
            return { { "osc 1", page.osc1Card.get(), osc1 },       { "detune", page.detuneBar.get(), detune },
                     { "osc 2", page.osc2Card.get(), osc2 },       { "sub", page.subStrip.get(), sub },
                     { "noise", page.noiseStrip.get(), noise },    { "filter", page.filterPanel.get(), filter },
                     { "drive", page.driveCard.get(), drive },     { "lfo", page.lfoCard.get(), lfo },
                     { "envelopes", page.envelopeSources.get(), env }, { "midi", page.midiSources.get(), midi },
                     { "matrix button", page.matrixButton.get(), matrix } };
        }

        void expectLayout (const std::vector<Expected>& expected)
        {
            for (const auto& e : expected)
                EXPECT_EQ (e.child->getBounds(), e.bounds) << e.name << " at " << e.child->getBounds().toString();
        }

        VorlapsAudioProcessor processor;
        SingleCanvasView page { processor };
    };
} // namespace

TEST_F (SingleCanvasViewTest, ThreeColumnsAtFullSize)
{
    // Inside 8-pixel side margins the 1084 pixels split as 280, gap 8, 568, gap 8, 220; the left
    // column fills 568 as 200, 8, 32, 8, 200, 8, 52, 8, 52, and in the right one the matrix button
    // sits at the bottom, leaving free space from 476 to 524.
    page.setSize (1100, 568);

    expectLayout (children ({ 8, 0, 280, 200 }, { 8, 208, 280, 32 }, { 8, 248, 280, 200 }, { 8, 456, 280, 52 },
                            { 8, 516, 280, 52 }, { 296, 0, 568, 492 }, { 296, 500, 568, 68 }, { 872, 0, 220, 204 },
                            { 872, 212, 220, 128 }, { 872, 348, 220, 128 }, { 872, 524, 220, 44 }));

    // Children in member order, all visible, the matrix button on top.
    EXPECT_EQ (page.getNumChildComponents(), 11);
    EXPECT_EQ (page.getChildComponent (0), page.osc1Card.get());
    EXPECT_EQ (page.getChildComponent (10), page.matrixButton.get());

    for (auto* child : page.getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST_F (SingleCanvasViewTest, NarrowPageShrinksTheRightColumnFirst)
{
    // Of the 400 pixels lost, the right column and its gap take 228, and the middle column shrinks
    // by the other 172 to 396; the left column keeps 280.
    page.setSize (700, 568);   // 684 wide inside the margins

    expectLayout (children ({ 8, 0, 280, 200 }, { 8, 208, 280, 32 }, { 8, 248, 280, 200 }, { 8, 456, 280, 52 },
                            { 8, 516, 280, 52 }, { 296, 0, 396, 492 }, { 296, 500, 396, 68 }, { 692, 0, 0, 204 },
                            { 692, 212, 0, 128 }, { 692, 348, 0, 128 }, { 692, 524, 0, 44 }));

    // At 184 pixels inside, the left column takes all of it and the other two get no width.
    page.setSize (200, 568);
    EXPECT_EQ (page.osc1Card->getBounds(), juce::Rectangle<int> (8, 0, 184, 200));
    EXPECT_EQ (page.filterPanel->getWidth(), 0);
    EXPECT_EQ (page.lfoCard->getWidth(), 0);

    // A negative inner width is clamped to zero rather than going below it.
    page.setSize (10, 568);   // narrower than the margins
    EXPECT_EQ (page.osc1Card->getBounds(), juce::Rectangle<int> (8, 0, 0, 200));
}

TEST_F (SingleCanvasViewTest, LowPageShortensTheBottomsAndKeepsTheMatrixButtonDown)
{
    // 168 pixels are lost: on the left the sub and noise strips with their gaps give 120 and
    // oscillator 2 gives 48; in the middle only the filter shrinks; on the right the MIDI grid
    // drops from 128 to 8, with the button still at the bottom.
    page.setSize (1100, 400);

    expectLayout (children ({ 8, 0, 280, 200 }, { 8, 208, 280, 32 }, { 8, 248, 280, 152 }, { 8, 400, 280, 0 },
                            { 8, 400, 280, 0 }, { 296, 0, 568, 324 }, { 296, 332, 568, 68 }, { 872, 0, 220, 204 },
                            { 872, 212, 220, 128 }, { 872, 348, 220, 8 }, { 872, 356, 220, 44 }));

    // At 40 pixels the button and the drive card fill the height, and the cards above them get
    // none.
    page.setSize (1100, 40);
    EXPECT_EQ (page.matrixButton->getBounds(), juce::Rectangle<int> (872, 0, 220, 40));
    EXPECT_EQ (page.lfoCard->getHeight(), 0);
    EXPECT_EQ (page.driveCard->getBounds(), juce::Rectangle<int> (296, 0, 568, 40));
    EXPECT_EQ (page.filterPanel->getHeight(), 0);
}

TEST_F (SingleCanvasViewTest, EmptyPageLaysNothingOut)
{
    page.setSize (1100, 568);
    const auto before = page.filterPanel->getBounds();

    // A zero width or height leaves every child where the last real layout put it.
    for (const auto& [w, h] : { std::pair { 0, 568 }, std::pair { 1100, 0 }, std::pair { 0, 0 } })
    {
        page.setSize (w, h);
        EXPECT_EQ (page.filterPanel->getBounds(), before);
        EXPECT_EQ (page.osc1Card->getBounds(), juce::Rectangle<int> (8, 0, 280, 200));
    }
}

TEST_F (SingleCanvasViewTest, MatrixButtonCallsItsOwnerWhenSet)
{
    page.setSize (1100, 568);
    // The click is delivered through the message loop, hence the pumping after each click.
    page.matrixButton->triggerClick();   // no owner yet: nothing happens
    pumpMessages (2);

    int opened = 0;
    page.onOpenMatrix = [&] { ++opened; };
    page.matrixButton->triggerClick();
    pumpMessages (2);
    EXPECT_EQ (opened, 1);

    auto& button = *page.matrixButton;
    // The label's arrow is given as UTF-8 bytes.
    EXPECT_EQ (button.getButtonText(), juce::String::fromUTF8 ("EXPAND MATRIX  \xe2\x86\x97"));
    EXPECT_EQ (button.getTooltip(), "Open the modulation matrix");
    EXPECT_EQ (button.getHelpText(), "Open the modulation matrix.");
    EXPECT_TRUE (button.getWantsKeyboardFocus());
}

TEST_F (SingleCanvasViewTest, PaintsBackgroundPanelsAndTheButtonBody)
{
    page.setSize (1100, 568);
    const auto image = render (page);

    // Probe points follow the full-size layout: x 4 and 1096 are in the margins, 292 in the gap
    // between the first two columns, 1000,500 in column 3's free space and 880,546 in the button;
    // the card's edge at x 8 allows a tolerance of 2.
    EXPECT_TRUE (channelsNear (image.getPixelAt (4, 300), Palette::background, 0));      // left margin
    EXPECT_TRUE (channelsNear (image.getPixelAt (292, 300), Palette::background, 0));    // column gap
    EXPECT_TRUE (channelsNear (image.getPixelAt (200, 12), Palette::panel, 0));          // oscillator card header
    EXPECT_TRUE (channelsNear (image.getPixelAt (8, 100), Palette::hairline, 2));        // its left edge
    EXPECT_TRUE (channelsNear (image.getPixelAt (1000, 500), Palette::background, 0));   // free space in column 3
    EXPECT_TRUE (channelsNear (image.getPixelAt (880, 546), Palette::surface, 0));       // matrix button body
    EXPECT_TRUE (channelsNear (image.getPixelAt (1096, 300), Palette::background, 0));   // right margin
}
