#pragma once

#include <juce_core/juce_core.h>

namespace vorlaps::test
{

// Collects what goes to juce::Logger while it lives, and gives the logger
// back to whoever had it before.
class LogCapture : private juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    // What was logged since the capture began (or since the last take).
    juce::StringArray take()
    {
        const juce::ScopedLock lock (section);
        auto taken = lines;
        lines.clear();
        return taken;
    }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (section);
        lines.add (message);
    }

    juce::CriticalSection section;
    juce::Logger* previous;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};

} // namespace vorlaps::test
