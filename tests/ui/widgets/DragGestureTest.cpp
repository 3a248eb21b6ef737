// Every widget that writes parameters from a drag keeps those writes inside
// one change gesture that is always closed: on the release, when a second
// press comes before the release (its release was lost), and when the widget
// goes away in the middle of the drag.

#include "WidgetTestSupport.h"

#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/VoiceStrips.h"

#include <functional>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using namespace vorlaps::ui::widgets;

namespace
{
    // One case of the table below: how to build the widget, where to press it, which parameters a
    // drag up and to the right must write, and optionally which child component receives the mouse
    // events.
    struct DraggingWidget
    {
        const char* name;
        // Receives the fresh processor, so a case can set parameters before the widget exists, as
        // placeFilterHandles does.
        std::function<std::unique_ptr<juce::Component> (VorlapsAudioProcessor&)> make;
        // Called on the dragged component (the widget or its part), so the point is in that
        // component's coordinates.
        std::function<juce::Point<float> (juce::Component&)> pressAt;
        juce::StringArray written;   // the parameters a drag up and to the right writes
        // Left empty by most cases; the test then sends events to the widget itself.
        std::function<juce::Component& (juce::Component&)> dragged = {};   // a part of the widget, or the widget itself
    };

    // Sets the size and hands the widget back as a plain Component pointer, so every case's make
    // has the same return type.
    template <typename Widget>
    std::unique_ptr<juce::Component> sized (std::unique_ptr<Widget> widget, int w, int h)
    {
        widget->setSize (w, h);
        return widget;
    }

    // Ignores the component; it lets fixed-position cases fit the same pressAt signature as the
    // handle-based ones.
    juce::Point<float> fixedPoint (juce::Component&, float x, float y) { return { x, y }; }

    // The cutoff handle at the top right, the envelope handles spread below it.
    void placeFilterHandles (VorlapsAudioProcessor& processor)
    {
        // These two go through setReal, while the envelope values in the loop below are written as
        // normalised 0..1 values through setValueNotifyingHost.
        setReal (processor, "filterCutoff", 20000.0f);
        setReal (processor, "filterReso", 1.0f);

        for (const auto& [id, value] : { std::pair { "filterAttack", 0.2f }, std::pair { "filterDecay", 0.3f },
                                         std::pair { "filterSustain", 0.5f }, std::pair { "filterRelease", 0.3f } })
            processor.apvts.getParameter (id)->setValueNotifyingHost (value);
    }

    // The test runs every case through three scenarios. The cutoff handle case expects both
    // filterCutoff and filterReso from one diagonal drag, and the noise case routes its events to
    // the strip's routingBar child.
    const DraggingWidget draggingWidgets[] {
        { "filter response strip, cutoff handle",
          [] (VorlapsAudioProcessor& p) { placeFilterHandles (p); return sized (std::make_unique<FilterResponseStrip> (p.apvts), 580, 100); },
          [] (juce::Component& c) { return static_cast<FilterResponseStrip&> (c).cutoffHandlePoint(); },
          { "filterCutoff", "filterReso" } },
        { "filter response strip, decay handle",
          [] (VorlapsAudioProcessor& p) { placeFilterHandles (p); return sized (std::make_unique<FilterResponseStrip> (p.apvts), 580, 100); },
          [] (juce::Component& c) { return static_cast<FilterResponseStrip&> (c).envelopeHandlePoints()[1]; },
          { "filterDecay" } },
        { "drive thumbnail",
          [] (VorlapsAudioProcessor& p) { return sized (std::make_unique<DriveThumbnail> (p.apvts), 160, 36); },
          [] (juce::Component& c) { return fixedPoint (c, 80, 18); },
          { "drive" } },
        { "LFO preview",
          [] (VorlapsAudioProcessor& p) { return sized (std::make_unique<LfoPreviewStrip> (p.apvts), 220, 72); },
          [] (juce::Component& c) { return fixedPoint (c, 100, 36); },
          { "lfo1Rate", "lfo1Depth" } },
        { "detune bar",
          [] (VorlapsAudioProcessor& p) { return sized (std::make_unique<DetuneBar> (p.apvts), 280, 32); },
          [] (juce::Component& c) { return fixedPoint (c, 100, 16); },
          { "osc2Detune" } },
        { "value chip",
          [] (VorlapsAudioProcessor& p) { return sized (std::make_unique<ValueChip> (p.apvts, "filterReso", "RESO"), 84, 20); },
          [] (juce::Component& c) { return fixedPoint (c, 40, 10); },
          { "filterReso" } },
        { "noise routing bar",
          [] (VorlapsAudioProcessor& p) { return sized (std::make_unique<NoiseStrip> (p.apvts), 280, 52); },
          [] (juce::Component& c) { return fixedPoint (c, 40, 8); },
          { "noiseRouting" },
          [] (juce::Component& c) -> juce::Component& { return *static_cast<NoiseStrip&> (c).routingBar; } },
    };

    void press (juce::Component& c, juce::Point<float> at)
    {
        // The event's position and its press position are the same point.
        c.mouseDown (mouseEvent (c, at, at));
    }

    void dragFrom (juce::Component& c, juce::Point<float> from, juce::Point<float> by)
    {
        // The event's position is from + by, while its press position stays at from. Calls made
        // with by 12 and then by 24 are two moves of one drag, not two separate offsets that add
        // up.
        c.mouseDrag (mouseEvent (c, from + by, from, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
} // namespace

TEST (DragGesture, EveryDragIsInsideOneGestureThatIsAlwaysClosed)
{
    for (const auto& w : draggingWidgets)
    {
        SCOPED_TRACE (w.name);
        // A fresh processor for each case, so no counts or values carry over from the previous
        // widget.
        VorlapsAudioProcessor processor;
        auto widget = w.make (processor);
        auto& dragged = w.dragged ? w.dragged (*widget) : *widget;
        // Pending messages are processed before the recorder exists, so setup writes and their
        // posted messages are not counted.
        pumpMessages (2);
        ParameterRecorder recorder (processor);

        // An ordinary drag: one gesture per written parameter.
        const auto from = w.pressAt (dragged);
        press (dragged, from);
        dragFrom (dragged, from, { 12.0f, -12.0f });
        dragFrom (dragged, from, { 24.0f, -24.0f });
        // The release comes back at the press point and closes the gesture.
        dragged.mouseUp (mouseEvent (dragged, from, from, {}, 1, true));

        for (const auto& id : w.written)
        {
            // Exactly one gesture per parameter, even though the drag moved twice.
            EXPECT_EQ (recorder.gestures (id), 1) << id;
            EXPECT_GE (recorder.writes (id), 1) << id;
        }

        // The total matches the number of listed parameters, so the drag opened no gesture on any
        // other parameter.
        EXPECT_EQ (recorder.totalGestures(), w.written.size());
        EXPECT_TRUE (recorder.allWritesInsideGestures());

        // A second press before the release closes the first drag's gesture.
        recorder.clear();
        const auto again = w.pressAt (dragged);
        press (dragged, again);
        dragFrom (dragged, again, { 3.0f, -3.0f });
        // A second press with no release before it. The widget must close the first gesture and
        // open a new one, which gives the count of two checked below.
        press (dragged, again);
        dragFrom (dragged, again, { -3.0f, 3.0f });
        dragged.mouseUp (mouseEvent (dragged, again, again, {}, 1, true));

        for (const auto& id : w.written)
            EXPECT_EQ (recorder.gestures (id), 2) << id;

        EXPECT_TRUE (recorder.allWritesInsideGestures());

        // Going away in the middle of a drag still closes it.
        recorder.clear();
        const auto last = w.pressAt (dragged);
        press (dragged, last);
        dragFrom (dragged, last, { 10.0f, -10.0f });
        // Destroys the widget in the middle of the drag. `dragged` refers into it and is not used
        // after this.
        widget.reset();

        for (const auto& id : w.written)
            EXPECT_EQ (recorder.gestureEnds (id), 1) << id;

        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}
