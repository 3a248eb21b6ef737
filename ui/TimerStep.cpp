/*
 * Walks a component tree depth-first and restarts each running timer it finds at that timer's
 * current interval.
 */
#include "ui/TimerStep.h"

namespace vorlaps::ui
{

void bringTimersIntoStep (juce::Component& root)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&root); timer != nullptr && timer->isTimerRunning())
        timer->startTimer (timer->getTimerInterval());

    for (auto* child : root.getChildren())
        bringTimersIntoStep (*child);
}

} // namespace vorlaps::ui
