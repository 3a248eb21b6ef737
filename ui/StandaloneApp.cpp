// The standalone program's application class. It differs from JUCE's own in
// one thing: its holder and window keep their keys in the program's settings
// file, through the same settings object as the editor and the preset
// browser, so that no writer drops or reverts another's keys.

#include <juce_audio_processors/juce_audio_processors.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include "ui/SettingsFile.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorlaps::ui
{

// JUCE's standalone window, except that it always ends up fitting its editor,
// also when the window system gave it a size: the editor snaps any size it
// is given to its display scale, and JUCE passes nothing back to X11 from
// inside a report of a size, so the frame kept the reported size around an
// editor of another.
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void resized() override
    {
        const auto reported = getBounds();
        juce::StandaloneFilterWindow::resized();

        if (reasserting || (getBounds() == reported && boundsToFitEditor() == reported))
            return;

        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StandaloneWindow> (this)]
        {
            if (safe != nullptr)
                safe->reassertBounds();
        });
    }

    // The window takes the keys itself when the display focuses it and none
    // of its components held them (a dialog or a menu of the editor has just
    // closed, with no window manager): they belong to the editor, whose own
    // keys work only while it or one of its controls holds them.
    void focusGained (FocusChangeType) override
    {
        if (auto* editor = activeEditor(); editor != nullptr && editor->isShowing())
            editor->grabKeyboardFocus();
    }

private:
    juce::AudioProcessorEditor* activeEditor()
    {
        auto* processor = getAudioProcessor();
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // The window's bounds around its editor as the editor is now, at the
    // window's position.
    juce::Rectangle<int> boundsToFitEditor()
    {
        auto* content = getContentComponent();
        auto* editor = activeEditor();

        if (content == nullptr || editor == nullptr || editor->getParentComponent() != content)
            return getBounds();

        const auto area = content->getLocalArea (editor, editor->getLocalBounds());
        const auto border = getContentComponentBorder();
        return getBounds().withSize (area.getRight() + border.getLeftAndRight(), area.getBottom() + border.getTopAndBottom());
    }

    void reassertBounds()
    {
        const juce::ScopedValueSetter<bool> scope (reasserting, true);

        // The window's peer may hold this size already and then passes
        // nothing on; a size a pixel off first makes it pass on both.
        const auto bounds = boundsToFitEditor();
        setBounds (bounds.withHeight (bounds.getHeight() + 1));
        setBounds (bounds);
    }

    bool reasserting = false;
};

class StandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override          { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings = openSettingsFile();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            holder = createHolder();
            return;
        }

        window = std::make_unique<StandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            createHolder());

        window->setVisible (true);
    }

    void shutdown() override
    {
        holder = nullptr;
        window = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();

        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (holder != nullptr)
            holder->savePluginState();

        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<juce::StandalonePluginHolder> createHolder()
    {
        // The holder borrows the settings object; this application owns it
        // and saves it last, after the window has stored its position.
        return std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);
    }

    std::shared_ptr<SettingsFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
};

} // namespace vorlaps::ui

START_JUCE_APPLICATION (vorlaps::ui::StandaloneApp)

#endif
