#include "ui/UserPresetFolder.h"

#include <cwctype>
#include <mutex>

namespace vorlaps::ui
{

namespace
{
    struct FolderSettings
    {
        std::mutex mutex;
        juce::File location;                                  // empty: the default
        std::function<void (const juce::File&)> revealer;     // empty: the file manager
    };

    FolderSettings& folderSettings()
    {
        static FolderSettings s;
        return s;
    }
} // namespace

juce::File defaultUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vorlaps")
        .getChildFile ("User");
}

void setUserPresetFolderLocation (const juce::File& folder)
{
    auto& s = folderSettings();
    const std::scoped_lock lock (s.mutex);
    s.location = folder;
}

void setUserPresetFolderRevealer (std::function<void (const juce::File&)> revealer)
{
    auto& s = folderSettings();
    const std::scoped_lock lock (s.mutex);
    s.revealer = std::move (revealer);
}

juce::File userPresetFolder()
{
    juce::File folder;

    {
        auto& s = folderSettings();
        const std::scoped_lock lock (s.mutex);
        folder = s.location;
    }

    if (folder == juce::File())
        folder = defaultUserPresetFolder();

    if (! folder.isDirectory())
        (void) folder.createDirectory();

    return folder;
}

void revealUserPresetFolder()
{
    const auto folder = userPresetFolder();

    std::function<void (const juce::File&)> revealer;

    {
        auto& s = folderSettings();
        const std::scoped_lock lock (s.mutex);
        revealer = s.revealer;
    }

    if (revealer)
        revealer (folder);
    else
        folder.revealToUser();
}

namespace
{
    // The longest start of `text` that takes no more than `maxBytes` bytes
    // as UTF-8: cut between two characters, never inside one.
    juce::String withinBytes (const juce::String& text, int maxBytes)
    {
        auto end = text.getCharPointer();
        size_t bytes = 0;

        for (auto next = end; ! next.isEmpty(); end = next)
        {
            bytes += juce::CharPointer_UTF8::getBytesRequiredFor (next.getAndAdvance());

            if (bytes > (size_t) maxBytes)
                break;
        }

        return { text.getCharPointer(), end };
    }
} // namespace

juce::String presetFileName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "preset";

    juce::String result;
    result.preallocateBytes (trimmed.getNumBytesAsUTF8());

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool keep = std::iswalnum ((wint_t) c) != 0 || c == ' ' || c == '-' || c == '.' || c == '_';
        result += keep ? c : (juce::juce_wchar) '_';
    }

    // A stem that starts with a dot names a hidden file, which the file
    // chooser does not list: a name of dots alone becomes "preset", another
    // leading dot an underscore. Every other name keeps its stem.
    if (result.containsOnly ("."))
        return "preset";

    if (result.startsWithChar ('.'))
        result = "_" + result.substring (1);

    // Windows keeps these names for devices, whatever follows the first dot.
    static const juce::StringArray deviceNames { "CON", "PRN", "AUX", "NUL",
                                                 "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                 "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

    if (deviceNames.contains (result.upToFirstOccurrenceOf (".", false, false).trimEnd(), true))
        result = "_" + result;

    return withinBytes (result, maxPresetFileStemBytes);
}

} // namespace vorlaps::ui
