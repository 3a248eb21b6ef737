#include "ui/look/PopupMenus.h"

namespace vorlaps::ui
{

void showMenuFor (juce::PopupMenu menu, juce::Component& target, std::function<void (int result)> onResult)
{
    menu.setLookAndFeel (&target.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::Component::SafePointer<juce::Component> (&target),
                         onResult = std::move (onResult)] (int result)
                        {
                            if (safe != nullptr && onResult)
                                onResult (result);
                        });
}

} // namespace vorlaps::ui
