#pragma once

#include <juce_core/juce_core.h>

namespace vorlaps::ui
{

// The roaming application-data folder, then "Vorlaps", then "User"; created
// with its parents when missing (a failure to create it is ignored).
juce::File userPresetFolder();

// Shows the user preset folder (created when missing) in the file manager.
void revealUserPresetFolder();

} // namespace vorlaps::ui
