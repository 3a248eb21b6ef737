/*
 * Tests vorlaps::safexml, which takes XML text or a file and returns a problem code along with a
 * parsed element when there is no problem. parse accepts a juce::String, or a byte pointer with a
 * length; readFile also checks the file's size and readability before parsing. The tests pin each
 * limit at its edge (nesting, elements, attributes, start-tag and text bytes, file size) and list
 * inputs that must be refused as not XML. For accepted input they compare the tree with what
 * juce::parseXML gives, using sameTree from the support header.
 */
#include "processor/SafeXml.h"
#include "support/XmlTrees.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include <unistd.h>

using vorlaps::safexml::Problem;
namespace safexml = vorlaps::safexml;

namespace
{
// Wraps inner in that many pairs of <a> tags: nested (2, "<b/>") is "<a><a><b/></a></a>".
juce::String nested (int levels, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", levels) + inner + juce::String::repeatedString ("</a>", levels);
}

Problem check (const juce::String& text)
{
    // Keeps only the problem code and drops the parsed element.
    return safexml::parse (text).problem;
}

// A scratch folder that goes with the test. Its name is random: ctest runs
// these tests side by side in separate processes, and a fixed name let one
// test's clean-up delete the folder another was still writing into.
struct TempFolder
{
    // The folder is created here and removed with everything in it when the object goes out of
    // scope, including when an ASSERT returns from the test early.
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // The name is built from a random 64-bit number, written in hex, under the system temp folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vorlaps-safexml-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
};
} // namespace

// The depth limit is 64 levels: 64 nested elements pass, and 65 are too deep.
TEST (SafeXml, NestingIsCountedAsTheReaderWouldDescend)
{
    // Self-closing tags add no level, and tags inside comments or CDATA neither open nor close
    // one, so once the closing tags are hidden in comments, the 70 open <a> tags inside <r> exceed
    // the limit. Where a case pairs broken markup with 70 or 100 levels, the expected answer is
    // notXml, so a structural error is reported rather than the depth.
    const struct { const char* name; juce::String text; Problem expected; } cases[] {
        { "a preset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMS displayName=\"a &amp; b\">\r\n"
                      "  <PARAM id=\"drive\" value=\"3.0\"/>\r\n</PARAMS>\r\n", Problem::none },
        { "64 levels", nested (64), Problem::none },
        { "65 levels", nested (65), Problem::tooDeep },
        { "empty tags inside 64 levels", nested (64, "<b/><b/><b/>"), Problem::none },
        { "closing tags inside comments", "<r>" + nested (70).replace ("</a>", "<!--</a>-->") + "</r>", Problem::tooDeep },
        { "tags inside a comment", "<r><!--" + nested (100) + "--></r>", Problem::none },
        { "tags inside CDATA", "<r><![CDATA[" + nested (100) + "]]></r>", Problem::none },
        { "a processing instruction before the document element", "<?xml version=\"1.0\"?><?pi x?>\n<r/>", Problem::none },
        { "a processing instruction inside an element", "<r><?pi?>x</r>", Problem::notXml },
        { "a processing instruction after a comment", "<r><!--c--><?pi?>x</r>", Problem::notXml },
        { "comments, processing instructions and space after the document element", "<r/> <!-- c --><?pi x?>\n", Problem::none },
        { "elements after the document element", "<r/>" + nested (100).dropLastCharacters (4), Problem::notXml },
        { "comments inside tags", "<r <!-- > --> x = 'y' ></r>", Problem::notXml },
        { "a gap after '<'", "<r><  a/></r>", Problem::notXml },
        { "numeric references", "<r a=\"&#60;&#x3C;\">&lt;&#1234;</r>", Problem::none },
        { "unknown entities", "<r a=\"&foo;\"/>", Problem::notXml },
        { "no document element", "just text", Problem::notXml },
        { "empty", "", Problem::notXml },
        { "elements left open", nested (3).dropLastCharacters (4), Problem::notXml },
        { "a DOCTYPE", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", Problem::notXml },
        { "markup in an entity name", "<r>&" + nested (100) + ";</r>", Problem::notXml },
        { "an entity that runs past its quote", "<r a=\"&x\" b=\"y;\"/>", Problem::notXml },
        { "markup inside an attribute value", "<r a=\"<!--\">" + nested (70) + "<b c=\"-->\"/></r>", Problem::notXml },
        { "an unquoted attribute value", "<r a=1>" + nested (70) + "</r>", Problem::notXml },
        { "a quote that never closes", "<r a=\"" + nested (70), Problem::notXml },
        { "an unterminated comment", "<r><!-- x", Problem::notXml },
        { "a declaration inside", "<r><!ELEMENT x></r>", Problem::notXml },
        { "a tag without a name", "<r><>" + nested (70) + "</r>", Problem::notXml },
    };

    // Each failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;
}

// The reader pools every attribute name and the value trees look names up
// one by one: a flood of names within the size limit is refused before it.
TEST (SafeXml, ElementsAndAttributesAreBounded)
{
    // attrs (n, p) gives n attributes, p0 through p(n−1), each set to "1".
    const auto attrs = [] (int n, const juce::String& prefix = "a")
    {
        juce::String text;
        for (int i = 0; i < n; ++i)
            text << " " << prefix << i << "=\"1\"";
        return text;
    };
    // elementsWith builds a root holding that many empty children, with name prefixes a0_, a1_ and
    // so on, so no element repeats a name. With no attributes, maxElements − 1 children plus the
    // root make exactly maxElements. The "one more in all" case swaps the leading <r> for <r
    // a="1">, adding one attribute to the previous case's total.
    const auto elementsWith = [&] (int elements, int attributesEach)
    {
        juce::String text ("<r>");
        for (int e = 0; e < elements; ++e)
            text << "<e" << attrs (attributesEach, "a" + juce::String (e) + "_") << "/>";
        return text + "</r>";
    };
    // The per-element limit is read from the library, so the cases follow it.
    const int perElement = safexml::maxAttributesPerElement;

    // The start tag has 6 bytes before the value and 3 after it, so maxTagBytes − 9 x's make a tag
    // of exactly maxTagBytes, and − 8 one byte over. The two-element case shows the count runs
    // over all start tags together.
    const struct { const char* name; juce::String text; Problem expected; } cases[] {
        { "the most attributes on one element", "<r" + attrs (perElement) + "/>", Problem::none },
        { "one more on the root", "<r" + attrs (perElement + 1) + "/>", Problem::tooMany },
        { "one more on a child", "<r><PARAM" + attrs (perElement + 1) + "/></r>", Problem::tooMany },
        { "one more on an open child", "<r><x" + attrs (perElement + 1) + "></x></r>", Problem::tooMany },
        { "the most attributes in all", elementsWith (safexml::maxAttributes / perElement, perElement), Problem::none },
        { "one more in all", "<r a=\"1\">" + elementsWith (safexml::maxAttributes / perElement, perElement).substring (3),
          Problem::tooMany },
        { "the most elements", elementsWith (safexml::maxElements - 1, 0), Problem::none },
        { "one element more", elementsWith (safexml::maxElements, 0), Problem::tooMany },
        { "the most start-tag bytes", "<r a=\"" + juce::String::repeatedString ("x", (int) safexml::maxTagBytes - 9) + "\"/>",
          Problem::none },
        { "one start-tag byte more", "<r a=\"" + juce::String::repeatedString ("x", (int) safexml::maxTagBytes - 8) + "\"/>",
          Problem::tooMany },
        { "start-tag bytes over two elements", "<r a=\"" + juce::String::repeatedString ("x", (int) safexml::maxTagBytes / 2)
          + "\"><e b=\"" + juce::String::repeatedString ("x", (int) safexml::maxTagBytes / 2) + "\"/></r>", Problem::tooMany },
        { "the most text", "<r>" + juce::String::repeatedString ("t", (int) safexml::maxTextBytes) + "</r>", Problem::none },
        { "one byte of text more", "<r>" + juce::String::repeatedString ("t", (int) safexml::maxTextBytes + 1) + "</r>",
          Problem::tooMany },
        { "text in CDATA and comments", "<r><![CDATA[" + juce::String::repeatedString ("t", (int) safexml::maxTextBytes / 2)
          + "]]><!--" + juce::String::repeatedString ("c", (int) safexml::maxTextBytes / 2) + "--></r>", Problem::tooMany },
        { "attributes in a comment", "<r><!--<x" + attrs (10000) + "/>--></r>", Problem::none },
        { "elements in CDATA", "<r><![CDATA[" + juce::String::repeatedString ("<e/>", 10000) + "]]></r>", Problem::none },
        { "a flood after the document element", "<r/><x" + attrs (10000) + "/>", Problem::notXml },
        { "a flood that is no XML either", "<r" + attrs (10000) + " ", Problem::tooMany },
    };

    // Text inside CDATA and comments counts toward the text limit, so the two halves together are
    // refused, while attributes in a comment and elements in CDATA are not counted. A flood after
    // the document element is notXml. An open tag with 10000 attributes and no end gives tooMany,
    // because the count trips before the missing end is found.
    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;
}

// An element that names an attribute twice is no XML: JUCE keeps both, and
// what it reads is not what it writes. Names that differ in any byte are
// distinct; "base64:" names are binary data to JUCE's value trees.
TEST (SafeXml, AttributeNamesAreOnePerElementAndNoneIsBinary)
{
    // many holds maxAttributesPerElement − 1 distinct names, so one more attribute fills the
    // element to its limit: a repeated a0 in that last slot must still be caught, and a distinct b
    // passes.
    juce::String many;
    for (int i = 0; i < safexml::maxAttributesPerElement - 1; ++i)
        many << " a" << i << "=\"1\"";

    // Names are compared byte for byte, so a, A, aa, a. and b:a are five names. Only the exact
    // prefix base64: counts as binary; base64, base6: and xbase64: are ordinary names.
    const struct { const char* name; juce::String text; Problem expected; } cases[] {
        { "a repeated value", "<PARAMS><PARAM id=\"filterAttack\" value=\"0.5\" value=\"0\"/></PARAMS>", Problem::notXml },
        { "repeated on the root", "<r a=\"1\" b=\"2\" a=\"1\"><e/></r>", Problem::notXml },
        { "repeated on an open element", "<r><e x='1' x=\"1\"></e></r>", Problem::notXml },
        { "repeated deep inside", nested (10, "<e v=\"1\" w=\"2\" v=\"3\"/>"), Problem::notXml },
        { "repeated around a comment", "<r><e a=\"1\" <!-- c --> a = \"2\"/></r>", Problem::notXml },
        { "repeated as the last of the most", "<r" + many + " a0=\"2\"/>", Problem::notXml },
        { "the most, all distinct", "<r" + many + " b=\"2\"/>", Problem::none },
        { "the same names on different elements", "<r a=\"1\"><e a=\"1\"/><e a=\"2\"><e a=\"3\"/></e></r>", Problem::none },
        { "names that differ in case or length", "<r a=\"1\" A=\"2\" aa=\"3\" a.=\"4\" b:a=\"5\"/>", Problem::none },
        { "repeated in a comment", "<r><!--<e a=\"1\" a=\"2\"/>--></r>", Problem::none },
        { "repeated after the document element", "<r/><e a=\"1\" a=\"2\"/>", Problem::notXml },
        { "a binary attribute", "<PARAMS base64:a=\"2000000000.\"/>", Problem::notXml },
        { "a binary value", "<PARAMS><PARAM id=\"drive\" base64:value=\"4.AAAA\"/></PARAMS>", Problem::notXml },
        { "a name that only starts alike", "<PARAMS base64=\"1\" base6:a=\"2\" xbase64:a=\"3\"/>", Problem::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;

    // A preset file from disk, the same.
    TempFolder temp;
    // The same duplicate read through readFile is refused too, and no element is returned.
    const auto file = temp.file ("repeated.xml");
    ASSERT_TRUE (file.replaceWithText ("<PARAMS><PARAM id=\"drive\" value=\"2.0\" value=\"20.0\"/></PARAMS>"));
    const auto read = safexml::readFile (file);
    EXPECT_EQ (read.problem, Problem::notXml);
    EXPECT_EQ (read.xml, nullptr);
}

TEST (SafeXml, TextEndsAtItsFirstZeroByte)
{
    // sizeof includes the terminating zero and the bytes after the embedded one. Parsing stops at
    // the first zero, so the unclosed <a> tags after it are never seen.
    const char text[] = "<r/>\0<a><a>";
    EXPECT_EQ (safexml::parse (text, sizeof (text)).problem, Problem::none);

    // Here the zero cuts off the root's end, leaving <r> unclosed.
    const char cut[] = "<r>\0</r>";
    EXPECT_EQ (safexml::parse (cut, sizeof (cut)).problem, Problem::notXml);
}

TEST (SafeXml, DeepTextIsRefusedBeforeTheReaderSeesIt)
{
    // A million levels would take the reader far past any thread's stack.
    const auto parsed = safexml::parse (nested (1000000));
    // The refusal comes with no element, while a plain preset still parses in full.
    EXPECT_EQ (parsed.xml, nullptr);
    EXPECT_EQ (parsed.problem, Problem::tooDeep);

    const auto fine = safexml::parse ("<PARAMS><PARAM id=\"drive\" value=\"2.0\"/></PARAMS>");
    ASSERT_NE (fine.xml, nullptr);
    EXPECT_EQ (fine.problem, Problem::none);
    EXPECT_EQ (fine.xml->getChildByName ("PARAM")->getStringAttribute ("id"), "drive");
}

TEST (SafeXml, FilesLargerThanTheLimitAreRefusedUnread)
{
    TempFolder temp;

    // Sixteen gigabytes that were never written: reading them would take
    // minutes and more memory than the machine has.
    const auto huge = temp.file ("huge.xml");
    ASSERT_TRUE (huge.create());
    // truncate extends the empty file to 16 << 30 bytes, 16 GiB, without writing them.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 16 << 30), 0);

    // readFile must refuse it from the size alone.
    const auto read = safexml::readFile (huge);
    EXPECT_EQ (read.problem, Problem::tooLarge);
    EXPECT_EQ (read.xml, nullptr);

    // The limit itself: a preset padded to exactly 1 MiB loads, one byte more does not.
    const juce::String preset ("<PARAMS><PARAM id=\"drive\" value=\"2.0\"/></PARAMS>");
    for (const int extra : { 0, 1 })
    {
        const auto file = temp.file ("padded.xml");
        // The padding makes the file exactly maxPresetFileBytes long when extra is 0 and one byte
        // longer when it is 1. The preset is ASCII, written without a Unicode header or
        // line-ending changes, so one character is one byte, which the size assertion confirms.
        const auto padding = (int) safexml::maxPresetFileBytes - preset.length() + extra;
        ASSERT_TRUE (file.replaceWithText (preset + juce::String::repeatedString (" ", padding), false, false, nullptr));
        ASSERT_EQ (file.getSize(), safexml::maxPresetFileBytes + extra);

        EXPECT_EQ (safexml::readFile (file).problem, extra == 0 ? Problem::none : Problem::tooLarge) << extra;
    }

    // A missing file and a folder both give unreadable.
    EXPECT_EQ (safexml::readFile (temp.file ("gone.xml")).problem, Problem::unreadable);
    EXPECT_EQ (safexml::readFile (temp.folder).problem, Problem::unreadable);
}

TEST (SafeXml, FilesAreDecodedAsTheReaderDecodesThem)
{
    TempFolder temp;
    const auto file = temp.file ("utf16.xml");

    // UTF-16 with a byte-order mark, as some editors save.
    const auto name = juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9");
    juce::MemoryOutputStream out;
    // The text goes out as a little-endian byte-order mark followed by one 16-bit unit per
    // character.
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);
    for (auto c : "<PARAMS displayName=\"" + name + "\"/>")
        out.writeShort ((short) c);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    // readFile must decode the file as UTF-16 and give back the same attribute text.
    const auto read = safexml::readFile (file);
    ASSERT_NE (read.xml, nullptr);
    EXPECT_EQ (read.xml->getStringAttribute ("displayName"), name);
}

// For every well-formed document, the tree JUCE's reader gives: references
// in values and text, CDATA, comments, processing instructions, both
// quotes, white space around '=', the declaration, text around elements.
TEST (SafeXml, WellFormedDocumentsGiveJucesTree)
{
    // Every document must parse with no problem under both readers and give equal trees.
    const char* const documents[] {
        "<r/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"1\"/>\r\n",
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><!-- c --><?pi data?>\n<r/><!-- after --><?pi?>",
        "<r a = \"1\"\tb\n=\r\n'2' c='\"' d=\"'\" />",
        "<r v=\"&amp;&lt;&gt;&quot;&apos; &#233;&#xE8;&#xe8;&#x10FFFF;&#65;&#x000041;&#000000000065;\"/>",
        "<r v=\"&#1;&#x1F;&#127;&#xFFFE;&#xFFFF;\"/>",
        "<r v=\"tab\tand\r\nline ends\rkept\"/>",
        "<r v=\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb9 > ]]>\"/>",
        "<r>text &amp; more<e/> between <e a='1'>inside</e>after</r>",
        "<r>  \r\n  <e/>\n\t <e/>  </r>",
        "<r>&#32;&#9;<e/>&#10;&#13;</r>",
        "<r>a\r\nb\rc\n\rd\r</r>",
        "<r>x<!-- c -->y<!---->z<e/>  <!-- only -->  <e/></r>",
        "<r><![CDATA[<e a=\"&amp;\"/> \r\n ]]]]><![CDATA[>]]><![CDATA[]]><![CDATA[  ]]>t<![CDATA[c]]></r>",
        "<r>a<?pi x?><e/><?pi?>  <!-- c -->\n<e/>b</r>",
        "<r>\xe2\x80\x80<e/>\xc2\xa0</r>",
        "<r>&#x2000;<e/>&#xA0;</r>",
        "<r>> ] ]> \xc3\xa9</r>",
        "<a.b-c_d:e f.g-h_i:j=\"1\" _=\"2\" :=\"3\"><A.B/></a.b-c_d:e>",
        "<r><e></e><e ></e ><e\n/></r>",
        "<PARAMS><PARAM id=\"drive\" value=\"3.0\"/><UISTATE presetName=\"&lt;a&gt; &amp; b\" presetDirty=\"1\"/></PARAMS>",
    };

    for (const auto* text : documents)
    {
        // parse is given the byte length rather than a String.
        const auto ours = safexml::parse (text, std::strlen (text));
        ASSERT_EQ (ours.problem, Problem::none) << text;
        const auto juces = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (juces, nullptr) << text;
        EXPECT_TRUE (sameTree (*ours.xml, *juces)) << text;
    }

    // What JUCE's writer writes of the characters a string may hold comes back.
    juce::XmlElement written ("r");
    juce::String every;
    // Every seventh code point from 1 up to 0x3000, skipping 0xD800 to 0xDFFF, plus 0x10FFFF and
    // 0xFFFE, goes into one attribute. What JUCE's writer emits must parse back to the same value.
    for (juce::juce_wchar c = 1; c < 0x3000; c += 7)
        if (c < 0xd800 || c > 0xdfff)
            every << juce::String::charToString (c);
    written.setAttribute ("v", every + juce::String::charToString (0x10ffff) + juce::String::charToString (0xfffe));
    const auto read = safexml::parse (written.toString());
    ASSERT_EQ (read.problem, Problem::none);
    EXPECT_EQ (read.xml->getStringAttribute ("v"), written.getStringAttribute ("v"));
}

// The factory presets and the manifest, as JUCE reads them.
TEST (SafeXml, EmbeddedFilesGiveJucesTree)
{
    // Counts the embedded XML files other than manifest_xml; each adds 1 through the bool, and the
    // total must be 64.
    int presets = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        // Only resources whose generated name ends in _xml are parsed.
        if (! name.endsWith ("_xml"))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        // This reader parses the resource from its bytes and size, while JUCE's reader parses a
        // UTF-8 String of the same bytes.
        const auto ours = safexml::parse (data, (std::size_t) size);
        ASSERT_EQ (ours.problem, Problem::none) << name;
        const auto juces = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (juces, nullptr) << name;
        EXPECT_TRUE (sameTree (*ours.xml, *juces)) << name;
        presets += name != "manifest_xml";
    }

    EXPECT_EQ (presets, 64);
}

// Bytes that are no well-formed UTF-8, characters XML does not allow,
// references JUCE would read otherwise and markup that is no XML, in every
// place they may stand: refused, whatever the locale.
TEST (SafeXml, WhatIsNoWellFormedXmlIsRefused)
{
    // '@' marks where each byte sequence below is spliced in, giving 11 places times 25 sequences,
    // every one expected to be refused.
    const char* const places[] { "<r>@</r>", "<r a=\"@\"/>", "<r a='@'/>", "<r><!--@--></r>", "<r><![CDATA[@]]></r>",
                                 "<r><?pi @?></r>", "<?pi @?><r/>", "<r/><!--@-->", "<r@/>", "<r a@=\"1\"/>", "<r></r@>" };
    const char* const bytes[] {
        "\xc3", "\xf1", "\xc9(", "\xb6", "\x80", "\xbf\xbf", "\xc0\xbc", "\xc1\xbf", "\xe0\x80\xbc", "\xf0\x80\x80\xbc",
        "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xfe", "\xff", "\xe2\x80", "\xf0\x9f\x8e",
        "\xef\xbf\xbe", "\xef\xbf\xbf", "\x01", "\x08", "\x0b", "\x0c", "\x1f",
    };

    for (const bool utf8Locale : { false, true })
    {
        // The current locale name is copied before it changes, since the next setlocale call may
        // overwrite the string it returned. It is put back at the end of each pass, so later tests
        // run under the same locale.
        const auto previous = std::string (std::setlocale (LC_ALL, nullptr));
        // The second pass runs under C.UTF-8, so locale-dependent character checks cannot change
        // any answer.
        if (utf8Locale)
            std::setlocale (LC_ALL, "C.UTF-8");

        for (const auto* place : places)
        {
            for (const auto* b : bytes)
            {
                std::string text (place);
                // find locates the single '@' in the place, and replace swaps that one byte for
                // the whole sequence.
                text.replace (text.find ('@'), 1, b);
                // On failure, the hex of the spliced sequence identifies the case.
                EXPECT_EQ (safexml::parse (text.data(), text.size()).problem, Problem::notXml)
                    << juce::String (place) << " with " << juce::String::toHexString (b, (int) std::strlen (b));
            }
        }

        // U+2000, which a UTF-8 locale calls white space: a character like any other.
        for (const auto* text : { "<r a=\"1\"\xe2\x80\x80b=\"2\"/>", "<r\xe2\x80\x80/>", "<r a\xe2\x80\x80=\"1\"/>" })
            EXPECT_EQ (safexml::parse (text, std::strlen (text)).problem, Problem::notXml) << text;

        std::setlocale (LC_ALL, previous.c_str());
    }

    // Each must be refused: bad references, broken declarations, repeated, unquoted or unspaced
    // attributes, broken nesting, comments and CDATA, a second root, text outside the root, a
    // leading byte-order mark, empty input, and input that stops mid-tag.
    const char* const documents[] {
        "<r>&#0;</r>", "<r a=\"&#0;\"/>", "<r a=\"&#xD800;\"/>", "<r a=\"&#xDFFF;\"/>", "<r a=\"&#x110000;\"/>",
        "<r a=\"&#4294967361;\"/>", "<r a=\"&#x100000041;\"/>", "<r a=\"&#x000000041;\"/>", "<r a=\"&#0000000000065;\"/>",
        "<r>&#1;</r>", "<r>&#xFFFE;</r>", "<r a=\"&#X41;\"/>", "<r a=\"&#x;\"/>", "<r a=\"&#;\"/>", "<r a=\"&#65\"/>",
        "<r a=\"&#6a;\"/>", "<r a=\"&AMP;\"/>", "<r a=\"&amp\"/>", "<r a=\"&foo;\"/>", "<r>&Lt;</r>", "<r>&</r>",
        "<r a=\"<\"/>", "<r a=\"1\"b=\"2\"/>", "<r a=\"1\" a=\"2\"/>", "<r a=1/>", "<r a/>", "<r a=\"1'/>",
        "<r></e>", "<r><e></r></e>", "<r></rr>", "<r>]]></r>", "<r><!-- -- --></r>", "<r><!-- --->", "<r><!--></r>",
        "<r><!DOCTYPE r></r>", "<!DOCTYPE r><r/>", "<r><![CDATA[x]]</r>", "<r><?xml version=\"1.0\"?></r>",
        "<?XML version=\"1.0\"?><r/>", " <?xml version=\"1.0\"?><r/>", "<?xml encoding=\"UTF-8\"?><r/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", "<?xml version=\"2.0\"?><r/>", "<?xml version=\"1.0\"><r/>",
        "\xef\xbb\xbf<r/>", "<r/><r/>", "<r/>x", "text<r/>", "", " ", "<1/>", "<-r/>", "<.r/>", "<r 1=\"\"/>", "<r><?pi?>x</r>",
        "<r><?pi?>&amp;</r>", "<r><?pi?><!-- -->x<e/></r>", "<r><?pi</r>", "<r><?pi x ?</r>", "<r", "<r ", "<r a=\"", "<r>",
    };

    for (const auto* text : documents)
        EXPECT_EQ (safexml::parse (text, std::strlen (text)).problem, Problem::notXml) << text;

    // After a processing instruction, white space and a tag are fine.
    EXPECT_EQ (check ("<r><?pi?>  \n<e/><?pi?></r>"), Problem::none);
}
