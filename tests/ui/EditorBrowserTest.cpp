#include "UiTestSupport.h"
#include "support/Screenshots.h"
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/views/BrowseView.h"

#include <cstdlib>

using namespace vorlaps;
using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
    int rowNamed (views::PresetList& list, const juce::String& name)
    {
        for (size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i]->displayName == name)
                return (int) i;

        return -1;
    }

    void clickAt (juce::Component& c, juce::Point<int> p)
    {
        c.mouseDown (mouseEvent (c, p.toFloat(), p.toFloat()));
    }

    class EditorBrowser : public ::testing::Test
    {
    protected:
        EditorBrowser()
        {
            settings.write ({ { "shouldMuteInput", "1" } });
            editor = std::make_unique<Editor> (processor);
        }

        views::BrowseView& browser() { return *editor->browse; }
        views::PresetList& list() { return *editor->browse->impl->list; }

        void selectRow (const juce::String& name)
        {
            const auto row = rowNamed (list(), name);
            ASSERT_GE (row, 0) << name;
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
    clickAt (list(), list().auditionBounds (row).getCentre());

    EXPECT_EQ (processor.getPresetName(), "before");
    EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
    EXPECT_EQ (editor->getCurrentView(), (int) browserView);
}

TEST_F (EditorBrowser, FavouriteAndDisplayScaleBothStayInTheFile)
{
    editor->header.onBrowse();
    selectRow ("murk");
    editor->browse->impl->toggleFavourite();
    editor->setDisplayScale (1.25f);
    editor->browse->impl->toggleFavourite();
    editor->browse->impl->toggleFavourite();

    auto stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "1");
    EXPECT_EQ (stored["displayScale"], "1.25");
    EXPECT_EQ (stored["shouldMuteInput"], "1");

    editor.reset();
    stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "1");
    EXPECT_EQ (stored["displayScale"], "1.25");
}

TEST_F (EditorBrowser, Screenshot)
{
    editor->setDisplayScale (1.0f);
    editor->header.onBrowse();
    selectRow ("bone china");
    clickAt (list(), list().auditionBounds (2).getCentre());
    list().mouseMove (mouseEvent (list(), { 300.0f, (float) list().rowBounds (3).getCentreY() }, {}));
    pumpMessages (2);

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1100);
    ASSERT_EQ (image.getHeight(), 680);

    const auto file = folder.getChildFile ("editor-browser.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
