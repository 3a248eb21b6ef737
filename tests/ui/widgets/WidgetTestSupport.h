#pragma once

#include "../UiTestSupport.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <vector>

namespace vorlaps::ui::test
{

// Listens to every parameter of a processor and records what a host would
// see: change gestures and value writes, in order, by parameter id.
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        enum Kind { begin, end, value } kind;
        juce::String id;
        float normalised;
    };

    explicit ParameterRecorder (VorlapsAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear() { events.clear(); }

    int gestures (const juce::String& id) const { return count (Event::begin, id); }
    int gestureEnds (const juce::String& id) const { return count (Event::end, id); }
    int writes (const juce::String& id) const { return count (Event::value, id); }

    int totalGestures() const { return count (Event::begin, {}); }
    int totalWrites() const { return count (Event::value, {}); }

    // Every begin has its end, and no write happens outside a gesture of its
    // own parameter.
    ::testing::AssertionResult allWritesInsideGestures() const
    {
        std::map<juce::String, int> open;

        for (const auto& e : events)
        {
            if (e.kind == Event::begin)
                ++open[e.id];
            else if (e.kind == Event::end && --open[e.id] < 0)
                return ::testing::AssertionFailure() << "gesture of " << e.id << " ended without a begin";
            else if (e.kind == Event::value && open[e.id] <= 0)
                return ::testing::AssertionFailure() << "write to " << e.id << " outside a gesture";
        }

        for (const auto& [id, depth] : open)
            if (depth != 0)
                return ::testing::AssertionFailure() << "gesture of " << id << " left open";

        return ::testing::AssertionSuccess();
    }

    // The ids of the written parameters, in the order of their writes.
    juce::StringArray writeOrder() const
    {
        juce::StringArray ids;

        for (const auto& e : events)
            if (e.kind == Event::value)
                ids.add (e.id);

        return ids;
    }

    std::vector<Event> events;

private:
    int count (Event::Kind kind, const juce::String& id) const
    {
        int n = 0;

        for (const auto& e : events)
            if (e.kind == kind && (id.isEmpty() || e.id == id))
                ++n;

        return n;
    }

    juce::String idOf (int index) const
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return ranged->getParameterID();

        return {};
    }

    void parameterValueChanged (int index, float newValue) override
    {
        events.push_back ({ Event::value, idOf (index), newValue });
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? Event::begin : Event::end, idOf (index), 0.0f });
    }

    VorlapsAudioProcessor& processor;
};

// The real value of a parameter of the tree.
inline float realValue (VorlapsAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setReal (VorlapsAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline int choiceIndex (VorlapsAudioProcessor& processor, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (id)).getIndex();
}

// A slot of the matrix as three values.
struct Slot
{
    int source;
    int destination;
    float amount;
};

inline Slot slot (VorlapsAudioProcessor& processor, int n)
{
    const juce::String num (n);
    return { choiceIndex (processor, "mod" + num + "Source"),
             choiceIndex (processor, "mod" + num + "Dest"),
             realValue (processor, "mod" + num + "Amount") };
}

inline void setSlot (VorlapsAudioProcessor& processor, int n, int source, int destination, float amount)
{
    const juce::String num (n);
    auto* s = processor.apvts.getParameter ("mod" + num + "Source");
    auto* d = processor.apvts.getParameter ("mod" + num + "Dest");
    s->setValueNotifyingHost (s->convertTo0to1 ((float) source));
    d->setValueNotifyingHost (d->convertTo0to1 ((float) destination));
    setReal (processor, "mod" + num + "Amount", amount);
}

//==============================================================================
// A mouse event made by hand, as JUCE would deliver it to the component.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, downPosition, now, clicks, dragged);
}

// Press at `from`, drag to `to` (one move), release there.
template <typename ComponentType>
void dragBy (ComponentType& component, juce::Point<float> from, juce::Point<float> to,
             juce::ModifierKeys extra = {})
{
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    component.mouseDown (mouseEvent (component, from, from, held));
    component.mouseDrag (mouseEvent (component, to, from, held, 1, true));
    component.mouseUp (mouseEvent (component, to, from, extra, 1, true));
}

inline juce::DragAndDropTarget::SourceDetails dropOf (const juce::var& description)
{
    return { description, nullptr, { 10, 10 } };
}

//==============================================================================
// One entry of a menu as the user sees it.
struct MenuEntry
{
    enum Kind { item, separator, header, subMenu } kind;
    int id;
    juce::String text;

    bool operator== (const MenuEntry& other) const
    {
        return kind == other.kind && id == other.id && text == other.text;
    }
};

inline std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
{
    static constexpr const char* kinds[] { "item", "separator", "header", "subMenu" };
    return os << kinds[e.kind] << " " << e.id << " \"" << e.text << "\"";
}

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            entries.push_back ({ MenuEntry::separator, 0, {} });
        else if (item.isSectionHeader)
            entries.push_back ({ MenuEntry::header, 0, item.text });
        else if (item.subMenu != nullptr)
            entries.push_back ({ MenuEntry::subMenu, 0, item.text });
        else
            entries.push_back ({ MenuEntry::item, item.itemID, item.text });
    }

    return entries;
}

// Every item of a menu is enabled and unticked.
inline ::testing::AssertionResult allPlainItems (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        if (! item.isEnabled || item.isTicked)
            return ::testing::AssertionFailure() << "item \"" << item.text << "\" is "
                                                 << (item.isEnabled ? "ticked" : "disabled");
    }

    return ::testing::AssertionSuccess();
}

inline const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == title)
            return it.getItem().subMenu.get();

    return nullptr;
}

// Windows made by a process that is no JUCE application meet Xlib's default
// error handler, which ends the process on the first error; on a bare X
// server (no window manager has made the WM_* atoms) JUCE's window set-up
// causes one. Tests that put windows on screen first install a handler that
// lets errors pass, as JUCE does for its own applications.
inline void tolerateX11Errors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return false;

        auto* setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));

        if (setHandler == nullptr)
            return false;

        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    (void) installed;
}

// Makes the display send a window an event (a change of a property of its
// own), through a connection of the test's own. JUCE reads its connection
// when data arrives on it: events that its connection took in while waiting
// for an answer (as when asking which window has the focus) are handled only
// when more comes from the display. This brings more.
inline void nudgeFromTheDisplay (juce::ComponentPeer& peer)
{
    struct Xlib
    {
        void* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (void*) = nullptr;
        unsigned long (*internAtom) (void*, const char*, int) = nullptr;
        int (*changeProperty) (void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int) = nullptr;
        int (*sync) (void*, int) = nullptr;
    };

    static const Xlib x = []
    {
        Xlib found;

        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        {
            found.openDisplay = reinterpret_cast<decltype (found.openDisplay)> (dlsym (library, "XOpenDisplay"));
            found.closeDisplay = reinterpret_cast<decltype (found.closeDisplay)> (dlsym (library, "XCloseDisplay"));
            found.internAtom = reinterpret_cast<decltype (found.internAtom)> (dlsym (library, "XInternAtom"));
            found.changeProperty = reinterpret_cast<decltype (found.changeProperty)> (dlsym (library, "XChangeProperty"));
            found.sync = reinterpret_cast<decltype (found.sync)> (dlsym (library, "XSync"));
        }

        return found;
    }();

    if (x.openDisplay == nullptr || x.closeDisplay == nullptr || x.internAtom == nullptr
        || x.changeProperty == nullptr || x.sync == nullptr)
        return;

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return;

    constexpr unsigned long stringType = 31;   // XA_STRING
    constexpr int replace = 0;                 // PropModeReplace
    const unsigned char value = 0;
    x.changeProperty (display, (unsigned long) (juce::pointer_sized_uint) peer.getNativeHandle(),
                      x.internAtom (display, "VORLAPS_TEST_NUDGE", 0), stringType, 8, replace, &value, 1);
    x.sync (display, 0);
    x.closeDisplay (display);
}

// Puts a top-level component on the display as a window of its own. The
// display hands the window its focus a little later; once it has, that news
// is let through, so that it cannot move the keys in the middle of a test.
inline void putOnDesktop (juce::Component& component)
{
    tolerateX11Errors();
    juce::Component::unfocusAllComponents();
    component.addToDesktop (0);
    component.setVisible (true);

    if (auto* peer = component.getPeer())
    {
        pumpUntil ([peer] { if (! peer->isFocused()) peer->grabFocus(); return peer->isFocused(); });

        // The display's news of the focus waits in JUCE's connection; once
        // JUCE reads it, it gives the keys to the window, or to its first
        // control that takes them. Until it has, it could take them from
        // whatever holds them then.
        nudgeFromTheDisplay (*peer);
        const auto traverser = component.createKeyboardFocusTraverser();
        const bool takesKeys = component.getWantsKeyboardFocus()
                            || (traverser != nullptr && traverser->getDefaultComponent (&component) != nullptr);

        if (takesKeys)
            pumpUntil ([&component] { return component.hasKeyboardFocus (true); });
    }

    pumpMessages (10);
}

// A left click (or several, as one multiple click) at a point of a
// component, through the peer of the window that holds it.
inline void clickThrough (juce::Component& window, juce::Component& target, juce::Point<int> local, int times = 1)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&target, local).toFloat();

    for (int i = 0; i < times; ++i)
    {
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
    }

    pumpMessages (2);
}

// Takes the component's window off the display, if it has one, and deletes it.
template <typename ComponentType>
void closeWindow (std::unique_ptr<ComponentType>& component)
{
    if (component != nullptr && component->isOnDesktop())
        component->removeFromDesktop();

    component.reset();
    pumpMessages (1);
}

// How many pop-up menus are open right now: a shown menu is a modal window
// from the moment it is shown until it is dismissed.
inline int openMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

inline void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (3);
}

//==============================================================================
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

inline const juce::String minus = utf8 ("\xe2\x88\x92");

} // namespace vorlaps::ui::test
