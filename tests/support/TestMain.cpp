#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// What the program logs (the preset manifest's problems, for one) is kept
// in memory while a test runs, and printed after the test only when it
// failed, so that a failure's output is not buried in the lines of the
// tests that passed. Tests that check the log capture it themselves.
class LogOfEachTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override { log.take(); }

    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        const auto lines = log.take();

        if (info.result()->Failed() && ! lines.isEmpty())
            std::cout << "Logged during " << info.test_suite_name() << "." << info.name() << ":\n"
                      << lines.joinIntoString ("\n") << std::endl;
    }

private:
    vorlaps::test::LogCapture log;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::UnitTest::GetInstance()->listeners().Append (new LogOfEachTest);
    const int result = RUN_ALL_TESTS();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return result;
}
