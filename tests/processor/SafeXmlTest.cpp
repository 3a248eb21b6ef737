#include "processor/SafeXml.h"

#include <gtest/gtest.h>

#include <unistd.h>

using vorlaps::safexml::Problem;
namespace safexml = vorlaps::safexml;

namespace
{
juce::String nested (int levels, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", levels) + inner + juce::String::repeatedString ("</a>", levels);
}

Problem check (const juce::String& text)
{
    return safexml::check (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A scratch folder that goes with the test. Its name is random: ctest runs
// these tests side by side in separate processes, and a fixed name let one
// test's clean-up delete the folder another was still writing into.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vorlaps-safexml-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
};
} // namespace

TEST (SafeXml, NestingIsCountedAsTheReaderWouldDescend)
{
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
        { "whatever follows the document element", "<r/>" + nested (100).dropLastCharacters (4), Problem::none },
        { "comments and gaps inside tags", "<r <!-- > --> x = 'y' ><  a/></r>", Problem::none },
        { "numeric and unknown entities", "<r a=\"&#60;&#x3C;&foo;\">&lt;&#1234;&bar;</r>", Problem::none },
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

    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;
}

// The reader pools every attribute name and the value trees look names up
// one by one: a flood of names within the size limit is refused before it.
TEST (SafeXml, ElementsAndAttributesAreBounded)
{
    const auto attrs = [] (int n, const juce::String& prefix = "a")
    {
        juce::String text;
        for (int i = 0; i < n; ++i)
            text << " " << prefix << i << "=\"1\"";
        return text;
    };
    const auto elementsWith = [&] (int elements, int attributesEach)
    {
        juce::String text ("<r>");
        for (int e = 0; e < elements; ++e)
            text << "<e" << attrs (attributesEach, "a" + juce::String (e) + "_") << "/>";
        return text + "</r>";
    };
    const int perElement = safexml::maxAttributesPerElement;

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
        { "a flood after the document element", "<r/><x" + attrs (10000) + "/>", Problem::none },
        { "a flood that is no XML either", "<r" + attrs (10000) + " ", Problem::tooMany },
    };

    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;
}

// An element that names an attribute twice is no XML: JUCE keeps both, and
// what it reads is not what it writes. Names that differ in any byte are
// distinct; "base64:" names are binary data to JUCE's value trees.
TEST (SafeXml, AttributeNamesAreOnePerElementAndNoneIsBinary)
{
    juce::String many;
    for (int i = 0; i < safexml::maxAttributesPerElement - 1; ++i)
        many << " a" << i << "=\"1\"";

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
        { "repeated after the document element", "<r/><e a=\"1\" a=\"2\"/>", Problem::none },
        { "a binary attribute", "<PARAMS base64:a=\"2000000000.\"/>", Problem::notXml },
        { "a binary value", "<PARAMS><PARAM id=\"drive\" base64:value=\"4.AAAA\"/></PARAMS>", Problem::notXml },
        { "a name that only starts alike", "<PARAMS base64=\"1\" base6:a=\"2\" xbase64:a=\"3\"/>", Problem::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.expected) << c.name;

    // A preset file from disk, the same.
    TempFolder temp;
    const auto file = temp.file ("repeated.xml");
    ASSERT_TRUE (file.replaceWithText ("<PARAMS><PARAM id=\"drive\" value=\"2.0\" value=\"20.0\"/></PARAMS>"));
    const auto read = safexml::readFile (file);
    EXPECT_EQ (read.problem, Problem::notXml);
    EXPECT_EQ (read.xml, nullptr);
}

TEST (SafeXml, TextEndsAtItsFirstZeroByte)
{
    const char text[] = "<r/>\0<a><a>";
    EXPECT_EQ (safexml::check (text, sizeof (text)), Problem::none);

    const char cut[] = "<r>\0</r>";
    EXPECT_EQ (safexml::check (cut, sizeof (cut)), Problem::notXml);
}

TEST (SafeXml, DeepTextIsRefusedBeforeTheReaderSeesIt)
{
    // A million levels would take the reader far past any thread's stack.
    const auto parsed = safexml::parse (nested (1000000));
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
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 16 << 30), 0);

    const auto read = safexml::readFile (huge);
    EXPECT_EQ (read.problem, Problem::tooLarge);
    EXPECT_EQ (read.xml, nullptr);

    // The limit itself: a preset padded to exactly 1 MiB loads, one byte more does not.
    const juce::String preset ("<PARAMS><PARAM id=\"drive\" value=\"2.0\"/></PARAMS>");
    for (const int extra : { 0, 1 })
    {
        const auto file = temp.file ("padded.xml");
        const auto padding = (int) safexml::maxPresetFileBytes - preset.length() + extra;
        ASSERT_TRUE (file.replaceWithText (preset + juce::String::repeatedString (" ", padding), false, false, nullptr));
        ASSERT_EQ (file.getSize(), safexml::maxPresetFileBytes + extra);

        EXPECT_EQ (safexml::readFile (file).problem, extra == 0 ? Problem::none : Problem::tooLarge) << extra;
    }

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
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);
    for (auto c : "<PARAMS displayName=\"" + name + "\"/>")
        out.writeShort ((short) c);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    const auto read = safexml::readFile (file);
    ASSERT_NE (read.xml, nullptr);
    EXPECT_EQ (read.xml->getStringAttribute ("displayName"), name);
}

// Attribute values that hold entities are decoded on this side of JUCE's
// reader (which takes time of the order of their length squared): every
// value comes out as JUCE's reader makes it, on whichever element and in
// whichever place it stands, next to values without entities.
TEST (SafeXml, EntitiesInValuesReadAsTheReaderReadsThem)
{
    const char* const values[] {
        "&#233;", "caf&#233; &amp; cr&#xE8;me", "&#x10FFFF;&#1114112;&#xD800;", "&#0;a&#x0;b",
        "&#4294967297;&#999999999999;&#xFFFFFFFF;", "&#9;&#10;&#13;&#xa;", "&AMP;&Lt;&gT;&QUOT;&Apos;&apos;",
        "&ampx;&foo;&l;&x.y-z_1;", "tab\tand\r\nline ends", "&amp;amp;", "\xc3\xa9 &#233; \xc3\xa9",
        "&apo\xc5\xbf;&#x41;&#X42;&#067;",
    };

    juce::String text ("<?xml version=\"1.0\"?><r plain=\"x\"");
    int n = 0;
    for (const auto* v : values)
        text << " v" << n++ << "=\"" << juce::String::fromUTF8 (v) << "\"";
    text << "><e a=\"1\" b=\"&lt;\"/>text &amp; more<e/><f><g c=\"x\" d=\"&#65;&#66;\" e='&quot;\"'/></f>";
    text << "<![CDATA[&#233;]]><h i=\"&#x263A;\"></h></r> <after a=\"&#233;\"/>";

    const auto ours = safexml::parse (text);
    ASSERT_EQ (ours.problem, Problem::none);
    ASSERT_NE (ours.xml, nullptr);
    const auto juces = juce::parseXML (text);
    ASSERT_NE (juces, nullptr);
    EXPECT_EQ (ours.xml->toString(), juces->toString());

    for (int i = 0; i < n; ++i)
        EXPECT_EQ (ours.xml->getStringAttribute ("v" + juce::String (i)), juces->getStringAttribute ("v" + juce::String (i)))
            << values[i];
    EXPECT_EQ (ours.xml->getStringAttribute ("v1"), juce::String::fromUTF8 ("caf\xc3\xa9 & cr\xc3\xa8me"));
}
