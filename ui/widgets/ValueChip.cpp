/*
 * Shows one parameter's caption and value in a chip and changes the value by vertical drag, wheel,
 * arrow keys, a click on switches or typing into an inline field, with each write wrapped in a
 * host gesture. bind finds the parameter and registers a ParamListener, whose deferred callback
 * repaints the chip and asks the parent to lay out again when the wanted width changes. textAt
 * turns a normalised value into text, and readTypedValue reads typed text back using units of the
 * kind the chip shows. Widest widths come from texts sampled across the range. Dropping a source
 * string assigns modulation.
 */
#include "ui/widgets/ValueChip.h"

#include "engine/Lfo.h"
#include "engine/ParameterIds.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/InlineField.h"
#include "ui/widgets/ModulationAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <vector>

namespace vorlaps::ui::widgets
{

namespace
{
    // Built once on first use and shared by the formatters that write a negative sign;
    // withAsciiMinus turns it back into '-' before typed text is parsed.
    const juce::String& minusSign()
    {
        static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        return sign;
    }

    juce::String fixed (double x, int decimals)
    {
        // A fixed number of decimals: fixed (1.5, 2) gives "1.50".
        return juce::String (x, decimals);
    }

    // The shortest form of at most six significant digits, trailing zeros dropped.
    juce::String generalForm (double x)
    {
        char buffer[64];
        // %g uses six significant digits by default, and 64 bytes hold any double printed that
        // way; 120.0 prints as "120".
        std::snprintf (buffer, sizeof (buffer), "%g", x);
        return buffer;
    }

    juce::String signedMagnitude (double x, const juce::String& magnitude)
    {
        // Only values below zero get the sign; zero, -0.0 and positive values get no sign at all.
        return (x < 0.0 ? minusSign() : juce::String()) + magnitude;
    }

    juce::String formatLevelDb (double x)
    {
        // Anything at or below -90 is shown in the infinity form instead of a number. Otherwise
        // -6.04 becomes the sign followed by "6.0 dB".
        if (x <= -90.0)
            return minusSign() + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e dB"));

        return signedMagnitude (x, fixed (std::abs (x), 1)) + " dB";
    }

    juce::String formatPercent (double x)
    {
        // Whole per cent of a 0..1 fraction: 0.372 gives "37%". A negative value keeps String's
        // ASCII '-', unlike formatModAmount.
        return juce::String (juce::roundToInt (x * 100.0)) + "%";
    }

    juce::String formatModAmount (double x)
    {
        // The value is rounded first and the rounded value is tested, so an amount that rounds to
        // 0 shows "0%" with no sign: -0.004 gives "0%", and -0.25 gives the sign followed by
        // "25%".
        const auto a = juce::roundToInt (x * 100.0);
        return (a < 0 ? minusSign() + juce::String (-a) : juce::String (a)) + "%";
    }

    juce::String formatEnvelopeTime (double x)
    {
        // Under a second the time is shown in whole milliseconds, otherwise in seconds with two
        // decimals: 0.25 gives "250 ms" and 1.5 gives "1.50 s". A value just under 1 can round up
        // to "1000 ms".
        if (x < 1.0)
            return juce::String (juce::roundToInt (x * 1000.0)) + " ms";

        return fixed (x, 2) + " s";
    }

    bool isAnyOf (const juce::String& id, std::initializer_list<const char*> ids)
    {
        for (const auto* candidate : ids)
            if (id == candidate)
                return true;

        return false;
    }

    bool onlyNumberCharacters (const juce::String& text)
    {
        // Tells whether a parameter's own text is only a number, which textAt then reformats with
        // two decimals.
        return text.containsOnly ("0123456789-.eE ");
    }

    //==============================================================================
    // Reading typed text.

    const juce::String& infinitySign()
    {
        static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
        return sign;
    }

    juce::String withAsciiMinus (const juce::String& text)
    {
        return text.replace (minusSign(), "-");
    }

    // The length of the number that starts the text (sign, digits, point,
    // exponent); 0 when no number starts it.
    int leadingNumberLength (const juce::String& text)
    {
        // at returns 0 past the end, so the scan never reads out of range and stops at the first
        // character that does not fit. "1.20 kHz" gives 4, "-.5e3x" gives 5, and "1e" gives 1.
        const auto n = text.length();
        const auto at = [&] (int i) { return i < n ? text[i] : (juce::juce_wchar) 0; };
        const auto isDigit = [&] (int i) { return juce::CharacterFunctions::isDigit (at (i)); };

        int i = (at (0) == '+' || at (0) == '-') ? 1 : 0;
        int digits = 0;

        for (; isDigit (i); ++i)
            ++digits;

        if (at (i) == '.')
            for (++i; isDigit (i); ++i)
                ++digits;

        // A sign or a point with no digit is not a number: "-." and "." both give 0.
        if (digits == 0)
            return 0;

        if (at (i) == 'e' || at (i) == 'E')
        {
            auto j = i + 1;

            if (at (j) == '+' || at (j) == '-')
                ++j;

            // The exponent counts only when digits follow it; otherwise i stays before the 'e',
            // and the 'e' is left as unit text.
            if (isDigit (j))
            {
                while (isDigit (j))
                    ++j;

                i = j;
            }
        }

        return i;
    }

    juce::String unitKey (const juce::String& text)
    {
        // Units are compared without spaces or tabs and in lower case: " kHz" becomes "khz".
        return text.removeCharacters (" \t").toLowerCase();
    }

    // The unit written after the number of a chip's text ("khz" of "1.20 kHz",
    // "db" of "−∞ dB"); empty when there is none.
    juce::String unitOfShownText (const juce::String& shown)
    {
        // A leading sign is stripped, and then either the infinity sign or a number; what follows
        // is the unit. "1.20 kHz" yields "khz", and a text that starts with neither yields an
        // empty unit.
        auto text = withAsciiMinus (shown.trim());

        if (text.startsWithChar ('-') || text.startsWithChar ('+'))
            text = text.substring (1);

        if (text.startsWith (infinitySign()))
            return unitKey (text.substring (infinitySign().length()));

        const auto length = leadingNumberLength (text);
        return length > 0 ? unitKey (text.substring (length)) : juce::String();
    }

    struct Unit
    {
        const char* key;   // lower case, UTF-8
        double factor;     // to the parameter's real unit
    };

    // Units of one kind: a chip that shows one of them reads all of them.
    const std::vector<std::vector<Unit>>& unitFamilies()
    {
        // Factors convert to the parameter's stored unit: "khz" and a bare "k" multiply by 1000,
        // "ms" by 0.001, and "%" by 0.01, since per cent values are kept as fractions.
        static const std::vector<std::vector<Unit>> families {
            { { "hz", 1.0 }, { "khz", 1000.0 }, { "k", 1000.0 } },
            { { "s", 1.0 }, { "ms", 0.001 } },
            { { "db", 1.0 } },
            { { "%", 0.01 } },
            { { "\xc2\xa2", 1.0 }, { "cent", 1.0 }, { "cents", 1.0 } },
            { { "st", 1.0 }, { "semi", 1.0 }, { "semis", 1.0 }, { "semitone", 1.0 }, { "semitones", 1.0 } },
            { { "\xc2\xb0", 1.0 }, { "deg", 1.0 } },
        };

        return families;
    }

    // The factor of a typed unit for a chip that shows `shownUnit`; 1 when
    // the chip shows no unit of that kind.
    double unitFactor (const juce::String& typedUnit, const juce::String& shownUnit)
    {
        // Keys are stored as UTF-8 literals, so each one is converted before it is compared with a
        // juce::String.
        const auto is = [] (const juce::String& key, const Unit& unit) { return key == juce::String (juce::CharPointer_UTF8 (unit.key)); };

        for (const auto& family : unitFamilies())
        {
            // Only the family that holds the shown unit is searched for the typed one. On a chip
            // showing "khz", typed "k" gives 1000 and typed "hz" gives 1. Typed "ms" on the same
            // chip finds no match and gives 1, so the number is taken as it stands.
            if (std::none_of (family.begin(), family.end(), [&] (const Unit& u) { return is (shownUnit, u); }))
                continue;

            for (const auto& unit : family)
                if (is (typedUnit, unit))
                    return unit.factor;
        }

        return 1.0;
    }

    // The value as it was set: a float round trip through a skewed range
    // turns 1000 into 999.99994, which would then read "1000 Hz". Six
    // significant digits are more than any chip shows.
    double withoutFloatNoise (double x)
    {
        // Zero and non-finite values pass through unchanged, because log10 has no finite result
        // for them.
        if (juce::exactlyEqual (x, 0.0) || ! std::isfinite (x))
            return x;

        // The scale keeps six significant digits. For 999.99994, floor (log10) is 2 and the scale
        // is 1000, so round (999999.94) / 1000 gives 1000.
        const auto scale = std::pow (10.0, 5.0 - std::floor (std::log10 (std::abs (x))));
        return std::round (x * scale) / scale;
    }

    // Kept as Strings for the comparisons with paramId below; a chip bound to the rate also
    // follows the sync parameter.
    const juce::String rateId { pid::lfo1Rate };
    const juce::String syncId { pid::lfo1Sync };

    constexpr int defaultWidth = 87;
    constexpr int defaultHeight = 22;
    // Pixels of vertical drag that cover the whole normalised range: 200 normally, 2000 with Shift
    // or Ctrl held.
    constexpr double dragPixels = 200.0;
    constexpr double fineDragPixels = 2000.0;
    constexpr float minimumValueFontHeight = 8.0f;

    // Caption and value: a margin of 4 at either end and a gap of 4 between
    // them (the caption's letter spacing adds a little more), so that the
    // cards' narrow columns still hold both.
    constexpr int textMargin = 4;
    constexpr int captionGap = 4;
} // namespace

// Per-id display rules, tested in order, so an id matched by an earlier test never reaches the
// suffix tests further down. An empty result makes textAt fall back to the parameter's own text.
juce::String formatParameterValue (const juce::String& id, double x)
{
    if (id == pid::filterCutoff)
    {
        // Below 1000 the cutoff shows in whole Hz, otherwise in kHz with two decimals: 440.4 gives
        // "440 Hz" and 1234.5 gives "1.23 kHz". 999.6 rounds to "1000 Hz", the last text before
        // the kHz form.
        if (std::abs (x) < 1000.0)
            return juce::String (juce::roundToInt (x)) + " Hz";

        return fixed (x / 1000.0, 2) + " kHz";
    }

    if (id == rateId)
        return fixed (x, 2) + " Hz";

    // The general form shows 120 as "120" and 98.5 as "98.5".
    if (id == pid::lfoSyncBpm)
        return generalForm (x);

    if (isAnyOf (id, { pid::drive, pid::driveGain, pid::outputGain, pid::osc1Level, pid::osc2Level, pid::subLevel, pid::noiseLevel }))
        return formatLevelDb (x);

    // Semitones: the amount the envelope moves the cutoff.
    if (id == pid::filterEnvAmount)
        return (x < 0.0 ? minusSign() : juce::String ("+")) + fixed (std::abs (x), 1) + " st";

    if (id == pid::osc2Detune)
        return signedMagnitude (x, fixed (std::abs (x), 1)) + juce::String (juce::CharPointer_UTF8 (" \xc2\xa2"));

    if (id == pid::osc2DetuneHz)
        return signedMagnitude (x, fixed (std::abs (x), 1)) + " Hz";

    if (isAnyOf (id, { pid::osc2PhaseOffset, pid::lfo1Phase }))
        return signedMagnitude (x, generalForm (std::abs (x))) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));

    // Every id ending in Attack, Decay or Release uses the time form, whichever section it belongs
    // to.
    if (id.endsWith ("Attack") || id.endsWith ("Decay") || id.endsWith ("Release"))
        return formatEnvelopeTime (x);

    // These 0..1 values are shown as whole per cent.
    if (id.endsWith ("Sustain") || isAnyOf (id, { pid::lfo1Depth, pid::osc1DcwDepth, pid::osc2DcwDepth, pid::subDcwDepth }))
        return formatPercent (x);

    if (id == pid::filterReso)
        return fixed (x, 2);

    if (isAnyOf (id, { pid::oscDrift, pid::osc1PulseWidth, pid::osc2PulseWidth, pid::velToDrive, pid::velToFilterEnv }))
        return formatPercent (x);

    if (id == pid::glideTime)
        return formatEnvelopeTime (x);

    if (id == pid::noiseRouting)
        return formatPercent (x);

    // Ids that start with "mod" and end with "Amount" get the signed per cent form of
    // formatModAmount.
    if (id.startsWith ("mod") && id.endsWith ("Amount"))
        return formatModAmount (x);

    return {};
}

std::optional<double> readTypedValue (const juce::String& typed, const juce::String& shown)
{
    // The text is trimmed and its minus sign made ASCII, so the chip's own shown text can be typed
    // back in.
    const auto text = withAsciiMinus (typed.trim());

    {
        const auto negative = text.startsWithChar ('-');
        const auto body = (negative || text.startsWithChar ('+')) ? text.substring (1).trimStart() : text;

        // A typed infinity, with or without a sign and with spaces allowed after the sign, reads
        // as ±infinity; commitInlineEdit then clamps it to the end of the range.
        if (body.startsWith (infinitySign()))
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }

    // "nan", "inf" and overflows read as numbers, but they are no value.
    const auto number = text.getDoubleValue();

    // getDoubleValue reads the leading number, so a non-finite result means the text named no
    // usable value.
    if (! std::isfinite (number))
        return std::nullopt;

    const auto length = leadingNumberLength (text);

    // Without a leading number, the result of getDoubleValue is returned with no unit applied.
    if (length == 0)
        return number;

    // The typed unit is scaled within the family of the unit the chip shows: "2.5 k" on a chip
    // showing "1.20 kHz" reads as 2500, and "50%" on a per-cent chip reads as 0.5.
    return number * unitFactor (unitKey (text.substring (length)), unitOfShownText (shown));
}

//==============================================================================
ValueChip::ParamListener::ParamListener (ValueChip& c)
    : pending ([safe = juce::Component::SafePointer<ValueChip> (&c)]
               {
                   // The SafePointer makes the deferred call do nothing when the chip was deleted
                   // before pending ran it.
                   if (safe != nullptr)
                       safe->valueChanged();
               })
{
}

void ValueChip::ParamListener::parameterChanged (const juce::String&, float)
{
    // Nothing is handled here: pending defers the call, and valueChanged reads the parameter
    // afresh, which is why the value argument goes unused.
    pending.post();
}

//==============================================================================
ValueChip::ValueChip()
{
    // The default size; the section cards set their own bounds in resized.
    setSize (defaultWidth, defaultHeight);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setHelpText ("Drag vertically, use arrow keys, or double-click to type a value.");
}

ValueChip::ValueChip (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& captionText)
    : ValueChip()
{
    bind (tree, parameterId, captionText);
}

ValueChip::~ValueChip()
{
    // The listeners come off the tree before listener is destroyed, so the tree keeps no pointer
    // to a deleted listener.
    unregisterListener();
    inlineEditor.reset();
    listener.reset();
}

void ValueChip::unregisterListener()
{
    // Removes the listener from every id that bind recorded, including the sync id of a rate chip.
    if (state != nullptr && listener != nullptr)
        for (const auto& id : listenedIds)
            state->removeParameterListener (id, listener.get());
}

void ValueChip::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& captionText)
{
    // Rebinding first drops the old registrations, so a chip bound twice does not keep listening
    // to its old parameter.
    unregisterListener();

    state = &tree;
    paramId = parameterId;
    // getParameter gives nullptr for an unknown id. The mouse, key and edit paths check parameter
    // first, and displayText then shows fallbackText.
    parameter = tree.getParameter (parameterId);

    caption = captionText;
    // -1 marks the widest width as not yet computed.
    widestWidth = -1;
    listenedIds.clear();
    setTitle (captionText.isNotEmpty() ? captionText : parameterId);

    // One listener serves every bind of this chip; it is created on the first bind and kept after
    // that.
    if (listener == nullptr)
        listener = std::make_unique<ParamListener> (*this);

    if (parameterId.isNotEmpty())
    {
        tree.addParameterListener (parameterId, listener.get());
        listenedIds.add (parameterId);

        // The rate chip shows a sync division instead of Hz while sync is on, so it must also
        // repaint when sync changes.
        if (parameterId == rateId)
        {
            tree.addParameterListener (syncId, listener.get());
            listenedIds.add (syncId);
        }
    }

    repaint();
}

void ValueChip::setCaption (const juce::String& text)
{
    caption = text;
    // The caption is part of every width, so the cached widest width must be worked out again.
    widestWidth = -1;
    setTitle (text);
    repaint();
}

void ValueChip::setFallbackText (const juce::String& text)
{
    fallbackText = text;
    // The text also becomes the component's accessibility description.
    setDescription (text);
    repaint();
}

void ValueChip::valueChanged()
{
    repaint();

    // A text that wants another width asks the owner to lay its chips out
    // again, so that a growing value does not push its caption out.
    const auto wanted = preferredWidth();

    // laidOutWidth holds the width last reported, so the parent lays out again only when the
    // wanted width actually changes, for example when the text gains a digit, and not on every
    // value change.
    if (wanted == laidOutWidth)
        return;

    laidOutWidth = wanted;

    // This lets a parent that sizes its chips by preferredWidth, as VoiceFilterPanel and DriveCard
    // do, place them again.
    if (auto* owner = getParentComponent())
        owner->resized();
}

//==============================================================================
bool ValueChip::isSwitch() const
{
    // A bool parameter makes the chip a switch: a click toggles it, and its text reads ON or OFF.
    return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
}

juce::AudioParameterChoice* ValueChip::asChoice() const
{
    return dynamic_cast<juce::AudioParameterChoice*> (parameter);
}

double ValueChip::realValue() const
{
    const auto& range = parameter->getNormalisableRange();
    // The value is clamped, converted, snapped to the range's legal values and cleared of float
    // noise; it is the text the inline editor starts with.
    return withoutFloatNoise ((double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()))));
}

juce::String ValueChip::displayText() const
{
    if (parameter == nullptr)
        return fallbackText;

    if (paramId == rateId && state != nullptr)
    {
        // With sync index 1, the rate's normalised value picks a division label instead of a
        // frequency.
        if (auto* sync = dynamic_cast<juce::AudioParameterChoice*> (state->getParameter (syncId)); sync != nullptr && sync->getIndex() == 1)
            return lfoSyncDivisions[(size_t) lfoSyncDivisionIndex (parameter->getValue())].label;
    }

    return textAt (parameter->getValue());
}

juce::String ValueChip::textAt (float normalised) const
{
    // The value is clamped first, so every branch below sees a value in 0..1.
    normalised = juce::jlimit (0.0f, 1.0f, normalised);

    if (auto* choice = asChoice())
    {
        // The choice index is rounded from the normalised value; an index outside the choices
        // yields an empty text instead of a read out of range.
        const auto index = juce::roundToInt (choice->convertFrom0to1 (normalised));
        return juce::isPositiveAndBelow (index, choice->choices.size()) ? choice->choices[index].toUpperCase() : juce::String();
    }

    if (isSwitch())
        return normalised >= 0.5f ? "ON" : "OFF";

    const auto& range = parameter->getNormalisableRange();
    const auto x = withoutFloatNoise ((double) range.snapToLegalValue (range.convertFrom0to1 (normalised)));

    if (auto text = formatParameterValue (paramId, x); text.isNotEmpty())
        return text;

    // The parameter's own text is kept only when it holds more than a bare number; a bare number
    // is shown with two decimals instead.
    const auto own = parameter->getText (normalised, 0);

    if (own.isEmpty() || onlyNumberCharacters (own))
        return fixed (x, 2);

    return own;
}

int ValueChip::preferredWidth() const
{
    const auto text = displayText();
    // The width is measured in style 5, the font paint uses for the value, so it matches what is
    // drawn at full size.
    return widthFor (text.isNotEmpty() ? (int) std::ceil (juce::GlyphArrangement::getStringWidth (makeFont (5), text)) : 0);
}

int ValueChip::widthFor (int valueWidth) const
{
    // The margins, and with a caption the gap after it: exactly what paint
    // needs to draw both.
    if (caption.isNotEmpty())
        return textMargin + textWidth (6, caption) + captionGap + valueWidth + textMargin;

    // Without a caption the value gets 8 pixels before it and 2 after. With one, a caption 30 wide
    // and a value 40 wide need 4 + 30 + 4 + 40 + 4 = 82.
    return 8 + valueWidth + 2;
}

int ValueChip::widestPreferredWidth() const
{
    if (parameter == nullptr)
        return preferredWidth();

    // The result is cached per chip in widestWidth and shared across chips through widestTexts.
    if (widestWidth < 0)
    {
        // The texts depend on the parameter alone: worked out once for all
        // chips and editors of the process (message thread only).
        static std::map<juce::String, int> widestTexts;
        const auto& range = parameter->getNormalisableRange();
        // The key joins the id with the range ends, so two parameters with the same id but
        // different ranges get separate entries.
        const auto key = paramId + "|" + juce::String (range.start) + "|" + juce::String (range.end);
        auto found = widestTexts.find (key);

        if (found == widestTexts.end())
        {
            auto texts = textsItCanShow();

            // A rate chip may show a sync division instead of a frequency, so those labels count
            // as well.
            if (paramId == rateId)
                for (const auto& division : lfoSyncDivisions)
                    texts.add (division.label);

            found = widestTexts.emplace (key, widestTextWidth (texts)).first;
        }

        widestWidth = widthFor (found->second);
    }

    return widestWidth;
}

juce::StringArray ValueChip::textsItCanShow() const
{
    // A shape is a text with its digits all alike: the texts of one shape
    // differ in width only by their digits.
    const auto shapeOf = [] (const juce::String& text)
    {
        auto shape = text;

        // Digits 1 to 9 all become 0, so "1.23 kHz" and "4.56 kHz" share the shape "0.00 kHz".
        for (auto digit = '1'; digit <= '9'; ++digit)
            shape = shape.replaceCharacter (digit, '0');

        return shape;
    };

    // A sweep of the whole range, at positions of round and of awkward
    // values (whose texts take every digit a format shows) ...
    constexpr int steps = 64;
    std::vector<float> positions;

    // 65 grid positions plus one offset position between each pair give 129 samples in all, in
    // rising order.
    for (int i = 0; i <= steps; ++i)
    {
        positions.push_back ((float) i / (float) steps);

        if (i < steps)
            positions.push_back (((float) i + 0.381966f) / (float) steps);
    }

    juce::StringArray texts;
    juce::String lowShape;

    for (size_t i = 0; i < positions.size(); ++i)
    {
        const auto text = textAt (positions[i]);
        const auto shape = shapeOf (text);
        texts.add (text);

        // ... and where the shape changes between two of them, the texts on
        // either side of the change ("999 ms", "1000 ms", "1.00 s").
        if (i > 0 && shape != lowShape)
        {
            // Bisects between the last sample of the old shape and the first sample of the new
            // one. After up to 20 halvings, or once the gap is under 1e-7, low is still on the old
            // shape and high on the new, and both texts are added.
            auto low = positions[i - 1];
            auto high = positions[i];

            for (int k = 0; k < 20 && high - low > 1.0e-7f; ++k)
            {
                const auto middle = 0.5f * (low + high);
                (shapeOf (textAt (middle)) == lowShape ? low : high) = middle;
            }

            texts.add (textAt (low));
            texts.add (textAt (high));
        }

        lowShape = shape;
    }

    // Duplicates are removed case-sensitively, since false is ignoreCase.
    texts.removeDuplicates (false);
    return texts;
}

int ValueChip::widestTextWidth (const juce::StringArray& texts)
{
    const auto font = makeFont (5);
    auto widest = 0;

    // Empty texts, such as that of an out-of-range choice, add nothing; each width is rounded up
    // to whole pixels.
    for (const auto& text : texts)
        if (text.isNotEmpty())
            widest = juce::jmax (widest, (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, text)));

    return widest;
}

//==============================================================================
void ValueChip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);

    // A drop hover also draws the hover look, and the pressed look shows while the chip is being
    // dragged.
    paintChipBackground (g, bounds, hover || dropHover, dragging, false,
                         juce::Component::getCurrentlyFocusedComponent() == this, isEnabled());

    if (dropHover)
    {
        g.setColour (Palette::accentWash);
        g.fillRoundedRectangle (bounds, 2.0f);
        g.setColour (Palette::modBlue);
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) w - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f), 2.0f, 1.5f);
    }

    // While the inline editor is visible it covers the text, so the value is not drawn underneath
    // it.
    if (! (inlineEditor != nullptr && inlineEditor->isVisible()))
    {
        const auto tw = juce::jmax (w - 8, 0);
        const auto text = displayText();
        auto valueFont = makeFont (5);
        const auto measure = [&] { return (int) std::ceil (juce::GlyphArrangement::getStringWidth (valueFont, text)); };
        const auto cw = caption.isNotEmpty() ? textWidth (6, caption) : 0;
        auto vw = measure();

        juce::Rectangle<int> valueArea (4, 0, tw, h);

        // The caption is drawn only when caption, gap and value all fit in the inner width.
        // Otherwise the value is drawn alone across that width. If it is still too wide, it
        // shrinks from its style size in half-pixel steps down to 8, and drawText cuts the rest.
        if (caption.isNotEmpty() && vw + captionGap + cw <= tw)
        {
            const auto b = juce::jmin (cw + captionGap, tw);
            g.setFont (makeFont (6));
            g.setColour (Palette::textPrimary);
            g.drawText (styledText (6, caption), juce::Rectangle<int> (4, 0, b, h), juce::Justification::centredLeft, true);
            valueArea = { 4 + b, 0, tw - b, h };
        }
        else if (vw > tw && text.isNotEmpty())
        {
            while (vw > tw && valueFont.getHeight() > minimumValueFontHeight)
            {
                valueFont.setHeight (juce::jmax (valueFont.getHeight() - 0.5f, minimumValueFontHeight));
                vw = measure();
            }
        }

        g.setFont (valueFont);
        g.setColour (isEnabled() ? Palette::textBright : Palette::textDisabled);
        g.drawText (text, valueArea, juce::Justification::centredLeft, true);
    }

    if (modSourceId.isNotEmpty())
    {
        g.setColour (modSourceColour);
        // A 2-pixel stripe along the bottom, in the assigned source's colour, marks a chip that a
        // drop has put a modulation on.
        g.fillRect (2, h - 2, w - 4, 2);
    }
}

//==============================================================================
void ValueChip::writeNormalisedAsGesture (float normalised)
{
    // The write is wrapped in begin and end so the host records a single discrete change.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void ValueChip::toggleSwitch()
{
    // Off goes to 1 and on goes to 0, with 0.5 as the line between them.
    writeNormalisedAsGesture (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

void ValueChip::nudgeNormalised (double delta)
{
    // The normalised value moves by delta and is clamped to 0..1. The wheel passes deltaY × 0.01,
    // and the arrow keys pass 0.01, or 0.001 with Shift held.
    writeNormalisedAsGesture ((float) juce::jlimit (0.0, 1.0, (double) parameter->getValue() + delta));
}

void ValueChip::stepChoice (int step)
{
    auto* choice = asChoice();
    const auto n = choice->choices.size();

    // A choice with no entries has nothing to step to.
    if (n <= 0)
        return;

    const auto current = juce::roundToInt (choice->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    // Stepping stops at the first and last choice instead of wrapping, and nothing is written when
    // the step leads nowhere.
    const auto next = juce::jlimit (0, n - 1, current + step);

    if (next != current)
        writeNormalisedAsGesture (choice->convertTo0to1 ((float) next));
}

//==============================================================================
void ValueChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void ValueChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void ValueChip::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    grabKeyboardFocus();

    if (isSwitch())
    {
        // A switch toggles on the press itself and starts no drag.
        toggleSwitch();
    }
    else
    {
        dragging = true;
        dragStartY = juce::roundToInt (e.position.y);
        dragStartValue = (double) parameter->getValue();
        // The gesture opened here stays open through mouseDrag and is closed in mouseUp.
        gesture.begin (parameter);
    }

    repaint();
}

void ValueChip::mouseDrag (const juce::MouseEvent& e)
{
    if (parameter == nullptr || ! dragging)
        return;

    const auto pixels = (e.mods.isShiftDown() || e.mods.isCtrlDown()) ? fineDragPixels : dragPixels;
    // Moving the mouse up raises the value. With 200 pixels for the range, dragging 50 pixels up
    // from 0.2 gives 0.45; with Shift or Ctrl held, the same move gives 0.225.
    const auto value = dragStartValue + ((double) dragStartY - (double) e.position.y) / pixels;
    parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
}

void ValueChip::mouseUp (const juce::MouseEvent&)
{
    // The dragging check keeps the release after a switch toggle from closing a gesture that was
    // never opened.
    if (parameter == nullptr || ! dragging)
        return;

    dragging = false;
    gesture.end();
    repaint();
}

void ValueChip::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter != nullptr)
        beginInlineEdit();
}

void ValueChip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (parameter != nullptr)
        nudgeNormalised ((double) wheel.deltaY * 0.01);
}

bool ValueChip::keyPressed (const juce::KeyPress& key)
{
    if (parameter == nullptr)
        return false;

    const auto code = key.getKeyCode();

    // Space toggles a switch and opens the editor for any other parameter, while Return always
    // opens the editor.
    if (code == juce::KeyPress::spaceKey)
    {
        if (isSwitch())
        {
            toggleSwitch();
            repaint();
        }
        else
        {
            beginInlineEdit();
        }

        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        beginInlineEdit();
        return true;
    }

    int step = 0;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        step = -1;
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step = 1;
    else
        return false;

    // A choice moves by one entry whatever the modifiers; other parameters move by 1% of the
    // range, or by 0.1% with Shift held.
    if (asChoice() != nullptr)
        stepChoice (step);
    else
        nudgeNormalised (step * (key.getModifiers().isShiftDown() ? 0.001 : 0.01));

    repaint();
    return true;
}

void ValueChip::focusGained (FocusChangeType)
{
    repaint();
}

void ValueChip::focusLost (FocusChangeType)
{
    repaint();
}

void ValueChip::resized()
{
    // Keeps an open editor over the chip when the chip is resized.
    if (inlineEditor != nullptr)
        inlineEditor->setBounds (inlineEditorBounds());
}

//==============================================================================
juce::Rectangle<int> ValueChip::inlineEditorBounds() const
{
    // The editor is inset 4 at the sides and 2 at the top and bottom, clamped at zero on a tiny
    // chip.
    return { 4, 2, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 4, 0) };
}

void ValueChip::beginInlineEdit()
{
    // The field starts with the real value at four decimals; the lines after this use the field
    // that openInlineField leaves in inlineEditor.
    openInlineField (inlineEditor, *this, inlineEditorBounds(),
                     parameter != nullptr ? fixed (realValue(), 4) : juce::String(),
                     [this] { commitInlineEdit(); }, [this] { cancelInlineEdit(); });

    // The field is as small as the chip: no indent beyond the border, and
    // the text centred in the height that is left.
    inlineEditor->setIndents (0, 0);
    inlineEditor->setJustification (juce::Justification::centredLeft);
}

void ValueChip::commitInlineEdit()
{
    // Without an editor or a parameter there is nothing to write, but any editor still present is
    // removed.
    if (inlineEditor == nullptr || parameter == nullptr)
    {
        inlineEditor.reset();
        return;
    }

    // Text that names no value is like a cancel.
    if (const auto typed = readTypedValue (inlineEditor->getText(), displayText()))
    {
        const auto& range = parameter->getNormalisableRange();
        // The value is clamped to the range ends before conversion, so a typed ±infinity or an
        // out-of-range number lands on the nearest end.
        const auto real = juce::jlimit ((double) range.start, (double) range.end, *typed);
        writeNormalisedAsGesture (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) real)));
    }

    // The editor is removed after the write, whether or not the text named a value.
    inlineEditor.reset();
    repaint();
}

void ValueChip::cancelInlineEdit()
{
    inlineEditor.reset();
    repaint();
}

//==============================================================================
bool ValueChip::isInterestedInDragSource (const SourceDetails& details)
{
    // Any non-empty string is accepted, and that is the form of description SourceChip carries.
    return details.description.isString() && details.description.toString().isNotEmpty();
}

void ValueChip::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void ValueChip::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void ValueChip::itemDropped (const SourceDetails& details)
{
    dropHover = false;
    bool assigned = false;

    if (details.description.isString() && state != nullptr)
    {
        const auto id = details.description.toString();
        // The destination follows this chip's parameter id and the source follows the dragged id;
        // assignModulation reports whether the pair was assigned.
        const auto destination = matrix::destinationIndexFor (paramId);
        const auto source = matrix::sourceIndexFor (id);
        assigned = matrix::assignModulation (*state, source, destination);

        if (assigned)
        {
            modSourceId = id;
            modSourceColour = sourceColour (id);
        }
    }

    // When the drop did not assign anything, the stripe is cleared.
    if (! assigned)
    {
        modSourceId = {};
        modSourceColour = {};
    }

    repaint();
}

} // namespace vorlaps::ui::widgets
