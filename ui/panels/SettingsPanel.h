#pragma once

#include "ui/panels/TabButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vorlaps::ui::widgets
{

// Side panel with the display-scale choices, a button that shows the user
// preset folder, and the version lines.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();
    ~SettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Ticks the scale button whose step equals the scale, and no other.
    void selectScaleButton (float scale);

    std::function<void (float)> onScaleChosen;
    std::function<void()> onRevealFolder;
    std::function<void()> onClose;

    juce::Label titleLabel;
    juce::TextButton closeButton;
    juce::Label displayLabel;
    std::array<TabButton, 4> scaleButtons;
    juce::Label presetsLabel;
    juce::TextButton revealButton;
    juce::Label aboutLabel;
    juce::Label versionLabel;
    juce::Label frameworkLabel;
    juce::Label taglineLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

} // namespace vorlaps::ui::widgets
