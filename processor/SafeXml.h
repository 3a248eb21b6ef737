#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reading XML that comes from outside the program (a host's state chunk, a
// preset file, anything on disk). JUCE's reader descends one call per
// element, so deep nesting overflows the stack, and it reads any amount of
// text on the thread that asks. Text is therefore checked first, in one pass
// that keeps a counter instead of recursing, and refused when it nests
// deeper than maxDepth or is not plain XML (element tags, quoted attributes,
// text, comments, CDATA, the predefined and numeric entities, processing
// instructions before the document element). A DOCTYPE is refused too: its
// entities would let the reader expand markup that the text does not show.
// So is text with more elements or attributes than the bounds below: the
// reader keeps every attribute name in JUCE's global string pool, and the
// value trees made from it look names up one by one, so that a flood of
// names within the size limit took seconds to read and minutes to save.
// The bytes of the start tags (names and attributes, which a state keeps
// and writes back) are bounded too, so that any state read is saved fast,
// and those between the tags, which the reader reads and a state drops.
// An element that names an attribute twice is no XML and is refused: JUCE
// would keep both, read and update the first and let the second win once
// written out. So is an attribute named "base64:...", which JUCE's value
// trees read as a block of binary data of whatever size its value claims.
//
// A state (a host's chunk or a preset applied to the processor) must come
// back from its own save, which this reader checks in turn. A save keeps the
// state's elements and attributes, but not its text or layout; it fills in
// the parameters the state leaves out, writes values at full precision and
// every value, name and character as JUCE's writer escapes them, and adds a
// MIDILEARN element (up to 128 MAPs of two attributes) and a UISTATE (four
// attributes, with the preset's name and source). So the processor takes a
// state only when that save, counted as this reader counts, with every
// controller learnt and room for a name and source of 16 KiB each, keeps
// within the bounds below: a state at the limit is one whose save would
// reach a bound exactly. Its save then reads again, and saves the same way.
// So the tree a state keeps (the root, a PARAM for every parameter and any
// other elements) may hold 130 elements and 260 attributes fewer than the
// bounds, a PARAM without a value 63 attributes, and start tags some 40 KB
// fewer, as written. Text between the tags, which a state drops, may reach
// maxTextBytes in the state itself.
namespace vorlaps::safexml
{

// A preset is two levels deep; the chunk three.
constexpr int maxDepth = 64;

// A chunk holds about 220 elements and 440 attributes at most (82 PARAMs
// with two each, 128 learnt controllers with two each, UISTATE with four),
// a preset 83 and 165.
constexpr int maxElements = 4096;
constexpr int maxAttributes = 4096;
constexpr int maxAttributesPerElement = 64;
// A chunk's start tags come to about 6 KB, the rest (line ends and
// indentation) to about 1 KB.
constexpr std::size_t maxTagBytes = std::size_t (1) << 20;
constexpr std::size_t maxTextBytes = std::size_t (1) << 20;

// A preset file is about 3 KB, a state chunk about 6 KB.
constexpr juce::int64 maxPresetFileBytes = 1 << 20;
constexpr std::size_t maxStateChunkBytes = std::size_t (16) << 20;

enum class Problem
{
    none,
    unreadable,   // missing, not a file, or could not be read
    tooLarge,
    tooDeep,
    tooMany,      // elements, attributes, tag or text bytes beyond the bounds above
    notXml
};

// What a document comes to once JUCE's writer writes it back, in the units
// the bounds below count: every start tag as "<name a="v"/>", the end tags
// of elements that hold others as the text between tags.
struct WrittenSize
{
    int elements = 0;
    int attributes = 0;
    int mostOnOneElement = 0;
    std::size_t tagBytes = 0;
    std::size_t textBytes = 0;

    bool withinBounds() const noexcept;
    WrittenSize& operator+= (const WrittenSize& other) noexcept;
    WrittenSize& operator-= (const WrittenSize& other) noexcept;   // mostOnOneElement stays
};

// What check() found besides the problem. When plainValues (every attribute
// value holds only characters that JUCE's writer writes as they are, and no
// entity), written is what the writer would write of the document element:
// its start tags exactly, its end tags at most.
struct Found
{
    bool plainValues = false;
    WrittenSize written;
};

// Checks UTF-8 text up to numBytes or its first zero byte, whichever comes
// first (JUCE's reader stops there too). Only the document element is
// looked at: the reader ignores what follows it.
Problem check (const char* utf8, std::size_t numBytes, Found* found = nullptr) noexcept;

// The bytes JUCE's writer takes for an attribute value of UTF-8 text: what
// it escapes counts as escaped, every other character as many digits as
// its length in bytes allows.
std::size_t writtenBytes (const char* utf8) noexcept;

struct Parsed
{
    std::unique_ptr<juce::XmlElement> xml;   // null when refused
    Problem problem = Problem::none;
    Found found;                             // see check()
};

// check(), then JUCE's reader.
Parsed parse (const juce::String& text);

// The file's size is checked before anything is read: a file larger than
// maxBytes is refused unread. Then parse() of its text (UTF-8, or UTF-16
// with a byte-order mark, as JUCE reads files).
Parsed readFile (const juce::File& file, juce::int64 maxBytes = maxPresetFileBytes);

// A short sentence saying why, for the user.
juce::String describe (Problem problem);

} // namespace vorlaps::safexml
