/*
 * Builds a Catalogue from the preset manifest embedded in BinaryData, or from given bytes or text.
 * The bytes go through safexml::parse, and the root element is walked into categories, entries and
 * signature pairs in document order. Each entry's availability is decided while it is parsed, by
 * looking up the embedded resource named after the entry's xml file name with dots turned into
 * underscores. Problems are written to juce::Logger with a common prefix and never stop the walk,
 * so a faulty manifest yields a partial or empty catalogue rather than an error.
 */
#include "presets/Catalogue.h"

#include "processor/SafeXml.h"

#include <BinaryData.h>

#include <climits>
#include <cstdlib>

namespace vorlaps::presets
{
namespace
{
// logProblem puts this in front of every message it writes.
const juce::String logPrefix ("preset manifest: ");

void logProblem (const juce::String& text)
{
    juce::Logger::writeToLog (logPrefix + text);
}

// Only direct children are searched, and only the first match is returned, so parseEntry ignores
// any later description, signature or preview children.
const juce::XmlElement* firstChildNamed (const juce::XmlElement& element, const char* tag)
{
    for (auto* child : element.getChildIterator())
        if (child->hasTagName (tag))
            return child;

    return nullptr;
}

// A decimal integer read the way the C library's atoi reads one: leading white
// space and a sign allowed, reading stops at the first non-digit, 0 when there
// is no number. Out-of-range numbers saturate.
int readDecimalInteger (const juce::String& text)
{
    // strtol parses into long, which may be wider than int, and a missing attribute reads as 0.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    // Clamps to int's range: with a 64-bit long, 5000000000 becomes INT_MAX (2147483647).
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}
} // namespace

Catalogue Catalogue::loadFromManifest()
{
    // size starts at 0, so loadFromManifestData treats a missing resource as not embedded.
    int size = 0;
    const char* data = BinaryData::getNamedResource ("manifest_xml", size);
    return loadFromManifestData (data, size);
}

Catalogue Catalogue::loadFromManifestData (const char* data, int size)
{
    Catalogue catalogue;

    // Either condition counts as not embedded: nothing is parsed, and the catalogue has no
    // categories.
    if (data == nullptr || size <= 0)
    {
        logProblem ("manifest_xml not embedded in BinaryData");
        return catalogue;
    }

    // Only the parsed element is kept from safexml's result, and a null element is taken as a
    // parse failure.
    const auto root = safexml::parse (data, (std::size_t) size).xml;

    if (root == nullptr)
    {
        logProblem ("failed to parse embedded manifest_xml");
        return catalogue;
    }

    // parseManifestRoot is the one non-static step, because it fills this catalogue's categories
    // in place.
    catalogue.parseManifestRoot (*root);
    return catalogue;
}

Catalogue Catalogue::loadFromManifestText (const juce::String& text)
{
    // The byte length excludes any terminator, which matches loadFromManifestData's exact-size
    // contract. An empty text gives size 0 and is logged as not embedded.
    return loadFromManifestData (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

int Catalogue::totalEntries() const
{
    // The sum equals the number of pointers that allEntries returns.
    int total = 0;
    for (const auto& category : categories)
        total += (int) category.entries.size();
    return total;
}

std::vector<const Catalogue::Entry*> Catalogue::allEntries() const
{
    std::vector<const Entry*> all;
    // The pointers refer into the categories' vectors, so they stay valid only while those vectors
    // are not changed or moved.
    all.reserve ((size_t) totalEntries());

    for (const auto& category : categories)
        for (const auto& entry : category.entries)
            all.push_back (&entry);

    return all;
}

void Catalogue::parseManifestRoot (const juce::XmlElement& root)
{
    // With a wrong root nothing is added. Under the right root, children other than category are
    // skipped without a log line.
    if (! root.hasTagName ("presetManifest"))
    {
        logProblem ("root element is '" + root.getTagName() + "', expected 'presetManifest'");
        return;
    }

    for (auto* child : root.getChildIterator())
        if (child->hasTagName ("category"))
            categories.push_back (parseCategory (*child));
}

Catalogue::Category Catalogue::parseCategory (const juce::XmlElement& element)
{
    Category category;
    category.id = element.getStringAttribute ("id");
    category.name = element.getStringAttribute ("name");
    // A missing or non-numeric displayCount becomes 0, and "12abc" reads as 12.
    category.displayCount = readDecimalInteger (element.getStringAttribute ("displayCount"));

    // A missing id or name is only logged, and the category is kept with the empty field.
    if (category.id.isEmpty())
        logProblem ("category missing id");

    if (category.name.isEmpty())
        logProblem ("category '" + category.id + "' missing name");

    // Only direct preset children become entries, and other tags are ignored silently.
    for (auto* child : element.getChildIterator())
        if (child->hasTagName ("preset"))
            category.entries.push_back (parseEntry (*child));

    return category;
}

Catalogue::Entry Catalogue::parseEntry (const juce::XmlElement& element)
{
    Entry entry;
    entry.xml = element.getStringAttribute ("xml");
    entry.displayName = element.getStringAttribute ("displayName");
    entry.flagship = element.getBoolAttribute ("flagship", false);

    if (entry.xml.isEmpty())
        logProblem ("entry '" + entry.displayName + "' missing xml attribute");

    if (entry.displayName.isEmpty())
        logProblem ("entry with xml='" + entry.xml + "' missing displayName attribute");

    // getAllSubText gathers all nested text, and the result is trimmed at both ends.
    if (const auto* description = firstChildNamed (element, "description"))
        entry.description = description->getAllSubText().trim();

    if (const auto* signature = firstChildNamed (element, "signature"))
        parseSignature (*signature, entry);

    if (const auto* preview = firstChildNamed (element, "preview"))
        entry.previewSrc = preview->getStringAttribute ("src");

    // Every entry is kept whether or not its preset is embedded, including one with no xml
    // attribute, which isEntryAvailable reports as unavailable.
    entry.available = isEntryAvailable (entry);

    if (! entry.available)
        logProblem ("referenced xml '" + entry.xml + "' not available " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))
                    + " entry '" + entry.displayName + "' marked unavailable");

    return entry;
}

void Catalogue::parseSignature (const juce::XmlElement& element, Entry& entry)
{
    // Pairs keep document order, and a missing label or value attribute becomes an empty string.
    for (auto* child : element.getChildIterator())
        if (child->hasTagName ("pair"))
            entry.signature.emplace_back (child->getStringAttribute ("label"), child->getStringAttribute ("value"));

    const auto count = entry.signature.size();

    // Zero or six pairs pass silently. Any other count is logged, but the pairs are kept as read:
    // 4 pairs logs "has 4 signature pairs".
    if (count > 0 && count != 6)
        logProblem ("'" + entry.displayName + "' has " + juce::String ((int) count) + " signature pairs (expected 0 or 6)");
}

bool Catalogue::isEntryAvailable (const Entry& entry)
{
    if (entry.xml.isEmpty())
        return false;

    int size = 0;
    // "murk.xml" is looked up as the resource "murk_xml".
    const char* data = BinaryData::getNamedResource (resourceNameFor (entry.xml).toRawUTF8(), size);
    return data != nullptr && size > 0;
}

juce::String Catalogue::resourceNameFor (const juce::String& xmlFileName)
{
    // Every dot is replaced, so "a.b.xml" maps to "a_b_xml", and names that differ only by '.'
    // versus '_' map to the same resource.
    return xmlFileName.replaceCharacter ('.', '_');
}
} // namespace vorlaps::presets
