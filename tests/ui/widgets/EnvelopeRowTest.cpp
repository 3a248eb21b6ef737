/*
 * Checks the ADSR envelope row widget against a real processor's parameter tree. The row is built
 * from four parameter pointers, starts at 280 x 141 and runs a 50 ms timer that copies the
 * parameters into lastValues and repaints when one has moved. Its height picks the form: under 52
 * the compact form shows only the curve, a taller row up to 124 shows only knobs, and from 125 a
 * curve band sits above the knobs. The fixtures stop that timer and call timerCallback themselves,
 * so each tick happens at a known point. The expected drawing comes from the corners helper, which
 * the paint tests probe pixel by pixel.
 */
#include "VisualiserTestSupport.h"

#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/widgets/EnvelopeRow.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/OscCard.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::AdsrRow;
using vorlaps::ui::widgets::OscCard;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // Oscillator 1's DCW envelope IDs in A, D, S, R order; param(i) indexes this array, so the
    // order must match the knobs' ATTACK, DECAY, SUSTAIN, RELEASE captions.
    constexpr const char* envelopeIds[] { "osc1DcwAttack", "osc1DcwDecay", "osc1DcwSustain", "osc1DcwRelease" };

    // The corners of the drawn envelope for normalised A, D, S, R in a row
    // of the given size: start, peak, end of decay, end of sustain, end.
    std::array<juce::Point<float>, 5> corners (float a, float d, float s, float r, int w, int h)
    {
        // Below 52 the row is compact, with tighter margins; KnobsByHeight expects no knobs there.
        const bool compact = h < 52;
        const auto left = compact ? 6.0f : 8.0f;
        const auto top = compact ? 4.0f : 8.0f;
        // Compact: the curve fills the height less 8. Full form: the band is capped at 32 high, so
        // h 141 gives 125 - 93 = 32 (band 8 to 40) and h 125 gives 16.
        const auto height = compact ? (float) juce::jmax (h - 8, 0) : juce::jmin ((float) juce::jmax (h - 16, 0) - 93.0f, 32.0f);
        const auto uw = (float) juce::jmax (w - (compact ? 12 : 16), 0);
        const auto bottom = top + height;
        // Sustain has a fixed weight of 1, so widths split as A : D : 1 : R; the defaults 0.1,
        // 0.1, 0.7, 0.2 give a total of 1.4, and at 264 wide (uw 252) each 0.1 is 18 px.
        const auto total = a + d + 1.0f + r;

        const auto x1 = left + uw * a / total;
        const auto x2 = x1 + uw * d / total;
        const auto x3 = x2 + uw / total;
        const auto x4 = x3 + uw * r / total;
        // Sustain 1 puts the level on the top edge and 0 on the bottom.
        const auto sy = top + height * (1.0f - s);
        return { { { left, bottom }, { x1, top }, { x2, sy }, { x3, sy }, { x4, bottom } } };
    }

    // The row's own painting, without its knobs.
    juce::Image paintRow (AdsrRow& row)
    {
        // At least 1 x 1, so the zero-sized rows tried later still get a valid image.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, row.getWidth()), juce::jmax (1, row.getHeight()), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        row.paint (g);
        return image;
    }

    // Every corner, and the middle of every segment, carries the curve.
    void expectEnvelope (const juce::Image& image, const std::array<juce::Point<float>, 5>& c, const juce::String& what)
    {
        // Five corners and four segment midpoints, nine probes in all.
        for (size_t i = 0; i < c.size(); ++i)
        {
            // The corners at the ends sit on the curve's end, half the stroke off the pixel centres.
            const auto corner = c[i] + juce::Point<float> (i == 0 ? 0.5f : (i == 4 ? -0.5f : 0.0f), 0.0f);
            EXPECT_GT (inkNear (image, corner, Palette::accent, Palette::panel), 0.5f) << what << ", corner " << i << " at " << c[i].toString();

            if (i + 1 < c.size())
            {
                const auto middle = (c[i] + c[i + 1]) / 2.0f;
                EXPECT_GT (inkNear (image, middle, Palette::accent, Palette::panel), 0.5f) << what << ", segment " << i;
            }
        }
    }

    class AdsrRowTest : public ::testing::Test
    {
    protected:
        // A stopped timer means only explicit timerCallback calls update lastValues, so a test
        // sees no tick it did not make.
        AdsrRowTest()
        {
            // Ticks are driven by the tests themselves.
            row.stopTimer();
        }

        juce::RangedAudioParameter* param (int i) { return processor.apvts.getParameter (envelopeIds[i]); }

        void setEnvelope (float a, float d, float s, float r)
        {
            const float values[] { a, d, s, r };

            for (int i = 0; i < 4; ++i)
                param (i)->setValueNotifyingHost (values[i]);

            recorder.clear();
        }

        std::array<float, 4> normalisedEnvelope()
        {
            return { param (0)->getValue(), param (1)->getValue(), param (2)->getValue(), param (3)->getValue() };
        }

        // Members are built in declaration order, so the processor must come before the row and
        // the recorder, whose initialisers read its parameters.
        VorlapsAudioProcessor processor;
        AdsrRow row { param (0), param (1), param (2), param (3) };
        ParameterRecorder recorder { processor };
    };
} // namespace

//==============================================================================
TEST_F (AdsrRowTest, StartsAtItsSizeWithLabelledKnobsAndItsTimer)
{
    // A fresh row, because the fixture's row has had its timer stopped.
    AdsrRow fresh (param (0), param (1), param (2), param (3));

    EXPECT_EQ (fresh.getWidth(), 280);
    EXPECT_EQ (fresh.getHeight(), 141);
    EXPECT_TRUE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.getTimerInterval(), 50);

    // -1 lies outside 0..1, so the first tick always sees every value as moved.
    for (const auto v : fresh.lastValues)
        EXPECT_EQ (v, -1.0f);

    const char* labels[] { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };

    for (size_t i = 0; i < 4; ++i)
    {
        ASSERT_NE (fresh.knobs[i], nullptr);
        EXPECT_EQ (fresh.knobs[i]->getParentComponent(), &fresh);
        EXPECT_EQ (fresh.knobs[i]->caption, labels[i]);
        EXPECT_EQ (fresh.knobs[i]->sizeClass, 0);
        EXPECT_FALSE (fresh.knobs[i]->bipolar);
        EXPECT_FALSE (fresh.knobs[i]->modulated);
    }
}

TEST_F (AdsrRowTest, KnobsByHeight)
{
    // Full-width rows split 280 - 16 = 264 into four 66-wide knobs from x 8. With a curve band the
    // knobs start 8 below it and stop 8 above the bottom, e.g. 141 - 48 - 8 = 85. Narrow rows give
    // (20 - 16) / 4 = 1 and, at 10 wide, 0.
    const struct { int w, h; bool shown; int y, height, width; } cases[] {
        { 280, 141, true, 48, 85, 66 },    // curve band 8 to 40, knobs under it
        { 280, 125, true, 32, 85, 66 },    // the smallest full form: a 16-high band
        { 280, 200, true, 48, 144, 66 },
        { 280, 124, true, 0, 124, 66 },    // knobs only, over the full height
        { 280, 52, true, 0, 52, 66 },
        { 280, 51, false, 0, 0, 0 },       // compact: no knobs
        { 264, 28, false, 0, 0, 0 },
        { 20, 141, true, 48, 85, 1 },
        { 10, 100, true, 0, 100, 0 },
    };

    for (const auto& c : cases)
    {
        // The cases run in sequence on one row, so each resize must fully replace the last layout,
        // showing knobs again after a compact size hid them.
        row.setSize (c.w, c.h);

        for (size_t i = 0; i < 4; ++i)
        {
            const auto& knob = *row.knobs[i];
            EXPECT_EQ (knob.isVisible(), c.shown) << c.w << " x " << c.h;

            if (c.shown)
                EXPECT_EQ (knob.getBounds(), Bounds (8 + (int) i * c.width, c.y, c.width, c.height)) << c.w << " x " << c.h << ", knob " << i;
            else
                EXPECT_TRUE (knob.getBounds().isEmpty()) << c.w << " x " << c.h;
        }
    }

    // The synth page's default: knobs at x 8, 74, 140 and 206.
    row.setSize (280, 141);
    // (280 - 16) / 4 = 66, so the fourth knob starts at 8 + 3 * 66 = 206.
    EXPECT_EQ (row.knobs[3]->getBounds(), Bounds (206, 48, 66, 85));
}

//==============================================================================
TEST_F (AdsrRowTest, BeforeTheFirstTickItDrawsTheDefaultShape)
{
    // No tick follows, so lastValues still hold -1 and the row draws the default 0.1, 0.1, 0.7,
    // 0.2 shape, not these values.
    setEnvelope (1.0f, 1.0f, 0.0f, 1.0f);   // far from the default
    row.setSize (264, 28);
    const auto image = paintRow (row);

    // At 264 x 28 the default corners fall at x 6, 24, 42, 222 and 258, with the sustain level at
    // y 4 + 20 * 0.3 = 10.
    expectEnvelope (image, corners (0.1f, 0.1f, 0.7f, 0.2f, 264, 28), "default");

    // Under the sustain and past the release's end the row is bare.
    EXPECT_TRUE (channelsNear (image.getPixelAt (100, 20), Palette::panel, 0)) << describe (image.getPixelAt (100, 20));
    // x 261 is past the release's end at 258.
    EXPECT_TRUE (channelsNear (image.getPixelAt (261, 14), Palette::panel, 0)) << describe (image.getPixelAt (261, 14));
}

TEST_F (AdsrRowTest, DrawsTheEnvelopeFromItsFourParameters)
{
    const struct { float a, d, s, r; } envelopes[] {
        { 0.5f, 0.25f, 0.5f, 1.0f },
        { 0.0f, 0.0f, 1.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f },
        { 0.05f, 0.6f, 0.25f, 0.3f },
    };

    // The compact 264 x 28, the full 280 x 141, and a compact 400 x 48 just under the 52
    // threshold.
    for (const auto& size : { std::pair { 264, 28 }, std::pair { 280, 141 }, std::pair { 400, 48 } })
    {
        row.setSize (size.first, size.second);

        for (const auto& e : envelopes)
        {
            setEnvelope (e.a, e.d, e.s, e.r);
            // The tick copies each parameter's normalised value into lastValues, and paint draws
            // from them.
            row.timerCallback();
            const auto n = normalisedEnvelope();

            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ (row.lastValues[i], n[i]);

            const auto what = juce::String (size.first) + " x " + juce::String (size.second) + " A " + juce::String (e.a)
                            + " D " + juce::String (e.d) + " S " + juce::String (e.s) + " R " + juce::String (e.r);
            // The corners are built from the values read back from the parameters, the same ones
            // the tick stored.
            expectEnvelope (paintRow (row), corners (n[0], n[1], n[2], n[3], size.first, size.second), what);
        }
    }
}

TEST_F (AdsrRowTest, BetweenTheFormsOnlyTheBackground)
{
    // 280 x 100 is the knobs-only form; the row's own paint is sampled every third pixel inside a
    // 2 px inset, and each sample must equal the panel colour exactly.
    row.setSize (280, 100);
    row.timerCallback();
    const auto image = paintRow (row);

    for (int y = 2; y < 98; y += 3)
        for (int x = 2; x < 278; x += 3)
            ASSERT_TRUE (channelsNear (image.getPixelAt (x, y), Palette::panel, 0)) << x << ", " << y;
}

TEST_F (AdsrRowTest, TicksRepaintTheCurveOnlyWhenAValueMoved)
{
    row.setSize (264, 28);
    // Counts repaint calls on the row and keeps the areas they asked for.
    auto& repaints = RepaintCounter::attachTo (row);

    row.timerCallback();   // from the construction's −1 to the real values
    ASSERT_EQ (repaints.count, 1);
    EXPECT_EQ (repaints.areas.back(), Bounds (0, 0, 264, 28));

    row.timerCallback();
    EXPECT_EQ (repaints.count, 1) << "nothing moved";

    param (2)->setValueNotifyingHost (0.3f);
    pumpMessages();
    // The parameter changed but no tick ran, so no repaint was asked for.
    EXPECT_EQ (repaints.count, 1) << "it polls; it does not listen";
    row.timerCallback();
    EXPECT_EQ (repaints.count, 2);
    EXPECT_FLOAT_EQ (row.lastValues[2], param (2)->getValue());

    // Full form: the curve band at the top.
    row.setSize (280, 141);
    // Set before the reset, so the shown knob's own repaint is not counted against the row.
    param (0)->setValueNotifyingHost (0.6f);   // the shown knob repaints itself at once
    repaints.reset();
    row.timerCallback();
    ASSERT_EQ (repaints.count, 1);
    EXPECT_EQ (repaints.areas.back().getY(), 0);
    EXPECT_GE (repaints.areas.back().getHeight(), 41) << "the stroke at the band's bottom, y 40, is included";
    EXPECT_LT (repaints.areas.back().getHeight(), 48) << "the knobs below are not";

    // A compact row taller than 40 gets its whole curve repainted.
    row.setSize (264, 50);
    repaints.reset();
    param (3)->setValueNotifyingHost (0.9f);
    row.timerCallback();
    ASSERT_EQ (repaints.count, 1);
    EXPECT_EQ (repaints.areas.back(), Bounds (0, 0, 264, 50));

    // Knobs only: nothing of the row depends on the values.
    row.setSize (280, 100);
    param (3)->setValueNotifyingHost (0.1f);
    repaints.reset();
    row.timerCallback();
    EXPECT_EQ (repaints.count, 0);
}

TEST_F (AdsrRowTest, ShownKnobsTurnTheirParameters)
{
    row.setSize (280, 141);
    // Clears the recorder, so only the drags below are recorded.
    setEnvelope (0.2f, 0.2f, 0.2f, 0.2f);

    for (int i = 0; i < 4; ++i)
    {
        auto& knob = *row.knobs[(size_t) i];
        // valueToProportionOfLength maps the knob's value back to 0..1, so it compares with the
        // normalised parameter.
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.2, 1.0e-4) << envelopeIds[i];

        // The knob follows its parameter ...
        param (i)->setValueNotifyingHost (0.6f);
        // Two passes of the message loop let the knob pick up the parameter change.
        pumpMessages (2);
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.6, 1.0e-3) << envelopeIds[i];

        // ... and a drag on it writes the parameter inside a gesture.
        recorder.clear();
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // A drag 40 px straight up from the knob's centre must raise the value.
        dragBy (knob, centre, centre - juce::Point<float> (0, 40));
        EXPECT_GT (param (i)->getValue(), 0.6f) << envelopeIds[i];
        EXPECT_GE (recorder.gestures (envelopeIds[i]), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST (AdsrRow, WithoutParametersItDrawsZerosAndBindsNothing)
{
    // Null parameters: the row leaves every attachment null and reads 0 for each value.
    AdsrRow row (nullptr, nullptr, nullptr, nullptr);
    row.stopTimer();

    for (const auto& attachment : row.attachments)
        EXPECT_EQ (attachment, nullptr);

    row.setSize (264, 28);
    row.timerCallback();

    for (const auto v : row.lastValues)
        EXPECT_EQ (v, 0.0f);

    // A, D and R at 0, S at 0: straight up at the left, down again, then along the bottom.
    const auto image = paintRow (row);
    // With A, D and R at 0 the peak and the decay's end sit at x 6, so the climb from y 24 to y 4
    // and back runs through (6, 14).
    EXPECT_GT (inkNear (image, { 6.0f, 14.0f }, Palette::accent, Palette::panel), 0.5f);
    // Sustain 0 at y 4 + 20 = 24 runs from x 6 to 258, through (130, 24).
    EXPECT_GT (inkNear (image, { 130.0f, 24.0f }, Palette::accent, Palette::panel), 0.5f);

    // Degenerate sizes, including 0 x 0 and a zero-width full form, are only painted and rendered;
    // the test expects no more than that both finish.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 5, 5 }, std::pair { 12, 8 }, std::pair { 16, 125 } })
    {
        row.setSize (w, h);
        paintRow (row);
        render (row);
    }
}

//==============================================================================
TEST (AdsrRow, SitsInTheOscillatorCardWithItsKnobsHidden)
{
    VorlapsAudioProcessor processor;
    // The card for oscillator 2 at 280 x 200 places its row at 264 x 28, the compact form, so all
    // four knobs are hidden.
    OscCard card (processor, 2);
    card.setSize (280, 200);

    auto& row = *card.envelopeRow;
    EXPECT_EQ (row.getParentComponent(), &card);
    EXPECT_EQ (row.getBounds(), Bounds (8, 60, 264, 28));
    EXPECT_TRUE (row.isTimerRunning());

    for (const auto& knob : row.knobs)
        EXPECT_FALSE (knob->isVisible());

    // It reads oscillator 2's envelope.
    row.stopTimer();
    const char* ids[] { "osc2DcwAttack", "osc2DcwDecay", "osc2DcwSustain", "osc2DcwRelease" };
    const float values[] { 0.3f, 0.15f, 0.4f, 0.5f };

    for (int i = 0; i < 4; ++i)
        processor.apvts.getParameter (ids[i])->setValueNotifyingHost (values[i]);

    // Oscillator 1's sustain is moved as well, so a row reading the wrong oscillator would draw a
    // different shape.
    processor.apvts.getParameter ("osc1DcwSustain")->setValueNotifyingHost (1.0f);
    row.timerCallback();

    std::array<float, 4> n {};

    for (int i = 0; i < 4; ++i)
        n[(size_t) i] = processor.apvts.getParameter (ids[i])->getValue();

    const auto image = render (card);
    auto c = corners (n[0], n[1], n[2], n[3], 264, 28);

    for (auto& p : c)
        p += juce::Point<float> (8.0f, 60.0f);

    // Shifts the end corners half a pixel inward, as expectEnvelope does.
    c[0].x += 0.5f;
    c[4].x -= 0.5f;

    for (const auto& p : c)
        EXPECT_GT (inkNear (image, p, Palette::accent, Palette::panel), 0.5f) << p.toString();
}

//==============================================================================
// Contact sheets for a look by eye: the compact row at its default shape and
// after a tick, the other forms, and the oscillator card around it.
TEST (EnvelopeRowScreenshot, FormsAndCard)
{
    VorlapsAudioProcessor processor;
    Editor::VorlapsLookAndFeel lookAndFeel;
    // Looks up a parameter of this processor by ID.
    const auto p = [&] (const char* id) { return processor.apvts.getParameter (id); };
    AdsrRow row (p ("osc1DcwAttack"), p ("osc1DcwDecay"), p ("osc1DcwSustain"), p ("osc1DcwRelease"));
    row.setLookAndFeel (&lookAndFeel);
    // Ticks are made by hand below, so each picture shows known values.
    row.stopTimer();

    std::vector<juce::Image> pictures;
    row.setSize (264, 28);
    pictures.push_back (render (row));     // default shape, before a tick

    for (const auto& e : { std::array<float, 4> { 0.2f, 0.3f, 0.6f, 0.4f }, std::array<float, 4> { 0.0f, 0.5f, 0.0f, 0.1f },
                           std::array<float, 4> { 0.8f, 0.1f, 0.9f, 0.9f } })
    {
        for (int i = 0; i < 4; ++i)
            row.params[(size_t) i]->setValueNotifyingHost (e[(size_t) i]);

        row.timerCallback();
        pictures.push_back (render (row));
    }

    row.setSize (280, 141);
    pictures.push_back (render (row));
    row.setSize (280, 100);
    pictures.push_back (render (row));

    EXPECT_TRUE (saveScreenshot (contactSheet (pictures, 2, Palette::background), "envelope-rows.png"));
    // Drops the row's pointer to the local look-and-feel before the card takes it over.
    row.setLookAndFeel (nullptr);

    OscCard card (processor, 1);
    card.setLookAndFeel (&lookAndFeel);
    card.setSize (280, 200);
    // One tick so the card's row draws oscillator 1's values rather than the default shape.
    card.envelopeRow->timerCallback();
    pumpMessages();
    EXPECT_TRUE (saveScreenshot (contactSheet ({ render (card) }, 2, Palette::background), "envelope-osc-card.png"));
    card.setLookAndFeel (nullptr);
}
