/*
 * Opens and closes the text editor in which a widget's value is typed, held in a caller-owned
 * unique_ptr so that resetting the pointer deletes the editor and takes it off its owner.
 */
#include "ui/widgets/InlineField.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui::widgets
{

void openInlineField (std::unique_ptr<juce::TextEditor>& field, juce::Component& owner, juce::Rectangle<int> bounds,
                      const juce::String& text, std::function<void()> commit, std::function<void()> cancel)
{
    field.reset();
    field = std::make_unique<juce::TextEditor>();

    auto& editor = *field;
    editor.setFont (makeFont (5));
    editor.setColour (juce::TextEditor::backgroundColourId, Palette::surface);
    editor.setColour (juce::TextEditor::textColourId, Palette::textBright);
    editor.setColour (juce::TextEditor::outlineColourId, Palette::accentBright);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, Palette::accentBright);
    editor.setBorder (juce::BorderSize<int> (1, 4, 1, 4));
    editor.setEscapeAndReturnKeysConsumed (true);

    editor.setText (text, false);
    editor.selectAll();
    editor.setBounds (bounds);

    // commit is copied here and moved only on the next line; in the other order onReturnKey would
    // get an empty function.
    editor.onReturnKey = commit;
    editor.onFocusLost = std::move (commit);
    editor.onEscapeKey = std::move (cancel);

    owner.addAndMakeVisible (editor);
    // Focus is requested only once the editor is added and visible, since a hidden component
    // cannot take it.
    editor.grabKeyboardFocus();
}

void closeInlineField (std::unique_ptr<juce::TextEditor>& field, juce::Component& owner)
{
    field.reset();
    owner.repaint();
}

} // namespace vorlaps::ui::widgets
