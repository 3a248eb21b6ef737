#include "ui/UserPresetFolder.h"

namespace vorlaps::ui
{

juce::File userPresetFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("Vorlaps")
                      .getChildFile ("User");

    if (! folder.isDirectory())
        (void) folder.createDirectory();

    return folder;
}

void revealUserPresetFolder()
{
    userPresetFolder().revealToUser();
}

} // namespace vorlaps::ui
