/*
 * Checks the settings file: its options and default place, one shared object per location within a
 * process, saving when that object is released, and saves that merge with what other writers left
 * on disk, including removals, unreadable files and files too deep to parse. Each test points the
 * location at a fresh temporary folder through ScopedSettingsLocation, then compares SettingsFile
 * objects with the file's raw keys and values, read or written directly as XML.
 */
#include "UiTestSupport.h"

#include "ui/SettingsFile.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

TEST (SettingsFile, OptionsNameTheProgramsFileInTheRoamingFolder)
{
    // The options expect XML storage, a delayed save 3000 ms after a change and no folder name of
    // their own.
    const auto options = settingsFileOptions();
    EXPECT_EQ (options.applicationName, "Vorlaps");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_TRUE (options.folderName.isEmpty());
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);

    // The expected default path is the user application data folder, then "Vorlaps", then
    // "Vorlaps.settings".
    const auto file = defaultSettingsFileLocation();
    EXPECT_EQ (file.getFileName(), "Vorlaps.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Vorlaps");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

TEST (SettingsFile, OneObjectPerProcessForALocation)
{
    // While the scoped location lives, the current location is its file.
    ScopedSettingsLocation location;
    EXPECT_EQ (settingsFileLocation(), location.file());

    // Two opens for the same location hand out the same object.
    auto first = openSettingsFile();
    auto second = openSettingsFile();
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (first->getFile(), location.file());

    {
        // A nested scope moves the location, so opening there gives a second object for the other
        // file.
        ScopedSettingsLocation elsewhere;
        auto third = openSettingsFile();
        EXPECT_NE (third.get(), first.get());
        EXPECT_EQ (third->getFile(), elsewhere.file());
    }

    // Once the nested scope ends, its destructor puts the outer location back, and the still-held
    // first object is found again.
    EXPECT_EQ (openSettingsFile().get(), first.get());
}

TEST (SettingsFile, ReleasedObjectSavesAndANewOneReadsItBack)
{
    ScopedSettingsLocation location;

    // The temporary pointer is dropped at the end of this statement; the read below expects that
    // release alone to have written the file.
    openSettingsFile()->setValue ("displayScale", 1.25);   // saved when the last holder lets go

    EXPECT_EQ (location.read()["displayScale"], "1.25");
    EXPECT_DOUBLE_EQ (openSettingsFile()->getDoubleValue ("displayScale"), 1.25);
}

TEST (SettingsFile, SavesKeepWhatOtherWritersStored)
{
    ScopedSettingsLocation location;
    // Keys already on disk before any SettingsFile reads them.
    location.write ({ { "displayScale", "1.0" }, { "fav_murk.xml", "1" }, { "windowX", "40" } });

    // Two writers with their own copies, as two processes would have.
    auto plugin = std::make_unique<SettingsFile> (location.file());
    // Constructed directly rather than through openSettingsFile, so each writer has its own
    // in-memory copy.
    auto standalone = std::make_unique<SettingsFile> (location.file());

    plugin->setValue ("displayScale", 1.5);
    ASSERT_TRUE (plugin->saveIfNeeded());

    // The standalone's copy still holds the old scale; its save must not revert it.
    standalone->setValue ("windowX", 90);
    standalone->setValue ("fav_acid.xml", true);
    // Only the keys this copy changed may override the file; its stale "1.0" scale must not win
    // over the plug-in's 1.5.
    ASSERT_TRUE (standalone->saveIfNeeded());

    auto values = location.read();
    EXPECT_EQ (values["displayScale"], "1.5");
    EXPECT_EQ (values["windowX"], "90");
    EXPECT_EQ (values["fav_acid.xml"], "1");
    EXPECT_EQ (values["fav_murk.xml"], "1");

    // And the plug-in's next save keeps the standalone's keys in turn; its
    // in-memory copy takes them over.
    plugin->setValue ("fav_murk.xml", false);
    // This save reads the standalone's keys back in, which the getters below expect to see in
    // memory.
    ASSERT_TRUE (plugin->saveIfNeeded());

    values = location.read();
    EXPECT_EQ (values["displayScale"], "1.5");
    EXPECT_EQ (values["windowX"], "90");
    EXPECT_EQ (values["fav_acid.xml"], "1");
    EXPECT_EQ (values["fav_murk.xml"], "0");
    EXPECT_EQ (plugin->getIntValue ("windowX"), 90);
    EXPECT_TRUE (plugin->getBoolValue ("fav_acid.xml"));
}

TEST (SettingsFile, SaveOnDestructionMergesToo)
{
    ScopedSettingsLocation location;

    auto holder = std::make_unique<SettingsFile> (location.file());
    // No explicit save here, so this value reaches disk only when the object is destroyed.
    holder->setValue ("filterState", "AAAA");   // left for the delayed or final save

    auto editor = std::make_unique<SettingsFile> (location.file());
    editor->setValue ("displayScale", 0.75);
    ASSERT_TRUE (editor->saveIfNeeded());

    // Destroying the holder saves, and that save must keep the editor's scale written in between.
    holder.reset();

    auto values = location.read();
    EXPECT_EQ (values["filterState"], "AAAA");
    EXPECT_EQ (values["displayScale"], "0.75");
}

TEST (SettingsFile, KeysRemovedHereAreRemovedThere)
{
    ScopedSettingsLocation location;
    location.write ({ { "filterState", "AAAA" }, { "windowY", "7" } });

    SettingsFile settings (location.file());
    // A removed key must stay gone after the merge rather than come back from the file.
    settings.removeValue ("filterState");
    ASSERT_TRUE (settings.saveIfNeeded());

    auto values = location.read();
    EXPECT_EQ (values.count ("filterState"), 0u);
    EXPECT_EQ (values["windowY"], "7");
}

TEST (SettingsFile, AnUnreadableFileOnDiskDoesNotCostTheKeysHeldHere)
{
    ScopedSettingsLocation location;
    location.write ({ { "fav_murk.xml", "1" } });

    SettingsFile settings (location.file());
    // The file is spoiled after construction, so the key read from it earlier is now only in
    // memory.
    ASSERT_TRUE (location.file().replaceWithText ("not a settings file"));

    settings.setValue ("displayScale", 1.25);
    ASSERT_TRUE (settings.saveIfNeeded());

    auto values = location.read();
    EXPECT_EQ (values["displayScale"], "1.25");
    EXPECT_EQ (values["fav_murk.xml"], "1");
}

TEST (SettingsFile, XmlValuesSurviveAnotherWritersSave)
{
    ScopedSettingsLocation location;

    SettingsFile holder (location.file());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", "default");
    // The device setup is stored as an XML value, which must survive merges by other writers.
    holder.setValue ("audioSetup", &setup);
    ASSERT_TRUE (holder.saveIfNeeded());

    SettingsFile editor (location.file());
    editor.setValue ("displayScale", 1.5);
    ASSERT_TRUE (editor.saveIfNeeded());

    // The holder saves again for its own reasons; its device setup is intact.
    holder.setValue ("shouldMuteInput", true);
    ASSERT_TRUE (holder.saveIfNeeded());

    SettingsFile reader (location.file());
    auto xml = reader.getXmlValue ("audioSetup");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("deviceType"), "ALSA");
    EXPECT_DOUBLE_EQ (reader.getDoubleValue ("displayScale"), 1.5);
    EXPECT_TRUE (reader.getBoolValue ("shouldMuteInput"));
}

TEST (SettingsFile, AFileTooDeepForTheReaderIsSetAsideUnread)
{
    ScopedSettingsLocation location;
    // One hundred thousand nested elements after a valid value.
    const auto deep = "<PROPERTIES><VALUE name=\"displayScale\" val=\"1.5\"/>"
                    + juce::String::repeatedString ("<x>", 100000) + juce::String::repeatedString ("</x>", 100000)
                    + "</PROPERTIES>";
    ASSERT_TRUE (location.file().replaceWithText (deep));

    {
        SettingsFile settings (location.file());
        // The deep file is refused outright: no keys are loaded, not even the valid one, and the
        // file is copied unchanged to a ".refused" sibling.
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        EXPECT_EQ (location.file().getSiblingFile (location.file().getFileName() + ".refused").loadFileAsString(), deep);

        // Another writer leaves such a file behind: a save keeps the keys held here.
        settings.setValue ("displayScale", 1.25);
        // Another writer puts the deep file back before this save, which must still write the key
        // held here.
        ASSERT_TRUE (location.file().replaceWithText (deep));
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    // Read after the scope, once the object has been destroyed.
    EXPECT_EQ (location.read()["displayScale"], "1.25");
}
