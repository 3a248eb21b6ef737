/*
 * Drives the editor's preset actions against a real processor: stepping through the 64-entry
 * factory catalogue, the modified marker, quick save and save-as into the user folder, questions
 * before replacing a file, the editor's own file chooser, loading and refusing files, file name
 * rules and the written format. Tests build the editor through open(), which records replace
 * questions and save failures instead of showing them, so a test answers a question itself by
 * calling pendingAnswer. Most checks read the processor's preset name, its source ("factory:" plus
 * the XML name, or "user:" plus a full path) and its dirty flag, then the strip's shown name and
 * position text.
 */
#include "PresetTestSupport.h"
#include "widgets/WidgetTestSupport.h"
#include "support/Screenshots.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/UserPresetFolder.h"

#include <BinaryData.h>

#include <clocale>
#include <string>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::presets::Catalogue;

namespace
{
    // The scoped settings location and user folder are declared before the processor, so they are
    // built before it and destroyed after it, and the processor lives its whole life under them.
    class PresetActionsTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            // The editor goes first, then two rounds of messages run, so anything it posted while
            // closing runs while the processor and the scoped folders still exist.
            editor.reset();
            pumpMessages (2);
        }

        // Each call builds a fresh editor, destroying any earlier one. Each question adds its file
        // to `questions` and keeps only the newest answer callback, so pendingAnswer always
        // answers the latest question; calling it twice answers that question twice.
        Editor& open()
        {
            editor = std::make_unique<Editor> (processor);
            editor->confirmReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
            {
                questions.add (file);
                pendingAnswer = std::move (answer);
            };
            // Save failures show nothing here; they are only counted, so a test can check which
            // file failed and how often.
            editor->reportSaveFailure = [this] (const juce::File& file) { failures.add (file); };
            return *editor;
        }

        // Reads through the editor, so open() or a direct build of the editor must come first.
        auto& strip() { return editor->header.presetStrip; }

        juce::String name() { return processor.getPresetName(); }
        juce::String source() { return processor.getPresetSource(); }
        // The processor's flag is read with load(), so this sees it at once, before the editor's
        // timer has shown it.
        bool dirty() { return processor.presetDirty.load(); }

        // Marks the preset modified and lets the editor's timer see it.
        void modify (const juce::String& id = "filterCutoff", float value = 1234.0f)
        {
            // The flag is set by the parameter change itself, but the strip's " *" appears only
            // once the editor's timer has run, hence the pump. Callers pass differing values so
            // each call really changes the parameter.
            setReal (processor, id, value);
            ASSERT_TRUE (dirty());
            ASSERT_TRUE (pumpUntil ([this] { return strip().getPresetName().endsWith (" *"); }));
        }

        // The values of a preset file as the embedded copy holds them.
        static std::unique_ptr<juce::XmlElement> factoryXml (const juce::String& xmlName)
        {
            int size = 0;
            // The XML name is mapped to the embedded resource's name; an unknown resource gives
            // null, and so does text that does not parse.
            const auto* data = BinaryData::getNamedResource (Catalogue::resourceNameFor (xmlName).toRawUTF8(), size);
            return data != nullptr ? juce::parseXML (juce::String::fromUTF8 (data, size)) : nullptr;
        }

        // Every parameter of the processor, by id.
        std::map<juce::String, float> snapshot()
        {
            std::map<juce::String, float> values;
            // Values are taken in real units, keyed by id, so two snapshots compare equal only
            // when every parameter matches exactly.
            for (auto* p : processor.parameterList)
                values[p->getParameterID()] = p->convertFrom0to1 (p->getValue());
            return values;
        }

        ScopedSettingsLocation settings;
        ScopedUserPresetFolder userFolder;
        VorlapsAudioProcessor processor;
        std::unique_ptr<Editor> editor;

        juce::Array<juce::File> questions;
        std::function<void (bool)> pendingAnswer;
        juce::Array<juce::File> failures;
    };

    ::testing::AssertionResult matchesFile (VorlapsAudioProcessor& processor, const juce::XmlElement& xml)
    {
        // Only the parameters the file names are checked; a file that leaves some out still
        // matches whatever the processor holds for them.
        for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            const auto expected = (float) param->getDoubleAttribute ("value");
            auto* p = processor.apvts.getParameter (id);

            // An id the processor does not know fails at once and names that id.
            if (p == nullptr)
                return ::testing::AssertionFailure() << "no parameter " << id;

            const auto actual = p->convertFrom0to1 (p->getValue());

            // The file's value first goes through convertTo0to1 and back, so any clamping or
            // snapping of the parameter applies to both sides. The allowance is 0.001 of the
            // value, at least 0.001: for 1234 it is 1.234, for 0.1 it is 0.001.
            if (std::abs (actual - p->convertFrom0to1 (p->convertTo0to1 (expected))) > 1.0e-3f * juce::jmax (1.0f, std::abs (expected)))
                return ::testing::AssertionFailure() << id << " is " << actual << ", file says " << expected;
        }

        return ::testing::AssertionSuccess();
    }
} // namespace

//==============================================================================
TEST (PresetFileName, Rules)
{
    // From these cases: outer spaces are trimmed; slash, backslash, colon, star, question mark,
    // angle brackets, bar and double quote each become "_"; an empty, blank or dots-only name
    // gives "preset"; only a single leading dot becomes "_"; names such as CON, nul and com1 gain
    // a leading "_" even with a suffix, while "console" and "LPT10" do not. Traced:
    // "../../etc/passwd" has its slashes turned into ".._.._etc_passwd", then its first dot into
    // "_._.._etc_passwd".
    const struct { juce::String name; juce::String stem; } cases[] {
        { "  My Bass/2  ", "My Bass_2" },
        { "a:b*c?", "a_b_c_" },
        { "", "preset" },
        { "    ", "preset" },
        { "\t\n", "preset" },
        { "take 2.5-final_x", "take 2.5-final_x" },
        // A stem never starts with a dot, which would hide the file from the file chooser.
        { ".", "preset" },
        { "..", "preset" },
        { "  ...  ", "preset" },
        { ".hidden", "_hidden" },
        { "..x", "_.x" },
        { " .bass 1", "_bass 1" },
        { ".CON", "_CON" },
        { "../../etc/passwd", "_._.._etc_passwd" },
        { "bass.", "bass." },
        { "a..b", "a..b" },
        { "C:\\temp\\x", "C__temp_x" },
        { "a<b>c|d\"e", "a_b_c_d_e" },
        { "CON", "_CON" },
        { "nul.bass", "_nul.bass" },
        { "com1", "_com1" },
        { "console", "console" },
        { "LPT10", "LPT10" },
    };

    // The input name is streamed after a failure, so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (presetFileName (c.name), c.stem) << c.name;
}

TEST_F (PresetActionsTest, OpensOnTheFactoryPositionOfTheCurrentPreset)
{
    // Positions are counted from 1. A source that is empty, names a file the catalogue lacks, or
    // points at a user file opens on position 1 with "init"; a known factory file opens on its
    // entry and shows the catalogue's display name, which need not match the file's name.
    const struct { const char* source; int index; const char* shown; } cases[] {
        { "", 1, "init" },
        { "factory:murk.xml", 5, "murk" },
        { "factory:fm_ghost.xml", 41, "glass ghost" },
        { "factory:no_such.xml", 1, "init" },
        { "user:/tmp/murk.xml", 1, "init" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        // An empty name leaves the name shown to come from the catalogue entry found for the
        // source.
        processor.setPresetInfo ({}, c.source);
        open();
        EXPECT_EQ (editor->getCurrentPresetIndex(), c.index);
        EXPECT_EQ (strip().getPresetIndex(), c.index);
        EXPECT_EQ (strip().getPresetCount(), 64);
        EXPECT_EQ (strip().getPresetName(), c.shown);
        // Destroyed each round, so the next open() reads the new source as a fresh editor does.
        editor.reset();
    }

    // The processor's name wins over the catalogue's, with the marker while modified.
    processor.setPresetInfo ("my murk", "factory:murk.xml");
    // The flag is set directly, without a parameter change, so the marker here comes from the flag
    // as the editor opens, with no timer involved.
    processor.presetDirty = true;
    open();
    EXPECT_EQ (strip().getPresetName(), "my murk *");
}

TEST_F (PresetActionsTest, NextAndPreviousStepThroughTheCatalogueInOrderWithoutWrapping)
{
    open();
    // The entries come in catalogue order, so position i holds entries[i - 1].
    const auto entries = editor->catalogue.allEntries();
    ASSERT_EQ (entries.size(), 64u);

    // Starts at 2 because the editor opens on position 1; each click moves one entry on, loads its
    // file and clears the flag.
    for (int i = 2; i <= 64; ++i)
    {
        strip().nextButton.triggerClick();
        pumpMessages (1);

        const auto& entry = *entries[(size_t) i - 1];
        ASSERT_EQ (editor->getCurrentPresetIndex(), i);
        EXPECT_EQ (name(), entry.displayName);
        EXPECT_EQ (source(), "factory:" + entry.xml);
        EXPECT_FALSE (dirty());
        // The position is padded to two digits: position 7 reads "PRESET 07 / 64".
        EXPECT_EQ (strip().positionText(), juce::String::formatted ("PRESET %02d / 64", i));
        EXPECT_EQ (strip().getPresetName(), entry.displayName);

        auto xml = factoryXml (entry.xml);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (matchesFile (processor, *xml)) << entry.xml;
    }

    // Next at the last entry reloads it, replacing the edits.
    modify ("filterCutoff", 321.0f);
    // There is no wrapping to position 1: the index stays at 64 while the entry's file is read
    // again.
    strip().nextButton.triggerClick();
    pumpMessages (1);
    EXPECT_EQ (editor->getCurrentPresetIndex(), 64);
    EXPECT_FALSE (dirty());
    EXPECT_TRUE (matchesFile (processor, *factoryXml (entries.back()->xml)));
    EXPECT_EQ (strip().getPresetName(), entries.back()->displayName);

    for (int i = 63; i >= 1; --i)
    {
        // The header's handler is called directly and acts at once, so no messages are pumped
        // between steps.
        editor->header.onPrevious();
        ASSERT_EQ (editor->getCurrentPresetIndex(), i);
        EXPECT_EQ (name(), entries[(size_t) i - 1]->displayName);
    }

    // Previous at the first entry reloads it.
    modify ("osc1Level", 0.1f);
    // At position 1 there is nothing before it, so the same entry is loaded again and the edit to
    // osc1Level is dropped.
    editor->header.onPrevious();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 1);
    EXPECT_EQ (source(), "factory:init_saw.xml");
    EXPECT_FALSE (dirty());
    EXPECT_TRUE (matchesFile (processor, *factoryXml ("init_saw.xml")));

    // Out-of-range positions clamp.
    editor->selectPresetByIndex (1000);
    // Out-of-range requests clamp to the ends: 1000 gives 64 and -5 gives 1.
    EXPECT_EQ (editor->getCurrentPresetIndex(), 64);
    editor->selectPresetByIndex (-5);
    EXPECT_EQ (editor->getCurrentPresetIndex(), 1);
}

TEST_F (PresetActionsTest, ModifiedMarkerFollowsTheDirtyFlag)
{
    // Opening the editor changes no parameter.
    open();
    // Five rounds of messages let the editor's timer run several times; a set flag here would mean
    // opening had changed a parameter.
    pumpMessages (5);
    EXPECT_FALSE (dirty());
    EXPECT_EQ (strip().getPresetName(), "init");

    // Position 5 is murk, shown by its catalogue name.
    editor->selectPresetByIndex (5);
    EXPECT_EQ (strip().getPresetName(), "murk");

    modify();
    EXPECT_EQ (strip().getPresetName(), "murk *");

    // A quick save clears the flag and the marker at once; no pump is needed before checking the
    // strip.
    editor->savePreset (false);
    EXPECT_EQ (strip().getPresetName(), "murk");
    EXPECT_FALSE (dirty());

    // The next change after an action that cleared the flag shows again.
    modify ("filterCutoff", 2222.0f);
    EXPECT_EQ (strip().getPresetName(), "murk *");

    // Selecting another entry loads it, which clears the flag before the next edit.
    editor->selectPresetByIndex (6);
    EXPECT_EQ (strip().getPresetName(), "vorlap vision");
    modify ("filterCutoff", 3333.0f);
    EXPECT_EQ (strip().getPresetName(), "vorlap vision *");
}

TEST_F (PresetActionsTest, EntriesThatLoadNothingChangeNothingTheUserSees)
{
    open();

    // A catalogue with an entry whose file is missing and one whose resource
    // is XML but no preset, around a real one.
    Catalogue catalogue;
    // The catalogue built here has one category with three entries; position 1 loads, positions 2
    // and 3 load nothing.
    catalogue.categories.push_back ({ "x", "X", 3, {} });
    auto& entries = catalogue.categories.back().entries;
    entries.push_back ({ "murk.xml", "murk", false, {}, {}, {}, true });
    entries.push_back ({ "missing.xml", "missing", false, {}, {}, {}, false });
    entries.push_back ({ "manifest.xml", "not a preset", false, {}, {}, {}, true });
    // Assigning the catalogue changes what the editor steps through; the count falls from 64 to 3,
    // as the position text "PRESET 01 / 03" below shows.
    editor->catalogue = catalogue;

    editor->selectPresetByIndex (1);
    EXPECT_EQ (source(), "factory:murk.xml");
    modify ("filterCutoff", 777.0f);
    // Taken after the edit, so the edit is part of the reference: a failed selection must keep it
    // and must not reload murk.
    const auto before = snapshot();

    // Each failing position must leave the index at 1, the name, the source, the flag, every value
    // and the strip exactly as they were.
    for (int i : { 2, 3 })
    {
        SCOPED_TRACE (i);
        editor->selectPresetByIndex (i);
        pumpMessages (3);
        EXPECT_EQ (editor->getCurrentPresetIndex(), 1);
        EXPECT_EQ (name(), "murk");
        EXPECT_EQ (source(), "factory:murk.xml");
        EXPECT_TRUE (dirty());
        EXPECT_EQ (snapshot(), before);
        EXPECT_EQ (strip().getPresetName(), "murk *");
        EXPECT_EQ (strip().positionText(), "PRESET 01 / 03");
    }
}

TEST_F (PresetActionsTest, BrowserLoadsTakeTheEntrysNameAndPosition)
{
    open();
    // Looked up by the entry's XML name; acid sits at position 30.
    editor->selectPresetById ("acid.xml");
    EXPECT_EQ (editor->getCurrentPresetIndex(), 30);
    EXPECT_EQ (name(), "acid");
    EXPECT_EQ (source(), "factory:acid.xml");
    EXPECT_EQ (strip().getPresetName(), "acid");

    // An id the catalogue does not have keeps position 30 but leaves the processor's name empty;
    // the source is not checked for this case.
    editor->selectPresetById ("unknown.xml");
    EXPECT_EQ (editor->getCurrentPresetIndex(), 30);
    EXPECT_EQ (name(), "");
    EXPECT_EQ (strip().getPresetName(), "acid");   // the catalogue's name at the position
}

//==============================================================================
TEST_F (PresetActionsTest, QuickSaveWithoutANameSavesUntitled)
{
    open();
    // With no name and no source the quick save has nothing to name the file after, and takes
    // "untitled" for the file, its displayName and the processor's name.
    processor.setPresetInfo ({}, {});
    editor->savePreset (false);

    // The file's stem comes from the preset's name, so here it is untitled.xml.
    const auto file = userFolder.file ("untitled.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("displayName"), "untitled");
    EXPECT_EQ (name(), "untitled");
    EXPECT_EQ (source(), "user:" + file.getFullPathName());
    EXPECT_EQ (strip().getPresetName(), "untitled");
}

TEST_F (PresetActionsTest, QuickSaveAfterAFactoryPresetMakesItAUserPreset)
{
    open();
    editor->selectPresetByIndex (5);
    modify ("driveEnabled", 0.0f);

    // The menu's save item acts as a quick save: the file is named after the preset, murk.xml, and
    // no question is asked because no file was there yet.
    strip().handleMenuResult (widgets::PresetNavStrip::saveItem);

    const auto file = userFolder.file ("murk.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (source(), "user:" + file.getFullPathName());
    EXPECT_FALSE (dirty());
    EXPECT_EQ (strip().getPresetName(), "murk");
    EXPECT_EQ (editor->getCurrentPresetIndex(), 5);   // saving keeps the factory position
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (failures.isEmpty());

    // Saving it again replaces its own file without asking.
    setReal (processor, "filterCutoff", 2000.0f);
    // The source now points at murk.xml itself, so writing it again is no replacement of another
    // preset's file; the folder still holds a single file.
    editor->savePreset (false);
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_EQ (userFolder.folder.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_TRUE (matchesFile (processor, *juce::parseXML (file)));
    EXPECT_NEAR (juce::parseXML (file)->getChildByAttribute ("id", "filterCutoff")->getDoubleAttribute ("value"), 2000.0, 0.5);
}

TEST_F (PresetActionsTest, SavingOverAnotherPresetsFileAsksFirst)
{
    open();
    // A file of another preset, with its own displayName, stands at the name a save of murk would
    // take.
    const auto other = userFolder.file ("murk.xml");
    ASSERT_TRUE (userFolder.folder.createDirectory());
    ASSERT_TRUE (other.replaceWithText ("<PARAMS displayName=\"my own murk\"/>"));

    editor->selectPresetByIndex (5);
    modify();
    const auto sourceBefore = source();

    // Declined: the other file stays, the preset stays what it was, modified.
    editor->savePreset (false);
    // The save stops at the question and writes nothing until the recorded answer is called.
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], other);
    // Declining leaves the other file's text byte for byte and the source still factory.
    pendingAnswer (false);
    EXPECT_EQ (other.loadFileAsString(), "<PARAMS displayName=\"my own murk\"/>");
    EXPECT_EQ (source(), sourceBefore);
    EXPECT_TRUE (dirty());

    // Agreed: written and taken over.
    editor->savePreset (false);
    // A second save asks again; an earlier refusal is not remembered.
    ASSERT_EQ (questions.size(), 2);
    pendingAnswer (true);
    EXPECT_EQ (juce::parseXML (other)->getStringAttribute ("displayName"), "murk");
    EXPECT_EQ (source(), "user:" + other.getFullPathName());
    EXPECT_FALSE (dirty());

    // An answer that comes after the editor is gone writes nothing.
    ASSERT_TRUE (other.replaceWithText ("<PARAMS/>"));
    // The source goes back to factory, so murk.xml is again another preset's file and the save
    // asks before writing.
    processor.setPresetInfo ("murk", "factory:murk.xml");
    editor->savePreset (false);
    ASSERT_EQ (questions.size(), 3);
    // The answer is copied out before the editor is destroyed, then called with the editor gone;
    // it must write nothing and leave the source alone.
    auto answer = pendingAnswer;
    editor.reset();
    answer (true);
    EXPECT_EQ (other.loadFileAsString(), "<PARAMS/>");
    EXPECT_EQ (source(), "factory:murk.xml");
}

TEST_F (PresetActionsTest, TheQuestionBeforeReplacingAndTheNoticesAreDialogsOfTheEditor)
{
    // Built directly rather than through open(), so the editor keeps its own question and failure
    // dialogs instead of the recorders.
    editor = std::make_unique<Editor> (processor);   // the question and notices as the editor shows them
    putOnDesktop (*editor);
    const auto other = userFolder.file ("murk.xml");
    ASSERT_TRUE (userFolder.folder.createDirectory());

    // Another preset's file stands at murk.xml, so writing under "murk" returns false while the
    // question is open, and the open question is handed back.
    const auto askToReplace = [&]
    {
        processor.setPresetInfo ("acid", "factory:acid.xml");
        EXPECT_FALSE (editor->writePresetFile (userFolder.folder, "murk"));
        return editor->getReplaceQuestion();
    };
    // These call the editor's own reporting handlers, each of which opens a notice.
    const auto failToSave = [&] { editor->reportSaveFailure (other); return editor->getNotice(); };
    const auto failToLoad = [&] { editor->reportLoadFailure (other, "It is not an XML document."); return editor->getNotice(); };
    const auto closed = [this] { return editor->getReplaceQuestion() == nullptr && editor->getNotice() == nullptr; };

    // Each case opens one dialog at one scale, answers it with one key and names the displayName
    // the other file must hold afterwards. Only Return on the question rewrites the file, under
    // the name passed to writePresetFile, "murk", though the processor's preset is acid.
    const struct
    {
        const char* what;
        float scale;
        std::function<EditorDialog*()> open;
        const char* title;
        juce::StringArray buttons;
        int key;
        const char* displayName;   // of the other file, once answered
    } cases[] {
        { "replaced", 1.0f, askToReplace, "Replace preset?", { "Replace", "Cancel" }, juce::KeyPress::returnKey, "murk" },
        { "kept", 1.5f, askToReplace, "Replace preset?", { "Replace", "Cancel" }, juce::KeyPress::escapeKey, "my own murk" },
        { "save failed", 1.0f, failToSave, "Save preset", { "OK" }, juce::KeyPress::returnKey, "my own murk" },
        { "load failed", 1.5f, failToLoad, "Load preset", { "OK" }, juce::KeyPress::escapeKey, "my own murk" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The file is reset each round, so every case starts from "my own murk".
        ASSERT_TRUE (other.replaceWithText ("<PARAMS displayName=\"my own murk\"/>"));
        editor->setDisplayScale (c.scale);

        // Each case's lambda opens its dialog and returns it.
        auto* dialog = c.open();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), c.title);
        ASSERT_EQ (dialog->getNumButtons(), c.buttons.size());

        for (int i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ (dialog->getButton (i)->getButtonText(), c.buttons[i]);

        // Inside the editor, centred over it, in its look, without an icon,
        // and holding the keys; nothing held back beyond the editor.
        EXPECT_EQ (dialog->getParentComponent(), &editor->content);
        EXPECT_EQ (&dialog->getLookAndFeel(), &editor->lookAndFeel);
        EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
        EXPECT_TRUE (dialog->isShowing());
        // No component is entered as modal; the dialog holds back only the editor it sits in.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        // The centre must be within 1 pixel of (550, 340), in the coordinates of the editor's
        // content.
        EXPECT_LE (dialog->getBounds().getCentre().getDistanceFrom ({ 550, 340 }), 1) << dialog->getBounds().toString();
        EXPECT_TRUE (pumpUntil ([dialog] { return dialog->hasKeyboardFocus (true); }));

        // No warning sign in its corner: nothing of the sign's orange or red there.
        const auto picture = render (*editor);
        // The screenshot name is built from the case and the scale with two decimals, e.g.
        // "dialog-save-failed-1.50.png".
        EXPECT_TRUE (saveScreenshot (picture, "dialog-" + juce::String (c.what).replaceCharacter (' ', '-') + "-" + juce::String (c.scale, 2) + ".png"));
        // The dialog's top-left 60 by 60 pixels, mapped from the content into the editor's
        // coordinates, which is what the rendered picture uses.
        const auto corner = editor->getLocalArea (&editor->content, dialog->getBounds().withSize (60, 60));
        int orange = 0;

        // A pixel counts when its red exceeds its green by more than 60: (230, 120, 40) counts,
        // mid grey (128, 128, 128) does not.
        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x)
                if (const auto p = picture.getPixelAt (x, y); (int) p.getRed() > (int) p.getGreen() + 60)
                    ++orange;

        EXPECT_EQ (orange, 0);

        // Answered with the keys: Return replaces the file, Escape keeps it;
        // either closes a notice. The keys are then back with the editor.
        EXPECT_TRUE (editor->getPeer()->handleKeyPress (juce::KeyPress (c.key)));
        // The key goes through the editor's window peer, as one from the window system would; the
        // wait covers both the question and any notice closing.
        ASSERT_TRUE (pumpUntil (closed));
        EXPECT_EQ (juce::parseXML (other)->getStringAttribute ("displayName"), c.displayName);
        EXPECT_TRUE (editor->hasKeyboardFocus (true));
    }

    // No plain letter answers the question: a stray key typed into the
    // editor replaces no file.
    ASSERT_TRUE (other.replaceWithText ("<PARAMS displayName=\"my own murk\"/>"));
    ASSERT_NE (askToReplace(), nullptr);

    // Each of r, c, R, C and space is sent as a key with no modifiers; none of them must count as
    // an answer.
    for (auto c : juce::String ("rcRC "))
        editor->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));

    // After the stray keys and a few rounds of messages the question is still open and the file
    // untouched; Escape then closes it.
    pumpMessages (3);
    EXPECT_NE (editor->getReplaceQuestion(), nullptr);
    EXPECT_EQ (juce::parseXML (other)->getStringAttribute ("displayName"), "my own murk");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil (closed));

    closeWindow (editor);
}

// Where the system has no file dialog, "Load preset from file…" shows the
// editor's own chooser: a dialog of the editor like the others, listing the
// user folder's preset files, answered with the keys.
TEST_F (PresetActionsTest, TheFileChooserIsADialogOfTheEditor)
{
    editor = std::make_unique<Editor> (processor);
    // Turning off the system dialog makes loadPresetFromFile open the editor's own chooser.
    editor->systemFileDialog = false;
    putOnDesktop (*editor);
    auto* peer = editor->getPeer();

    ASSERT_TRUE (userFolder.folder.createDirectory());
    // One preset file is written with cutoff 1234, next to a text file the chooser must not list.
    processor.setPresetInfo ("deep pad", {});
    setReal (processor, "filterCutoff", 1234.0f);
    ASSERT_TRUE (editor->writePresetFile (userFolder.folder, "deep pad"));
    const auto preset = userFolder.file ("deep pad.xml");
    ASSERT_TRUE (userFolder.file ("notes.txt").replaceWithText ("not a preset"));

    // Selecting position 5 first makes each round start from murk with a different cutoff, so a
    // load is seen in both the source and the values. EXPECT is used inside because the lambda
    // returns a value.
    const auto openChooser = [&]
    {
        editor->selectPresetByIndex (5);
        editor->loadPresetFromFile();
        auto* dialog = editor->getFileDialog();
        // The list is the browser's display component when it is a ListBox; otherwise null is
        // returned and the caller's check fails.
        auto* list = dialog != nullptr ? dynamic_cast<juce::ListBox*> (dialog->getBrowser().getDisplayComponent()) : nullptr;
        EXPECT_NE (list, nullptr);
        // The folder is read in the background, and then listed.
        EXPECT_TRUE (list != nullptr && pumpUntil ([list] { return list->getViewport()->getViewedComponent()->getHeight() > 0; }));
        return std::pair { dialog, list };
    };
    const auto closed = [this] { return editor->getFileDialog() == nullptr; };
    // True only when the source is the user file and the name is the one written into it.
    const auto loaded = [this, &preset] { return source() == "user:" + preset.getFullPathName() && name() == "deep pad"; };

    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setDisplayScale (scale);
        const auto [dialog, list] = openChooser();
        ASSERT_NE (list, nullptr);

        // Inside the editor, centred over it, in its look, holding back this
        // editor alone; only the preset file is listed, in the user folder.
        EXPECT_EQ (dialog->getParentComponent(), &editor->content);
        EXPECT_EQ (&dialog->getLookAndFeel(), &editor->lookAndFeel);
        EXPECT_LE (dialog->getBounds().getCentre().getDistanceFrom ({ 550, 340 }), 1) << dialog->getBounds().toString();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        // The browser's root is the user folder itself.
        EXPECT_EQ (dialog->getBrowser().getRoot(), userFolder.folder);
        // One row only: notes.txt is not offered.
        EXPECT_EQ (list->getListBoxModel()->getNumRows(), 1);
        ASSERT_EQ (dialog->getNumButtons(), 2);
        EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Load");
        EXPECT_EQ (dialog->getButton (1)->getButtonText(), "Cancel");
        // Load stays disabled until a file is chosen.
        EXPECT_FALSE (dialog->getButton (0)->isEnabled());
        EXPECT_TRUE (pumpUntil ([list] { return list->hasKeyboardFocus (false); }));

        // Down chooses the file; the picture shows it chosen.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        // Down goes to the list, which holds the keys; choosing a file enables Load.
        EXPECT_TRUE (pumpUntil ([dialog] { return dialog->getButton (0)->isEnabled(); }));
        EXPECT_TRUE (saveScreenshot (render (*editor), "file-chooser-" + juce::String (scale, 2) + ".png"));

        // Escape cancels: nothing loaded, the keys back with the editor.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        // Escape closes the chooser; the source is still murk from the selection openChooser made.
        ASSERT_TRUE (pumpUntil (closed));
        EXPECT_EQ (source(), "factory:murk.xml");
        EXPECT_TRUE (editor->hasKeyboardFocus (true));
    }

    // The remaining rounds all run at scale 1.
    editor->setDisplayScale (1.0f);

    // Return loads the file chosen with the arrows, or the one typed into
    // the name box; a double click loads the one clicked.
    const struct { const char* how; std::function<void (PresetFileDialog&, juce::ListBox&)> choose; } ways[] {
        { "Down and Return", [&] (PresetFileDialog&, juce::ListBox&)
          {
              // Down chooses the single row, then Return loads it.
              peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
              peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
          } },
        { "a name typed and Return", [&] (PresetFileDialog& dialog, juce::ListBox&)
          {
              // The browser's text field is looked up among its children; the last TextEditor
              // found is used.
              juce::TextEditor* nameBox = nullptr;
              for (auto* child : dialog.getBrowser().getChildren())
                  if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                      nameBox = box;
              ASSERT_NE (nameBox, nullptr);
              nameBox->grabKeyboardFocus();
              // The whole file name is typed, with its extension, into the field that now holds
              // the keys.
              for (auto c : juce::String ("deep pad.xml"))
                  peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
              peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
          } },
        { "a double click", [&] (PresetFileDialog&, juce::ListBox& list)
          {
              auto* row = list.getComponentForRowNumber (0);
              ASSERT_NE (row, nullptr);
              // Two clicks at the centre of the first row, sent through the editor.
              clickThrough (*editor, *row, row->getLocalBounds().getCentre(), 2);
          } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        const auto [dialog, list] = openChooser();
        ASSERT_NE (list, nullptr);
        way.choose (*dialog, *list);
        ASSERT_TRUE (pumpUntil (closed));
        EXPECT_TRUE (loaded()) << source() << " " << name();
        // The cutoff is back at the 1234 the file holds, after murk's own cutoff was loaded by
        // openChooser.
        EXPECT_NEAR (realValue (processor, "filterCutoff"), 1234.0f, 0.5f);
        EXPECT_TRUE (pumpUntil ([this] { return editor->hasKeyboardFocus (true); }));
    }

    // Closing the editor closes its chooser; nothing is loaded after.
    openChooser();
    // Murk is selected again so that any load after the editor is gone would show in the source.
    ASSERT_NE (editor->getFileDialog(), nullptr);
    editor->selectPresetByIndex (5);
    closeWindow (editor);
    pumpMessages (3);
    EXPECT_EQ (source(), "factory:murk.xml");
}

TEST_F (PresetActionsTest, AFailedWriteKeepsThePresetModifiedAndIsReported)
{
    open();
    editor->selectPresetByIndex (5);
    modify();

    // The folder cannot be made: a file stands where it should be.
    const auto blocker = userFolder.folder.getParentDirectory().getChildFile ("blocker");
    // Creating blocker/User must fail because blocker is a plain file, so the save cannot make its
    // folder.
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    setUserPresetFolderLocation (blocker.getChildFile ("User"));

    editor->savePreset (false);

    ASSERT_EQ (failures.size(), 1);
    // The report names the file the save would have written, under the folder it was pointed at.
    EXPECT_EQ (failures[0], blocker.getChildFile ("User").getChildFile ("murk.xml"));
    EXPECT_EQ (name(), "murk");
    EXPECT_EQ (source(), "factory:murk.xml");
    EXPECT_TRUE (dirty());
    EXPECT_EQ (strip().getPresetName(), "murk *");

    // Points the location back at the test's folder for what follows.
    setUserPresetFolderLocation (userFolder.folder);
}

TEST_F (PresetActionsTest, SaveAsAsksForANameAndWritesOnlyAConfirmedOne)
{
    tolerateX11Errors();
    open();
    editor->selectPresetByIndex (30);

    // Result 1 clicks Save and 0 clicks Cancel; a null file means nothing may be written. A blank
    // name writes nothing; a written name is trimmed for the display name ("My Bass/2") while its
    // stem follows presetFileName ("My Bass_2").
    const struct { int result; const char* typed; const char* file; const char* name; } cases[] {
        { 0, "cancelled", nullptr, "acid" },
        { 1, "   ", nullptr, "acid" },
        { 1, "  My Bass/2  ", "My Bass_2.xml", "My Bass/2" },
        { 1, "a:b*c?", "a_b_c_.xml", "a:b*c?" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Save-as opens the dialog and returns; the writing happens only when a button is clicked.
        editor->savePreset (true);

        auto* dialog = editor->getSaveDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Save preset");
        EXPECT_EQ (dialog->getNumButtons(), 2);
        EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Save");
        EXPECT_EQ (dialog->getButton (1)->getButtonText(), "Cancel");
        ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
        // The field starts with the current preset's name.
        EXPECT_EQ (dialog->getTextEditorContents ("name"), name());

        dialog->getTextEditor ("name")->setText (c.typed);
        dialog->getButton (c.result == 1 ? "Save" : "Cancel")->triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));

        if (c.file == nullptr)
        {
            EXPECT_EQ (userFolder.folder.findChildFiles (juce::File::findFiles, false).size(), 0);
            EXPECT_EQ (name(), c.name);
        }
        else
        {
            const auto file = userFolder.file (c.file);
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("displayName"), c.name);
            EXPECT_EQ (name(), c.name);
            EXPECT_EQ (source(), "user:" + file.getFullPathName());
        }
    }

    // A dialog that replaces an earlier one is not closed by the earlier one's end.
    editor->savePreset (true);
    // The second call replaces the open dialog; pumping lets the first one's closing run, and the
    // editor must still show the second.
    editor->savePreset (true);
    auto* second = editor->getSaveDialog();
    pumpMessages (3);
    EXPECT_EQ (editor->getSaveDialog(), second);
    second->getTextEditor ("name")->setText ("second");
    second->getButton ("Save")->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));
    EXPECT_TRUE (userFolder.file ("second.xml").existsAsFile());

    // The dialog of an editor that is closed goes with it and writes nothing.
    const auto filesBefore = userFolder.folder.findChildFiles (juce::File::findFiles, false).size();
    // Destroying the editor with its dialog open must close that dialog, write no file and leave
    // no modal component.
    editor->savePreset (true);
    ASSERT_NE (editor->getSaveDialog(), nullptr);
    editor.reset();
    pumpMessages (3);
    EXPECT_EQ (userFolder.folder.findChildFiles (juce::File::findFiles, false).size(), filesBefore);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The name field takes as long a name as a save leaves room for, and no more.
TEST_F (PresetActionsTest, SaveAsTakesNoLongerNameThanASaveLeavesRoomFor)
{
    tolerateX11Errors();
    open();
    editor->savePreset (true);

    auto* dialog = editor->getSaveDialog();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);

    field->selectAll();
    // Fifty characters past the limit are offered and the field keeps exactly maxPresetNameLength;
    // "more" at the limit adds nothing.
    field->insertTextAtCaret (juce::String::repeatedString ("n", VorlapsAudioProcessor::maxPresetNameLength + 50));
    EXPECT_EQ (field->getText().length(), VorlapsAudioProcessor::maxPresetNameLength);
    field->insertTextAtCaret ("more");
    EXPECT_EQ (field->getText().length(), VorlapsAudioProcessor::maxPresetNameLength);

    dialog->getButton ("Cancel")->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));
}

// A state the processor takes with its root at the most attributes it may
// hold, saved as a user preset (which adds the preset's name there), loads
// back from its file with the same sound.
TEST_F (PresetActionsTest, AStateAtTheLimitComesBackFromItsPresetFile)
{
    open();
    juce::StringArray reports;
    editor->reportLoadFailure = [&] (const juce::File&, const juce::String& reason) { reports.add (reason); };

    // The most root attributes taken, counted down from as many as an element may hold.
    int taken = vorlaps::safexml::maxAttributesPerElement;
    // Counts down from the most attributes an element may hold: each try builds a PARAMS root with
    // that many attributes a0, a1, … plus one cutoff parameter, turns it into a state chunk and
    // restores it. The loop stops at the first count the processor accepts.
    for (; taken > 0; --taken)
    {
        juce::String xml ("<PARAMS");
        for (int i = 0; i < taken; ++i)
            xml << " a" << i << "=\"x\"";
        xml << "><PARAM id=\"filterCutoff\" value=\"1234\"/></PARAMS>";

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
        // Cleared before each try, so a set flag afterwards comes from this restore alone.
        processor.stateJustRestored = false;
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        if (processor.stateJustRestored.load())
            break;
    }

    // At least one count must have been accepted, or the test has nothing to save.
    ASSERT_GT (taken, 0);
    // A 200-character name makes a file name of 204 bytes with ".xml", within the usual 255-byte
    // limit.
    processor.setPresetName (juce::String::repeatedString ("n", 200));
    editor->savePreset (false);
    const auto saved = snapshot();
    const auto file = userFolder.file ((juce::String::repeatedString ("n", 200) + ".xml").toRawUTF8());
    ASSERT_TRUE (file.existsAsFile());

    // Position 40 changes the values, so an equal snapshot afterwards comes from the file.
    editor->selectPresetByIndex (40);
    ASSERT_NE (snapshot(), saved);

    editor->loadPresetFile (file);
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("; ");
    EXPECT_EQ (snapshot(), saved);
}

// A preset name may be longer than a file name: the file takes a shorter name,
// cut between two characters, and the preset keeps its whole name.
TEST_F (PresetActionsTest, ALongNameIsSavedWholeUnderAShorterFileName)
{
    // Letters beyond ASCII stay in the file name where the C library counts
    // them as letters, as under a host that sets the user's locale.
    struct ScopedCharacterLocale
    {
        // The current LC_CTYPE name is copied into a string before the change, since the pointer
        // setlocale returns may be overwritten by the next call; the destructor restores it.
        explicit ScopedCharacterLocale (const char* name) : before (std::setlocale (LC_CTYPE, nullptr)) { std::setlocale (LC_CTYPE, name); }
        ~ScopedCharacterLocale() { std::setlocale (LC_CTYPE, before.c_str()); }
        std::string before;
    } utf8 ("C.UTF-8");

    open();
    juce::StringArray reports;
    editor->reportLoadFailure = [&] (const juce::File&, const juce::String& reason) { reports.add (reason); };
    const auto letters = [] (const char* utf8Letter, int count)
    {
        return juce::String::repeatedString (juce::String::fromUTF8 (utf8Letter), count);
    };
    // Every name below is exactly this many characters long.
    const auto max = VorlapsAudioProcessor::maxPresetNameLength;

    // After the "a" the limit falls inside a letter of two, three or four
    // bytes. Each name's stem, were it not cut, is the name itself or
    // underscores alone.
    const struct { const char* what; juce::String name, uncutStem; } cases[] {
        { "two-byte letters",   "a" + letters ("\xc3\xa9", max - 1), {} },
        { "three-byte letters", "a" + letters ("\xe9\x9f\xb3", max - 1), {} },
        { "four-byte letters",  "a" + letters ("\xf0\x90\x90\x80", max - 1), {} },
        { "signs",              letters ("/", max), letters ("_", max) },
    };

    // For the "a" cases the uncut stem is the name; for the slashes it is as many underscores.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (c.name.length(), max);
        // The folder is emptied each round, so the one file found is the one just written.
        ASSERT_TRUE (userFolder.folder.deleteRecursively() && userFolder.folder.createDirectory());
        processor.setPresetInfo (c.name, {});

        ASSERT_TRUE (editor->writePresetFile (userFolder.folder, c.name));
        const auto files = userFolder.folder.findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (files.size(), 1);
        const auto& file = files.getReference (0);
        const auto stem = file.getFileNameWithoutExtension();
        EXPECT_TRUE (failures.isEmpty());
        // The whole file name, stem and ".xml", must fit in 255 bytes.
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        // The cut is made by presetFileName itself, so the stem on disk is what it returns.
        EXPECT_EQ (stem, presetFileName (c.name));
        EXPECT_TRUE (stem.isNotEmpty());

        // The stem is the longest start of the uncut stem that fits.
        const auto uncut = c.uncutStem.isNotEmpty() ? c.uncutStem : c.name;
        // The stem must be a start of the uncut stem, and one more character must take it past
        // maxPresetFileStemBytes. Were the limit 10 bytes with three-byte letters, "a" plus three
        // letters fills exactly 10 and a fourth would need 13, so the stem ends there.
        EXPECT_TRUE (uncut.startsWith (stem));
        EXPECT_GT (uncut.substring (0, stem.length() + 1).getNumBytesAsUTF8(), (size_t) maxPresetFileStemBytes);
        EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("displayName"), c.name);
        EXPECT_EQ (name(), c.name);

        // Loaded back, it has its whole name.
        editor->selectPresetByIndex (5);
        editor->loadPresetFile (file);
        EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("; ");
        EXPECT_EQ (name(), c.name);
        EXPECT_EQ (source(), "user:" + file.getFullPathName());
    }
}

TEST_F (PresetActionsTest, SaveAsTakesTheTypedNameAndOpensOverTheEditor)
{
    open();
    // Away from the display's centre, so a dialog centred on the screen fails the check below.
    editor->setTopLeftPosition (40, 30);   // away from the display's centre
    putOnDesktop (*editor);
    processor.setPresetInfo ({}, {});

    for (const auto* typed : { "My Bass 1", "x" })
    {
        SCOPED_TRACE (typed);
        editor->savePreset (true);

        auto* dialog = editor->getSaveDialog();
        ASSERT_NE (dialog, nullptr);
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);

        // The field has the keys, with the proposed name selected.
        ASSERT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false); }))
            << "focused: " << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                   ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("none"));
        // The whole proposed name is selected, so typing replaces it.
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));
        EXPECT_LE (dialog->getScreenBounds().getCentre().getDistanceFrom (editor->getScreenBounds().getCentre()), 1)
            << dialog->getScreenBounds().toString() << " over " << editor->getScreenBounds().toString();

        // A click on the dialog's message leaves the keys in the field.
        auto* peer = dialog->getPeer();
        ASSERT_NE (peer, nullptr);
        // The click goes through the dialog's peer's top component to a point 30 pixels down, over
        // the message.
        clickThrough (peer->getComponent(), *dialog, { dialog->getWidth() / 2, 30 });
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));

        // Whatever the dialog posted as it opened (the field's own update of
        // its text among it) has run, as it has before a user types.
        bool settled = false;
        // Messages run in the order posted, so once this one has run everything the dialog posted
        // earlier has run too.
        juce::MessageManager::callAsync ([&settled] { settled = true; });
        ASSERT_TRUE (pumpUntil ([&settled] { return settled; }));

        // Typed into the window, as the window system delivers the keys.

        for (auto c : juce::String (typed))
            peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));

        // The typed text replaced the selected proposed name rather than being added to it.
        EXPECT_EQ (field->getText(), typed);
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([this] { return editor->getSaveDialog() == nullptr; }));

        const auto file = userFolder.file (juce::String (typed) + ".xml");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (name(), typed);
        EXPECT_EQ (strip().getPresetName(), typed);

        // The keys are back with the editor.
        EXPECT_TRUE (pumpUntil ([this] { return editor->hasKeyboardFocus (true); }));
    }

    closeWindow (editor);
}

TEST_F (PresetActionsTest, RenameChangesOnlyTheName)
{
    open();
    editor->selectPresetByIndex (5);
    modify();

    // The typed name is trimmed; rename changes neither the source nor the flag.
    strip().beginRename();
    strip().getRenameEditor()->setText ("  dark murk ");
    strip().commitRename();

    EXPECT_EQ (name(), "dark murk");
    EXPECT_EQ (source(), "factory:murk.xml");
    EXPECT_TRUE (dirty());
    EXPECT_EQ (strip().getPresetName(), "dark murk *");

    // A quick save now writes the new name's file.
    editor->savePreset (false);
    // The quick save names its file after the new name; murk.xml is never written.
    EXPECT_TRUE (userFolder.file ("dark murk.xml").existsAsFile());
    EXPECT_FALSE (userFolder.file ("murk.xml").exists());
}

TEST_F (PresetActionsTest, RevealShowsTheUserFolderCreatingItFirst)
{
    open();
    // The folder is missing at first; reveal creates it, then the scoped folder records what was
    // revealed.
    ASSERT_FALSE (userFolder.folder.exists());
    strip().handleMenuResult (widgets::PresetNavStrip::revealFolderItem);

    ASSERT_EQ (userFolder.revealed.size(), 1);
    EXPECT_EQ (userFolder.revealed[0], userFolder.folder);
    EXPECT_TRUE (userFolder.folder.isDirectory());

    // The settings panel's reveal adds a second record.
    editor->settingsPanel.onRevealFolder();
    EXPECT_EQ (userFolder.revealed.size(), 2);
}

//==============================================================================
TEST_F (PresetActionsTest, WrittenFileFormat)
{
    open();
    editor->selectPresetByIndex (2);   // a factory file that omits six parameters
    editor->savePreset (false);

    // The file is named after the entry's display name.
    const auto file = userFolder.file ("init pd.xml");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // The XML declaration comes first, followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // A UTF-8 byte-order mark would begin with 0xEF.
    EXPECT_NE ((unsigned char) static_cast<const char*> (bytes.getData())[0], 0xEF);   // no byte-order mark
    // With every CRLF removed no LF is left, so each line break is CRLF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));                   // CRLF only

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("displayName"), "init pd");

    // Every parameter, once, with a value.
    std::set<juce::String> ids;
    // The set collapses repeated ids, so equal counts of the set, the processor's parameters and
    // the child elements mean each parameter appears once and nothing else does, even when the
    // factory file left some out.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        EXPECT_TRUE (param->hasAttribute ("value")) << param->getStringAttribute ("id");
        ids.insert (param->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids.size(), processor.parameterList.size());
    EXPECT_EQ (xml->getNumChildElements(), (int) processor.parameterList.size());

    // JUCE's default text format, exactly.
    EXPECT_EQ (text, xml->toString());
}

TEST_F (PresetActionsTest, ReadingASavedFileBackRestoresTheSound)
{
    open();
    editor->selectPresetByIndex (8);

    // Several parameters are changed in real units before the save.
    const struct { const char* id; float value; } edits[] {
        { "filterCutoff", 1234.0f }, { "driveEnabled", 0.0f }, { "subRouting", 1.0f },
        { "octave", 4.0f }, { "lfoSyncBpm", 90.0f }, { "glideTime", 0.3f }, { "outputGain", -9.0f },
    };

    for (const auto& e : edits)
        setReal (processor, e.id, e.value);

    processor.setPresetName ("round trip");
    editor->savePreset (false);
    const auto saved = snapshot();
    const auto file = userFolder.file ("round trip.xml");
    ASSERT_TRUE (file.existsAsFile());

    editor->selectPresetByIndex (40);
    // Position 40 must differ from the saved sound, or the reload would prove nothing.
    ASSERT_NE (snapshot(), saved);

    editor->loadPresetFile (file);
    EXPECT_EQ (snapshot(), saved);
    EXPECT_EQ (name(), "round trip");
    EXPECT_EQ (source(), "user:" + file.getFullPathName());
    EXPECT_FALSE (dirty());
    EXPECT_EQ (editor->getCurrentPresetIndex(), 40);   // loading a file keeps the factory position
    EXPECT_EQ (strip().getPresetName(), "round trip");
}

TEST_F (PresetActionsTest, LoadingFilesNamesThePreset)
{
    open();
    editor->selectPresetByIndex (5);
    ASSERT_TRUE (userFolder.folder.createDirectory());

    // A missing displayName names the preset after the file stem. An empty one leaves the name
    // empty and the strip shows the catalogue's name at position 5, murk. A root other than PARAMS
    // still loads and is named after the stem.
    const struct { const char* file; const char* root; const char* name; const char* shown; } cases[] {
        { "Deep Pad.xml", "<PARAMS>", "Deep Pad", "Deep Pad" },
        { "named.xml", "<PARAMS displayName=\"Night Lead\">", "Night Lead", "Night Lead" },
        { "empty name.xml", "<PARAMS displayName=\"\">", "", "murk" },
        { "other root.xml", "<preset>", "other root", "other root" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The closing tag matches the root, so every file is well formed.
        const juce::String closing = juce::String (c.root).startsWith ("<PARAMS") ? "</PARAMS>" : "</preset>";
        const auto file = userFolder.file (c.file);
        ASSERT_TRUE (file.replaceWithText (juce::String (c.root) + "<PARAM id=\"filterCutoff\" value=\"555.0\"/>" + closing));
        // The cutoff is moved away first, so 555 afterwards shows the file was read.
        setReal (processor, "filterCutoff", 9000.0f);

        editor->loadPresetFile (file);
        EXPECT_NEAR (realValue (processor, "filterCutoff"), 555.0f, 0.5f);
        EXPECT_EQ (name(), c.name);
        EXPECT_EQ (source(), "user:" + file.getFullPathName());
        EXPECT_EQ (strip().getPresetName(), c.shown);
    }
}

TEST_F (PresetActionsTest, RefusedFilesChangeNothingAndAreReportedWithTheReason)
{
    open();
    juce::Array<std::pair<juce::File, juce::String>> reports;
    editor->reportLoadFailure = [&] (const juce::File& file, const juce::String& reason) { reports.add ({ file, reason }); };

    editor->selectPresetByIndex (5);
    modify();
    ASSERT_TRUE (userFolder.folder.createDirectory());

    // The deep file opens 100000 elements it never closes; the large one is a valid preset
    // followed by 1 << 20 (1048576) spaces.
    const auto deep = "<PARAMS><PARAM id=\"drive\" value=\"20.0\"/>" + juce::String::repeatedString ("<x>", 100000);
    const auto preset = juce::String ("<PARAMS><PARAM id=\"drive\" value=\"20.0\"/></PARAMS>");
    const auto large = preset + juce::String::repeatedString (" ", 1 << 20);

    // Each refused file must give exactly this reason; a repeated attribute counts as no XML
    // document, and the last file holds 200000 quote characters in one attribute.
    const struct { const char* file; juce::String content; const char* reason; } cases[] {
        { "not xml.xml", "this is not xml", "It is not an XML document." },
        { "empty.xml", "", "It is not an XML document." },
        { "other.xml", "<settings><value name=\"x\"/></settings>", "It holds no Vorlaps parameters." },
        { "unknown ids.xml", "<PARAMS displayName=\"x\"><PARAM id=\"noSuchThing\" value=\"1\"/></PARAMS>", "It holds no Vorlaps parameters." },
        { "deep.xml", deep, "Its elements nest deeper than 64 levels." },
        { "large.xml", large, "The file is larger than 1 MB; a preset is a few KB." },
        { "repeated.xml", "<PARAMS><PARAM id=\"drive\" value=\"2.0\" value=\"20.0\"/></PARAMS>", "It is not an XML document." },
        { "unsaveable.xml", "<PARAMS><PARAM id=\"drive\" value=\"20.0\"/><x a='" + juce::String::repeatedString ("\"", 200000) + "'/></PARAMS>",
          "It holds far more elements, attributes or text than a preset." },
    };

    // Taken once after the edit; every refused load must leave all of it as it is.
    const auto before = snapshot();
    const auto shown = strip().getPresetName();
    const auto position = strip().positionText();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = userFolder.file (c.file);
        ASSERT_TRUE (file.replaceWithText (c.content));
        // Cleared each round, so exactly one report per file is checked.
        reports.clearQuick();

        editor->loadPresetFile (file);
        pumpMessages (3);
        EXPECT_EQ (snapshot(), before);
        EXPECT_EQ (name(), "murk");
        EXPECT_EQ (source(), "factory:murk.xml");
        EXPECT_TRUE (dirty());
        EXPECT_EQ (strip().getPresetName(), shown);
        EXPECT_EQ (strip().positionText(), position);

        ASSERT_EQ (reports.size(), 1);
        EXPECT_EQ (reports[0].first, file);
        EXPECT_EQ (reports[0].second, c.reason);
    }

    // A file that is gone by the time it is read is reported too; no file
    // (a cancelled chooser) is not.
    reports.clearQuick();
    // An empty File stands for a cancelled chooser and is not reported.
    editor->loadPresetFile (juce::File());
    EXPECT_TRUE (reports.isEmpty());
    // This file was never created, so reading it fails.
    editor->loadPresetFile (userFolder.file ("gone.xml"));
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0].second, "The file could not be read.");
    EXPECT_EQ (source(), "factory:murk.xml");
    EXPECT_EQ (strip().getPresetName(), "murk *");

    // The warning names the file and gives the reason, as a failed save does.
    EXPECT_EQ (Editor::loadFailureMessage (juce::File ("/home/me/presets/deep.xml"), "Its elements nest deeper than 64 levels."),
               "The preset could not be loaded from\n/home/me/presets/deep.xml\nIts elements nest deeper than 64 levels.");
}

TEST_F (PresetActionsTest, BrowseOpensTheBrowserView)
{
    open();
    // The editor opens on the synth view.
    EXPECT_EQ (editor->getCurrentView(), synthView);

    strip().browseButton.triggerClick();
    pumpMessages (2);
    EXPECT_EQ (editor->getCurrentView(), browserView);
    EXPECT_TRUE (editor->header.isVisible());

    // Stepping from the browser's view still works and leaves the view alone.
    editor->header.onNext();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 2);
    EXPECT_EQ (editor->getCurrentView(), browserView);
}
