/*
 * Looks up the colour of a modulation source id with a linear, case-sensitive search of a fixed
 * table, and gives Palette::accent for any id not listed.
 */
#include "ui/look/Palette.h"

namespace vorlaps::ui
{

juce::Colour sourceColour (const juce::String& sourceId)
{
    struct Row { const char* id; juce::uint32 argb; };

    static constexpr Row rows[] {
        { "lfo1",       0xFFC8F500u },
        { "dcw1Env",    0xFF7AB8FFu },
        { "dcw2Env",    0xFFB98CFFu },
        { "velocity",   0xFFF2F4E8u },
        { "key",        0xFFA8B2BEu },
        { "modwheel",   0xFF39D4FFu },
        { "aftertouch", 0xFFFF6AC1u },
    };

    for (const auto& row : rows)
        if (sourceId == row.id)
            return juce::Colour (row.argb);

    return Palette::accent;
}

} // namespace vorlaps::ui
