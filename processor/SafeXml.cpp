#include "processor/SafeXml.h"

#include <cstring>

namespace vorlaps::safexml
{

namespace
{
    // One pass over the text with an explicit count of open elements. It
    // follows JUCE's reader wherever the two agree on plain XML and refuses
    // everything else, so that whatever it lets through the reader nests no
    // deeper than counted here.
    class Scanner
    {
    public:
        Scanner (const char* text, std::size_t numBytes) noexcept
            : p (text), end (text + numBytes)
        {
            if (const void* zero = std::memchr (text, 0, numBytes))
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
        int elements = 0;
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

        bool readQuoted() noexcept
        {
            const char quote = *p++;

            while (p < end)
            {
                if (*p == quote)
                {
                    ++p;
                    return true;
                }

                if (*p == '<')
                    return false;   // never written unescaped

                if (! (*p == '&' ? readEntity() : (++p, true)))
                    return false;
            }

            return false;
        }

        struct AttributeName
        {
            const char* start = nullptr;
            std::size_t length = 0;

            bool operator== (const AttributeName& other) const noexcept
            {
                return length == other.length && std::memcmp (start, other.start, length) == 0;
            }
        };

        // Whether names[n] differs from the names before it, and is no name
        // that JUCE's value trees take for binary data: they read
        // "base64:x" as a block of the size its value claims, named x, so
        // that a few bytes asked for gigabytes and x could come twice.
        static bool isNewName (const AttributeName* names, int n) noexcept
        {
            constexpr char binaryPrefix[] = "base64:";
            const auto& name = names[n];

            if (name.length >= sizeof (binaryPrefix) - 1 && std::memcmp (name.start, binaryPrefix, sizeof (binaryPrefix) - 1) == 0)
                return false;

            for (int i = 0; i < n; ++i)
                if (names[i] == name)
                    return false;

            return true;
        }

        // From '<' to the end of a start tag or an empty-element tag.
        bool readStartTag (bool& selfClosing) noexcept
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

        bool readStartTagFrom (bool& selfClosing) noexcept
        {
            ++p;   // '<'

            if (! skipMisc() || ! readName())
                return false;

            if (++elements > maxElements)
            {
                overBound = true;
                return false;
            }

            // The names read so far in this tag, to refuse one that comes again.
            AttributeName names[maxAttributesPerElement];

            for (int ownAttributes = 0;; ++ownAttributes)
            {
                if (! skipMisc() || p >= end)
                    return false;

                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosing = true;
                    return true;
                }

                if (*p == '>')
                {
                    ++p;
                    selfClosing = false;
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

                if (! isNewName (names, ownAttributes) || ! skipMisc() || ! at ('='))
                    return false;

                ++p;

                if (! skipMisc() || ! (at ('"') || at ('\'')) || ! readQuoted())
                    return false;
            }
        }
    };
} // namespace

Problem check (const char* utf8, std::size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return Problem::notXml;

    return Scanner (utf8, numBytes).run();
}

Parsed parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();

    if (const auto problem = check (utf8, std::strlen (utf8)); problem != Problem::none)
        return { nullptr, problem };

    auto xml = juce::parseXML (text);
    const auto problem = xml != nullptr ? Problem::none : Problem::notXml;
    return { std::move (xml), problem };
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
