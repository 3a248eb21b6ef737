#include "ui/panels/StatusFooter.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

#include <cmath>
#include <cstdio>

namespace vorlaps::ui
{

juce::String formatKilohertz (double rate)
{
    const auto kilohertz = rate / 1000.0;
    const auto whole = std::round (kilohertz);

    if (juce::approximatelyEqual (kilohertz, whole))
        return juce::String ((juce::int64) whole) + " kHz";

    return juce::String (kilohertz, 1) + " kHz";
}

} // namespace vorlaps::ui

namespace vorlaps::ui::widgets
{

namespace
{
    constexpr int nameStyle = 0;
    constexpr int textStyleId = 5;

    // From this load on the figure is drawn in the accent colour.
    constexpr float highCpuPercent = 1.0f;

    const juce::String& separator()
    {
        static const juce::String text = juce::String::fromUTF8 (" \xc2\xb7 ");
        return text;
    }
} // namespace

StatusFooter::StatusFooter()
{
    setInterceptsMouseClicks (false, false);
    setSize (1100, 28);
}

void StatusFooter::setSampleRate (double newRate)
{
    if (juce::approximatelyEqual (newRate, sampleRate))
        return;

    sampleRate = newRate;
    repaint();
}

void StatusFooter::setVoices (int newVoices)
{
    if (newVoices == voices)
        return;

    voices = newVoices;
    repaint();
}

void StatusFooter::setCpuPercent (float newPercent)
{
    if (juce::approximatelyEqual (newPercent, cpuPercent))
        return;

    // The load moves a little at every block; the footer is drawn again only
    // when what it shows changes: the tenth of a percent, or the colour.
    const auto previous = cpuPercent;
    const auto highBefore = cpuPercent >= highCpuPercent;
    cpuPercent = newPercent;

    if (! sameCpuFigures (cpuPercent, previous) || (cpuPercent >= highCpuPercent) != highBefore)
        repaint();
}

bool StatusFooter::sameCpuFigures (float a, float b) noexcept
{
    // "%.1f" shows the value rounded to tenths, ties to even, with a minus
    // sign whenever the value is negative. Ten times a float is exact in a
    // double, so rounding it to an integer the same way gives the same digits.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) && std::signbit (a) == std::signbit (b);

    const auto tenthsA = std::nearbyint ((double) a * 10.0);
    const auto tenthsB = std::nearbyint ((double) b * 10.0);
    return juce::exactlyEqual (tenthsA, tenthsB) && std::signbit (a) == std::signbit (b);
}

StatusFooter::CpuFigures StatusFooter::cpuFigures (float percent)
{
    CpuFigures figures {};
    std::snprintf (figures.data(), figures.size(), "%.1f", (double) percent);
    return figures;
}

juce::String StatusFooter::cpuText() const
{
    return "CPU " + juce::String (cpuFigures (cpuPercent).data()) + " %";
}

juce::StringArray StatusFooter::rightPieces() const
{
    return { "RATE " + formatKilohertz (sampleRate),
             separator(),
             "VOICES " + juce::String (voices),
             separator(),
             cpuText() };
}

int StatusFooter::rightGroupX (int width) const
{
    return juce::jmax (width - 32, 0) - textWidth (textStyleId, rightPieces().joinIntoString ({})) + 16;
}

void StatusFooter::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (Palette::hairline);
    g.fillRect (0, 0, w, 1);

    const auto nameFont = makeFont (nameStyle);
    const auto textFont = makeFont (textStyleId);

    const juce::String name ("VORLAPS");
    const int nameWidth = textWidth (nameStyle, name);
    g.setFont (nameFont);
    g.setColour (Palette::textBright);
    g.drawText (name, 16, 0, nameWidth, h, juce::Justification::centredLeft, true);

    const juce::String version = juce::String ("v") + JucePlugin_VersionString;
    g.setFont (textFont);
    g.setColour (Palette::textPrimary);
    g.drawText (version, 16 + nameWidth + 8, 0, textWidth (textStyleId, version), h,
                juce::Justification::centredLeft, true);

    const auto pieces = rightPieces();
    int x = rightGroupX (w);

    for (int i = 0; i < pieces.size(); ++i)
    {
        const bool isCpu = i == pieces.size() - 1;
        const int pieceWidth = textWidth (textStyleId, pieces[i]);

        g.setColour (isCpu && cpuPercent >= highCpuPercent ? Palette::accent : Palette::textPrimary);
        g.drawText (pieces[i], x, 0, pieceWidth, h, juce::Justification::centredLeft, true);
        x += pieceWidth;
    }
}

} // namespace vorlaps::ui::widgets
