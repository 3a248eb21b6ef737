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

                            // The menu's window may have taken the keys from the
                            // target's window, which the window system does not
                            // always hand back. When nothing holds them and the
                            // item opened no dialog of its own, they come back to
                            // the target, or the nearest component around it that
                            // takes keys. A dialog open in another instance's
                            // editor does not hold them back.
                            if (safe != nullptr && safe->isShowing()
                                && juce::Component::getCurrentlyFocusedComponent() == nullptr
                                && ! safe->isCurrentlyBlockedByAnotherModalComponent())
                                safe->grabKeyboardFocus();
                        });
}

} // namespace vorlaps::ui
