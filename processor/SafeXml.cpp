#include "processor/SafeXml.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorlaps::safexml
{

namespace
{
    using Byte = unsigned char;

    // What each byte below 0x80 may be, by XML's own classes.
    enum : Byte
    {
        character = 1,    // allowed in a document: tab, LF, CR and from the space up
        space = 2,        // space, tab, CR, LF
        nameStart = 4,    // ASCII letters, '_', ':'
        name = 8,         // those, digits, '-', '.'
        plainValue = 16,  // a character that ends no run of an attribute value
        plainText = 32    // a character that ends no run of text
    };

    struct Classes
    {
        std::array<Byte, 128> of {};

        constexpr Classes()
        {
            for (int c = 0; c < 128; ++c)
            {
                const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                const bool isSpace = c == ' ' || c == '\t' || c == '\r' || c == '\n';
                Byte k = 0;

                if (c >= 0x20 || isSpace)
                    k |= character | plainValue | plainText;
                if (isSpace)
                    k |= space;
                if (letter || c == '_' || c == ':')
                    k |= nameStart | name;
                if ((c >= '0' && c <= '9') || c == '-' || c == '.')
                    k |= name;
                if (c == '"' || c == '\'' || c == '<' || c == '&')
                    k &= (Byte) ~plainValue;
                if (c == '<' || c == '&' || c == '\r' || c == ']')
                    k &= (Byte) ~plainText;

                of[(size_t) c] = k;
            }
        }
    };

    constexpr Classes classes;

    bool is (Byte c, Byte kind) noexcept { return c < 0x80 && (classes.of[c] & kind) != 0; }

    bool isXmlSpace (std::uint32_t c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool isXmlCharacter (std::uint32_t c) noexcept
    {
        return c < 0x80 ? is ((Byte) c, character)
                        : (c <= 0xd7ff || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff));
    }

    bool isContinuation (Byte b) noexcept { return (b & 0xc0) == 0x80; }

    // The length of the well-formed UTF-8 sequence at p, of a character XML
    // allows in a document (its code point in c); 0 for anything else.
    int characterAt (const Byte* p, const Byte* end, std::uint32_t& c) noexcept
    {
        const auto lead = *p;
        const auto left = end - p;

        if (lead < 0x80)
        {
            c = lead;
            return is (lead, character) ? 1 : 0;
        }

        if (lead < 0xc2)   // a continuation byte, or the lead of an overlong form
            return 0;

        if (lead < 0xe0)
        {
            if (left < 2 || ! isContinuation (p[1]))
                return 0;

            c = ((std::uint32_t) (lead & 0x1f) << 6) | (p[1] & 0x3fu);
            return 2;
        }

        if (lead < 0xf0)
        {
            if (left < 3 || ! isContinuation (p[1]) || ! isContinuation (p[2]))
                return 0;

            c = ((std::uint32_t) (lead & 0x0f) << 12) | ((std::uint32_t) (p[1] & 0x3f) << 6) | (p[2] & 0x3fu);
            return c >= 0x800 && isXmlCharacter (c) ? 3 : 0;   // not overlong, no surrogate, no U+FFFE or U+FFFF
        }

        if (lead < 0xf5)
        {
            if (left < 4 || ! isContinuation (p[1]) || ! isContinuation (p[2]) || ! isContinuation (p[3]))
                return 0;

            c = ((std::uint32_t) (lead & 0x07) << 18) | ((std::uint32_t) (p[1] & 0x3f) << 12)
              | ((std::uint32_t) (p[2] & 0x3f) << 6) | (p[3] & 0x3fu);
            return c >= 0x10000 && c <= 0x10ffff ? 4 : 0;
        }

        return 0;
    }

    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
        {
            out.push_back ((char) c);
        }
        else if (c < 0x800)
        {
            out.push_back ((char) (0xc0 | (c >> 6)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else if (c < 0x10000)
        {
            out.push_back ((char) (0xe0 | (c >> 12)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else
        {
            out.push_back ((char) (0xf0 | (c >> 18)));
            out.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    const char* chars (const Byte* p) noexcept { return reinterpret_cast<const char*> (p); }

    juce::String stringOf (const Byte* begin, const Byte* end)
    {
        return juce::String::fromUTF8 (chars (begin), (int) (end - begin));
    }

    juce::String stringOf (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    // One pass over the text that builds the tree, the open elements on a
    // stack of its own.
    class Reader
    {
    public:
        Reader (const char* utf8, std::size_t numBytes) noexcept
            : p (reinterpret_cast<const Byte*> (utf8)), end (p + numBytes)
        {
            if (const void* zero = std::memchr (utf8, 0, numBytes))
                end = static_cast<const Byte*> (zero);
        }

        Parsed run()
        {
            if (! readDocument())
                return { nullptr, problem };

            return { std::move (done.front()), Problem::none };
        }

    private:
        // An element whose end tag is still to come.
        struct Open
        {
            std::unique_ptr<juce::XmlElement> element;
            const Byte* name;
            std::size_t nameLength;
            std::size_t firstChild;   // its children so far are done[firstChild...]
        };

        // An attribute name read in the start tag being read.
        struct Name
        {
            const Byte* start;
            std::size_t length;
        };

        const Byte* p;
        const Byte* end;
        Problem problem = Problem::notXml;
        Size size;
        std::vector<Open> open;
        std::vector<std::unique_ptr<juce::XmlElement>> done;   // finished elements whose parent is open
        std::string scratch;   // decoded text, or a decoded value
        bool textHasContent = false;   // scratch holds more than white space
        bool afterInstruction = false;   // a processing instruction came since the last tag
        const Byte* contentStart = nullptr;   // after the document element's start tag
        std::size_t outerTagBytes = 0;   // the bytes of that tag

        bool refuse (Problem why = Problem::notXml) noexcept
        {
            problem = why;
            return false;
        }

        bool at (char c) const noexcept { return p < end && *p == (Byte) c; }

        template <std::size_t n>
        bool startsWith (const char (&s)[n]) const noexcept
        {
            return (std::size_t) (end - p) >= n - 1 && std::memcmp (p, s, n - 1) == 0;
        }

        bool skipSpace() noexcept
        {
            const auto* start = p;

            while (p < end && is (*p, space))
                ++p;

            return p != start;
        }

        bool readName() noexcept
        {
            if (p >= end || ! is (*p, nameStart))
                return false;

            while (p < end && is (*p, name))
                ++p;

            return true;
        }

        // Characters up to and past the terminator.
        template <std::size_t n>
        bool skipPast (const char (&terminator)[n]) noexcept
        {
            while (p < end)
            {
                if (*p == (Byte) terminator[0] && startsWith (terminator))
                {
                    p += n - 1;
                    return true;
                }

                std::uint32_t c;
                const auto length = characterAt (p, end, c);

                if (length == 0)
                    return false;

                p += length;
            }

            return false;
        }

        bool textWithinBounds() const noexcept
        {
            return (std::size_t) (p - contentStart) - (size.tagBytes - outerTagBytes) <= maxTextBytes;
        }

        //==============================================================================
        bool readDocument()
        {
            if (startsWith ("<?xml") && (std::size_t) (end - p) > 5 && is (p[5], space) && ! readDeclaration())
                return false;

            if (! readMisc() || ! at ('<') || startsWith ("<!"))
                return refuse();   // no element, or a DOCTYPE

            bool empty = false;

            if (! readStartTag (empty))
                return false;

            outerTagBytes = size.tagBytes;
            contentStart = p;

            if (! empty && ! readContent())
                return false;

            // Only comments, processing instructions and white space may follow.
            return readMisc() && (p == end || refuse());
        }

        // <?xml version="1.x" encoding="UTF-8" standalone="yes"?>, the last two optional.
        bool readDeclaration()
        {
            p += 5;
            juce::String value;

            if (! readPseudoAttribute ("version", value) || ! value.startsWith ("1.") || value.length() < 3
                || ! value.substring (2).containsOnly ("0123456789"))
                return refuse();

            if (readPseudoAttribute ("encoding", value) && ! value.equalsIgnoreCase ("UTF-8"))
                return refuse();

            if (readPseudoAttribute ("standalone", value) && value != "yes" && value != "no")
                return refuse();

            skipSpace();

            if (! startsWith ("?>"))
                return refuse();

            p += 2;
            return true;
        }

        // White space, the name, '=' and a quoted value of name characters;
        // false, with nothing read, when the name does not come next.
        template <std::size_t n>
        bool readPseudoAttribute (const char (&attributeName)[n], juce::String& value)
        {
            const auto* start = p;

            if (! skipSpace() || ! startsWith (attributeName))
            {
                p = start;
                return false;
            }

            p += n - 1;
            skipSpace();

            if (! at ('='))
                return false;

            ++p;
            skipSpace();

            if (! at ('"') && ! at ('\''))
                return false;

            const auto quote = *p++;
            const auto* valueStart = p;

            while (p < end && is (*p, name) && *p != ':')
                ++p;

            if (! at ((char) quote))
                return false;

            value = stringOf (valueStart, p++);
            return true;
        }

        // White space, comments and processing instructions, before and
        // after the document element.
        bool readMisc()
        {
            for (;;)
            {
                skipSpace();

                if (startsWith ("<!--"))
                {
                    if (! readComment())
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! readInstruction())
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        // "<!--", characters without "--", "-->".
        bool readComment()
        {
            p += 4;

            while (p < end)
            {
                if (*p == '-' && (std::size_t) (end - p) >= 2 && p[1] == '-')
                {
                    if ((std::size_t) (end - p) < 3 || p[2] != '>')
                        return refuse();

                    p += 3;
                    return true;
                }

                std::uint32_t c;
                const auto length = characterAt (p, end, c);

                if (length == 0)
                    return refuse();

                p += length;
            }

            return refuse();
        }

        // "<?" and a target other than "xml" in any case, then "?>", or white
        // space, characters and "?>".
        bool readInstruction()
        {
            p += 2;
            const auto* target = p;

            if (! readName())
                return refuse();

            if (p - target == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
                return refuse();

            if (startsWith ("?>"))
            {
                p += 2;
                return true;
            }

            return (skipSpace() && skipPast ("?>")) || refuse();
        }

        //==============================================================================
        // From '<' to the end of a start tag or an empty-element tag; the
        // element goes onto the stack or, when empty, among the done.
        bool readStartTag (bool& empty)
        {
            const auto* tagStart = p++;
            const auto* nameStart = p;

            if (! readName())
                return refuse();

            if (++size.elements > maxElements)
                return refuse (Problem::tooMany);

            const auto* nameEnd = p;
            auto element = std::make_unique<juce::XmlElement> (juce::String::CharPointerType (chars (nameStart)),
                                                               juce::String::CharPointerType (chars (nameEnd)));
            Name names[maxAttributesPerElement];
            int count = 0;

            for (;;)
            {
                const bool spaced = skipSpace();

                if (at ('>') || startsWith ("/>"))
                {
                    empty = *p == '/';
                    p += empty ? 2 : 1;
                    break;
                }

                if (! spaced)
                    return refuse();

                if (count >= maxAttributesPerElement || ++size.attributes > maxAttributes)
                    return refuse (Problem::tooMany);

                if (! readAttribute (*element, tagStart, names, count))
                    return false;
            }

            size.tagBytes += (std::size_t) (p - tagStart);
            size.mostOnOneElement = juce::jmax (size.mostOnOneElement, count);

            if (size.tagBytes > maxTagBytes)
                return refuse (Problem::tooMany);

            if (empty)
            {
                done.push_back (std::move (element));
                return true;
            }

            if ((int) open.size() >= maxDepth)
                return refuse (Problem::tooDeep);

            open.push_back ({ std::move (element), nameStart, (std::size_t) (nameEnd - nameStart), done.size() });
            size.depth = juce::jmax (size.depth, (int) open.size());
            return true;
        }

        // name = "value" or 'value'. A name the element has already, or one
        // that JUCE's value trees read as binary data ("base64:..."), is no XML.
        bool readAttribute (juce::XmlElement& element, const Byte* tagStart, Name* names, int& count)
        {
            constexpr char binaryPrefix[] = "base64:";
            const auto* nameStart = p;

            if (! readName())
                return refuse();

            const Name attributeName { nameStart, (std::size_t) (p - nameStart) };

            if (attributeName.length >= sizeof (binaryPrefix) - 1 && std::memcmp (nameStart, binaryPrefix, sizeof (binaryPrefix) - 1) == 0)
                return refuse();

            for (int i = 0; i < count; ++i)
                if (names[i].length == attributeName.length && std::memcmp (names[i].start, nameStart, attributeName.length) == 0)
                    return refuse();

            names[count++] = attributeName;
            skipSpace();

            if (! at ('='))
                return refuse();

            ++p;
            skipSpace();

            if (! at ('"') && ! at ('\''))
                return refuse();

            juce::String value;

            if (! readValue (value, tagStart))
                return false;

            element.setAttribute (juce::Identifier (juce::String::CharPointerType (chars (nameStart)),
                                                    juce::String::CharPointerType (chars (nameStart + attributeName.length))),
                                  value);
            return true;
        }

        // From the opening quote past the closing one. Tabs and line ends
        // stay as they are, as JUCE's reader keeps them.
        bool readValue (juce::String& value, const Byte* tagStart)
        {
            const auto quote = *p++;
            const auto* start = p;
            bool decoded = false;   // scratch holds the value so far

            for (;;)
            {
                const auto* run = p;

                while (p < end && is (*p, plainValue))
                    ++p;

                if (decoded)
                    scratch.append (chars (run), (std::size_t) (p - run));

                if (p >= end)
                    return refuse();

                const auto c = *p;

                if (c == quote)
                    break;

                if (c == '&')
                {
                    if (! decoded)
                    {
                        scratch.assign (chars (start), (std::size_t) (p - start));
                        decoded = true;
                    }

                    std::uint32_t character;

                    if (! readReference (true, character))
                        return false;

                    continue;
                }

                if (c == '<')
                    return refuse();

                std::uint32_t character;
                const auto length = c == '"' || c == '\'' ? 1 : characterAt (p, end, character);

                if (length == 0)
                    return refuse();

                if (decoded)
                    scratch.append (chars (p), (std::size_t) length);

                p += length;
            }

            const auto* valueEnd = p++;

            if (size.tagBytes + (std::size_t) (p - tagStart) > maxTagBytes)
                return refuse (Problem::tooMany);

            value = decoded ? stringOf (scratch) : stringOf (start, valueEnd);
            return true;
        }

        // At '&': the character a reference stands for, appended to scratch.
        // A numeric one that JUCE would read otherwise (more digits than it
        // reads, a character its strings cannot hold) is no XML here; in an
        // attribute value it may be any other character, control characters
        // included, as JUCE's writer writes those as references.
        bool readReference (bool inValue, std::uint32_t& character)
        {
            ++p;

            if (! at ('#'))
            {
                constexpr struct { const char* name; std::size_t length; char character; } predefined[] {
                    { "amp;", 4, '&' }, { "lt;", 3, '<' }, { "gt;", 3, '>' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' }
                };

                for (const auto& e : predefined)
                {
                    if ((std::size_t) (end - p) >= e.length && std::memcmp (p, e.name, e.length) == 0)
                    {
                        p += e.length;
                        character = (std::uint32_t) e.character;
                        scratch.push_back (e.character);
                        return true;
                    }
                }

                return refuse();   // no DOCTYPE declares any other
            }

            ++p;
            const bool hex = at ('x');
            p += hex ? 1 : 0;

            std::uint64_t code = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p)
            {
                const auto c = *p;
                const int digit = c >= '0' && c <= '9' ? c - '0'
                                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;

                if (digit < 0 || ++digits > (hex ? 8 : 12))
                    return refuse();

                code = code * (hex ? 16u : 10u) + (std::uint64_t) digit;
            }

            if (digits == 0 || p >= end)
                return refuse();

            ++p;   // ';'
            character = (std::uint32_t) code;

            const bool held = code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);

            if (! held || ! (inValue || isXmlCharacter (character)))
                return refuse();

            appendUtf8 (scratch, character);
            return true;
        }

        //==============================================================================
        // Between the document element's tags, until its end tag.
        bool readContent()
        {
            scratch.clear();
            textHasContent = false;

            while (! open.empty())
            {
                if (! textWithinBounds())
                    return refuse (Problem::tooMany);

                if (p >= end)
                    return refuse();   // elements left open

                if (*p == '&')
                {
                    std::uint32_t character;

                    if (afterInstruction || ! readReference (false, character))
                        return refuse();

                    textHasContent = textHasContent || ! isXmlSpace (character);
                }
                else if (*p != '<')
                {
                    if (! readText())
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! readComment())   // part of the text around it
                        return false;
                }
                else if (! readMarkup())
                {
                    return false;
                }
            }

            return true;
        }

        // A tag, CDATA or a processing instruction: each ends the text before it.
        bool readMarkup()
        {
            flushText();

            if (startsWith ("<?"))
            {
                afterInstruction = true;
                return readInstruction();
            }

            afterInstruction = false;

            if (startsWith ("</"))
                return readEndTag();

            if (startsWith ("<![CDATA["))
                return readCData();

            if (startsWith ("<!"))
                return refuse();

            bool empty = false;
            return readStartTag (empty);
        }

        // Characters up to the next '<' or '&', with CR LF and a lone CR read
        // as LF. After a processing instruction only white space may come
        // before the next tag: JUCE's reader would go round in circles.
        bool readText()
        {
            while (p < end && *p != '<' && *p != '&')
            {
                const auto* run = p;

                while (p < end && is (*p, plainText))
                    ++p;

                if (p != run)
                {
                    for (const auto* c = run; c < p && ! textHasContent; ++c)
                        textHasContent = ! is (*c, space);

                    scratch.append (chars (run), (std::size_t) (p - run));

                    if (scratch.size() > maxTextBytes)
                        return refuse (Problem::tooMany);
                }

                if (p >= end || *p == '<' || *p == '&')
                    break;

                if (*p == '\r')
                {
                    scratch.push_back ('\n');
                    p += (std::size_t) (end - p) >= 2 && p[1] == '\n' ? 2 : 1;
                    continue;
                }

                if (startsWith ("]]>"))
                    return refuse();

                std::uint32_t c;
                const auto length = *p == ']' ? 1 : characterAt (p, end, c);

                if (length == 0)
                    return refuse();

                scratch.append (chars (p), (std::size_t) length);
                textHasContent = true;
                p += length;
            }

            if (afterInstruction && textHasContent)
                return refuse();

            return true;
        }

        // The text read since the last tag becomes a text element, unless it
        // is all white space.
        void flushText()
        {
            if (textHasContent)
                done.emplace_back (juce::XmlElement::createTextElement (stringOf (scratch)));

            scratch.clear();
            textHasContent = false;
        }

        // A text element of its own, as it stands, even when empty.
        bool readCData()
        {
            p += 9;
            const auto* start = p;

            if (! skipPast ("]]>"))
                return refuse();

            if (! textWithinBounds())
                return refuse (Problem::tooMany);

            done.emplace_back (juce::XmlElement::createTextElement (stringOf (start, p - 3)));
            return true;
        }

        bool readEndTag()
        {
            p += 2;
            const auto& element = open.back();

            if ((std::size_t) (end - p) < element.nameLength || std::memcmp (p, element.name, element.nameLength) != 0)
                return refuse();

            p += element.nameLength;

            if (p < end && is (*p, name))
                return refuse();

            skipSpace();

            if (! at ('>'))
                return refuse();

            ++p;
            close();
            return true;
        }

        // The element on top of the stack takes its children and is done.
        void close()
        {
            auto& element = open.back();

            for (auto i = done.size(); i-- > element.firstChild;)
                element.element->prependChildElement (done[i].release());

            done.resize (element.firstChild);
            done.push_back (std::move (element.element));
            open.pop_back();
        }
    };

    // UTF-16 after its byte-order mark, as UTF-8; false for a surrogate
    // without its pair or an odd byte at the end.
    bool utf16ToUtf8 (const Byte* data, std::size_t numBytes, bool bigEndian, std::string& out)
    {
        if (numBytes % 2 != 0)
            return false;

        const auto unitAt = [&] (std::size_t i) -> std::uint32_t
        {
            return bigEndian ? (std::uint32_t) (data[i] << 8 | data[i + 1]) : (std::uint32_t) (data[i + 1] << 8 | data[i]);
        };

        out.reserve (numBytes * 3 / 2);

        for (std::size_t i = 0; i < numBytes; i += 2)
        {
            auto c = unitAt (i);

            if (c >= 0xdc00 && c <= 0xdfff)
                return false;

            if (c >= 0xd800 && c <= 0xdbff)
            {
                if (i + 4 > numBytes)
                    return false;

                const auto low = unitAt (i + 2);

                if (low < 0xdc00 || low > 0xdfff)
                    return false;

                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }

            appendUtf8 (out, c);
        }

        return true;
    }

    // The bytes each UTF-8 byte of an attribute value takes once JUCE's
    // writer has escaped it: "&#...;" for every character outside its plain
    // set, counted at its lead byte with the most digits its length allows
    // (the reader takes well-formed UTF-8 only).
    struct WrittenSizes
    {
        std::array<unsigned char, 256> bytes {};

        constexpr WrittenSizes()
        {
            constexpr const char* plain = " .,;:-()_+=?!$#@[]/|*%~{}'\\";

            for (int c = 0; c < 128; ++c)
                bytes[(size_t) c] = (unsigned char) (c < 10 ? 4 : c < 100 ? 5 : 6);   // "&#9;" ... "&#127;"

            for (int c = 0; c < 128; ++c)
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                    bytes[(size_t) c] = 1;

            for (const char* c = plain; *c != 0; ++c)
                bytes[(size_t) *c] = 1;

            bytes['&'] = 5;   // &amp;
            bytes['"'] = 6;   // &quot;
            bytes['<'] = 4;   // &lt;
            bytes['>'] = 4;   // &gt;

            for (int c = 0x80; c < 0x100; ++c)
                bytes[(size_t) c] = (unsigned char) (c < 0xc0 ? 0 : c < 0xe0 ? 7 : c < 0xf0 ? 8 : 10);
        }
    };

    constexpr WrittenSizes writtenSizes;
} // namespace

bool Size::withinBounds() const noexcept
{
    return depth <= maxDepth && elements <= maxElements && attributes <= maxAttributes
        && mostOnOneElement <= maxAttributesPerElement && tagBytes <= maxTagBytes && textBytes <= maxTextBytes;
}

std::size_t writtenBytes (const char* utf8) noexcept
{
    // Four sums side by side: a value may be a megabyte long.
    const auto* c = reinterpret_cast<const unsigned char*> (utf8);
    const auto length = std::strlen (utf8);
    std::size_t n[4] {};
    std::size_t i = 0;

    for (; i + 4 <= length; i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            n[k] += writtenSizes.bytes[c[i + k]];

    for (; i < length; ++i)
        n[0] += writtenSizes.bytes[c[i]];

    return n[0] + n[1] + n[2] + n[3];
}

Parsed parse (const char* utf8, std::size_t numBytes)
{
    if (utf8 == nullptr)
        return { nullptr, Problem::notXml };

    return Reader (utf8, numBytes).run();
}

Parsed parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

Parsed readFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile())
        return { nullptr, Problem::unreadable };

    if (file.getSize() > maxBytes)
        return { nullptr, Problem::tooLarge };

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return { nullptr, Problem::unreadable };

    // One byte more than allowed tells a file that grew since its size was taken.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    if ((juce::int64) data.getSize() > maxBytes)
        return { nullptr, Problem::tooLarge };

    const auto* bytes = static_cast<const Byte*> (data.getData());
    auto numBytes = data.getSize();

    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        std::string utf8;

        if (! utf16ToUtf8 (bytes + 2, numBytes - 2, bytes[0] == 0xfe, utf8))
            return { nullptr, Problem::notXml };

        return parse (utf8.data(), utf8.size());
    }

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    return parse (chars (bytes), numBytes);
}

juce::String describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none:       return {};
        case Problem::unreadable: return "The file could not be read.";
        case Problem::tooLarge:   return "The file is larger than " + juce::String (maxPresetFileBytes >> 20)
                                        + " MB; a preset is a few KB.";
        case Problem::tooDeep:    return "Its elements nest deeper than " + juce::String (maxDepth) + " levels.";
        case Problem::tooMany:    return "It holds far more elements, attributes or text than a preset.";
        case Problem::notXml:     return "It is not an XML document.";
    }

    return {};
}

} // namespace vorlaps::safexml
