/*
 * Renders the whole editor at scale 1 after a factory preset has been loaded and then edited. It
 * checks two header pixels in the snapshot and writes the image as a PNG into the screenshot
 * folder.
 */
#include "PresetTestSupport.h"
#include "support/Screenshots.h"
#include "UiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"

#include <cstdlib>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
} // namespace

TEST (HeaderScreenshot, EditorWithAModifiedFactoryPreset)
{
    ScopedSettingsLocation settings;
    ScopedUserPresetFolder userFolder;
    VorlapsAudioProcessor processor;
    Editor editor (processor);
    editor.setDisplayScale (1.0f);

    editor.selectPresetByIndex (7);
    auto* cutoff = processor.apvts.getParameter ("filterCutoff");
    // Scales the normalised cutoff by 0.9, which keeps it inside 0..1 and marks the preset as
    // modified.
    cutoff->setValueNotifyingHost (cutoff->getValue() * 0.9f);
    // The strip learns of the edit through posted messages, so the loop is pumped until the name
    // carries its modified mark before the snapshot is taken.
    ASSERT_TRUE (pumpUntil ([&] { return editor.header.presetStrip.getPresetName().endsWith (" *"); }));

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1100);

    // The header draws no panel: the editor's background shows between its parts.
    const auto between = image.getPixelAt (520, 32);
    EXPECT_LT (between.getRed(), 0x20) << describe (between);

    // The selected A half is filled with the accent ink.
    const auto a = image.getPixelAt (545, 24);
    EXPECT_LT (std::abs ((int) a.getGreen() - (int) Palette::accentInk.getGreen()), 12) << describe (a);

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("editor-header.png");
    // An image from an earlier run is removed first, because FileOutputStream appends to an
    // existing file rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
