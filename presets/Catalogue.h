#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace vorlaps::presets
{
// The factory presets as the embedded manifest lists them: categories in
// manifest order, each with its entries in order. Built once and never changed,
// so pointers to entries stay valid for the catalogue's lifetime. Reading never
// fails: problems in the manifest go to juce::Logger as "preset manifest: "
// lines and the affected fields stay empty.
struct Catalogue
{
    struct Entry
    {
        juce::String xml;         // file name of the embedded preset, such as "murk.xml"
        juce::String displayName;
        bool flagship = false;
        juce::String description;
        std::vector<std::pair<juce::String, juce::String>> signature; // label, value
        juce::String previewSrc;  // empty when the entry names no preview
        bool available = false;   // the preset's resource is embedded and not empty
    };

    struct Category
    {
        juce::String id;
        juce::String name;
        int displayCount = 0;
        std::vector<Entry> entries;
    };

    std::vector<Category> categories;

    // The catalogue of the embedded "manifest_xml".
    static Catalogue loadFromManifest();

    // The catalogue of manifest bytes (UTF-8, exactly size bytes); a null
    // pointer or a size of 0 or less stands for a manifest that is not embedded.
    static Catalogue loadFromManifestData (const char* data, int size);

    // The catalogue of a manifest text.
    static Catalogue loadFromManifestText (const juce::String& text);

    int totalEntries() const;
    std::vector<const Entry*> allEntries() const;

    // The reader's steps, in the order they run.
    void parseManifestRoot (const juce::XmlElement& root);
    static Category parseCategory (const juce::XmlElement& element);
    static Entry parseEntry (const juce::XmlElement& element);
    static void parseSignature (const juce::XmlElement& element, Entry& entry);
    static bool isEntryAvailable (const Entry& entry);

    // The embedded resource that holds a preset file: the name with every '.'
    // turned into '_'.
    static juce::String resourceNameFor (const juce::String& xmlFileName);
};
} // namespace vorlaps::presets
