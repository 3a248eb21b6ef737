#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reading XML that comes from outside the program (a host's state chunk, a
// preset file, anything on disk). JUCE's reader descends one call per
// element, so deep nesting overflows the stack, and it reads any amount of
// text on the thread that asks. Text is therefore checked first, in one pass
// that keeps a counter instead of recursing, and refused when it is not
// plain XML (element tags, quoted attributes, text, comments, CDATA, the
// predefined and numeric entities, processing instructions before the
// document element) or passes one of the bounds below.
//
// - A DOCTYPE is refused: its entities would let the reader expand markup
//   that the text does not show.
// - Elements and attributes are counted: the reader keeps every attribute
//   name in JUCE's global string pool, and the value trees made from it look
//   names up one by one, so that a flood of names within the size limit took
//   seconds to read and minutes to save.
// - The bytes of the start tags (names and attributes, which a state keeps
//   and writes back) are bounded, and so are those between the tags, which
//   the reader reads and a state drops.
// - An element that names an attribute twice is no XML: JUCE would keep
//   both, read and update the first and let the second win once written
//   out. So is an attribute named "base64:...", which JUCE's value trees
//   read as a block of binary data of whatever size its value claims.
//
// JUCE's reader decodes the entities of an attribute value one at a time,
// appending each to the value read so far, in time that grows with the
// square of the value's length. parse() decodes such values itself, in one
// pass, and hands the reader the text without them.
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
// The bytes of the start tags, from '<' to '>' (a chunk's come to about
// 6 KB), and the bytes between them inside the document element: end tags,
// text, comments and layout (about 1 KB).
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

// A document as the bounds above count it.
struct Size
{
    int elements = 0;
    int attributes = 0;
    int mostOnOneElement = 0;
    std::size_t tagBytes = 0;
    std::size_t textBytes = 0;

    bool withinBounds() const noexcept;
};

// Checks UTF-8 text up to numBytes or its first zero byte, whichever comes
// first (JUCE's reader stops there too). Only the document element is
// looked at: the reader ignores what follows it.
Problem check (const char* utf8, std::size_t numBytes) noexcept;

// The bytes JUCE's writer takes for an attribute value of UTF-8 text: what
// it escapes counts as escaped, every other character as many digits as
// its length in bytes allows.
std::size_t writtenBytes (const char* utf8) noexcept;

struct Parsed
{
    std::unique_ptr<juce::XmlElement> xml;   // null when refused
    Problem problem = Problem::none;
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
