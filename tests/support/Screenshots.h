#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Where the tests' pictures go: $VORLAPS_SCREENSHOT_DIR, else "screenshots" in
// the working folder (ctest runs in the build's tests folder).
inline juce::File screenshotFolder()
{
    if (const char* dir = std::getenv ("VORLAPS_SCREENSHOT_DIR"); dir != nullptr && *dir != 0)
        return juce::File::getCurrentWorkingDirectory().getChildFile (dir);

    return juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
}

// Writes an image as a PNG into the screenshot folder.
inline ::testing::AssertionResult saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = screenshotFolder();

    if (! folder.createDirectory())
        return ::testing::AssertionFailure() << "cannot create " << folder.getFullPathName();

    const auto file = folder.getChildFile (name);
    file.deleteFile();

    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, out))
        return ::testing::AssertionFailure() << "cannot encode " << name;

    return ::testing::AssertionSuccess();
}

// The editor's grain over a flat colour adds at most 6 and takes away at most
// 9/255 of it: the colour within that band.
inline bool underGrain (juce::Colour actual, juce::Colour flat)
{
    const auto inBand = [] (int a, int f) { return a >= f - 2 && a <= f + 7; };
    return actual.getAlpha() == 255
        && inBand (actual.getRed(), flat.getRed())
        && inBand (actual.getGreen(), flat.getGreen())
        && inBand (actual.getBlue(), flat.getBlue());
}
