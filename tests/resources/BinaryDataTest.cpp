/*
 * Checks the table of embedded files and its name lookup: how many files there are, their order,
 * their original and resource names, that a lookup finds exactly the hashed names, the zero byte
 * after each resource, and the contents of the XML and font files. expectedFiles drives most
 * tests. resourceNameOf turns each entry into the name the lookup takes, and lookUp wraps
 * BinaryData::getNamedResource. For the six fonts, readFontFile parses the sfnt table directory so
 * the OS/2 fields can be checked against the expectations in faces.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The embedded files, in the table's order: the presets in catalogue order,
// the manifest, the six typefaces.
const std::vector<std::string> expectedFiles {
    "init_saw.xml", "init_pd.xml", "init_reese.xml", "init_sub.xml", "murk.xml", "vorlap_vision.xml",
    "hollow_point.xml", "squelchwork.xml", "diode_dread.xml", "foldback.xml", "ghost_in_the_patch.xml",
    "iron_bell.xml", "foundation.xml", "wood_sub.xml", "knock.xml", "lung.xml", "slide.xml", "bone_china.xml",
    "sinepulse_stab.xml", "ironwood.xml", "throb.xml", "hollow_pwm.xml", "vowel.xml", "phase_pit.xml",
    "snarl.xml", "mover.xml", "wob.xml", "speaker.xml", "concrete.xml", "acid.xml", "crier.xml",
    "sync_lead.xml", "whistle.xml", "square_buzz.xml", "vibrato.xml", "folded_horn.xml", "pressure.xml",
    "ribbon.xml", "reedy.xml", "filter_cry.xml", "fm_ghost.xml", "clav.xml", "tine.xml", "tide.xml",
    "cathedral.xml", "bed.xml", "beat_pattern.xml", "wind.xml", "choir.xml", "kick.xml", "snare_body.xml",
    "hat.xml", "lift.xml", "drop.xml", "modem.xml", "sweep.xml", "bell.xml", "static.xml", "air.xml",
    "sonar.xml", "whistle_test.xml", "broken_radio.xml", "cassette.xml", "resonant_wire.xml",
    "manifest.xml",
    "Text400.otf", "Text400Italic.otf", "Text600.otf", "Text800.otf", "Wide400.otf", "Wide800.otf",
};

// Takes the name by value and replaces every dot with an underscore, so "init_saw.xml" becomes
// "init_saw_xml" and "Text400Italic.otf" becomes "Text400Italic_otf".
std::string resourceNameOf (std::string fileName)
{
    for (auto& c : fileName)
        if (c == '.')
            c = '_';
    return fileName;
}

// The lookup's hash: h = h * 31 + each byte as a signed 8-bit value, modulo 2^32.
std::uint32_t nameHash (const std::string& name)
{
    std::uint32_t h = 0;
    // Unsigned arithmetic wraps modulo 2^32, and the cast through signed char sign-extends bytes
    // above 0x7F, so 0xD2 adds 2^32 - 46 rather than 210.
    for (const char c : name)
        h = h * 31u + (std::uint32_t) (std::int32_t) (signed char) c;
    return h;
}

struct Lookup
{
    const char* data = nullptr;
    // Starts at -1 so a test can tell that the lookup wrote 0 for a missing name rather than
    // leaving the field untouched.
    int size = -1;
};

Lookup lookUp (const char* name)
{
    Lookup result;
    // getNamedResource writes the size through its reference argument and returns the data
    // pointer.
    result.data = BinaryData::getNamedResource (name, result.size);
    return result;
}
} // namespace

TEST (BinaryData, HoldsTheSeventyOneFilesInOrderUnderTheirResourceNames)
{
    // An ASSERT, so the loop below can index expectedFiles by the table's count without running
    // past its end.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expectedFiles.size());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (expectedFiles[(size_t) i]);
        EXPECT_EQ (std::string (BinaryData::originalFilenames[i]), expectedFiles[(size_t) i]);
        EXPECT_EQ (std::string (BinaryData::namedResourceList[i]), resourceNameOf (expectedFiles[(size_t) i]));
    }
}

TEST (BinaryData, EveryNameResolvesAndItsNeighboursDoNot)
{
    for (const auto& file : expectedFiles)
    {
        const auto name = resourceNameOf (file);
        SCOPED_TRACE (name);

        const auto found = lookUp (name.c_str());
        ASSERT_NE (found.data, nullptr);
        EXPECT_GT (found.size, 0);

        // The file name itself, the name with a capital first letter, and the
        // name cut short are other names.
        auto capitalised = name;
        capitalised[0] = (char) std::toupper ((unsigned char) capitalised[0]);
        const auto shortened = name.substr (0, name.size() - 1);

        // Each resource name is checked against three near misses: the dotted file name, the name
        // with its first letter capitalised, and the name without its last character ("murk_xm"
        // for "murk_xml").
        for (const auto& other : { file, capitalised, shortened })
        {
            if (other == name)
                continue; // "Text400_otf" already starts with a capital
            const auto missing = lookUp (other.c_str());
            EXPECT_EQ (missing.data, nullptr) << other;
            // A failed lookup must also write 0 to the size, which is why Lookup starts at -1.
            EXPECT_EQ (missing.size, 0) << other;
        }
    }

    // These cover the dotted form, other letter cases, a bare prefix, a bare suffix and a trailing
    // space.
    for (const char* name : { "murk.xml", "Murk_xml", "MURK_XML", "manifest", "xml", "_xml", "murk_xml " })
    {
        const auto missing = lookUp (name);
        EXPECT_EQ (missing.data, nullptr) << name;
        EXPECT_EQ (missing.size, 0) << name;
    }

    const auto empty = lookUp ("");
    EXPECT_EQ (empty.data, nullptr);
    EXPECT_EQ (empty.size, 0);

    // A null name must be handled like an unknown one: no data and a size of 0.
    const auto null = lookUp (nullptr);
    EXPECT_EQ (null.data, nullptr);
    EXPECT_EQ (null.size, 0);
}

TEST (BinaryData, LookupComparesHashesNotNames)
{
    // Pins nameHash to one fixed value, so the twin checks further down rest on the same hash the
    // lookup uses.
    EXPECT_EQ (nameHash ("init_saw_xml"), 2139069074u);

    for (const auto& file : expectedFiles)
    {
        for (const auto& other : expectedFiles)
        {
            if (file != other)
            {
                // No two real resource names share a hash, so a lookup by hash can never return
                // the wrong embedded file. Each of the 71 × 70 ordered pairs is checked.
                EXPECT_NE (nameHash (resourceNameOf (file)), nameHash (resourceNameOf (other))) << file << " " << other;
            }
        }
    }

    // "xm" -> "yN" keeps h * 31 + c: ('x' + 1) * 31 + ('m' - 31) = 'x' * 31 + 'm'.
    const auto init = lookUp ("init_saw_xml");
    const auto sameHash = lookUp ("init_saw_yNl");
    EXPECT_EQ (nameHash ("init_saw_yNl"), nameHash ("init_saw_xml"));
    // The twin gets the very same pointer, which shows the lookup compares only hashes and never
    // the strings.
    EXPECT_EQ (sameHash.data, init.data);
    EXPECT_EQ (sameHash.size, init.size);

    // A byte above 0x7F counts as negative: "xm" -> "}\xD2" keeps the hash only
    // when 0xD2 is read as -46 ('x' + 5, 'm' - 155).
    const auto murk = lookUp ("murk_xml");
    const char signedTwin[] = { 'm', 'u', 'r', 'k', '_', '}', (char) 0xD2, 'l', 0 };
    // An ASSERT, so the lookup check below runs only when the two names really collide.
    ASSERT_EQ (nameHash (signedTwin), nameHash ("murk_xml"));
    const auto twin = lookUp (signedTwin);
    EXPECT_EQ (twin.data, murk.data);
    EXPECT_EQ (twin.size, murk.size);
}

TEST (BinaryData, AZeroByteFollowsEveryResource)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto found = lookUp (BinaryData::namedResourceList[i]);
        ASSERT_NE (found.data, nullptr) << BinaryData::namedResourceList[i];
        // Reads one byte past the reported size. The test requires that byte to exist and to be
        // zero.
        EXPECT_EQ (found.data[found.size], '\0') << BinaryData::namedResourceList[i];
    }

    // So the text resources read as zero-terminated strings of their full size.
    for (const auto& file : expectedFiles)
        if (file.ends_with (".xml"))
        {
            const auto found = lookUp (resourceNameOf (file).c_str());
            // strlen can match the size only if the terminator sits at the end and the text itself
            // holds no zero byte.
            EXPECT_EQ (std::strlen (found.data), (size_t) found.size) << file;
        }
}

TEST (BinaryData, TextResourcesStartWithTheXmlDeclaration)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    for (const auto& file : expectedFiles)
        if (file.ends_with (".xml"))
        {
            const auto found = lookUp (resourceNameOf (file).c_str());
            // Requires more bytes than the declaration, so the comparison below stays inside the
            // resource and some content follows it.
            ASSERT_GT (found.size, (int) declaration.size()) << file;
            EXPECT_EQ (std::string (found.data, declaration.size()), declaration) << file;
        }
}

namespace
{
// Reads big-endian values: the bytes 0x01 0x02 give 0x0102, which is 258. be32 joins two such
// halves.
std::uint16_t be16 (const unsigned char* p) { return (std::uint16_t) ((p[0] << 8) | p[1]); }
std::uint32_t be32 (const unsigned char* p) { return ((std::uint32_t) be16 (p) << 16) | be16 (p + 2); }

struct TableRecord
{
    std::uint32_t offset = 0, length = 0;
    // Stays false when the directory has no record with that tag.
    bool present = false;
};

struct FontFile
{
    std::uint32_t sfntVersion = 0;
    TableRecord cff, glyf, os2;
    // Becomes false when the header, the record array or any table reaches past the end of the
    // file.
    bool directoryInsideFile = true;
};

// Reads the sfnt table directory: version, table count, then 16-byte records
// of tag, checksum, offset and length.
FontFile readFontFile (const unsigned char* bytes, int size)
{
    FontFile font;
    // The sfnt header takes 12 bytes: a 4-byte version, a 2-byte table count and 6 more bytes.
    if (size < 12)
    {
        font.directoryInsideFile = false;
        return font;
    }

    font.sfntVersion = be32 (bytes);
    const int numTables = be16 (bytes + 4);
    // For example, 10 tables need 12 + 160 = 172 bytes before any record can be read.
    if (12 + 16 * numTables > size)
    {
        font.directoryInsideFile = false;
        return font;
    }

    for (int i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + 12 + 16 * i;
        const std::string tag ((const char*) record, 4);
        // Each record holds the tag at byte 0, a checksum at byte 4 (not read here), the offset at
        // byte 8 and the length at byte 12.
        TableRecord table { be32 (record + 8), be32 (record + 12), true };

        // The sum is widened to 64 bits, so an offset near 2^32 cannot wrap and pass the check.
        // Out-of-range tables are still recorded.
        if ((std::uint64_t) table.offset + table.length > (std::uint64_t) size)
            font.directoryInsideFile = false;

        // Tags are always four bytes, hence the trailing space in "CFF ". Other tags are ignored,
        // and if a tag appears twice the later record wins.
        if (tag == "CFF ")
            font.cff = table;
        else if (tag == "glyf")
            font.glyf = table;
        else if (tag == "OS/2")
            font.os2 = table;
    }

    return font;
}

struct FaceCase
{
    const char* resource;
    const char* data;
    int size;
    int weightClass;
    int widthClass; // 5 normal, 7 extended
    bool italic;
};

// Pairs each generated named array and size constant with its resource name and its expected OS/2
// weight, width and italic flag.
const std::vector<FaceCase> faces {
    { "Text400_otf", BinaryData::Text400_otf, BinaryData::Text400_otfSize, 400, 5, false },
    { "Text400Italic_otf", BinaryData::Text400Italic_otf, BinaryData::Text400Italic_otfSize, 400, 5, true },
    { "Text600_otf", BinaryData::Text600_otf, BinaryData::Text600_otfSize, 600, 5, false },
    { "Text800_otf", BinaryData::Text800_otf, BinaryData::Text800_otfSize, 800, 5, false },
    { "Wide400_otf", BinaryData::Wide400_otf, BinaryData::Wide400_otfSize, 400, 7, false },
    { "Wide800_otf", BinaryData::Wide800_otf, BinaryData::Wide800_otfSize, 800, 7, false },
};
} // namespace

TEST (BinaryDataFonts, NamedArraysAreTheLookedUpResources)
{
    for (const auto& face : faces)
    {
        const auto found = lookUp (face.resource);
        EXPECT_EQ (found.data, face.data) << face.resource;
        EXPECT_EQ (found.size, face.size) << face.resource;
    }
}

TEST (BinaryDataFonts, SixFacesOfTheTableWithCffOutlines)
{
    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.resource);
        const auto* bytes = reinterpret_cast<const unsigned char*> (face.data);
        const auto font = readFontFile (bytes, face.size);

        // An ASSERT, so every offset read below lies inside the font's bytes.
        ASSERT_TRUE (font.directoryInsideFile);
        EXPECT_EQ (font.sfntVersion, 0x4F54544Fu) << "not 'OTTO'";
        EXPECT_TRUE (font.cff.present);
        EXPECT_GT (font.cff.length, 0u);
        EXPECT_FALSE (font.glyf.present);

        ASSERT_TRUE (font.os2.present);
        // At least 64 bytes, so the 2-byte field at offset 62 read below fits inside the table.
        ASSERT_GE (font.os2.length, 64u);
        const auto* os2 = bytes + font.os2.offset;
        EXPECT_EQ (be16 (os2 + 4), face.weightClass) << "usWeightClass";
        EXPECT_EQ (be16 (os2 + 6), face.widthClass) << "usWidthClass";
        EXPECT_EQ ((be16 (os2 + 62) & 1) != 0, face.italic) << "fsSelection italic bit";
    }
}

TEST (BinaryDataFonts, EveryFaceLoadsAsATypeface)
{
    for (const auto& face : faces)
    {
        // Loads the typeface from the embedded bytes in memory. A null result means JUCE could not
        // parse the font.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
        ASSERT_NE (typeface, nullptr) << face.resource;
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << face.resource;
    }
}
