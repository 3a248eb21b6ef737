#pragma once

#include "ui/EditorDialog.h"

namespace vorlaps::ui
{

// "Load preset from file…" where the system has no file dialog of its own:
// a dialog of the editor holding JUCE's file browser, which lists the preset
// files ("*.xml") of a folder, with Load and Cancel. Load, Return, or a
// double click on a file closes it with loadResult and the file chosen;
// Cancel or Escape closes it with 0. The list has the keys at first; a file
// name typed into the browser's name box is chosen as well.
class PresetFileDialog final : public EditorDialog,
                               private juce::FileBrowserListener
{
public:
    static constexpr int loadResult = 1;

    PresetFileDialog (const juce::File& folder, juce::Component& editor);
    ~PresetFileDialog() override;

    // The file that the dialog closed with, or the one chosen so far; an
    // empty juce::File while no existing file is chosen.
    juce::File getChosenFile() const;

    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    juce::WildcardFileFilter filter { "*.xml", "*", "Vorlaps presets" };
    juce::FileBrowserComponent browser;
    juce::File chosen;
};

} // namespace vorlaps::ui
