/*
 * Tests the editor's matrix slide-out: where it sits in the editor's content, how its rows follow
 * the processor's matrix slots, and the ways it opens and closes. It opens from the synth page's
 * matrix button or a knob's "Reveal in matrix" item, and closes through its own close button or
 * Escape. The last test takes a screenshot with it open. Each test gets a fresh processor and
 * editor under a scoped settings location. Tests that need real focus or a window peer put the
 * editor on the desktop first, and TearDown closes any menus still open before it closes the
 * editor's window.
 */
#include "widgets/WidgetTestSupport.h"
#include "support/Screenshots.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ModulationAssignment.h"
#include "ui/widgets/OscCard.h"

#include <cstdlib>
#include <type_traits>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::KnobWidget;
using vorlaps::ui::widgets::MatrixSlideOut;

namespace
{
    class EditorMatrixTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Built here rather than in the member list, so it is constructed after the processor
            // it is bound to.
            editor = std::make_unique<Editor> (processor);
        }

        void TearDown() override
        {
            // Menus a test left open are closed before the window, so none outlives the editor it
            // came from.
            closeMenus();
            closeWindow (editor);
        }

        // Keyboard focus, isShowing and getPeer only hold for a component on the desktop, and the
        // Escape check further down relies on all three.
        void putOnScreen() { putOnDesktop (*editor); }

        // In JUCE the last child of a component lies in front of the others, so index == count - 1
        // means the panel is drawn above the synth page and gets mouse events first.
        bool slideOutIsOnTop() const
        {
            return editor->content.getIndexOfChildComponent (&editor->matrixSlideOut)
                == editor->content.getNumChildComponents() - 1;
        }

        // Declared first, so it is built before and destroyed after the processor and the editor.
        ScopedSettingsLocation settings;
        VorlapsAudioProcessor processor;
        std::unique_ptr<Editor> editor;
    };

} // namespace

//==============================================================================
TEST_F (EditorMatrixTest, HostsTheSlideOutBoundToItsProcessor)
{
    // Compile-time check that the slide-out is a plain member of type MatrixSlideOut, not a
    // pointer.
    static_assert (std::is_same_v<decltype (editor->matrixSlideOut), MatrixSlideOut>);

    EXPECT_EQ (editor->matrixSlideOut.getParentComponent(), &editor->content);
    // Base coordinates in content space. An x of 16 and a width of 1068 leave 16 on each side of
    // the 1100-wide content, and 320 + 320 ends at 640, the bottom edge of the canvas.
    EXPECT_EQ (editor->matrixSlideOut.getBounds(), juce::Rectangle<int> (16, 320, 1068, 320));
    EXPECT_FALSE (editor->matrixSlideOut.isVisible());
    EXPECT_TRUE (editor->matrixSlideOut.getWantsKeyboardFocus());
    // The editor wires onClose when it builds the panel, before it is ever shown.
    EXPECT_TRUE (editor->matrixSlideOut.onClose != nullptr);

    // Its rows follow the editor's processor, also while the panel is hidden.
    setSlot (processor, 2, 5, 4, -0.4f);
    // The row updates asynchronously, so messages are pumped until rows[1] is no longer empty. The
    // panel is still hidden here.
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->matrixSlideOut.rows[1]->empty; }));
    // A couple more rounds let the row's button, box and amount catch up after the empty flag
    // flips.
    pumpMessages (2);
    EXPECT_EQ (editor->matrixSlideOut.rows[1]->sourceButton.getButtonText(), "LFO1");
    EXPECT_EQ (editor->matrixSlideOut.rows[1]->destinationBox.getText(), "osc1 dcw");
    EXPECT_FLOAT_EQ (editor->matrixSlideOut.rows[1]->amount, -0.4f);
}

TEST_F (EditorMatrixTest, OpensOnTopWithFocusAndClosesBackToTheSynthPage)
{
    putOnScreen();

    // Two rounds show that the panel opens and closes the same way after it has been closed once.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);

        // Open: the synth page's matrix button.
        editor->canvas->matrixButton->triggerClick();
        // The click may apply the view change on a later message, hence the pump.
        ASSERT_TRUE (pumpUntil ([this] { return editor->getCurrentView() == matrixView; }));
        EXPECT_TRUE (editor->matrixSlideOut.isVisible());
        EXPECT_TRUE (editor->matrixSlideOut.isShowing());
        // The synth page stays visible underneath: the slide-out lies over it rather than
        // replacing it.
        EXPECT_TRUE (editor->canvas->isVisible());
        EXPECT_TRUE (slideOutIsOnTop());
        EXPECT_EQ (editor->matrixSlideOut.getBounds(), juce::Rectangle<int> (16, 320, 1068, 320));
        // Passing true counts focus held by any child of the panel as well.
        EXPECT_TRUE (editor->matrixSlideOut.hasKeyboardFocus (true));

        // Close: the panel's own close button.
        editor->matrixSlideOut.closeButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return editor->getCurrentView() == synthView; }));
        EXPECT_FALSE (editor->matrixSlideOut.isVisible());
        EXPECT_TRUE (editor->canvas->isVisible());
        EXPECT_TRUE (editor->footer.isVisible());
        // Closing hides the panel but leaves its bounds as they were.
        EXPECT_EQ (editor->matrixSlideOut.getBounds(), juce::Rectangle<int> (16, 320, 1068, 320));
    }

    // Escape closes it as well: the key goes to the focused panel first and
    // passes up to the editor.
    editor->showView (matrixView);
    // Precondition for the Escape path: the key must start at the panel.
    ASSERT_TRUE (editor->matrixSlideOut.hasKeyboardFocus (true));
    ASSERT_NE (editor->getPeer(), nullptr);
    // Going through the peer dispatches the key the way the window system would, starting at the
    // focused component and passing unused keys to its parents. True means some component used it.
    EXPECT_TRUE (editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->getCurrentView(), synthView);
    EXPECT_FALSE (editor->matrixSlideOut.isVisible());
}

TEST_F (EditorMatrixTest, RevealInMatrixOpensTheSlideOut)
{
    // A dynamic_cast on a reference throws std::bad_cast if osc1Card is not an OscCard.
    auto& knob = *dynamic_cast<vorlaps::ui::widgets::OscCard&> (*editor->canvas->osc1Card).dcwKnob;

    // The item must be present with exactly this id and text.
    const auto entries = entriesOf (knob.buildContextMenu());
    EXPECT_NE (std::find (entries.begin(), entries.end(),
                          MenuEntry { MenuEntry::item, KnobWidget::revealItem, "Reveal in matrix" }),
               entries.end());

    // From the synth page and from the browser alike.
    for (const auto from : { synthView, browserView })
    {
        SCOPED_TRACE (from);
        editor->showView (from);
        // Calls the result handler directly with the item's id, so no menu has to be shown.
        knob.handleMenuResult (KnobWidget::revealItem);
        EXPECT_EQ (editor->getCurrentView(), matrixView);
        EXPECT_TRUE (editor->matrixSlideOut.isVisible());
        EXPECT_TRUE (editor->canvas->isVisible());
        // Coming from the browser, the reveal also hides the browser and brings the canvas back
        // under the panel.
        EXPECT_FALSE (editor->browse->isVisible());
        EXPECT_TRUE (slideOutIsOnTop());
    }

    // A knob that lies in no editor asks nothing of this one.
    editor->showView (synthView);
    // This knob belongs to no component tree. It is bound to the same processor parameter, yet the
    // editor's view must not change, so the shared processor alone does not lead the reveal to
    // this editor.
    KnobWidget loose (0, false, false);
    matrix::wireKnob (loose, processor, "osc1DcwDepth", 4);
    loose.handleMenuResult (KnobWidget::revealItem);
    EXPECT_EQ (editor->getCurrentView(), synthView);
}

TEST_F (EditorMatrixTest, ScreenshotWithTheSlideOutOpen)
{
    // A fixed rate and buffer size keep the footer's figures the same from run to run.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    // At scale 1 the snapshot is the 1100 x 680 base size checked below.
    editor->setDisplayScale (1.0f);

    // A matrix with something in every kind of row.
    setSlot (processor, 2, 5, 4, -0.35f);
    // A second slot, so more than one kind of row has content.
    setSlot (processor, 3, 3, 1, 1.0f);
    auto* curve = processor.apvts.getParameter ("matrix3Curve");
    // convertTo0to1 maps the plain value 1 to the parameter's normalised range before it is set.
    // The wait below checks its effect on rows[2]'s exp cell.
    curve->setValueNotifyingHost (curve->convertTo0to1 (1.0f));

    editor->showView (matrixView);
    // Waits until the third row is filled and its exp cell shows the curve, so the snapshot is not
    // taken halfway through an update.
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->matrixSlideOut.rows[2]->empty
                                              && editor->matrixSlideOut.rows[2]->expCell->getToggleState(); }));
    pumpMessages (3);

    // Snapshot of the whole editor at scale factor 1, clipped to its bounds.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1100);
    ASSERT_EQ (image.getHeight(), 680);

    // The panel lies over the synth page: its body where the page shows the
    // filter panel and the footer.
    const struct { const char* what; juce::Point<int> at; juce::Colour colour; } probes[] {
        { "slide-out margin over the filter panel", { 24, 480 },  Palette::panel },
        { "slide-out bottom margin over the footer", { 600, 634 }, Palette::panel },
        { "page above the slide-out",               { 292, 300 }, Palette::background },
        { "row body right of its controls",          { 900, 400 }, Palette::panel },
    };

    for (const auto& probe : probes)
    {
        // getPixelAt returns an unpremultiplied colour, which is what underGrain compares against
        // the palette.
        const auto pixel = image.getPixelAt (probe.at.x, probe.at.y);
        EXPECT_TRUE (underGrain (pixel, probe.colour))
            << probe.what << ": " << describe (pixel) << " vs " << describe (probe.colour);
    }

    // Screenshots are written to a shared folder, one file per test.
    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("editor-matrix.png");
    // juce::FileOutputStream appends to an existing file, so the old image is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
