// Where the keys go in the editor on screen: mouse and keys enter through the
// window's peer, as the window system delivers them, so that JUCE's own focus
// handling (a click on a panel, a closed view, a deleted text field) runs.

#include "PresetTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/views/BrowsePanels.h"
#include "ui/views/BrowseView.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/ValueChip.h"

#include <functional>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::ValueChip;
using vorlaps::ui::widgets::VoiceFilterPanel;

namespace
{
    // Puts a window on the display and gives the keys to it, and lets the
    // news of that go round before anything else happens.
    void putOnDesktopWithTheKeys (juce::Component& window)
    {
        // The display's own pointer stays away from the window, so that only
        // the test's mouse events reach it.
        juce::Desktop::setMousePosition ({ 1900, 1190 });
        putOnDesktop (window);
        window.grabKeyboardFocus();
        pumpMessages (2);
        ASSERT_TRUE (window.hasKeyboardFocus (false));
    }

    // As in the standalone program: the editor inside a window that holds the
    // keys, for as long as this lives; the editor is its own window again after.
    struct EditorInsideAWindow
    {
        explicit EditorInsideAWindow (juce::Component& e) : editor (e)
        {
            editor.removeFromDesktop();
            window.setBounds (editor.getBounds());
            window.addAndMakeVisible (editor);
            putOnDesktopWithTheKeys (window);
        }

        ~EditorInsideAWindow()
        {
            window.removeFromDesktop();
            window.removeChildComponent (&editor);
            editor.addToDesktop (0);
        }

        struct Window : juce::Component
        {
            Window() { setWantsKeyboardFocus (true); }
        };

        juce::Component& editor;
        Window window;
    };

    class EditorFocusTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            editor = std::make_unique<Editor> (processor);
            putOnDesktopWithTheKeys (*editor);
        }

        void TearDown() override
        {
            closeWindow (editor);
        }

        void click (juce::Component& target, juce::Point<int> local, int times = 1)
        {
            clickThrough (*editor, target, local, times);
        }

        bool press (int keyCode)
        {
            return editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                editor->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        }

        VoiceFilterPanel& filterPanel() { return dynamic_cast<VoiceFilterPanel&> (*editor->canvas->filterPanel); }

        bool editorHasTheKeys() const { return juce::Component::getCurrentlyFocusedComponent() == editor.get(); }

        ScopedSettingsLocation settings;
        VorlapsAudioProcessor processor;
        ParameterRecorder recorder { processor };
        std::unique_ptr<Editor> editor;
    };
} // namespace

//==============================================================================
TEST_F (EditorFocusTest, ClosingAViewOrAFieldHandsTheKeysToTheEditor)
{
    auto& strip = editor->header.presetStrip;
    const juce::Point<int> presetName { 100, 27 };   // the name's line of the strip

    const struct { const char* what; std::function<void()> open, close; } cases[] {
        { "matrix closed with Escape",
          [&] { editor->showView (matrixView); },
          [&] { press (juce::KeyPress::escapeKey); } },
        { "matrix closed with its button",
          [&] { editor->showView (matrixView); },
          [&] { editor->matrixSlideOut.closeButton.triggerClick(); } },
        { "rename cancelled with Escape",
          [&] { click (strip, presetName); },
          [&] { press (juce::KeyPress::escapeKey); } },
        { "rename committed with Return",
          [&] { click (strip, presetName); },
          [&] { press (juce::KeyPress::returnKey); } },
        { "browser closed with Escape",
          [&] { editor->showView (browserView); },
          [&] { press (juce::KeyPress::escapeKey); } },
        { "preset loaded from the browser",
          [&] { editor->showView (browserView); },
          [&] { press (juce::KeyPress::returnKey); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Now and then the display takes the window's focus away and gives
        // it back, which hands the keys to the editor; the view or field is
        // then opened again.
        for (int attempt = 0; attempt < 3 && editorHasTheKeys(); ++attempt)
        {
            c.open();
            pumpMessages (2);
        }

        ASSERT_FALSE (editorHasTheKeys());

        c.close();
        ASSERT_TRUE (pumpUntil ([&] { return editor->getCurrentView() == synthView && strip.getRenameEditor() == nullptr; }));
        EXPECT_TRUE (pumpUntil ([&] { return editorHasTheKeys(); })) << "focused: "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? juce::Component::getCurrentlyFocusedComponent()->getTitle() : juce::String ("none"));

        // The arrows then move no control.
        recorder.clear();
        press (juce::KeyPress::upKey);
        press (juce::KeyPress::rightKey);
        pumpMessages (2);
        EXPECT_EQ (recorder.totalWrites(), 0);
    }
}

TEST_F (EditorFocusTest, ClickingElsewhereCommitsATypedValue)
{
    auto& panel = filterPanel();
    auto& chip = *panel.cutoffChip;
    auto* canvas = editor->canvas.get();

    const struct { const char* what; juce::Component* target; juce::Point<int> at; } places[] {
        { "the scope",           panel.scope.get(),   panel.scope->getLocalBounds().getCentre() },
        { "the page's gutter",   canvas,              { 292, 300 } },
        { "the header's middle", &editor->header,     { 640, 32 } },
        { "the footer",          &editor->footer,     { 500, 16 } },
    };

    float typed = 2000.0f;

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.what);
        for (int attempt = 0; attempt < 3 && ! (chip.inlineEditor != nullptr && chip.inlineEditor->hasKeyboardFocus (false)); ++attempt)
            click (chip, chip.getLocalBounds().getCentre(), 2);

        ASSERT_NE (chip.inlineEditor, nullptr);
        ASSERT_TRUE (chip.inlineEditor->hasKeyboardFocus (false));

        type (juce::String (typed / 1000.0f) + "k");
        click (*place.target, place.at);

        EXPECT_TRUE (pumpUntil ([&] { return chip.inlineEditor == nullptr; }));
        EXPECT_NEAR (realValue (processor, "filterCutoff"), typed, typed * 1.0e-4f);
        EXPECT_TRUE (editorHasTheKeys());
        typed += 500.0f;
    }
}

TEST_F (EditorFocusTest, AClickOnThePageTakesTheKeysFromTheWindowAroundTheEditor)
{
    EditorInsideAWindow inside (*editor);
    auto& window = inside.window;

    clickThrough (window, *editor->canvas, { 292, 300 });

    EXPECT_TRUE (editorHasTheKeys());
    EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress ('=', juce::ModifierKeys::commandModifier, '=')));
    EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);

}

TEST_F (EditorFocusTest, TheKeysComeBackAfterAKnobsMenu)
{
    EditorInsideAWindow inside (*editor);
    auto& window = inside.window;
    auto* peer = window.getPeer();

    setSlot (processor, 1, 5, 4, 0.5f);   // LFO 1 on the first oscillator's DCW
    auto& knob = *dynamic_cast<vorlaps::ui::widgets::OscCard&> (*editor->canvas->osc1Card).dcwKnob;
    auto* dcw = processor.apvts.getParameter ("osc1DcwDepth");
    ASSERT_TRUE (pumpUntil ([&] { return knob.modulated; }));

    // The items as the keys reach them from the top of the menu.
    const struct { const char* item; int downs; std::function<bool()> done; } cases[] {
        { "Reset to default",  4, [&] { return dcw->getValue() == dcw->getDefaultValue(); } },
        { "Remove modulation", 2, [&] { return slot (processor, 1).source == 0 && ! knob.modulated; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        dcw->setValueNotifyingHost (0.7f);

        // A right click opens the menu.
        const auto at = window.getLocalPoint (&knob, knob.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
        ASSERT_TRUE (pumpUntil ([] { return openMenus() == 1; }));
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr);
        ASSERT_NE (menu->getPeer(), nullptr);

        // The menu's window takes the keys from the editor's, as a bare X
        // display does when the menu is clicked; its item is then chosen.
        peer->handleFocusLoss();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

        for (int i = 0; i < c.downs; ++i)
            menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));

        menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([&] { return openMenus() == 0 && c.done(); }));

        // The editor has the keys again: its scale keys work.
        EXPECT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (true); }));
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('=', juce::ModifierKeys::commandModifier, '=')));
        EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('0', juce::ModifierKeys::commandModifier, '0')));
        EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.0f);
    }

}

TEST_F (EditorFocusTest, TheNameDialogHasTheKeysWhenTheWindowGetsThemBackLate)
{
    ScopedUserPresetFolder userFolder;
    auto* peer = editor->getPeer();
    auto& strip = editor->header.presetStrip;

    // A knob holds the keys, as after a click on it.
    auto& knob = *dynamic_cast<vorlaps::ui::widgets::OscCard&> (*editor->canvas->osc1Card).dcwKnob;
    knob.grabKeyboardFocus();
    ASSERT_TRUE (knob.hasKeyboardFocus (false));

    // The preset name's menu; its window takes the keys from the editor's.
    strip.showPresetMenu();
    ASSERT_TRUE (pumpUntil ([] { return openMenus() == 1; }));
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getPeer(), nullptr);
    peer->handleFocusLoss();

    // "Save preset as…" is chosen. The window system tells the editor's
    // window that it has the keys again only once the name dialog is open,
    // as it does after an item chosen with the mouse: JUCE hands them back
    // to the knob, behind the dialog.
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() != nullptr && editor->getSaveDialog()->isShowing(); }));
    auto* field = editor->getSaveDialog()->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    peer->handleFocusGain();

    // Typed at once: every key reaches the field, Return saves under the name.
    type ("My Bass 2");
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_FALSE (knob.hasKeyboardFocus (false));
    EXPECT_EQ (field->getText(), "My Bass 2");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));
    EXPECT_TRUE (userFolder.file ("My Bass 2.xml").existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "My Bass 2");
}

//==============================================================================
// Two instances in one host process, each editor in a window of its own. A
// dialog open in one editor holds back that editor alone: what is typed or
// clicked in the other editor reaches it as if no dialog were open.
TEST_F (EditorFocusTest, ADialogOfOneEditorLeavesTheOtherEditorsKeysAndClicksAlone)
{
    ScopedUserPresetFolder userFolder;
    ASSERT_TRUE (userFolder.folder.createDirectory());
    const auto other = userFolder.file ("murk.xml");
    const juce::String otherText ("<PARAMS displayName=\"my own murk\"/>");

    VorlapsAudioProcessor otherProcessor;
    auto second = std::make_unique<Editor> (otherProcessor);
    // Beside the first window, not over it: a click reaches the window on top.
    second->setDisplayScale (0.75f);
    second->setTopLeftPosition (editor->getRight(), 100);
    putOnDesktopWithTheKeys (*second);
    auto& browser = *second->browse->impl;
    auto& search = *browser.list->searchBox;

    const auto filesInFolder = [&] { return userFolder.folder.findChildFiles (juce::File::findFiles, false).size(); };

    const struct
    {
        const char* what;
        std::function<EditorDialog*()> open;
    } dialogs[] {
        { "the name dialog", [&] { editor->savePreset (true); return editor->getSaveDialog(); } },
        { "the question before replacing",
          [&]
          {
              processor.setPresetInfo ("acid", "factory:acid.xml");
              editor->writePresetFile (userFolder.folder, "murk");
              return editor->getReplaceQuestion();
          } },
        { "a notice", [&] { editor->reportSaveFailure (other); return editor->getNotice(); } },
        { "the file chooser",
          [&]
          {
              editor->systemFileDialog = false;
              editor->loadPresetFromFile();
              return editor->getFileDialog();
          } },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.what);
        ASSERT_TRUE (other.replaceWithText (otherText));
        second->showView (browserView);   // Return in the search box loads a preset and closes it
        search.setText ({}, juce::sendNotificationSync);
        browser.sidebar->selectedIndex = 0;

        processor.setPresetInfo ("acid", "factory:acid.xml");
        auto* dialog = d.open();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (dialog->isShowing());
        auto* field = dialog->getTextEditor ("name");
        const auto fieldText = field != nullptr ? field->getText() : juce::String();
        const auto filesBefore = filesInFolder();

        // A click on a category of the other editor's browser selects it.
        clickThrough (*second, *browser.sidebar, browser.sidebar->rowBounds (2).getCentre());
        EXPECT_EQ (browser.sidebar->selectedIndex, 2);
        // Typed into the other editor's search box, through its window: the
        // box gets every key, Return included, and the dialog none.
        clickThrough (*second, search, search.getLocalBounds().getCentre());
        EXPECT_TRUE (search.hasKeyboardFocus (false));
        search.grabKeyboardFocus();

        for (auto c : juce::String ("rock"))
            second->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));

        second->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (5);

        EXPECT_EQ (search.getText(), "rock");
        EXPECT_TRUE (search.hasKeyboardFocus (false));
        ASSERT_TRUE (dialog->isShowing());
        EXPECT_EQ (field != nullptr ? field->getText() : juce::String(), fieldText);
        EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
        EXPECT_EQ (other.loadFileAsString(), otherText);
        EXPECT_EQ (filesInFolder(), filesBefore);

        // The dialog still holds back its own editor: a click there on the
        // octave's step up changes nothing and gives the dialog the keys
        // back; Escape then closes it, and nothing is written.
        const auto octave = processor.apvts.getRawParameterValue (vorlaps::pid::octave)->load();
        auto& octaveUp = editor->header.octaveUp;
        clickThrough (*editor, octaveUp, octaveUp.getLocalBounds().getCentre());
        EXPECT_EQ (processor.apvts.getRawParameterValue (vorlaps::pid::octave)->load(), octave);
        EXPECT_TRUE (dialog->hasKeyboardFocus (true));
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([this] { return editor->openDialogWindow() == nullptr; }));
        EXPECT_EQ (other.loadFileAsString(), otherText);
        EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
        EXPECT_EQ (filesInFolder(), filesBefore);
    }

    closeWindow (second);
}

// Both editors ask for a name at once: each editor's dialog holds back its
// own editor, and each takes what is typed into it.
TEST_F (EditorFocusTest, TwoEditorsAskingAtOnceEachKeepTheirOwnDialog)
{
    ScopedUserPresetFolder userFolder;
    VorlapsAudioProcessor otherProcessor;
    auto second = std::make_unique<Editor> (otherProcessor);
    second->setDisplayScale (0.75f);
    second->setTopLeftPosition (editor->getRight(), 100);
    putOnDesktopWithTheKeys (*second);

    processor.setPresetInfo ("bass", {});
    otherProcessor.setPresetInfo ("lead", {});
    editor->savePreset (true);
    second->savePreset (true);
    auto* first = editor->getSaveDialog();
    auto* last = second->getSaveDialog();
    ASSERT_TRUE (first != nullptr && last != nullptr);
    ASSERT_TRUE (first->isShowing() && last->isShowing());
    auto& firstField = *first->getTextEditor ("name");
    auto& lastField = *last->getTextEditor ("name");

    // Behind its dialog, the first editor still takes no click.
    const auto octave = processor.apvts.getRawParameterValue (vorlaps::pid::octave)->load();
    auto& octaveUp = editor->header.octaveUp;
    clickThrough (*editor, octaveUp, octaveUp.getLocalBounds().getCentre());
    EXPECT_EQ (processor.apvts.getRawParameterValue (vorlaps::pid::octave)->load(), octave);

    // Its field takes a click and what is typed after it; Return saves.
    clickThrough (*editor, firstField, firstField.getLocalBounds().getCentre());
    ASSERT_TRUE (firstField.hasKeyboardFocus (false));
    firstField.selectAll();
    type ("Bass 9");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));
    EXPECT_TRUE (userFolder.file ("Bass 9.xml").existsAsFile());

    // The other dialog is still open, untouched, and answers its own keys.
    ASSERT_EQ (second->getSaveDialog(), last);
    EXPECT_EQ (lastField.getText(), "lead");
    clickThrough (*second, lastField, lastField.getLocalBounds().getCentre());
    second->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&second] { return second->getSaveDialog() == nullptr; }));
    EXPECT_FALSE (userFolder.file ("lead.xml").existsAsFile());

    closeWindow (second);
}

// Two editors' windows overlapping, the second on top. The window system
// brings a window forward as it is clicked, and JUCE looks for the window
// under the pointer in its own order of the windows: a dialog open in the
// first editor must not put its window in front again, or the second editor
// takes no click where it lies over the first.
TEST_F (EditorFocusTest, AnEditorOverAnotherTakesItsClicksWhileTheOtherHoldsADialog)
{
    ScopedUserPresetFolder userFolder;
    VorlapsAudioProcessor otherProcessor;
    auto second = std::make_unique<Editor> (otherProcessor);
    second->setTopLeftPosition (editor->getX() + 200, editor->getY() + 200);
    putOnDesktopWithTheKeys (*second);

    auto& octaveUp = second->header.octaveUp;
    const auto octave = [] (VorlapsAudioProcessor& p) { return p.apvts.getRawParameterValue (vorlaps::pid::octave)->load(); };
    ASSERT_TRUE (editor->getScreenBounds().contains (octaveUp.getScreenBounds().getCentre()));

    const struct { const char* what; std::function<void()> open; } dialogs[] {
        { "the name dialog", [&] { editor->savePreset (true); } },
        { "a notice", [&] { editor->reportSaveFailure (userFolder.file ("x.xml")); } },
        { "the file chooser", [&] { editor->systemFileDialog = false; editor->loadPresetFromFile(); } },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.what);
        d.open();
        ASSERT_NE (editor->openDialogWindow(), nullptr);
        pumpMessages (2);

        // A click on the first editor, then one on the second where it lies
        // over the first: each brings its window forward first.
        editor->getPeer()->toFront (true);
        clickThrough (*editor, editor->footer, { 500, 16 });
        second->getPeer()->toFront (true);

        for (int i = 1; i <= 2; ++i)
        {
            clickThrough (*second, octaveUp, octaveUp.getLocalBounds().getCentre());
            EXPECT_EQ (octave (otherProcessor), octave (processor) + (float) i);
        }

        // The dialog is still open; with its window brought forward, a click
        // on it and Escape close it.
        auto* dialog = editor->openDialogWindow();
        ASSERT_NE (dialog, nullptr);
        otherProcessor.apvts.getParameter (vorlaps::pid::octave)->setValueNotifyingHost (
            otherProcessor.apvts.getParameter (vorlaps::pid::octave)->convertTo0to1 (octave (processor)));
        editor->getPeer()->toFront (true);
        clickThrough (*editor, *dialog, { dialog->getWidth() / 2, 8 });
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([this] { return editor->openDialogWindow() == nullptr; }));
    }

    closeWindow (second);
}

// A notice raised while another dialog of the editor is open comes in front
// of it and takes the keys; once it is closed, the dialog behind has them again.
TEST_F (EditorFocusTest, TheNewestDialogOfAnEditorTakesTheKeys)
{
    ScopedUserPresetFolder userFolder;
    processor.setPresetInfo ("bass", {});
    editor->savePreset (true);
    auto* dialog = editor->getSaveDialog();
    ASSERT_NE (dialog, nullptr);
    auto& field = *dialog->getTextEditor ("name");
    ASSERT_TRUE (pumpUntil ([&field] { return field.hasKeyboardFocus (false); }));

    editor->reportLoadFailure (userFolder.file ("x.xml"), "It is not an XML document.");
    auto* notice = editor->getNotice();
    ASSERT_NE (notice, nullptr);
    pumpMessages (3);
    EXPECT_TRUE (notice->hasKeyboardFocus (true));
    EXPECT_GT (editor->content.getIndexOfChildComponent (notice), editor->content.getIndexOfChildComponent (dialog));

    // Typed at the notice: the name stays; Return closes the notice alone.
    type ("xy");
    EXPECT_EQ (field.getText(), "bass");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([this] { return editor->getNotice() == nullptr; }));
    ASSERT_EQ (editor->getSaveDialog(), dialog);

    EXPECT_TRUE (pumpUntil ([&field] { return field.hasKeyboardFocus (false); }));
    field.selectAll();
    type ("lead");
    EXPECT_EQ (field.getText(), "lead");
    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));
    EXPECT_TRUE (userFolder.folder.findChildFiles (juce::File::findFiles, false).isEmpty());
}
