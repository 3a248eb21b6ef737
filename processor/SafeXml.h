#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reading XML that comes from outside the program (a host's state chunk, a
// preset file, an embedded preset). One pass over the bytes reads the text
// and builds the juce::XmlElement tree itself, keeping the open elements on
// a stack of its own: JUCE's reader descends one call per element, walks
// characters that are not UTF-8 as it likes, and reads any amount of text.
//
// What it takes is well-formed XML in UTF-8: the declaration, elements,
// attributes in either quotes, text, CDATA, comments, processing
// instructions, the predefined and numeric character references. White
// space is space, tab, CR and LF, whatever the locale; names are ASCII
// (JUCE's reader would read other letters by the locale's classes). For
// such a document the tree is the one juce::parseXML gives: text and CDATA
// become text elements, blank text is dropped, attribute values keep their
// tabs and line ends. (Text of characters that a UTF-8 locale calls white
// space, such as U+2000, JUCE's reader drops there and keeps elsewhere;
// this reader keeps it anywhere. A state keeps no text.) Anything else is
// refused whole:
//
// - Bytes that are not UTF-8 (overlong forms, surrogates, code points past
//   U+10FFFF, cut sequences, stray continuation bytes), and characters XML
//   does not allow in a document.
// - A DOCTYPE: its entities would let the reader expand markup that the
//   text does not show.
// - An element that names an attribute twice (JUCE would keep both, read
//   the first and write both), and an attribute named "base64:...", which
//   JUCE's value trees read as a block of binary data of whatever size its
//   value claims.
// - A reference to a character that JUCE's strings cannot hold as it is
//   (0, surrogates, past U+10FFFF). In an attribute value the other
//   control characters are taken: JUCE's writer writes them as references.
// - A processing instruction inside an element that text follows: JUCE's
//   reader goes round in circles there.
// - A document past one of the bounds below.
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
    int depth = 0;   // the elements open at once: an empty one ("<a/>") is not open
    int elements = 0;
    int attributes = 0;
    int mostOnOneElement = 0;
    std::size_t tagBytes = 0;
    std::size_t textBytes = 0;

    bool withinBounds() const noexcept;
};

// The bytes JUCE's writer takes for an attribute value of UTF-8 text: what
// it escapes counts as escaped, every other character as many digits as
// its length in bytes allows.
std::size_t writtenBytes (const char* utf8) noexcept;

struct Parsed
{
    std::unique_ptr<juce::XmlElement> xml;   // null when refused
    Problem problem = Problem::none;
};

// Reads UTF-8 text up to numBytes or its first zero byte, whichever comes
// first (JUCE's strings end there too).
Parsed parse (const char* utf8, std::size_t numBytes);
Parsed parse (const juce::String& text);

// The file's size is checked before anything is read: a file larger than
// maxBytes is refused unread. Then parse() of its text: UTF-8 (after a
// byte-order mark, if any), or UTF-16 after its byte-order mark.
Parsed readFile (const juce::File& file, juce::int64 maxBytes = maxPresetFileBytes);

// A short sentence saying why, for the user.
juce::String describe (Problem problem);

} // namespace vorlaps::safexml
