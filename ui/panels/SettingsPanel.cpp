/*
 * Builds the settings side panel: a header with a close button, four display-scale buttons, a
 * button for the user preset folder and three about lines, all stacked in one column by resized.
 * The panel decides nothing: the close, scale and reveal buttons only call onClose, onScaleChosen
 * and onRevealFolder, each checked for emptiness first. Which scale button is ticked is set from
 * outside through selectScaleButton, so a click leaves the ticks as they were until the owner
 * pushes the chosen scale back.
 */
#include "ui/panels/SettingsPanel.h"

#include "ui/DisplayScale.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui::widgets
{

namespace
{
    // Shared by all four scale buttons so they form one radio group.
    constexpr int scaleRadioGroup = 7331;

    void styleSectionLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (makeFont (6));
        label.setColour (juce::Label::textColourId, Palette::textPrimary);
        label.setJustificationType (juce::Justification::centredLeft);
        // The label lets clicks pass through to the panel beneath it.
        label.setInterceptsMouseClicks (false, false);
    }

    void styleBodyLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (makeFont (4));
        label.setColour (juce::Label::textColourId, Palette::textSecondary);
        label.setJustificationType (juce::Justification::topLeft);
        label.setInterceptsMouseClicks (false, false);
    }

    void describe (juce::Component& c, const juce::String& title, const juce::String& help)
    {
        c.setTitle (title);
        c.setHelpText (help);
    }

    // Top of area for a caption, 8 below it a row of the given height, then 16.
    void layoutSection (juce::Rectangle<int>& area, juce::Component& caption, juce::Rectangle<int>& row)
    {
        // Each call takes 68 px off the top of area: a 16-px caption, an 8-px gap, a 28-px row
        // handed back through the reference, then a 16-px gap.
        caption.setBounds (area.removeFromTop (16));
        area.removeFromTop (8);
        row = area.removeFromTop (28);
        area.removeFromTop (16);
    }
} // namespace

SettingsPanel::SettingsPanel()
    : scaleButtons { TabButton ("75"), TabButton ("100"), TabButton ("125"), TabButton ("150") }
{
    // Declared opaque because paint fills the whole panel, so JUCE need not paint what lies behind
    // it.
    setOpaque (true);

    styleSectionLabel (titleLabel, "SETTINGS");

    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    closeButton.setColour (juce::TextButton::textColourOnId, Palette::textBright);
    closeButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    closeButton.setWantsKeyboardFocus (true);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    describe (closeButton, "Close settings", "Close the settings panel.");
    closeButton.setTooltip ("Close settings");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    styleSectionLabel (displayLabel, "DISPLAY");

    for (size_t i = 0; i < scaleButtons.size(); ++i)
    {
        auto& button = scaleButtons[i];
        // The title and tooltip come from the step, not from the caption in the initialiser: a
        // step of 1.25 gives roundToInt (125.0) = 125 and "125% editor scale".
        const auto step = displayScaleSteps[i];
        const auto text = juce::String (juce::roundToInt (step * 100.0f)) + "% editor scale";

        // A click does not flip the state; the tick moves only when selectScaleButton runs, so a
        // scale the owner does not apply stays unticked.
        button.setClickingTogglesState (false);
        button.setRadioGroupId (scaleRadioGroup, juce::dontSendNotification);
        button.setTitle (text);
        button.setTooltip (text);
        button.onClick = [this, step]
        {
            if (onScaleChosen)
                onScaleChosen (step);
        };
    }

    styleSectionLabel (presetsLabel, "PRESETS");

    revealButton.setButtonText ("Reveal user folder");
    revealButton.setColour (juce::TextButton::buttonColourId, Palette::surface);
    revealButton.setColour (juce::TextButton::buttonOnColourId, Palette::surface);
    revealButton.setColour (juce::TextButton::textColourOffId, Palette::textBright);
    revealButton.setColour (juce::TextButton::textColourOnId, Palette::textBright);
    revealButton.setColour (juce::ComboBox::outlineColourId, Palette::hairline);
    revealButton.setWantsKeyboardFocus (true);
    revealButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    describe (revealButton, "Reveal user preset folder", "Open the folder used for user presets.");
    revealButton.setTooltip ("Reveal user preset folder");
    revealButton.onClick = [this]
    {
        if (onRevealFolder)
            onRevealFolder();
    };

    styleSectionLabel (aboutLabel, "ABOUT");
    styleBodyLabel (versionLabel, juce::String ("Vorlaps ") + JucePlugin_VersionString);
    styleBodyLabel (frameworkLabel, juce::SystemStats::getJUCEVersion());
    styleBodyLabel (taglineLabel, juce::String::fromUTF8 ("Phase distortion \xc2\xb7 ladder filter \xc2\xb7 sub oscillator."));

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (displayLabel);

    for (auto& button : scaleButtons)
        addAndMakeVisible (button);

    addAndMakeVisible (presetsLabel);
    addAndMakeVisible (revealButton);
    addAndMakeVisible (aboutLabel);
    addAndMakeVisible (versionLabel);
    addAndMakeVisible (frameworkLabel);
    addAndMakeVisible (taglineLabel);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::selectScaleButton (float scale)
{
    // approximatelyEqual absorbs float rounding in the caller's value; a scale that matches no
    // step leaves every button unticked.
    for (size_t i = 0; i < scaleButtons.size(); ++i)
        scaleButtons[i].setToggleState (juce::approximatelyEqual (scale, displayScaleSteps[i]),
                                        juce::dontSendNotification);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (Palette::well);
    g.setColour (Palette::modBlue);
    g.fillRect (0, 0, 2, h);
    g.setColour (Palette::hairline);
    g.fillRect (w - 1, 0, 1, h);
}

void SettingsPanel::resized()
{
    // A 16-px margin on every side; every section below is cut from this area from the top down,
    // so resizing one section moves all those under it.
    auto area = getLocalBounds().reduced (16);

    auto header = area.removeFromTop (24);
    closeButton.setBounds (header.removeFromRight (24).withSizeKeepingCentre (20, 20));
    titleLabel.setBounds (header.withSizeKeepingCentre (header.getWidth(), 16));

    area.removeFromTop (16);

    juce::Rectangle<int> row;
    layoutSection (area, displayLabel, row);

    // Four buttons share the row less three 4-px gaps. In a 280-px panel the row is 248 px, so
    // each button is (248 - 12) / 4 = 59 px; jmax keeps the width at zero on a panel too narrow
    // for its margins.
    const int buttonWidth = juce::jmax (0, (row.getWidth() - 12) / 4);

    for (auto& button : scaleButtons)
    {
        button.setBounds (row.removeFromLeft (buttonWidth));
        row.removeFromLeft (4);
    }

    layoutSection (area, presetsLabel, row);
    revealButton.setBounds (row);

    // The about section is laid out by hand: a caption, an 8-px gap, two 16-px lines, a 4-px gap,
    // then the tagline.
    aboutLabel.setBounds (area.removeFromTop (16));
    area.removeFromTop (8);
    versionLabel.setBounds (area.removeFromTop (16));
    frameworkLabel.setBounds (area.removeFromTop (16));
    area.removeFromTop (4);
    taglineLabel.setBounds (area.removeFromTop (16));
}

} // namespace vorlaps::ui::widgets
