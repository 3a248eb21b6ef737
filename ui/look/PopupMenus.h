#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorlaps::ui
{

// Shows a pop-up menu at `target`, drawn in the target's look and feel (inside
// the editor: the editor's, as its drop-down lists are). `onResult` runs only
// while the target still exists.
void showMenuFor (juce::PopupMenu menu, juce::Component& target, std::function<void (int result)> onResult);

} // namespace vorlaps::ui
