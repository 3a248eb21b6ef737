/*
 * Opens and closes change gestures on up to two parameters. A second parameter equal to the first
 * is dropped, so no parameter ever gets two nested gestures.
 */
#include "ui/widgets/DragGesture.h"

namespace vorlaps::ui::widgets
{

void DragGesture::begin (juce::AudioProcessorParameter* first, juce::AudioProcessorParameter* second)
{
    end();

    parameters = { first, second != first ? second : nullptr };
    open = true;

    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->beginChangeGesture();
}

void DragGesture::end()
{
    if (! open)
        return;

    open = false;

    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->endChangeGesture();

    parameters = {};
}

} // namespace vorlaps::ui::widgets
