#include "processor/SafeXml.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlaps::safexml
{

namespace
{
    // The bytes each UTF-8 byte of an attribute value takes once JUCE's
    // writer has escaped it: "&#...;" for every character outside its plain
    // set, counted at its lead byte with the most digits its length allows.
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

    // The characters that end a run of plain ones in an attribute value.
    struct ValueStops
    {
        std::array<bool, 256> stops {};

        constexpr ValueStops()
        {
            for (const char c : { '"', '\'', '<', '&' })
                stops[(unsigned char) c] = true;
        }
    };

    constexpr ValueStops valueStops;

    // An attribute value that holds entities: its bytes between the quotes,
    // and where it stands, as the n-th attribute of the n-th element in
    // document order (the document element is 0).
    struct EscapedValue
    {
        std::size_t begin, end;
        int element, attribute;
    };

    // One pass over the text with an explicit count of open elements. It
    // follows JUCE's reader wherever the two agree on plain XML and refuses
    // everything else, so that whatever it lets through the reader nests no
    // deeper than counted here.
    class Scanner
    {
    public:
        // escaped: where to note the values that hold entities, or null.
        Scanner (const char* utf8, std::size_t numBytes, std::vector<EscapedValue>* escapedValues = nullptr) noexcept
            : p (utf8), end (utf8 + numBytes), text (utf8), escaped (escapedValues)
        {
            if (const void* zero = std::memchr (utf8, 0, numBytes))
                end = static_cast<const char*> (zero);
        }

        Problem run() noexcept
        {
            if (! skipMisc() || ! at ('<') || startsWith ("<!"))
                return Problem::notXml;   // no element, or a DOCTYPE

            bool selfClosing = false;
            const auto* documentStart = p;

            if (! readStartTag (selfClosing))
                return refusal();

            if (selfClosing)
                return Problem::none;

            int depth = 1;

            while (p < end)
            {
                // What lies between the tags: text, CDATA, comments, end tags.
                if ((std::size_t) (p - documentStart) - tagBytes > maxTextBytes)
                    return Problem::tooMany;

                if (*p != '<')
                {
                    if (! (*p == '&' ? readEntity() : (++p, true)))
                        return Problem::notXml;
                }
                else if (startsWith ("</"))
                {
                    if (! skipPast (">"))
                        return Problem::notXml;

                    if (--depth == 0)
                        return Problem::none;   // the reader stops here
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return Problem::notXml;
                }
                else if (startsWith ("<!--"))
                {
                    p += 4;

                    if (! skipPast ("-->"))
                        return Problem::notXml;
                }
                else if (startsWith ("<?") || startsWith ("<!"))
                {
                    // A processing instruction among an element's content can
                    // send the reader round in circles (it skips one before
                    // text, then backs up to it); a declaration is no element.
                    return Problem::notXml;
                }
                else if (! readStartTag (selfClosing))
                {
                    return refusal();
                }
                else if (! selfClosing && ++depth > maxDepth)
                {
                    return Problem::tooDeep;
                }
            }

            return Problem::notXml;   // elements left open
        }

    private:
        const char* p;
        const char* end;
        const char* const text;
        std::vector<EscapedValue>* const escaped;
        bool valueHasEntity = false;   // in the value readQuoted() read last
        int elements = 0;   // start tags read, and their attributes
        int attributes = 0;
        std::size_t tagBytes = 0;
        bool overBound = false;

        Problem refusal() const noexcept { return overBound ? Problem::tooMany : Problem::notXml; }

        static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

        static bool isNameChar (char c) noexcept
        {
            const auto u = (unsigned char) c;
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                || u == '_' || u == '-' || u == ':' || u == '.' || u >= 0x80;
        }

        bool at (char c) const noexcept { return p < end && *p == c; }

        bool startsWith (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return (std::size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        // Moves past the next occurrence of s; false when there is none.
        bool skipPast (const char* s) noexcept
        {
            const auto n = std::strlen (s);

            for (auto* q = p; (std::size_t) (end - q) >= n; ++q)
            {
                if (std::memcmp (q, s, n) == 0)
                {
                    p = q + n;
                    return true;
                }
            }

            return false;
        }

        // White space, comments and processing instructions, as the reader
        // skips them between tokens. False for an unterminated one.
        bool skipMisc() noexcept
        {
            for (;;)
            {
                while (p < end && isSpace (*p))
                    ++p;

                if (startsWith ("<!--"))
                {
                    p += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    p += 2;

                    if (! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        bool readName() noexcept
        {
            const auto* start = p;

            while (p < end && isNameChar (*p))
                ++p;

            return p != start;
        }

        // "&name;" or a numeric reference. The reader keeps an unknown name
        // as text; a name that runs into markup would be read as elements.
        bool readEntity() noexcept
        {
            ++p;   // '&'

            if (at ('#'))
            {
                ++p;
                const bool hex = at ('x') || at ('X');
                p += hex ? 1 : 0;

                int digits = 0;

                for (; p < end && *p != ';'; ++p, ++digits)
                {
                    const auto c = (unsigned char) *p;
                    const bool digit = (c >= '0' && c <= '9')
                                    || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));

                    if (! digit || digits >= (hex ? 8 : 12))
                        return false;
                }

                if (digits == 0 || ! at (';'))
                    return false;

                ++p;
                return true;
            }

            if (! readName() || ! at (';'))
                return false;

            ++p;
            return true;
        }

        [[gnu::always_inline]] bool readQuoted() noexcept
        {
            const char quote = *p++;
            valueHasEntity = false;

            while (p < end)
            {
                const char c = *p;

                if (! valueStops.stops[(unsigned char) c])
                {
                    ++p;
                }
                else if (c == quote)
                {
                    ++p;
                    return true;
                }
                else if (c == '<')
                {
                    return false;   // never written unescaped
                }
                else if (c == '&')
                {
                    valueHasEntity = true;

                    if (! readEntity())
                        return false;
                }
                else
                {
                    ++p;   // the other quote
                }
            }

            return false;
        }

        [[gnu::always_inline]] bool noteEscaped (const char* value, int attribute) noexcept
        {
            return escaped == nullptr || ! valueHasEntity || noteEscapedValue (value, attribute);
        }

        bool noteEscapedValue (const char* value, int attribute) noexcept
        {
            try
            {
                escaped->push_back ({ (std::size_t) (value + 1 - text), (std::size_t) (p - 1 - text), elements - 1, attribute });
                return true;
            }
            catch (...)
            {
                overBound = true;
                return false;
            }
        }

        struct AttributeName
        {
            const char* start;   // no initialisers: an array of 64 of them is made for every tag
            std::size_t length;
            std::uint32_t hash;

            AttributeName() noexcept = default;

            AttributeName (const char* s, std::size_t n) noexcept : start (s), length (n), hash (2166136261u)
            {
                for (std::size_t i = 0; i < n; ++i)
                    hash = (hash ^ (unsigned char) s[i]) * 16777619u;   // FNV-1a
            }

            bool operator== (const AttributeName& other) const noexcept
            {
                return hash == other.hash && length == other.length && std::memcmp (start, other.start, length) == 0;
            }
        };

        // Whether names[n] differs from the names before it, and is no name
        // that JUCE's value trees take for binary data: they read
        // "base64:x" as a block of the size its value claims, named x, so
        // that a few bytes asked for gigabytes and x could come twice.
        // seen: one bit for each hash (mod 256) of the names before, so
        // that most names need no comparison at all.
        static bool isNewName (const AttributeName* names, int n, std::uint64_t (&seen)[4]) noexcept
        {
            constexpr char binaryPrefix[] = "base64:";
            const auto& name = names[n];

            if (name.length >= sizeof (binaryPrefix) - 1 && std::memcmp (name.start, binaryPrefix, sizeof (binaryPrefix) - 1) == 0)
                return false;

            auto& word = seen[(name.hash >> 6) & 3];
            const auto bit = std::uint64_t (1) << (name.hash & 63);

            if ((word & bit) != 0)
                for (int i = 0; i < n; ++i)
                    if (names[i] == name)
                        return false;

            word |= bit;
            return true;
        }

        // From '<' to the end of a start tag or an empty-element tag. Kept
        // inline: as a call, it made many small tags measurably slower.
        [[gnu::always_inline]] bool readStartTag (bool& selfClosing) noexcept
        {
            const auto* start = p;

            if (! readStartTagFrom (selfClosing))
                return false;

            tagBytes += (std::size_t) (p - start);

            if (tagBytes > maxTagBytes)
            {
                overBound = true;
                return false;
            }

            return true;
        }

        [[gnu::always_inline]] bool readStartTagFrom (bool& selfClosing) noexcept
        {
            ++p;   // '<'

            if (! skipMisc())
                return false;

            if (! readName())
                return false;

            if (++elements > maxElements)
            {
                overBound = true;
                return false;
            }

            // The names read so far in this tag, to refuse one that comes again.
            AttributeName names[maxAttributesPerElement];
            std::uint64_t seen[4] {};

            for (int ownAttributes = 0;; ++ownAttributes)
            {
                if (! skipMisc() || p >= end)
                    return false;

                if (startsWith ("/>") || *p == '>')
                {
                    selfClosing = *p == '/';
                    p += selfClosing ? 2 : 1;
                    return true;
                }

                if (ownAttributes >= maxAttributesPerElement || ++attributes > maxAttributes)
                {
                    overBound = true;
                    return false;
                }

                const auto* nameStart = p;

                if (! readName())
                    return false;

                names[ownAttributes] = { nameStart, (std::size_t) (p - nameStart) };

                if (! isNewName (names, ownAttributes, seen) || ! skipMisc() || ! at ('='))
                    return false;

                ++p;

                if (! skipMisc() || ! (at ('"') || at ('\'')))
                    return false;

                const auto* value = p;

                if (! readQuoted() || ! noteEscaped (value, ownAttributes))
                    return false;
            }
        }
    };
} // namespace

namespace
{
    // Appends what JUCE's reader makes of the entity between '&' and ';'
    // (which the scanner found there): the predefined five in any case, a
    // character reference as the character JUCE's strings append (nothing
    // for 0), any other name as the name itself.
    void appendEntity (juce::MemoryOutputStream& out, const char* name, const char* semicolon)
    {
        if (*name != '#')
        {
            constexpr struct { const char* name; int length; char character; } predefined[] {
                { "amp;", 4, '&' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' }, { "lt;", 3, '<' }, { "gt;", 3, '>' }
            };
            const auto length = (int) (semicolon - name) + 1;
            const bool ascii = std::all_of (name, semicolon, [] (char c) { return (unsigned char) c < 0x80; });

            for (const auto& e : predefined)
            {
                // An ASCII name matches when it is as long and differs at most in case; others
                // are compared as the reader compares them.
                const bool matches = ascii ? length == e.length && std::equal (name, semicolon, e.name, [] (char c, char lower)
                                                                               { return (c | 0x20) == lower; })
                                           : juce::CharPointer_UTF8 (name).compareIgnoreCaseUpTo (juce::CharPointer_ASCII (e.name),
                                                                                                e.length) == 0;
                if (matches)
                {
                    out.writeByte (e.character);
                    return;
                }
            }

            out.write (name, (std::size_t) (semicolon - name));
            return;
        }

        std::int64_t code = 0;

        if (name[1] == 'x' || name[1] == 'X')
        {
            for (const auto* c = name + 2; c < semicolon; ++c)
                code = (code << 4) | juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *c);
        }
        else
        {
            for (const auto* c = name + 1; c < semicolon; ++c)
                code = code * 10 + (*c - '0');
        }

        if (const auto character = (juce::juce_wchar) code; character != 0)
            out.appendUTF8Char (character);
    }

    // An attribute value as JUCE's reader decodes it, in one pass.
    juce::String decodeValue (const char* p, const char* end)
    {
        juce::MemoryOutputStream out ((std::size_t) (end - p));

        while (p < end)
        {
            const auto* run = p;

            while (p < end && *p != '&')
                ++p;

            out.write (run, (std::size_t) (p - run));

            if (p == end)
                break;

            const auto* name = ++p;

            while (*p != ';')
                ++p;

            appendEntity (out, name, p++);
        }

        return out.toUTF8();
    }

    // Gives the noted values of the document read (in which each was left
    // empty) their decoded text; false when the elements do not match.
    bool setEscapedValues (juce::XmlElement& element, const char* text, const std::vector<EscapedValue>& escaped,
                           int& index, std::size_t& next)
    {
        const int own = index++;

        for (; next < escaped.size() && escaped[next].element == own; ++next)
        {
            const auto& value = escaped[next];

            if (value.attribute >= element.getNumAttributes())
                return false;

            element.setAttribute (element.getAttributeName (value.attribute), decodeValue (text + value.begin, text + value.end));
        }

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement() && ! setEscapedValues (*child, text, escaped, index, next))
                return false;

        return true;
    }

    // JUCE's reader decodes the entities of an attribute value one by one,
    // each appended to the value so far after finding that value's end: a
    // value of n references takes time of the order of n squared (a second
    // for 140,000). So the reader gets the text with those values left empty,
    // and they are decoded here.
    std::unique_ptr<juce::XmlElement> parseDecodingValues (const char* utf8, std::size_t numBytes,
                                                           const std::vector<EscapedValue>& escaped)
    {
        juce::MemoryOutputStream text (numBytes);
        std::size_t from = 0;

        for (const auto& value : escaped)
        {
            text.write (utf8 + from, value.begin - from);
            from = value.end;
        }

        text.write (utf8 + from, numBytes - from);
        auto xml = juce::parseXML (text.toUTF8());

        int index = 0;
        std::size_t next = 0;

        if (xml == nullptr || ! setEscapedValues (*xml, utf8, escaped, index, next) || next != escaped.size())
            return nullptr;

        return xml;
    }
} // namespace

bool Size::withinBounds() const noexcept
{
    return elements <= maxElements && attributes <= maxAttributes && mostOnOneElement <= maxAttributesPerElement
        && tagBytes <= maxTagBytes && textBytes <= maxTextBytes;
}

Problem check (const char* utf8, std::size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return Problem::notXml;

    return Scanner (utf8, numBytes).run();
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

Parsed parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = std::strlen (utf8);

    std::vector<EscapedValue> escaped;
    Scanner scanner (utf8, numBytes, &escaped);

    if (const auto problem = scanner.run(); problem != Problem::none)
        return { nullptr, problem };

    auto xml = escaped.empty() ? juce::parseXML (text) : parseDecodingValues (utf8, numBytes, escaped);

    if (xml == nullptr)
        return { nullptr, Problem::notXml };

    return { std::move (xml), Problem::none };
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

    return parse (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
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
