#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlaps::ui
{

// Restarts every running timer of a component tree (the components that are
// timers too) at one instant, each at its own interval, so that the timers of
// one interval fall due together from then on: JUCE's timer thread then wakes
// the process once for all of them, where timers started at different moments
// each wake it on their own. Stopped timers stay stopped.
//
// Called from within a timer callback, every restart happens while the timer
// thread waits for that callback to finish, so no time passes for the timer
// thread between the first restart and the last: the timers are exactly in
// step, and stay so (timers that fall due in the same tick are re-armed in
// the same tick).
void bringTimersIntoStep (juce::Component& root);

} // namespace vorlaps::ui
