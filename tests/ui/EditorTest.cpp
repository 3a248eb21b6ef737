/*
 * Tests the plugin editor's display scale, views, keys, settings and footer. The scale comes from
 * the settings file when the editor opens and is snapped to a fixed step from host sizes, corner
 * drags, keys and the settings panel. The editor stores it through a settings object that other
 * writers share, without dropping their keys. Each view shows its own set of parts, Escape returns
 * to the synth page, and a knob's reveal item switches only the editor that holds the knob. The
 * fixture builds the editor lazily through open(), and TearDown destroys it and pumps a message so
 * that callbacks it queued run inside the test.
 */
#include "UiTestSupport.h"
#include "support/LogCapture.h"

#include "presets/Catalogue.h"
#include "processor/PluginProcessor.h"
#include "ui/DisplayScale.h"
#include "ui/Editor.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/OscCard.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
    class EditorTest : public ::testing::Test
    {
    protected:
        // Deleting the editor first and then pumping one message lets any async callback it
        // scheduled run while the fixture still exists.
        void TearDown() override
        {
            editor.reset();
            pumpMessages (1);
        }

        // Replaces any earlier editor. The new one reads whatever the settings file holds at this
        // moment.
        Editor& open()
        {
            editor = std::make_unique<Editor> (processor);
            return *editor;
        }

        juce::Point<int> size() const { return { editor->getWidth(), editor->getHeight() }; }

        // Reads the file from disk, so it shows what was written rather than the editor's own
        // value.
        juce::String storedScale() { return settings.read()["displayScale"]; }

        ScopedSettingsLocation settings;
        VorlapsAudioProcessor processor;
        std::unique_ptr<Editor> editor;
    };

    // In JUCE, commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    // Both the key code and the text character are c.
    juce::KeyPress withCtrl (juce::juce_wchar c) { return juce::KeyPress ((int) c, ctrl, c); }
} // namespace

//==============================================================================
// An editor reads the shipped preset manifest once and logs its problems
// (the signatures with other than 0 or 6 pairs) once, nothing else.
TEST_F (EditorTest, LogsTheManifestsProblemsOnceAndNothingElse)
{
    // Invoked at once, so the baseline capture closes before the editor's capture opens.
    const auto manifestLines = []
    {
        vorlaps::test::LogCapture log;
        vorlaps::presets::Catalogue::loadFromManifest();
        return log.lines;
    }();

    // Without this, two empty logs would also pass.
    ASSERT_FALSE (manifestLines.isEmpty());

    vorlaps::test::LogCapture log;
    open();
    // Pumping before and after destruction takes in any log line written by a deferred callback.
    pumpMessages();
    editor.reset();
    pumpMessages (1);

    EXPECT_EQ (log.lines, manifestLines);
}

TEST_F (EditorTest, OpensAtTheStoredScale)
{
    // A stored value maps to the nearest step and is clamped to the 0.75 to 1.5 range. "1.3" goes
    // to 1.25, "1.125" lies halfway and goes to 1.0, and "7" clamps to 1.5. Each size is 1100 x
    // 680 times the scale, for example 1375 x 850 at 1.25.
    const struct { const char* stored; float scale; juce::Point<int> size; } cases[] {
        { nullptr, 1.0f,  { 1100, 680 } },
        { "1.25",  1.25f, { 1375, 850 } },
        { "0.75",  0.75f, { 825, 510 } },
        { "1.3",   1.25f, { 1375, 850 } },
        { "1.125", 1.0f,  { 1100, 680 } },
        { "7",     1.5f,  { 1650, 1020 } },
        { "abc",   0.75f, { 825, 510 } },   // not a number reads as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "absent" : c.stored);
        // Each case starts from no file, so an earlier case's value cannot carry over.
        settings.file().deleteFile();

        if (c.stored != nullptr)
            settings.write ({ { "displayScale", c.stored } });

        open();
        EXPECT_FLOAT_EQ (editor->getDisplayScale(), c.scale);
        EXPECT_EQ (size(), c.size);
        // Only the content's transform carries the scale, while the content's bounds stay at base
        // size.
        EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale (c.scale));

        // Opening alone changes nothing in the file.
        if (c.stored == nullptr)
        {
            EXPECT_FALSE (settings.file().exists());
        }
        else
        {
            // The text stays exactly as stored, even where it differs from the scale in use, such
            // as "1.3" while the editor runs at 1.25.
            EXPECT_EQ (storedScale(), c.stored);
        }

        // None of the settings panel's buttons is ticked before the first change.
        for (auto& button : editor->settingsPanel.scaleButtons)
            EXPECT_FALSE (button.getToggleState());

        // Destroyed so that the next case's open() reads the rewritten file.
        editor.reset();
    }
}

TEST_F (EditorTest, ChildrenLieAtTheirBaseBoundsAtEveryScale)
{
    open();

    for (const auto scale : displayScaleSteps)
    {
        SCOPED_TRACE (scale);
        editor->setDisplayScale (scale);

        EXPECT_EQ (size(), editorSizeForScale (scale));
        // The content is always 1100 x 680 in base points, and only its transform changes with the
        // scale.
        EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
        EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor->header.getBounds(), juce::Rectangle<int> (0, 0, 1100, 64));
        EXPECT_EQ (editor->footer.getBounds(), juce::Rectangle<int> (0, 648, 1100, 32));
        // The canvas spans 72 to 640, between the header (0 to 64) and the footer (648 to 680),
        // and the settings panel ends at 780 + 320 = 1100.
        EXPECT_EQ (editor->canvas->getBounds(), juce::Rectangle<int> (0, 72, 1100, 568));
        EXPECT_EQ (editor->browse->getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
        EXPECT_EQ (editor->matrixSlideOut.getBounds(), juce::Rectangle<int> (16, 320, 1068, 320));
        EXPECT_EQ (editor->settingsPanel.getBounds(), juce::Rectangle<int> (780, 72, 320, 568));

        // The content fills the editor exactly.
        EXPECT_EQ (editor->getLocalArea (&editor->content, editor->content.getLocalBounds()),
                   editor->getLocalBounds());
    }

    // Stacking order, bottom first.
    auto& content = editor->content;
    // Each component's child index must be lower than that of the one after it, so later entries
    // lie in front of earlier ones.
    const juce::Component* order[] { &editor->header, &editor->footer, editor->canvas.get(), editor->browse.get(),
                                     &editor->matrixSlideOut, &editor->settingsPanel };
    for (int i = 1; i < (int) std::size (order); ++i)
        EXPECT_LT (content.getIndexOfChildComponent (order[i - 1]), content.getIndexOfChildComponent (order[i]));
}

TEST_F (EditorTest, HostSizeSettlesOnTheNearestStep)
{
    open();
    // 1300 / 1100 and 800 / 680 are both about 1.18, which is nearer 1.25 than 1.0.
    editor->setSize (1300, 800);

    // Stored at once, before the re-snap.
    EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);
    EXPECT_EQ (storedScale(), "1.25");
    // The buttons run 0.75, 1.0, 1.25, 1.5, so index 2 is the 1.25 step.
    EXPECT_TRUE (editor->settingsPanel.scaleButtons[2].getToggleState());
    EXPECT_EQ (editor->content.getTransform(), juce::AffineTransform::scale (1.25f));

    // The snap to the step's exact size arrives asynchronously.
    EXPECT_TRUE (pumpUntil ([this] { return size() == juce::Point<int> (1375, 850); }));
    pumpMessages();
    EXPECT_EQ (size(), juce::Point<int> (1375, 850));
    EXPECT_EQ (storedScale(), "1.25");
}

TEST_F (EditorTest, ReSnappingSettlesOnAStepEveryTime)
{
    // Each step sets a size the way a host or a window system does (or the
    // user picks a scale); the editor then settles where the row says.
    struct Step { juce::Point<int> hostSize; float userScale; juce::Point<int> settled; float scale; };
    // A user scale of 0 marks a host step, and the branch below uses it to choose between setSize
    // and setDisplayScale.
    const auto host = [] (int w, int h, juce::Point<int> settled, float scale) { return Step { { w, h }, 0.0f, settled, scale }; };
    const auto user = [] (float scale) { return Step { {}, scale, editorSizeForScale (scale), scale }; };

    // 1200 x 740 is about 1.09 and settles on 1.0, 1600 x 990 is about 1.45 and settles on 1.5,
    // and anything past 1.5 clamps there. The first case shows that a host size repeated after a
    // user change is snapped again, not ignored.
    const struct { const char* what; std::vector<Step> steps; } cases[] {
        { "the same host size after the user chose another scale",
          { host (1300, 800, { 1375, 850 }, 1.25f), user (1.0f), host (1300, 800, { 1375, 850 }, 1.25f),
            user (0.75f), host (1300, 800, { 1375, 850 }, 1.25f) } },
        { "the same host size with other sizes between",
          { host (1300, 800, { 1375, 850 }, 1.25f), host (1200, 740, { 1100, 680 }, 1.0f),
            host (1300, 800, { 1375, 850 }, 1.25f), host (1600, 990, { 1650, 1020 }, 1.5f),
            host (1300, 800, { 1375, 850 }, 1.25f) } },
        { "a frame larger than the largest step",
          { host (2200, 1360, { 1650, 1020 }, 1.5f), user (1.0f), host (5000, 3000, { 1650, 1020 }, 1.5f) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settings.file().deleteFile();
        open();

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (juce::String (step.hostSize.x) + " x " + juce::String (step.hostSize.y) + ", user " + juce::String (step.userScale));

            if (step.userScale > 0.0f)
                editor->setDisplayScale (step.userScale);
            else
                editor->setSize (step.hostSize.x, step.hostSize.y);

            // After the target is reached, a few more rounds show that no late resize moves the
            // editor away from it.
            EXPECT_TRUE (pumpUntil ([&] { return size() == step.settled; }));
            pumpMessages (3);
            EXPECT_EQ (size(), step.settled);
            EXPECT_FLOAT_EQ (editor->getDisplayScale(), step.scale);
            // The stored value is compared as a number, not as text.
            EXPECT_FLOAT_EQ (storedScale().getFloatValue(), step.scale);
        }

        editor.reset();
    }
}

TEST_F (EditorTest, AStaleSizeReportLeavesNoSizeUnsnappable)
{
    open();

    // The window system reports an old size twice while the re-snap is on its way.
    editor->setSize (1300, 800);
    // The same size reported twice before the re-snap runs must still end on the step.
    editor->setSize (1300, 800);
    EXPECT_TRUE (pumpUntil ([this] { return size() == juce::Point<int> (1375, 850); }));

    // After the user picks 1.0, the same old host size must be snapped again and bring back 1.25.
    editor->setDisplayScale (1.0f);
    editor->setSize (1300, 800);
    EXPECT_TRUE (pumpUntil ([this] { return size() == juce::Point<int> (1375, 850); }));
    EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);
}

// The resize schedules a re-snap that runs only after the editor is destroyed. Reaching SUCCEED
// without a crash is the check.
TEST_F (EditorTest, ReSnapAfterTheEditorIsGoneDoesNothing)
{
    open();
    editor->setSize (1300, 800);
    editor.reset();
    pumpMessages();
    SUCCEED();
}

namespace
{
    // Puts the host's own size back whenever the editor takes another one,
    // either at once or a moment later, as a host that refuses sizes would.
    struct RefusingHost : juce::ComponentListener
    {
        // Registers itself at once and removes itself in the destructor, so it can only be used
        // while the component exists.
        RefusingHost (juce::Component& c, juce::Point<int> size, bool later)
            : editor (c), hostSize (size), deferred (later)
        {
            editor.addComponentListener (this);
        }

        ~RefusingHost() override { editor.removeComponentListener (this); }

        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            // Ignores moves, and sizes that already equal the host's, so putting its own size back
            // does not count as a refusal.
            if (! wasResized || juce::Point<int> (c.getWidth(), c.getHeight()) == hostSize)
                return;

            ++refusals;

            // The deferred path holds a SafePointer, which becomes null if the component is
            // deleted before the call runs.
            if (deferred)
                juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&c), s = hostSize]
                {
                    if (safe != nullptr)
                        safe->setSize (s.x, s.y);
                });
            else
                c.setSize (hostSize.x, hostSize.y);
        }

        juce::Component& editor;
        juce::Point<int> hostSize;
        bool deferred;
        int refusals = 0;
    };
} // namespace

TEST_F (EditorTest, HostThatRefusesTheSnappedSizeIsAskedAFewTimesOnly)
{
    // The first request and two more after refusals, then no more.
    constexpr int requests = 3;

    for (const bool deferred : { false, true })
    {
        SCOPED_TRACE (deferred ? "refused later" : "refused at once");
        open();

        // Set before the host is attached, so the first snap request is the first refusal it
        // counts.
        editor->setSize (1300, 800);

        {
            RefusingHost host (*editor, { 1300, 800 }, deferred);

            // Twenty rounds give far more chances than the three requests allowed.
            pumpMessages (20);

            EXPECT_EQ (host.refusals, requests);
            // The editor gives in and keeps the host's size, but the scale 1.25 derived from it
            // remains.
            EXPECT_EQ (size(), juce::Point<int> (1300, 800));
            EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);
            EXPECT_EQ (storedScale(), "1.25");

            // A new size from the host is snapped again.
            host.hostSize = { 830, 515 };
            editor->setSize (830, 515);
            pumpMessages (20);
            // The counter is not reset, so the new size adds another three refusals.
            EXPECT_EQ (host.refusals, 2 * requests);
            EXPECT_EQ (size(), juce::Point<int> (830, 515));
            EXPECT_EQ (storedScale(), "0.75");
        }

        editor.reset();
        // Cleared so the deferred round starts without the stored 0.75.
        settings.file().deleteFile();
    }
}

TEST_F (EditorTest, SizesTooSmallToNameAScaleAreNeverStored)
{
    // A zero width or height names no scale and is left as it is. 200 x 120 is far below every
    // step, yet it is snapped back to the 1.25 in use rather than clamped to 0.75.
    const struct { int w, h; juce::Point<int> settled; } cases[] {
        { 0, 0, { 0, 0 } },
        { 0, 680, { 0, 680 } },
        { 1100, 0, { 1100, 0 } },
        { 200, 120, { 1375, 850 } },     // snapped back to the scale in use
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        settings.write ({ { "displayScale", "1.25" } });
        open();

        editor->setSize (c.w, c.h);
        // Enough rounds for any deferred snap to run.
        pumpMessages (10);

        EXPECT_FLOAT_EQ (editor->getDisplayScale(), 1.25f);
        EXPECT_EQ (storedScale(), "1.25");
        EXPECT_EQ (size(), c.settled);

        editor.reset();
    }
}

TEST_F (EditorTest, CornerResizerDragsLandOnSteps)
{
    open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The bounds are the smallest and largest steps applied to the base size: 0.75 gives 825 x 510
    // and 1.5 gives 1650 x 1020, with the base aspect ratio fixed.
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMinimumHeight(), 510);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1650);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1020);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 680.0);
    EXPECT_TRUE (editor->isResizable());

    // The flags mean a drag on the bottom-right corner. 1200 x 742 is about 1.09 and lands on the
    // 1.0 size.
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 1200, 742 }, false, false, true, true);
    EXPECT_EQ (size(), juce::Point<int> (1100, 680));

    // 1500 x 900 is about 1.36, nearer 1.25 than 1.5, and lands on 1375 x 850 at once rather than
    // through a later re-snap.
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 1500, 900 }, false, false, true, true);
    EXPECT_EQ (size(), juce::Point<int> (1375, 850));
    EXPECT_EQ (storedScale(), "1.25");

    // Nothing pending moves it afterwards.
    pumpMessages();
    EXPECT_EQ (size(), juce::Point<int> (1375, 850));
}

//==============================================================================
TEST_F (EditorTest, ScaleKeys)
{
    // '+' and '=' step up, '-' and '_' step down, and '0' returns to 1.0, all clamped at the ends.
    // Ctrl+Shift+'+' also steps up. Keys without the command modifier, and other command keys, are
    // left unused and change nothing.
    const struct { float from; juce::KeyPress key; bool used; float to; } cases[] {
        { 1.0f,  withCtrl ('+'), true, 1.25f },
        { 1.0f,  withCtrl ('='), true, 1.25f },
        { 1.25f, withCtrl ('='), true, 1.5f },
        { 1.5f,  withCtrl ('+'), true, 1.5f },   // no larger step
        { 1.0f,  withCtrl ('-'), true, 0.75f },
        { 1.25f, withCtrl ('_'), true, 1.0f },
        { 0.75f, withCtrl ('-'), true, 0.75f },  // no smaller step
        { 1.5f,  withCtrl ('0'), true, 1.0f },
        { 1.0f,  withCtrl ('0'), true, 1.0f },
        { 0.75f, juce::KeyPress ('+', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, '+'), true, 1.0f },
        { 1.0f,  juce::KeyPress ('+', {}, '+'), false, 1.0f },   // without ctrl
        { 1.0f,  juce::KeyPress ('0', {}, '0'), false, 1.0f },
        { 1.0f,  withCtrl ('a'), false, 1.0f },
        { 1.0f,  withCtrl ('9'), false, 1.0f },
    };

    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + " at " + juce::String (c.from));
        // Each case starts at its own scale, so the cases do not depend on each other.
        editor->setDisplayScale (c.from);

        EXPECT_EQ (editor->keyPressed (c.key), c.used);
        EXPECT_FLOAT_EQ (editor->getDisplayScale(), c.to);
        EXPECT_EQ (size(), editorSizeForScale (c.to));
        // The stored text is parsed and compared as a number.
        EXPECT_DOUBLE_EQ (storedScale().getDoubleValue(), (double) c.to);
    }
}

TEST_F (EditorTest, EscapeGoesBackToTheSynthPage)
{
    open();

    // Unused means false, which in JUCE lets the key pass on to the parents.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // already there
    EXPECT_EQ (editor->getCurrentView(), synthView);

    for (const auto view : { browserView, matrixView })
    {
        editor->showView (view);
        // Escape with any modifier is left unused and keeps the view.
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0)));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
        EXPECT_EQ (editor->getCurrentView(), view);

        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (editor->getCurrentView(), synthView);
    }
}

TEST_F (EditorTest, ViewsShowAndHideTheirParts)
{
    open();

    // The browser hides both the canvas and the footer, while the matrix keeps both and lies over
    // them. The header shows in every view, and the settings panel in none.
    const struct { int view; bool canvas, browse, matrix, footer; } cases[] {
        { browserView, false, true, false, false },
        { matrixView,  true, false, true, true },
        { synthView,   true, false, false, true },
        { matrixView,  true, false, true, true },
        { browserView, false, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        editor->showView (c.view);
        EXPECT_EQ (editor->getCurrentView(), c.view);
        EXPECT_EQ (editor->canvas->isVisible(), c.canvas);
        EXPECT_EQ (editor->browse->isVisible(), c.browse);
        EXPECT_EQ (editor->matrixSlideOut.isVisible(), c.matrix);
        EXPECT_EQ (editor->footer.isVisible(), c.footer);
        EXPECT_TRUE (editor->header.isVisible());
        EXPECT_FALSE (editor->settingsPanel.isVisible());
        EXPECT_EQ (editor->settingsPanel.getBounds(), juce::Rectangle<int> (780, 72, 320, 568));

        // Whenever the matrix shows, it must be the content's front-most child.
        if (c.matrix)
        {
            EXPECT_EQ (editor->content.getIndexOfChildComponent (&editor->matrixSlideOut),
                       editor->content.getNumChildComponents() - 1);
        }
    }
}

TEST_F (EditorTest, MatrixButtonOpensTheMatrixView)
{
    open();
    editor->canvas->matrixButton->triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return editor->getCurrentView() == matrixView; }));
    EXPECT_TRUE (editor->matrixSlideOut.isVisible());
}

TEST_F (EditorTest, SettingsPanelScaleButtonsSetAndTickTheScale)
{
    open();
    // Index 3 is the 1.5 step. The click may apply the scale on a later message.
    editor->settingsPanel.scaleButtons[3].triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return juce::exactlyEqual (editor->getDisplayScale(), 1.5f); }));

    EXPECT_EQ (size(), juce::Point<int> (1650, 1020));
    EXPECT_EQ (storedScale(), "1.5");

    // Exactly one button is ticked: the one that was clicked.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (editor->settingsPanel.scaleButtons[i].getToggleState(), i == 3) << i;
}

//==============================================================================
TEST_F (EditorTest, ScaleChangesKeepTheOtherWritersKeys)
{
    // Keys that the editor does not own, present before it opens. Their values must survive every
    // scale write.
    settings.write ({ { "windowX", "12" }, { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>" } });

    // Another deliverable running at the same time, with its own copy.
    auto otherProcess = std::make_unique<SettingsFile> (settings.file());

    open();

    // The browser writes through the process's one settings object.
    auto browser = openSettingsFile();
    browser->setValue ("fav_init_saw.xml", true);
    browser->saveIfNeeded();

    // The scale write re-reads the file and adds to it, so the browser's favourite and windowX are
    // still there afterwards.
    editor->setDisplayScale (1.25f);

    auto values = settings.read();
    EXPECT_EQ (values["fav_init_saw.xml"], "1");
    EXPECT_EQ (values["displayScale"], "1.25");
    EXPECT_EQ (values["windowX"], "12");

    // The other process saves from its stale copy: the scale stays.
    otherProcess->setValue ("fav_murk.xml", true);
    otherProcess->saveIfNeeded();

    values = settings.read();
    EXPECT_EQ (values["displayScale"], "1.25");
    EXPECT_EQ (values["fav_init_saw.xml"], "1");
    EXPECT_EQ (values["fav_murk.xml"], "1");

    // The next scale change keeps the other process's favourite.
    editor->keyPressed (withCtrl ('+'));

    // After the next scale write, favourites from both writers and the new scale are all in the
    // file.
    values = settings.read();
    EXPECT_EQ (values["displayScale"], "1.5");
    EXPECT_EQ (values["fav_murk.xml"], "1");
    EXPECT_EQ (values["fav_init_saw.xml"], "1");
    EXPECT_TRUE (values["audioSetup"].isEmpty());   // stored as an element, not an attribute
    // The setup is found as a child whose name attribute is audioSetup.
    EXPECT_NE (juce::parseXML (settings.file())->getChildByAttribute ("name", "audioSetup"), nullptr);
}

TEST_F (EditorTest, HoldersSaveAtExitKeepsTheSessionsScale)
{
    // The standalone program lends the process's settings object to JUCE's holder.
    auto programSettings = openSettingsFile();
    // The holder sees the object only through its PropertySet base.
    juce::PropertySet* holderSettings = programSettings.get();

    open();
    editor->setDisplayScale (0.75f);

    // Closing: the window and the holder store their keys, the editor goes,
    // then the program saves last.
    holderSettings->setValue ("windowX", 33);
    holderSettings->setValue ("filterState", "AAAA");
    // The editor goes before the program's final save, and that save must not bring back the scale
    // from before 0.75.
    editor.reset();
    programSettings->saveIfNeeded();
    programSettings.reset();

    auto values = settings.read();
    EXPECT_EQ (values["displayScale"], "0.75");
    EXPECT_EQ (values["windowX"], "33");
    EXPECT_EQ (values["filterState"], "AAAA");
}

//==============================================================================
TEST_F (EditorTest, RevealInMatrixReachesTheEditorThatHoldsTheKnob)
{
    // Two instances in one host, a bass and a lead, each with its editor.
    VorlapsAudioProcessor leadProcessor;
    std::unique_ptr<Editor> lead;
    // An alias to the fixture's editor, so open() fills the bass slot.
    auto& bass = editor;

    // Fires the reveal item on the dcw knob of the first or second oscillator card of the given
    // editor.
    const auto reveal = [] (std::unique_ptr<Editor>& e, bool osc2)
    {
        auto& card = dynamic_cast<widgets::OscCard&> (osc2 ? *e->canvas->osc2Card : *e->canvas->osc1Card);
        card.dcwKnob->handleMenuResult (widgets::KnobWidget::revealItem);
    };

    // Each step starts with every open editor on its synth page.
    const struct
    {
        const char* what;
        std::function<void()> step;
        // Each step's expected view for the two editors.
        int bassView, leadView;   // -1: that editor is closed
    } steps[] {
        { "both open, the bass editor's knob",
          [&] { open(); lead = std::make_unique<Editor> (leadProcessor); reveal (bass, false); },
          matrixView, synthView },
        { "both open, the lead editor's knob", [&] { reveal (lead, true); }, synthView, matrixView },
        { "the lead editor, opened last, closed", [&] { lead.reset(); reveal (bass, true); }, matrixView, -1 },
        { "the lead editor opened again", [&] { lead = std::make_unique<Editor> (leadProcessor); reveal (bass, false); },
          matrixView, synthView },
        { "the bass editor closed", [&] { bass.reset(); reveal (lead, false); }, -1, matrixView },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);

        // Both editors go back to the synth page before each step, so only the reveal can move one
        // of them.
        for (auto* e : { bass.get(), lead.get() })
            if (e != nullptr)
                e->showView (synthView);

        s.step();
        // Only the editor that holds the knob switches to the matrix, whichever editor was opened
        // or closed last.
        EXPECT_EQ (bass != nullptr ? bass->getCurrentView() : -1, s.bassView);
        EXPECT_EQ (lead != nullptr ? lead->getCurrentView() : -1, s.leadView);
    }
}

TEST_F (EditorTest, TimerFeedsTheFooter)
{
    open();
    // What the footer shows right after opening, before the processor has been given new figures.
    EXPECT_DOUBLE_EQ (editor->footer.getSampleRate(), 48000.0);
    EXPECT_EQ (editor->footer.getVoices(), 1);
    EXPECT_FLOAT_EQ (editor->footer.getCpuPercent(), 0.0f);

    processor.setRateAndBufferSizeDetails (88200.0, 256);
    // Set directly, so only the editor's timer can carry it to the footer.
    processor.cpuLoadPercent = 3.5f;

    EXPECT_TRUE (pumpUntil ([this]
    {
        return juce::exactlyEqual (editor->footer.getSampleRate(), 88200.0)
            && juce::exactlyEqual (editor->footer.getCpuPercent(), 3.5f);
    }));
    EXPECT_EQ (editor->footer.getVoices(), 1);
}

TEST (EditorGrain, FirstPixelsAndRanges)
{
    // A static function, so no editor is needed.
    const auto grain = Editor::makeGrainTexture();
    ASSERT_EQ (grain.getWidth(), 96);
    ASSERT_EQ (grain.getHeight(), 96);
    ASSERT_EQ (grain.getFormat(), juce::Image::ARGB);

    const juce::Image::BitmapData pixels (grain, juce::Image::BitmapData::readOnly);
    // Reads the stored bytes directly, without the unpremultiplying that getPixelAt applies.
    const auto raw = [&] (int x, int y) { return *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y)); };

    // Expected (red, alpha) values for pixels 0 to 3 of row 0.
    const std::pair<int, int> first[] { { 0, 9 }, { 0, 0 }, { 0, 3 }, { 2, 4 } };

    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ (raw (x, 0).getRed(), first[x].first) << "pixel " << x;
        EXPECT_EQ (raw (x, 0).getAlpha(), first[x].second) << "pixel " << x;
    }

    bool colourAboveAlpha = false;

    for (int y = 0; y < 96; ++y)
    {
        for (int x = 0; x < 96; ++x)
        {
            const auto p = raw (x, y);
            // Every pixel is grey, with red at most 6 and alpha at most 9.
            ASSERT_EQ (p.getRed(), p.getGreen());
            ASSERT_EQ (p.getRed(), p.getBlue());
            ASSERT_LE (p.getRed(), 6);
            ASSERT_LE (p.getAlpha(), 9);
            // Valid premultiplied data keeps every channel at or below alpha, so a single red
            // above alpha is enough for the check at the end.
            colourAboveAlpha = colourAboveAlpha || p.getRed() > p.getAlpha();
        }
    }

    // Written as raw bytes, not as a colour run through premultiplication.
    EXPECT_TRUE (colourAboveAlpha);
}

TEST_F (EditorTest, ClicksOnEmptyPlacesMoveNoFocusToAControl)
{
    // Left to JUCE, a click on a place that takes no keys hands the focus to
    // the first control of the page (the matrix button); the editor takes
    // such clicks itself instead (keys reach it through its mouse listener).
    open();
    // The editor takes clicks on empty places itself and wants the focus for them.
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    EXPECT_FALSE (editor->content.getMouseClickGrabsKeyboardFocus());

    // The static_cast gives the list one element type, since the header is a plain member while
    // the others are owned through pointers.
    for (auto* panel : { editor->canvas->osc1Card.get(), editor->canvas->filterPanel.get(),
                         editor->canvas->midiSources.get(), static_cast<juce::Component*> (&editor->header) })
        EXPECT_FALSE (panel->getMouseClickGrabsKeyboardFocus()) << panel->getName();
}
