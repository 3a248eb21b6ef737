/*
 * Defines the editor's look-and-feel overrides. Buttons and combo boxes get their backgrounds from
 * paintChipBackground, which treats a control as focused only when it is the globally focused
 * component, and the fonts come from makeFont. Popup menu items are drawn by LookAndFeel_V4,
 * except that V4's submenu arrow is dropped for titles ending with a marker string. Combo-box text
 * is laid out to leave room on the right for the chevron that drawComboBox strokes.
 */
#include "ui/Editor.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui
{

namespace
{
    bool isFocused (const juce::Component& c)
    {
        // Compares against the one keyboard-focused component, so a child that holds focus does
        // not count for its parent.
        return juce::Component::getCurrentlyFocusedComponent() == &c;
    }
} // namespace

void Editor::VorlapsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                       bool highlighted, bool down)
{
    // The colour argument is ignored, and the button's toggle state drives the on wash.
    paintChipBackground (g, juce::Rectangle<float> (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight()),
                         highlighted, down, button.getToggleState(), isFocused (button), button.isEnabled());
}

juce::Font Editor::VorlapsLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto text = button.getButtonText();
    const auto n = text.length();

    // A label is compact when the button is under 25 px high, when it has at most two characters,
    // or when it is upper case with up to five. For example, "MONO" on a 30 px button is compact,
    // but "Save" is not.
    const bool compact = buttonHeight < 25 || n <= 2 || (n <= 5 && text == text.toUpperCase());
    auto font = makeFont (compact ? 6 : 3);

    // Below 20 px the font height becomes the button height minus 8, with a floor of 8: an 18 px
    // button gets 10, and a 14 px one gets 8.
    if (buttonHeight < 20)
        font.setHeight ((float) juce::jmax (buttonHeight - 8, 8));

    return font;
}

void Editor::VorlapsLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // The disabled colour wins over hover and toggle.
    if (! button.isEnabled())
        g.setColour (Palette::textDisabled);
    else if (highlighted || button.getToggleState())
        g.setColour (Palette::textBright);
    else
        g.setColour (Palette::textPrimary);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Leaves 8 px on each side and keeps the text to one line.
    g.drawFittedText (button.getButtonText(),
                      8, 0, juce::jmax (button.getWidth() - 16, 0), juce::jmax (button.getHeight(), 0),
                      juce::Justification::centred, 1);
}

juce::Font Editor::VorlapsLookAndFeel::getAlertWindowTitleFont()   { return makeFont (1); }
juce::Font Editor::VorlapsLookAndFeel::getAlertWindowMessageFont() { return makeFont (3); }
juce::Font Editor::VorlapsLookAndFeel::getAlertWindowFont()        { return makeFont (3); }
juce::Font Editor::VorlapsLookAndFeel::getPopupMenuFont()          { return makeFont (3); }

bool Editor::VorlapsLookAndFeel::titleCarriesArrow (const juce::String& text)
{
    return text.trimEnd().endsWith (juce::String::fromUTF8 ("\xe2\x96\xb8"));
}

void Editor::VorlapsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    bool isSeparator, bool isActive, bool isHighlighted,
                                                    bool isTicked, bool hasSubMenu, const juce::String& text,
                                                    const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                    const juce::Colour* textColour)
{
    // Only the arrow flag changes: titles ending with the marker pass hasSubMenu as false, so V4
    // draws no arrow of its own for them.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                             hasSubMenu && ! titleCarriesArrow (text), text, shortcutKeyText,
                                             icon, textColour);
}

void Editor::VorlapsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                               int, int, int, int, juce::ComboBox& box)
{
    paintChipBackground (g, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                         box.isMouseOverOrDragging(), isButtonDown, false, isFocused (box), box.isEnabled());

    // The chevron is centred 14 px from the right edge and spans 8 px by 4 px. For example, at
    // width 120 and height 24 it covers x 102 to 110 and y 10 to 14.
    const auto x = (float) width - 14.0f;
    const auto y = (float) height * 0.5f;

    juce::Path chevron;
    chevron.startNewSubPath (x - 4.0f, y - 2.0f);
    chevron.lineTo (x, y + 2.0f);
    chevron.lineTo (x + 4.0f, y - 2.0f);

    g.setColour (box.isEnabled() ? Palette::textPrimary : Palette::textDisabled);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font Editor::VorlapsLookAndFeel::getComboBoxFont (juce::ComboBox&) { return makeFont (5); }

void Editor::VorlapsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Removing 30 px from the width keeps the label clear of the chevron, whose right end sits 10
    // px from the edge. The 8 px left inset matches the button text.
    label.setBounds (8, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));

    // Checked first, so that repeated layout passes leave an already left-centred label alone.
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}

// Returns the label's own font, so the font set by positionComboBoxText or by a caller is kept.
juce::Font Editor::VorlapsLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

juce::Font Editor::VorlapsLookAndFeel::getSliderPopupFont (juce::Slider&) { return makeFont (5); }

} // namespace vorlaps::ui
