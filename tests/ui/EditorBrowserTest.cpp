/*
 * Drives the preset browser inside the editor: showing and leaving it, loading versus auditioning
 * a preset, how an audition marks the current preset as modified, where the keys go after clicks
 * on its parts, what the settings file keeps, and screenshots at several scales. The fixture
 * writes a settings entry, then builds an editor over a fresh processor. Its helpers come in two
 * kinds. clickAt and the list's own handlers call component methods directly, while click and type
 * enter through the window's peer so that the toolkit's focus handling runs. The peer-based
 * helpers need putOnScreen to have been called first.
 */
#include "UiTestSupport.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/views/BrowseView.h"

#include <cstdlib>
#include <functional>

using namespace vorlaps;
using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
    // Returns the index of the first row whose displayName matches exactly, or -1 when no row
    // does, so callers assert the result is at least 0 before using it.
    int rowNamed (views::PresetList& list, const juce::String& name)
    {
        for (size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i]->displayName == name)
                return (int) i;

        return -1;
    }

    void clickAt (juce::Component& c, juce::Point<int> p)
    {
        // Calls mouseDown on the component directly, with no release and no peer. Focus handling
        // and mouse-up behaviour are therefore skipped.
        c.mouseDown (mouseEvent (c, p.toFloat(), p.toFloat()));
    }

    // The preset's modified flag as the state chunk stores it for the host.
    juce::String storedDirtyFlag (VorlapsAudioProcessor& processor)
    {
        // The processor's state chunk is parsed back from binary XML. A chunk that isn't XML, or
        // that has no UISTATE child, yields "(none)", which matches neither "0" nor "1".
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

        if (xml == nullptr || xml->getChildByName ("UISTATE") == nullptr)
            return "(none)";

        return xml->getChildByName ("UISTATE")->getStringAttribute ("presetDirty");
    }

    class EditorBrowser : public ::testing::Test
    {
    protected:
        EditorBrowser()
        {
            // The setting is written before the editor is built, so the editor starts with it. A
            // later test checks that this entry survives the editor's own writes.
            settings.write ({ { "shouldMuteInput", "1" } });
            editor = std::make_unique<Editor> (processor);
        }

        ~EditorBrowser() override { closeWindow (editor); }

        void putOnScreen()
        {
            putOnDesktop (*editor);
            ASSERT_TRUE (editor->getPeer() != nullptr && editor->getPeer()->isFocused());
        }

        // A press and release of the left button at a point of `c`, delivered
        // by the window as the display's would be. Nothing else is let through
        // meanwhile: news of the window's focus arriving late from the display
        // would hand the keys to the editor.
        void click (juce::Component& c, juce::Point<int> p)
        {
            auto* peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
            // The peer takes positions relative to the editor, so the point is converted from c's
            // coordinates. The press and the release use the same spot, 5 ms apart.
            const auto at = editor->getLocalPoint (&c, p.toFloat());
            const auto now = juce::Time::currentTimeMillis();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 5);
        }

        void click (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

        // A key typed on the keyboard: it goes to whatever holds the focus.
        bool type (int keyCode)
        {
            auto* peer = editor->getPeer();

            if (peer == nullptr)
                return false;

            // The display may take the window's focus away for a moment (as
            // when another test's window goes); the window gets it back, and
            // with it the component that had the keys before.
            if (! peer->isFocused())
            {
                peer->grabFocus();
                pumpUntil ([peer] { return peer->isFocused(); });
            }

            // Only printable ASCII keys carry a character. Arrows, Escape, Return and the like get
            // 0, so a text field receives no text from them.
            const auto character = keyCode >= ' ' && keyCode < 127 ? (juce::juce_wchar) keyCode : 0;
            return peer->handleKeyPress (juce::KeyPress (keyCode, {}, character));
        }

        bool selectedRowFullyShown()
        {
            // A row counts as fully shown only when it lies between the list's top row edge and
            // its height minus the bottom margin.
            const auto row = list().rowBounds (list().selectedRow);
            return row.getY() >= views::PresetList::rowTop
                && row.getBottom() <= list().getHeight() - views::PresetList::bottomMargin;
        }

        views::BrowseView& browser() { return *editor->browse; }
        views::PresetList& list() { return *editor->browse->impl->list; }

        // Scrolls the row into sight, as the arrow keys would.
        void showRow (int row)
        {
            // offsetShowing can ask for more scroll than the list has near its end, so the offset
            // is clamped to the range from 0 to maxScrollOffset.
            list().scrollOffset = juce::jlimit (0, list().maxScrollOffset(), list().offsetShowing (row));
        }

        void audition (const juce::String& name)
        {
            const auto row = rowNamed (list(), name);
            ASSERT_GE (row, 0) << name;
            showRow (row);
            clickAt (list(), list().auditionBounds (row).getCentre());
            ASSERT_EQ (list().auditionRow, row);
        }

        void selectRow (const juce::String& name)
        {
            const auto row = rowNamed (list(), name);
            ASSERT_GE (row, 0) << name;
            showRow (row);
            // The click is at x 100 on the row's vertical centre, which is expected to select the
            // row rather than audition it, as the assertion after it checks.
            clickAt (list(), { 100, list().rowBounds (row).getCentreY() });
            ASSERT_EQ (list().selectedRow, row);
        }

        ScopedSettingsLocation settings;
        VorlapsAudioProcessor processor;
        std::unique_ptr<Editor> editor;
    };
} // namespace

TEST_F (EditorBrowser, BrowseShowsTheBrowserAndEscapeLeavesIt)
{
    editor->header.onBrowse();
    EXPECT_EQ (editor->getCurrentView(), (int) browserView);
    EXPECT_TRUE (browser().isVisible());
    // At scale 1.0 the browser fills the whole 1100 x 680 editor.
    EXPECT_EQ (browser().getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));

    EXPECT_TRUE (browser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->getCurrentView(), (int) synthView);
    EXPECT_FALSE (browser().isVisible());
}

TEST_F (EditorBrowser, LoadRecordsTheFactoryPresetAndReturnsToTheSynthPage)
{
    processor.setPresetInfo ("before", "user:/x/before.xml");
    editor->header.onBrowse();
    selectRow ("murk");

    editor->browse->impl->detail->onLoad();

    EXPECT_EQ (processor.getPresetName(), "murk");
    EXPECT_EQ (processor.getPresetSource(), "factory:murk.xml");
    EXPECT_FALSE (processor.presetDirty.load());
    EXPECT_EQ (editor->getCurrentPresetIndex(), 5);     // fifth in catalogue order
    EXPECT_EQ (editor->header.presetStrip.getPresetName(), "murk");
    EXPECT_EQ (editor->getCurrentView(), (int) synthView);
}

TEST_F (EditorBrowser, AuditionLeavesNameAndSourceAndStaysInTheBrowser)
{
    processor.setPresetInfo ("before", "factory:acid.xml");
    editor->header.onBrowse();
    const auto row = rowNamed (list(), "murk");
    // The row is neither selected nor scrolled to first. Auditioning must still change neither the
    // stored name nor the source.
    clickAt (list(), list().auditionBounds (row).getCentre());

    EXPECT_EQ (processor.getPresetName(), "before");
    EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
    EXPECT_EQ (editor->getCurrentView(), (int) browserView);
}

TEST_F (EditorBrowser, AnAuditionLeftUnloadedMarksTheNamedPresetModified)
{
    auto& strip = editor->header.presetStrip;
    const auto auditionAndClose = [&] (const juce::String& name)
    {
        editor->header.onBrowse();
        audition (name);
        EXPECT_TRUE (browser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (editor->getCurrentView(), (int) synthView);
    };

    // A clean "init": after hearing "acid" the strip and the host's state
    // both say that the sound is no longer init's.
    editor->selectPresetByIndex (1);
    ASSERT_EQ (strip.getPresetName(), "init");
    auditionAndClose ("acid");
    // The strip updates asynchronously, so the test pumps messages until the name gains its
    // modified mark.
    EXPECT_TRUE (pumpUntil ([&] { return strip.getPresetName() == "init *"; })) << strip.getPresetName();
    EXPECT_EQ (storedDirtyFlag (processor), "1");
    EXPECT_EQ (processor.getPresetSource(), "factory:init_saw.xml");

    // Unsaved edits stay marked as well.
    editor->selectPresetByIndex (1);
    setReal (processor, "osc2Detune", 5.0f);
    ASSERT_TRUE (pumpUntil ([&] { return strip.getPresetName() == "init *"; }));
    auditionAndClose ("murk");
    // The name was already marked, so there is nothing to wait for. The test pumps a few messages
    // and checks that the mark is still there.
    pumpMessages (3);
    EXPECT_EQ (strip.getPresetName(), "init *");
    EXPECT_EQ (storedDirtyFlag (processor), "1");

    // Loading after an audition names the loaded preset, unmarked.
    editor->header.onBrowse();
    // After selecting and auditioning the same row, Return loads the selection, and the name
    // appears without the modified mark.
    selectRow ("acid");
    audition ("acid");
    EXPECT_TRUE (browser().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (pumpUntil ([&] { return strip.getPresetName() == "acid"; })) << strip.getPresetName();
    EXPECT_EQ (storedDirtyFlag (processor), "0");
}

//==============================================================================
TEST_F (EditorBrowser, EscapeLeavesTheBrowserWhereverTheFocusIs)
{
    putOnScreen();
    auto& impl = *editor->browse->impl;

    // Each case leaves the keys somewhere different inside the browser before Escape is typed
    // through the peer.
    const struct { const char* where; std::function<void()> before; } cases[] {
        { "nothing clicked",     [] {} },
        { "search box",          [&] { click (*list().searchBox); type ('m'); } },
        { "a row",               [&] { click (list(), list().rowBounds (2).getCentre()); } },
        { "an AUDITION button",  [&] { click (list(), list().auditionBounds (1).getCentre()); } },
        { "SORT",                [&] { click (*list().sortButton); } },
        { "the star",            [&] { click (*impl.detail->starButton); } },
        { "a category",          [&] { click (*impl.sidebar, impl.sidebar->rowBounds (1).getCentre()); } },
        { "the detail panel",    [&] { click (*impl.detail, { 140, 600 }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // The view is shown afresh for each case, and the browser must hold the keys before the
        // click under test.
        editor->showView (browserView);
        ASSERT_TRUE (browser().hasKeyboardFocus (true));
        c.before();
        ASSERT_EQ (editor->getCurrentView(), (int) browserView);

        EXPECT_TRUE (type (juce::KeyPress::escapeKey));
        EXPECT_EQ (editor->getCurrentView(), (int) synthView);
        EXPECT_FALSE (browser().isVisible());
    }
}

TEST_F (EditorBrowser, ClickedButtonsLeaveReturnAndArrowsToTheBrowser)
{
    putOnScreen();
    auto& impl = *editor->browse->impl;
    editor->showView (browserView);

    // Scrolled down first, so that the new order's first row is out of sight.
    for (int i = 0; i < 12; ++i)
        type (juce::KeyPress::downKey);

    // Twelve presses of the down arrow must have scrolled the list. Otherwise the sort's jump back
    // to the top would go unchecked.
    ASSERT_GT (list().scrollOffset, 0);

    // The click turns name sort off, which shows that sorting by name was on before the click.
    click (*list().sortButton);
    ASSERT_FALSE (impl.sortByName);
    EXPECT_TRUE (selectedRowFullyShown());

    EXPECT_TRUE (type (juce::KeyPress::downKey));
    EXPECT_TRUE (type (juce::KeyPress::downKey));
    // Two presses of the down arrow reach row 2, so the sort left the selection on the first row.
    EXPECT_EQ (list().selectedRow, 2);
    EXPECT_TRUE (selectedRowFullyShown());
    // The row is taken before Return, which loads it and leaves the browser.
    const auto* third = list().rows[2];

    EXPECT_TRUE (type (juce::KeyPress::returnKey));
    // Return went to the list, not to the clicked SORT button, so the sort did not toggle back.
    EXPECT_FALSE (impl.sortByName);                        // not toggled again
    EXPECT_EQ (editor->getCurrentView(), (int) synthView);
    EXPECT_EQ (processor.getPresetSource(), "factory:" + third->xml);

    // The star: Return loads the selection, it does not toggle the favourite.
    editor->showView (browserView);
    click (*impl.detail->starButton);
    // The star's state is read after the click. Return must leave it as it is and load the
    // selected row.
    const auto favourite = impl.detail->starButton->getToggleState();
    const auto* selected = list().rows[(size_t) list().selectedRow];
    EXPECT_TRUE (type (juce::KeyPress::returnKey));
    EXPECT_EQ (impl.detail->starButton->getToggleState(), favourite);
    EXPECT_EQ (editor->getCurrentView(), (int) synthView);
    EXPECT_EQ (processor.getPresetSource(), "factory:" + selected->xml);
}

TEST_F (EditorBrowser, FavouriteAndDisplayScaleBothStayInTheFile)
{
    editor->header.onBrowse();
    selectRow ("murk");
    // Three toggles leave murk as a favourite. The scale is set between the toggles, so each kind
    // of write must keep the other's entry in the file.
    editor->browse->impl->toggleFavourite();
    editor->setDisplayScale (1.25f);
    editor->browse->impl->toggleFavourite();
    editor->browse->impl->toggleFavourite();

    auto stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "1");
    EXPECT_EQ (stored["displayScale"], "1.25");
    EXPECT_EQ (stored["shouldMuteInput"], "1");

    // Destroying the editor must leave both entries in the file.
    editor.reset();
    stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "1");
    EXPECT_EQ (stored["displayScale"], "1.25");
}

TEST_F (EditorBrowser, Screenshots)
{
    // The browser at three display scales: with the search box focused, scrolled
    // down, and the synth page after an audition was closed.
    putOnScreen();

    for (const auto scale : { 0.75f, 1.0f, 1.5f })
    {
        const auto name = [scale] (const char* state)
        { return juce::String ("editor-browser-") + state + "-" + juce::String (scale, 2) + ".png"; };

        SCOPED_TRACE (scale);
        editor->setDisplayScale (scale);
        // The messages are pumped so the editor can finish applying the new scale before the
        // browser is shown.
        pumpMessages (2);

        editor->showView (browserView);
        click (*list().searchBox);
        ASSERT_TRUE (list().searchBox->hasKeyboardFocus (true));
        // The box reports its text through a posted message; it is passed on
        // here at once, since letting messages through could move the keys.
        type ('a');
        list().onSearchChanged (list().searchBox->getText());
        ASSERT_TRUE (saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                                     name ("search")));

        type (juce::KeyPress::backspaceKey);
        list().onSearchChanged (list().searchBox->getText());
        // With the search emptied, the list shows all 64 presets.
        ASSERT_EQ (list().rows.size(), 64u);
        // Catalogue order, so that the longer caption "SORT · RECENT" shows.
        if (! editor->browse->impl->sortByName)
            editor->browse->impl->toggleSort();

        // Name sort was ensured on above, so this click turns it off and leaves catalogue order.
        click (*list().sortButton);
        ASSERT_FALSE (editor->browse->impl->sortByName);
        // After the button click, the browser itself keeps the keys, not the button.
        EXPECT_TRUE (browser().hasKeyboardFocus (false));

        for (int i = 0; i < 14; ++i)
            type (juce::KeyPress::downKey);

        // Fourteen presses of the down arrow from the first row reach row 14.
        ASSERT_EQ (list().selectedRow, 14);
        audition (list().rows[(size_t) list().selectedRow]->displayName);
        // The mouse hovers over the audition button so that its hover look appears in the
        // screenshot.
        list().mouseMove (mouseEvent (list(), list().auditionBounds (list().selectedRow).getCentre().toFloat(), {}));
        ASSERT_TRUE (saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                                     name ("scrolled")));

        type (juce::KeyPress::escapeKey);
        ASSERT_EQ (editor->getCurrentView(), (int) synthView);
        pumpMessages (5);
        ASSERT_TRUE (saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                                     name ("audition-closed")));
        // Going back to the preset at index 1 gives each scale's round the same starting preset.
        editor->selectPresetByIndex (1);
    }
}
