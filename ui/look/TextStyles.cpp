/*
 * Holds the fixed table of text styles and turns a style into a font. The font is built from a
 * typeface made from an embedded font file, or from a system family when that typeface cannot be
 * made. The same style id also decides upper-casing, so the text that is measured matches the text
 * that is drawn. Each embedded typeface is made at most once and is then shared.
 */
#include "ui/look/TextStyles.h"

#include <BinaryData.h>

#include <cmath>

namespace vorlaps::ui
{

namespace
{
    // Indexed by style id, with fields in TextStyle's order. For example, style 6 uses embedded
    // typeface 5, is 10 px high, has 1.2 px tracking and is upper-cased. The entry count must
    // match numTextStyles.
    constexpr TextStyle styles[numTextStyles] {
        { 2, "Inter",          "Semi Bold", 12.0f, 0.96f, false },
        { 5, "Inter",          "Bold",      20.0f, 0.0f,  false },
        { 2, "Inter",          "Medium",    13.0f, 0.5f,  true  },
        { 0, "Inter",          "Regular",   14.0f, 0.0f,  false },
        { 0, "Inter",          "Regular",   11.0f, 0.0f,  false },
        { 4, "JetBrains Mono", "Regular",   11.0f, 0.0f,  false },
        { 5, "JetBrains Mono", "Medium",    10.0f, 1.2f,  true  },
        { 5, "JetBrains Mono", "Medium",     9.0f, 1.08f, true  },
        { 5, "JetBrains Mono", "Medium",    10.0f, 1.2f,  true  },
        { 5, "Inter",          "Bold",      28.0f, 0.0f,  false },
    };

    struct FontFile { const char* data; int size; };

    // Maps a typeface index to its embedded file. An unknown index gives a null, zero-size file,
    // which createTypeface treats as missing.
    FontFile fontFile (int index)
    {
        switch (index)
        {
            case 0: return { BinaryData::Text400_otf,       BinaryData::Text400_otfSize };
            case 1: return { BinaryData::Text400Italic_otf, BinaryData::Text400Italic_otfSize };
            case 2: return { BinaryData::Text600_otf,       BinaryData::Text600_otfSize };
            case 3: return { BinaryData::Text800_otf,       BinaryData::Text800_otfSize };
            case 4: return { BinaryData::Wide400_otf,       BinaryData::Wide400_otfSize };
            case 5: return { BinaryData::Wide800_otf,       BinaryData::Wide800_otfSize };
            default: return { nullptr, 0 };
        }
    }

    juce::Typeface::Ptr createTypeface (int index)
    {
        const auto file = fontFile (index);

        // A missing or empty file yields a null typeface, so fontOptionsFor falls back to the
        // style's system family.
        if (file.data == nullptr || file.size <= 0)
            return {};

        return juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
    }

    // One function-local static per typeface: made on first use (thread-safe
    // initialisation), never retried after a failure, released at exit.
    template <int Index>
    juce::Typeface::Ptr sharedTypeface()
    {
        // Initialised only once per Index. A null result from a failed read stays null for the
        // life of the program.
        static const juce::Typeface::Ptr typeface = createTypeface (Index);
        return typeface;
    }
} // namespace

const TextStyle& textStyle (int id)
{
    // Out-of-range ids fall back to the default, so textStyle (-1) and textStyle (10) both return
    // style 3.
    if (id < 0 || id >= numTextStyles)
        id = defaultTextStyle;

    return styles[id];
}

juce::Typeface::Ptr embeddedTypeface (int index)
{
    // Turns a runtime index into a template argument, so that each index gets its own
    // function-local static.
    switch (index)
    {
        case 0: return sharedTypeface<0>();
        case 1: return sharedTypeface<1>();
        case 2: return sharedTypeface<2>();
        case 3: return sharedTypeface<3>();
        case 4: return sharedTypeface<4>();
        case 5: return sharedTypeface<5>();
        default: return {};
    }
}

juce::FontOptions fontOptionsFor (const TextStyle& style, juce::Typeface::Ptr typeface)
{
    // With an embedded typeface, the fallback family and style name are ignored and only the
    // height is taken.
    if (typeface != nullptr)
        return juce::FontOptions (typeface).withHeight (style.height);

    auto options = juce::FontOptions (style.fallbackFamily, style.height, juce::Font::plain);

    // A null style or "Regular" adds no style name, which leaves the plain font from the line
    // above.
    if (style.fallbackStyle != nullptr && juce::String (style.fallbackStyle) != "Regular")
        options = options.withStyle (style.fallbackStyle);

    return options;
}

juce::Font makeFont (const TextStyle& style)
{
    // For style 6, the kerning factor set below is 1.2 / 10 = 0.12. Zero tracking or zero height
    // sets none.
    juce::Font font (fontOptionsFor (style, embeddedTypeface (style.typefaceIndex)));

    // JUCE's kerning factor is relative to the height; the style's tracking is
    // in pixels.
    if (! juce::exactlyEqual (style.tracking, 0.0f) && style.height > 0.0f)
        font.setExtraKerningFactor (style.tracking / style.height);

    return font;
}

juce::String styledText (int styleId, const juce::String& text)
{
    // Only styles flagged uppercaseLabel change the text. All other styles return it as given.
    return textStyle (styleId).uppercaseLabel ? text.toUpperCase() : text;
}

int textWidth (int styleId, const juce::String& text)
{
    // Both the font and the text resolve through textStyle, so an out-of-range id measures as
    // style 3 in both.
    const auto width = juce::GlyphArrangement::getStringWidth (makeFont (styleId), styledText (styleId, text));
    // Rounds up so that the text never clips, for example a width of 40.2 becomes 41.
    return (int) std::ceil (width);
}

} // namespace vorlaps::ui
