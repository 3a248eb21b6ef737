#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlaps::ui::widgets
{

// The dial of a knob size class, in pixels.
struct KnobGeometry
{
    float knobSize;
    float trackDiameter;
    float capDiameter;
    float modRingDiameter;
};

// Size classes 0 to 3; any other value gives class 1.
KnobGeometry knobGeometry (int sizeClass);

// The component bounds of a size class, at (0, 0).
juce::Rectangle<int> knobBoundsFor (int sizeClass);

// Where the parts of a knob go in a component of width w and height h.
struct KnobLayout
{
    float dialSide;      // D: the side of the dial square
    float x0, y0;        // the dial square's top left
    float cx, cy;        // its centre
    float trackRadius;
    float capRadius;
    float ringRadius;
    float textTop;       // the caption band starts here ...
    float captionHeight; // ... the value band below it
    float valueHeight;
};

KnobLayout knobLayout (int sizeClass, int width, int height);

// The program's rotary control: a small dial with a value arc, a cap with a
// pointer, and optionally a caption and a value text under it. It can also
// be a modulation target (source drops, a modulation ring whose amount is
// dragged on the ring, a context menu with modulation and MIDI learn). The
// knob knows nothing of the processor or the matrix: those actions go through
// the callbacks below, which the wiring fills in; empty ones take their menu
// item or gesture away.
class KnobWidget : public juce::Slider,
                   public juce::DragAndDropTarget
{
public:
    // Drives the MIDI-learn pulse.
    class PulseTimer : public juce::Timer
    {
    public:
        explicit PulseTimer (KnobWidget& k) : knob (&k) {}
        void timerCallback() override { knob->pulseTick(); }

    private:
        KnobWidget* knob;
    };

    // Context menu item ids.
    enum MenuItem
    {
        midiLearnItem = 2,
        resetItem = 3,
        copyItem = 4,
        pasteItem = 5,
        revealItem = 6,
        removeModulationItem = 7,
        firstSourceItem = 101
    };

    // What the wiring leaves with the knob so that it lives exactly as long
    // as the knob: something that keeps `modulated` in step with the matrix
    // wherever the matrix is changed.
    class Follower
    {
    public:
        virtual ~Follower() = default;
    };

    static constexpr int pulseIntervalMs = 33;

    KnobWidget (int sizeClass, bool bipolar, bool modulated);
    ~KnobWidget() override;

    void setLabel (const juce::String& text);
    void setTooltipText (const juce::String& text);
    void setTextFormatter (std::function<juce::String (double)> formatter);
    void hideText();

    void setModTarget();
    void setModulated (bool isModulated);
    void setLearning (bool isLearning);
    void setModulationSources (const juce::StringArray& names, std::function<bool (int)> modulateFrom);
    void setOnSourceDropped (std::function<bool (int)> callback);
    void setModulationMenuCallbacks (std::function<juce::String()> tooltip, std::function<void()> removeModulation);
    void setModAmountCallbacks (std::function<float()> get, std::function<void()> begin,
                                std::function<void (float)> set, std::function<void()> end);
    void setOnMidiLearn (std::function<void()> callback);
    void setLearnQuery (std::function<bool()> query);
    void setOnRevealInMatrix (std::function<void()> callback);
    void setFollower (std::unique_ptr<Follower> newFollower);

    bool isNearModRing (juce::Point<float> position) const;

    // Whether the knob's parameter waits for a controller: the learn query's
    // answer when there is one, else the knob's own flag.
    bool isLearningNow() const;

    // The context menu as it stands now; showContextMenu shows it.
    juce::PopupMenu buildContextMenu() const;
    void showContextMenu();
    void handleMenuResult (int itemId);

    // One step of the learn pulse (the pulse timer's tick). Ends the learn
    // display once the parameter is no longer armed.
    void pulseTick();

    // The ModSource a drag description names (0 for none).
    static int sourceOfDescription (const juce::var& description);

    // Component
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    // DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    int sizeClass;
    bool bipolar;
    bool modulated;
    bool hovered = false;
    bool pressed = false;
    bool modAmountDragging = false;
    bool dragOver = false;
    bool learning = false;
    bool showsText = true;
    bool modTarget = false;
    float pulsePhase = 0.0f;
    float dragStartAmount = 0.0f;
    int dragStartY = 0;
    juce::String caption;
    std::function<juce::String (double)> textFormatter;
    juce::StringArray sourceNames;

    std::function<bool (int)> onSourceDropped;
    std::function<bool (int)> onModulateFrom;
    std::function<juce::String()> tooltipProvider;
    std::function<void()> onRemoveModulation;
    std::function<float()> getModAmount;
    std::function<void()> beginModAmountGesture;
    std::function<void (float)> setModAmount;
    std::function<void()> endModAmountGesture;
    std::function<void()> onMidiLearn;
    std::function<bool()> learnQuery;
    std::function<void()> onRevealInMatrix;

private:
    static juce::String defaultFormatter (double value);
    void setValueAsGesture (double newValue);

    PulseTimer pulseTimer { *this };
    std::unique_ptr<Follower> follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWidget)
};

} // namespace vorlaps::ui::widgets
