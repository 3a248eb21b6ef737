#include "ui/PresetFileDialog.h"

namespace vorlaps::ui
{

namespace
{
    constexpr int browserWidth = 560;
    constexpr int browserHeight = 320;
} // namespace

PresetFileDialog::PresetFileDialog (const juce::File& folder, juce::Component& editor)
    : EditorDialog ("Load Vorlaps preset", {}, editor),
      browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, &filter, nullptr)
{
    browser.setSize (browserWidth, browserHeight);
    browser.addListener (this);
    addCustomComponent (&browser);
    addButton ("Load", loadResult, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The list takes the keys first: the arrows choose a file, Return loads it.
    if (auto* list = dynamic_cast<juce::Component*> (browser.getDisplayComponent()))
        list->setExplicitFocusOrder (1);

    // The name box keeps Return (it loads the file named there) but not
    // Escape, which cancels here as in every dialog of the editor.
    for (auto* child : browser.getChildren())
        if (auto* nameBox = dynamic_cast<juce::TextEditor*> (child))
            nameBox->onEscapeKey = [this] { dismiss (0); };

    selectionChanged();
}

PresetFileDialog::~PresetFileDialog()
{
    // Hidden first, so that the keys leave the browser before it goes.
    setVisible (false);
    browser.removeListener (this);
}

juce::File PresetFileDialog::getChosenFile() const
{
    if (chosen != juce::File())
        return chosen;

    return browser.currentFileIsValid() ? browser.getSelectedFile (0) : juce::File();
}

void PresetFileDialog::selectionChanged()
{
    if (auto* load = getButton ("Load"))
        load->setEnabled (browser.currentFileIsValid());
}

void PresetFileDialog::fileDoubleClicked (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    chosen = file;
    dismiss (loadResult);
}

} // namespace vorlaps::ui
