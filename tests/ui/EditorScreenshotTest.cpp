/*
 * Renders the whole editor at each display scale step, checks its pixel size and a set of probe
 * points against the palette, and writes one PNG per scale. Probes are given in base (scale 1)
 * points and multiplied by the scale before sampling, so the same list serves every step. A row of
 * pixels is also checked for variation, to show the grain texture is drawn over the background.
 */
#include "UiTestSupport.h"
#include "support/Screenshots.h"

#include "processor/PluginProcessor.h"
#include "ui/DisplayScale.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"

#include <cstdlib>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
} // namespace

TEST (EditorScreenshot, WholeEditorAtEveryScale)
{
    ScopedSettingsLocation settings;
    VorlapsAudioProcessor processor;
    // A fixed rate and buffer size make the footer's text the same in every image.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    Editor editor (processor);

    // The footer shows the processor's figures from the first timer tick on.
    ASSERT_TRUE (pumpUntil ([&] { return juce::exactlyEqual (editor.footer.getSampleRate(), 44100.0); }));

    // The folder is created once and shared by all scales.
    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());

    // Places in base points, and the colour they show under the grain.
    const struct { const char* what; juce::Point<int> at; juce::Colour colour; } probes[] {
        { "header between parts",  { 520, 32 },  Palette::background },
        { "gap under the header",  { 550, 68 },  Palette::background },
        { "left page margin",      { 4, 372 },   Palette::background },
        { "oscillator 1 card",     { 150, 84 },  Palette::panel },
        { "filter panel",          { 596, 354 }, Palette::panel },   // its header row, right of the model box
        { "column gap",            { 292, 300 }, Palette::background },
        { "free space, column 3",  { 980, 572 }, Palette::background },
        { "matrix button body",    { 880, 618 }, Palette::surface },
        { "footer between texts",  { 500, 664 }, Palette::background },
        { "right page margin",     { 1096, 300 }, Palette::background },
    };

    // One editor is reused for every step, so this also covers switching scale in place.
    for (const auto scale : displayScaleSteps)
    {
        SCOPED_TRACE (scale);
        editor.setDisplayScale (scale);
        // Lets the resize and any repaint that follows it settle before the snapshot.
        pumpMessages (2);

        // The snapshot is taken at factor 1.0, so its pixel size is the editor's scaled size
        // itself.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto expectedSize = editorSizeForScale (scale);
        ASSERT_EQ (image.getWidth(), expectedSize.x);
        ASSERT_EQ (image.getHeight(), expectedSize.y);

        for (const auto& probe : probes)
        {
            // For example, at 1.25 the header probe at (520, 32) is sampled at (650, 40).
            const auto x = juce::roundToInt ((float) probe.at.x * scale);
            const auto y = juce::roundToInt ((float) probe.at.y * scale);
            const auto pixel = image.getPixelAt (x, y);
            EXPECT_TRUE (underGrain (pixel, probe.colour))
                << probe.what << " at " << x << ", " << y << ": " << describe (pixel) << " vs " << describe (probe.colour);
        }

        // The grain lies over everything: the background is not one flat colour.
        int flat = 0;
        // Compares each of the first 96 pixels on the row at base y 68 with the pixel at x 0. The
        // count reaches 96 only if all of them match.
        for (int x = 0; x < 96; ++x)
            flat += image.getPixelAt (x, juce::roundToInt (68.0f * scale)) == image.getPixelAt (0, juce::roundToInt (68.0f * scale)) ? 1 : 0;
        EXPECT_LT (flat, 96);

        // juce::String of the float gives names such as "editor-1.25.png".
        const auto file = folder.getChildFile ("editor-" + juce::String (scale) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}
