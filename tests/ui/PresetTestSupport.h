#pragma once

#include "ui/UserPresetFolder.h"

#include <juce_core/juce_core.h>

namespace vorlaps::ui::test
{

// Points the user preset folder at a fresh temporary folder, and makes
// "reveal" record the folder instead of opening a file manager, for as long
// as it lives.
class ScopedUserPresetFolder
{
public:
    ScopedUserPresetFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vorlaps-presets-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false)
                      .getChildFile ("User"))
    {
        setUserPresetFolderLocation (folder);
        setUserPresetFolderRevealer ([this] (const juce::File& f) { revealed.add (f); });
    }

    ~ScopedUserPresetFolder()
    {
        setUserPresetFolderRevealer (nullptr);
        setUserPresetFolderLocation ({});
        folder.getParentDirectory().deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
    juce::Array<juce::File> revealed;
};

} // namespace vorlaps::ui::test
