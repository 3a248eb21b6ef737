#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vorlaps::ui
{

// The per-user settings file: JUCE's XML properties format with the keys
// "displayScale" (the editor), "fav_<preset xml>" (the preset browser) and,
// in the standalone program, the keys of JUCE's standalone holder and window.
//
// Several writers share the file, so every save first reads the file back
// and takes in whatever other writers stored since this object last read or
// wrote it; only the keys changed through this object overwrite theirs.
// Save through this class's save() and saveIfNeeded(), not through a
// juce::PropertiesFile reference (those are not virtual); the delayed save
// that a setValue starts and the save on destruction already do.
class SettingsFile : public juce::PropertiesFile
{
public:
    explicit SettingsFile (const juce::File& location);
    ~SettingsFile() override;

    bool save();
    bool saveIfNeeded();

private:
    void timerCallback() override;
    juce::StringPairArray readBack();

    juce::StringPairArray lastSynced;   // the file's content as last read or written here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

// The options every owner of the settings file opens it with.
juce::PropertiesFile::Options settingsFileOptions();

// The roaming application-data folder, then "Vorlaps", then "Vorlaps.settings".
juce::File defaultSettingsFileLocation();

// Where settings objects opened from now on live: the default location, or
// another file given to setSettingsFileLocation (an empty juce::File brings
// back the default).
juce::File settingsFileLocation();
void setSettingsFileLocation (const juce::File& file);

// The process's one settings object for the current location: every caller
// that asks while an earlier one still holds it receives the same object.
// The standalone program opens it first and lends it to JUCE's holder, so
// the editor, the preset browser and the holder all write through it.
std::shared_ptr<SettingsFile> openSettingsFile();

} // namespace vorlaps::ui
