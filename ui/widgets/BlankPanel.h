#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlaps::ui::widgets
{

// An empty section panel holding the place of a section that has no
// controls of its own yet.
class BlankPanel : public juce::Component
{
public:
    explicit BlankPanel (const juce::String& name);
    ~BlankPanel() override = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlankPanel)
};

} // namespace vorlaps::ui::widgets
