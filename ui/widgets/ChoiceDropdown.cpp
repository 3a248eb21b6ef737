/*
 * Builds a combo box for one choice parameter and keeps it in step through JUCE's combo-box
 * attachment. The constructor fills the items, then attaches, and preferredWidth measures those
 * items so a card can size the box to its longest choice.
 */
#include "ui/widgets/ChoiceDropdown.h"

#include "ui/look/TextStyles.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    constexpr int chromeWidth = 42;
    constexpr int minimumWidth = 88;
} // namespace

ChoiceDropdown::ChoiceDropdown (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                const juce::String& name)
{
    combo.setWantsKeyboardFocus (true);
    combo.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    combo.setTitle (name);
    combo.setTooltip (name);
    combo.setHelpText ("Choose " + name.toLowerCase() + ".");
    combo.setJustificationType (juce::Justification::centredLeft);
    // The wheel never changes the choice; only a click or the keyboard does.
    combo.setScrollWheelEnabled (false);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (parameterId)))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            const auto text = choice->choices[i].toUpperCase();

            // An empty choice name gets no item. Every other choice keeps id i + 1, because the
            // attachment maps item ids to choice indices and a ComboBox id of 0 means no
            // selection.
            if (text.isNotEmpty())
                combo.addItem (text, i + 1);
        }
    }

    addAndMakeVisible (combo);
    // Made after the items exist, so the attachment can select the parameter's current choice at
    // once.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterId, combo);
}

ChoiceDropdown::~ChoiceDropdown()
{
    // The attachment goes before the combo box it is bound to.
    attachment.reset();
}

void ChoiceDropdown::resized()
{
    combo.setBounds (0, 0, getWidth(), getHeight());
}

int ChoiceDropdown::preferredWidth() const
{
    const auto font = makeFont (5);
    int widest = 0;

    for (int i = 0; i < combo.getNumItems(); ++i)
        widest = juce::jmax (widest, (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, combo.getItemText (i))));

    // A widest item of 30 pixels gives 72, so the floor of 88 applies; one of 60 pixels gives 102.
    return juce::jmax (widest + chromeWidth, minimumWidth);
}

} // namespace vorlaps::ui::widgets
