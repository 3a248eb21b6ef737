/*
 * Keeps one shared settings object per file path and merges each save with what is already on
 * disk. A process-wide registry, guarded by one mutex, holds the chosen location and weak pointers
 * to the open objects, so openSettingsFile hands back the living object for a path or makes a new
 * one. Before JUCE parses a file, the safe XML reader checks it, and a file that fails is moved
 * aside. save reads the disk copy back, lays over it only the keys this object changed or removed
 * since lastSynced, writes the result and then records it as lastSynced.
 */
#include "ui/SettingsFile.h"

#include "processor/SafeXml.h"

#include <map>
#include <mutex>

namespace vorlaps::ui
{

namespace
{
    struct Registry
    {
        std::mutex mutex;
        juce::File location;                  // empty: the default
        // Weak pointers, so the registry never keeps an object alive; once the last holder lets
        // go, the next open of that path makes a new object in the same slot.
        std::map<juce::String, std::weak_ptr<SettingsFile>> open;   // by full path
    };

    Registry& registry()
    {
        // A function-local static, so the registry is built on first use whatever the order of
        // static initialisation.
        static Registry r;
        return r;
    }

    // JUCE's properties reader parses the whole file with its recursive XML
    // reader: a file that nests too deep or is huge must not reach it.
    bool safeToRead (const juce::File& file)
    {
        using namespace vorlaps::safexml;
        // A missing file passes, so a first run is not treated as a refusal.
        return ! file.existsAsFile() || readFile (file, (juce::int64) maxStateChunkBytes).problem == Problem::none;
    }

    // A file that may not be read is set aside (as "<name>.refused") rather
    // than read; the settings then start empty, as for a file that is not XML.
    const juce::File& setAsideIfUnsafe (const juce::File& file)
    {
        // After a successful move the same File names an empty path, so the base constructor finds
        // no file and starts with no properties.
        if (! safeToRead (file))
            (void) file.moveFileTo (file.getSiblingFile (file.getFileName() + ".refused"));

        return file;
    }
} // namespace

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vorlaps";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File defaultSettingsFileLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vorlaps")
        .getChildFile ("Vorlaps.settings");
}

juce::File settingsFileLocation()
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    return r.location == juce::File() ? defaultSettingsFileLocation() : r.location;
}

void setSettingsFileLocation (const juce::File& file)
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    r.location = file;
}

std::shared_ptr<SettingsFile> openSettingsFile()
{
    // The location is read before the lock below is taken, because settingsFileLocation locks the
    // same non-recursive mutex itself.
    const auto location = settingsFileLocation();

    auto& r = registry();
    const std::scoped_lock lock (r.mutex);

    // operator[] makes an empty slot for a new path, so the lookup and the insert happen under one
    // lock and two threads cannot each create an object for one path.
    auto& slot = r.open[location.getFullPathName()];

    if (auto existing = slot.lock())
        return existing;

    auto made = std::make_shared<SettingsFile> (location);
    slot = made;
    return made;
}

//==============================================================================
SettingsFile::SettingsFile (const juce::File& location)
    : juce::PropertiesFile (setAsideIfUnsafe (location), settingsFileOptions()),
      lastSynced (getAllProperties())
{
}

SettingsFile::~SettingsFile()
{
    // The merging save runs here because from the base destructor only juce::PropertiesFile::save
    // would be reached.
    saveIfNeeded();

    // Whatever happened, the base class must not write its unmerged copy.
    setNeedsToBeSaved (false);
}

juce::StringPairArray SettingsFile::readBack()
{
    // A second, read-only PropertiesFile with doNotSave and no delay, so parsing the disk copy
    // never writes it back or schedules a save.
    auto readOnly = settingsFileOptions();
    readOnly.doNotSave = true;
    readOnly.millisecondsBeforeSaving = -1;

    // A missing or refused file yields this object's own properties, so save then writes them as
    // they are.
    if (! getFile().existsAsFile() || ! safeToRead (getFile()))
        return getAllProperties();

    juce::PropertiesFile onDisk (getFile(), readOnly);

    // A file that is not valid properties XML also falls back to the local values instead of
    // wiping them.
    if (! onDisk.isValidFile())
        return getAllProperties();

    return onDisk.getAllProperties();
}

bool SettingsFile::save()
{
    // Holds the property set's lock so another thread's setValue cannot change the properties
    // between reading and replacing them.
    const juce::ScopedLock sl (getLock());

    auto& local = getAllProperties();
    auto merged = readBack();

    const auto& keys = local.getAllKeys();
    const auto& values = local.getAllValues();

    // Worked case: lastSynced {a=1,b=2}, local {a=1,b=5,c=7}, disk {a=3,b=2}. Here b and c differ
    // from lastSynced and are copied, while a keeps the other writer's 3, giving {a=3,b=5,c=7}.
    for (int i = 0; i < keys.size(); ++i)
        if (! lastSynced.containsKey (keys[i]) || lastSynced[keys[i]] != values[i])
            merged.set (keys[i], values[i]);

    // Keys present at the last sync but removed here since are removed from the disk copy too;
    // keys that another writer added stay.
    for (const auto& key : lastSynced.getAllKeys())
        if (! local.containsKey (key))
            merged.remove (juce::StringRef (key));

    // The merged set becomes this object's properties before the write, so the base save writes it
    // and readers of this object see the other writers' keys.
    local = merged;

    if (! juce::PropertiesFile::save())
        return false;

    // lastSynced moves only after a successful write.
    lastSynced = merged;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    // With nothing pending this returns true without touching the disk.
    return ! needsToBeSaved() || save();
}

void SettingsFile::timerCallback()
{
    // The base timer fires the delayed save that setValue starts; handling it here makes that save
    // merge too.
    saveIfNeeded();
}

} // namespace vorlaps::ui
