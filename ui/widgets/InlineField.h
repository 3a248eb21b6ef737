#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlaps::ui::widgets
{

// Opens the small text field in which a widget's value is typed, in `field`
// (replacing and deleting one already open there): value-chip colours and
// font, `text` all selected, at `bounds` inside `owner`, with the keyboard
// focus. Return and focus loss call `commit`, Escape calls `cancel`; both run
// from messages the field posts to itself after its own key or focus handling
// has returned, so they may delete it.
void openInlineField (std::unique_ptr<juce::TextEditor>& field, juce::Component& owner, juce::Rectangle<int> bounds,
                      const juce::String& text, std::function<void()> commit, std::function<void()> cancel);

// Deletes the field, if one is open, and repaints its owner.
void closeInlineField (std::unique_ptr<juce::TextEditor>& field, juce::Component& owner);

} // namespace vorlaps::ui::widgets
