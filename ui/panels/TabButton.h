#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlaps::ui::widgets
{

// A small toggle button drawn as a chip, its text in capitals.
class TabButton : public juce::Button
{
public:
    explicit TabButton (const juce::String& label);
    ~TabButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};

} // namespace vorlaps::ui::widgets
