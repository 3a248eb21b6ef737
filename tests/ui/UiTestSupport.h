#pragma once

#include "ui/SettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>

namespace vorlaps::ui::test
{

// Points the settings file at a fresh temporary folder for as long as it lives.
class ScopedSettingsLocation
{
public:
    ScopedSettingsLocation()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vorlaps-ui-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false)),
          previous (settingsFileLocation() == defaultSettingsFileLocation() ? juce::File() : settingsFileLocation())
    {
        folder.createDirectory();
        setSettingsFileLocation (file());
    }

    ~ScopedSettingsLocation()
    {
        setSettingsFileLocation (previous);
        folder.deleteRecursively();
    }

    juce::File file() const { return folder.getChildFile ("Vorlaps.settings"); }

    // The file's keys and values as JUCE's properties format stores them.
    std::map<juce::String, juce::String> read() const
    {
        std::map<juce::String, juce::String> values;

        if (auto xml = juce::parseXML (file()))
        {
            EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");
        }

        return values;
    }

    void write (const std::map<juce::String, juce::String>& values) const
    {
        juce::XmlElement xml ("PROPERTIES");

        for (const auto& [name, value] : values)
        {
            auto* e = xml.createNewChildElement ("VALUE");
            e->setAttribute ("name", name);
            e->setAttribute ("val", value);
        }

        ASSERT_TRUE (xml.writeTo (file()));
    }

    juce::File folder;
    juce::File previous;
};

// Runs the message loop long enough for posted messages to be delivered.
inline void pumpMessages (int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Runs the message loop for at least the given time, so that timers due
// within it have had their turn.
inline void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// Runs the message loop until the condition holds or ten seconds have passed:
// what the window system or another thread does may come late on a busy
// machine, and a condition that holds ends the wait at once.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return condition();
}

// A component painted into a transparent image of its own size.
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                       juce::jmax (1, component.getHeight()), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline bool channelsNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
        && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
}

inline juce::String describe (juce::Colour c)
{
    return "0x" + c.toDisplayString (true);
}

// The most opaque pixel of a region painted on a transparent image: where
// only text was drawn, its colour is the text colour.
inline juce::Colour mostOpaquePixel (const juce::Image& image, juce::Rectangle<int> region)
{
    juce::Colour best = juce::Colours::transparentBlack;
    region = region.getIntersection (image.getBounds());

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > best.getAlpha())
                best = c;

    return best;
}

inline bool regionIsEmpty (const juce::Image& image, juce::Rectangle<int> region)
{
    return mostOpaquePixel (image, region).getAlpha() == 0;
}

} // namespace vorlaps::ui::test
