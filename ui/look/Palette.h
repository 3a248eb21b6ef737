#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlaps::ui
{

// The program's one colour scheme. Painters take every colour from here.
struct Palette
{
    static inline const juce::Colour background    { 0xFF090A0Bu };
    static inline const juce::Colour panel         { 0xFF111519u };
    static inline const juce::Colour surface       { 0xFF1A2025u };
    static inline const juce::Colour well          { 0xFF070809u };
    static inline const juce::Colour hairline      { 0xFF4D5A63u };
    static inline const juce::Colour textBright    { 0xFFF2F4E8u };
    static inline const juce::Colour textPrimary   { 0xFFC5CDD3u };
    static inline const juce::Colour textSecondary { 0xFF97A4ADu };
    static inline const juce::Colour textDisabled  { 0xFF5E6870u };
    static inline const juce::Colour accent        { 0xFFC8F500u };
    static inline const juce::Colour accentBright  { 0xFFD7FF37u };
    static inline const juce::Colour accentPale    { 0xFFEDFF77u };
    static inline const juce::Colour accentInk     { 0xFF203000u };
    static inline const juce::Colour modBlue       { 0xFF55B9FFu };
    static inline const juce::Colour hot           { 0xFFFF3C77u };
    static inline const juce::Colour driveOrange   { 0xFFFF7A1Au };

    // Translucent washes laid over chips. The accent wash's red is 0xC7 on
    // purpose, one step below the accent's.
    static inline const juce::Colour hoverWash     { 0x12FFFFFFu };
    static inline const juce::Colour pressWash     { 0x3D000000u };
    static inline const juce::Colour accentWash    { 0x1FC7F500u };
    static inline const juce::Colour disabledWash  { 0x66000000u };
};

// The colour of a modulation source id ("velocity", "key", "modwheel",
// "aftertouch", "lfo1", "dcw1Env", "dcw2Env"); matched exactly and
// case-sensitively, anything else gives Palette::accent.
juce::Colour sourceColour (const juce::String& sourceId);

} // namespace vorlaps::ui
