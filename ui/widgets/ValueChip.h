#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DragGesture.h"
#include "ui/widgets/PostOnce.h"

#include <memory>
#include <optional>

namespace vorlaps::ui::widgets
{

// The value text of a real value x of a parameter ("1.20 kHz", "−6.0 dB",
// "35%", "300 ms"); empty for an id without a rule of its own.
juce::String formatParameterValue (const juce::String& parameterId, double x);

// The real value that text typed into a chip names, for a chip that shows
// `shown`: a number alone is taken in the parameter's real unit; a number
// followed by a unit of the kind the chip shows (Hz and kHz or k, s and ms,
// dB, %, cents, semitones, degrees) is read in that unit; any other text
// after the number is ignored, and text without a number reads as 0. The
// sign that a chip shows for no level at all ("−∞") gives minus infinity.
// Nothing for text that names no value ("nan", "inf", an overflow).
std::optional<double> readTypedValue (const juce::String& typed, const juce::String& shown);

// A small read-out of one parameter in its own unit, and an editor of it:
// dragged vertically, stepped with the arrow keys and the wheel, typed into
// after a double-click or Return, toggled by a click or Space when the
// parameter is a switch. Dropping a modulation source on it assigns the
// source to the parameter's destination and marks the chip with a stripe in
// the source's colour.
class ValueChip : public juce::Component,
                  public juce::DragAndDropTarget
{
public:
    // Repaints the chip, on the message thread, when a parameter it shows changes.
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (ValueChip& c);
        void parameterChanged (const juce::String& parameterId, float newValue) override;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    ValueChip();
    ValueChip (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& caption);
    ~ValueChip() override;

    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& caption);
    void setCaption (const juce::String& text);
    void setFallbackText (const juce::String& text);

    juce::String displayText() const;
    int preferredWidth() const;

    // The preferred width for the widest text the parameter can show, worked
    // out once: a layout made with it holds whatever the value, so nothing
    // moves while a value changes. The preferred width for an unbound chip.
    int widestPreferredWidth() const;

    // Component
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    // DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    juce::String caption;
    juce::String fallbackText;
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::String paramId;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<ParamListener> listener;
    juce::StringArray listenedIds;
    std::unique_ptr<juce::TextEditor> inlineEditor;
    bool dragging = false;
    bool hover = false;
    bool dropHover = false;
    int dragStartY = 0;
    double dragStartValue = 0.0;
    juce::String modSourceId;
    juce::Colour modSourceColour;
    DragGesture gesture;   // closed by its own destructor when the chip goes mid-drag

    // On the message thread, after a value the chip shows has changed:
    // repaints, and has the owner lay its chips out again when the text
    // wants another width.
    void valueChanged();

private:
    int laidOutWidth = -1;
    mutable int widestWidth = -1;

    juce::String textAt (float normalised) const;
    juce::StringArray textsItCanShow() const;
    static int widestTextWidth (const juce::StringArray& texts);
    int widthFor (int valueWidth) const;

    bool isSwitch() const;
    juce::AudioParameterChoice* asChoice() const;
    double realValue() const;
    void unregisterListener();

    void toggleSwitch();
    void nudgeNormalised (double delta);
    void stepChoice (int step);
    void writeNormalisedAsGesture (float normalised);

    void beginInlineEdit();
    void commitInlineEdit();
    void cancelInlineEdit();
    juce::Rectangle<int> inlineEditorBounds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueChip)
};

} // namespace vorlaps::ui::widgets
