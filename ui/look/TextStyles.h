#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlaps::ui
{

// One way of setting text: which embedded typeface, the family asked of the
// system when that typeface is missing, height and letter spacing in pixels.
struct TextStyle
{
    int typefaceIndex;
    const char* fallbackFamily;
    const char* fallbackStyle;   // "Regular" means no style name
    float height;
    float tracking;              // extra letter spacing in pixels, 0 for none
    bool uppercaseLabel;         // shown upper-cased
};

inline constexpr int numTextStyles = 10;
inline constexpr int defaultTextStyle = 3;
inline constexpr int numEmbeddedTypefaces = 6;

// The style of an id 0 to 9; any other id gives style 3.
const TextStyle& textStyle (int id);

// The typeface made once from embedded font file 0 to 5 (normal width 400,
// 400 italic, 600, 800; extended width 400, 800); null for any other index
// or when the font file could not be read. Safe to call from any thread.
juce::Typeface::Ptr embeddedTypeface (int index);

juce::FontOptions fontOptionsFor (const TextStyle& style, juce::Typeface::Ptr typeface);
juce::Font makeFont (const TextStyle& style);
inline juce::Font makeFont (int styleId) { return makeFont (textStyle (styleId)); }

// The text as the style shows it (upper-cased for label styles).
juce::String styledText (int styleId, const juce::String& text);

// Width in whole pixels (rounded up) of styledText in the style's font.
int textWidth (int styleId, const juce::String& text);

} // namespace vorlaps::ui
