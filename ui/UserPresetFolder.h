#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorlaps::ui
{

// The roaming application-data folder, then "Vorlaps", then "User"; created
// with its parents when missing (a failure to create it is ignored).
juce::File userPresetFolder();

// Shows the user preset folder (created when missing) in the file manager.
void revealUserPresetFolder();

// The folder userPresetFolder() names by default.
juce::File defaultUserPresetFolder();

// Points userPresetFolder() at another folder (an empty juce::File brings
// back the default).
void setUserPresetFolderLocation (const juce::File& folder);

// What revealUserPresetFolder() does with the folder: by default
// juce::File::revealToUser. An empty function brings the default back.
void setUserPresetFolderRevealer (std::function<void (const juce::File&)> revealer);

// The file name stem of a preset name: the trimmed name with every character
// other than a letter, a digit, a space, '-', '.' or '_' turned into '_';
// "preset" when the trimmed name is empty or dots alone. A leading dot, which
// would hide the file, becomes '_'. A stem that Windows reserves for a device
// ("CON", "nul.x", "COM1" ...) gets a leading '_'. A stem longer than
// maxPresetFileStemBytes as UTF-8 is cut to that length between two
// characters; the preset keeps its whole name inside the file.
juce::String presetFileName (const juce::String& name);

// A file name holds at most 255 bytes; the stem leaves room for ".xml" and
// for the temporary file that a save writes beside it first (the stem with
// a leading dot, "_temp" and a number).
constexpr int maxPresetFileStemBytes = 200;

} // namespace vorlaps::ui
