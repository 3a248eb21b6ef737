/*
 * Checks the scale steps the editor can be drawn at and how sizes map onto them: a bare value
 * snaps to the nearest step, a window size snaps through the mean of its width and height ratios
 * to the 1100 x 680 base, and each step's size maps back to that step. The last test drives the
 * editor's resize constrainer through corner and edge drags and checks that each lands on a
 * step-sized rectangle anchored at the undragged edges.
 */
#include "ui/DisplayScale.h"
#include "ui/Editor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorlaps::ui;

TEST (DisplayScale, NearestStepWithTiesGoingDown)
{
    // Each tie lies exactly halfway between two steps and is exactly representable as a float, so
    // the lower step must win. Out-of-range and non-finite inputs clamp: anything above 1.5 gives
    // 1.5, and zero, negatives, NaN and minus infinity all give 0.75.
    const struct { float x; float expected; } cases[] {
        { 0.875f, 0.75f }, { 1.125f, 1.0f }, { 1.375f, 1.25f },   // ties
        { 1.3f, 1.25f }, { 1.2f, 1.25f }, { 0.9f, 1.0f },
        { 0.75f, 0.75f }, { 1.0f, 1.0f }, { 1.25f, 1.25f }, { 1.5f, 1.5f },
        { 10.0f, 1.5f }, { -1.0f, 0.75f }, { 0.0f, 0.75f },
        { std::numeric_limits<float>::quiet_NaN(), 0.75f },
        { -std::numeric_limits<float>::infinity(), 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestDisplayScale (c.x), c.expected) << "x = " << c.x;
}

TEST (DisplayScale, ScaleOfASize)
{
    // The width ratio is taken to 1100 and the height ratio to 680, and their mean is snapped. For
    // 1200 x 742 the mean is 1.091, which is nearer 1.0 than 1.25. For 1100 x 1020 the ratios are
    // 1.0 and 1.5, whose mean is exactly 1.25.
    const struct { int w, h; float expected; } cases[] {
        { 1100, 680, 1.0f }, { 825, 510, 0.75f }, { 1375, 850, 1.25f }, { 1650, 1020, 1.5f },
        { 1300, 800, 1.25f },    // (1.1818 + 1.1765) / 2 = 1.179
        { 1200, 742, 1.0f },
        { 1100, 1020, 1.25f },   // the mean of both ratios, not one side
        { 0, 0, 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (displayScaleForSize (c.w, c.h), c.expected) << c.w << " x " << c.h;

    // Each step in displayScaleSteps must survive the round trip from scale to size and back to
    // the same scale.
    for (const auto step : displayScaleSteps)
    {
        const auto size = editorSizeForScale (step);
        EXPECT_EQ (displayScaleForSize (size.x, size.y), step);
    }

    EXPECT_EQ (editorSizeForScale (0.75f), juce::Point<int> (825, 510));
    EXPECT_EQ (editorSizeForScale (1.25f), juce::Point<int> (1375, 850));
    EXPECT_EQ (editorSizeForScale (1.5f), juce::Point<int> (1650, 1020));
}

TEST (DisplayScale, SizesFromAlmostTheSmallestStepUpNameAScale)
{
    // Sizes must have a positive width and height. 700 x 420 has a mean ratio of about 0.63 and
    // still names a scale, while 300 x 200 has a mean of about 0.28 and is too small to name one.
    const struct { int w, h; bool names; } cases[] {
        { 1100, 680, true }, { 825, 510, true }, { 1650, 1020, true }, { 1300, 800, true },
        { 700, 420, true },       // a little below the smallest step
        { 1780, 1100, true },     // above the largest: the largest
        { 5000, 3000, true }, { 2200, 1360, true },
        { 0, 0, false }, { 0, 680, false }, { 1100, 0, false }, { -1100, 680, false }, { 1100, -680, false },
        { 300, 200, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sizeNamesDisplayScale (c.w, c.h), c.names) << c.w << " x " << c.h;
}

namespace
{
    // The limits are the sizes of the 0.75 and 1.5 steps, and the aspect ratio is the 1100 x 680
    // base, mirroring how the editor sets up its constrainer.
    void configureLikeTheEditor (Editor::SnapScaleConstrainer& constrainer)
    {
        constrainer.setSizeLimits (825, 510, 1650, 1020);
        constrainer.setFixedAspectRatio (1100.0 / 680.0);
    }
} // namespace

TEST (DisplayScale, ConstrainerLandsEveryResizeOnAStep)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> wanted;
        bool top, left, bottom, right;
        juce::Point<int> size;
    };

    const juce::Rectangle<int> previous { 100, 100, 1100, 680 };

    // Each case starts from the 1.0 size. Single-edge drags follow the dragged side's own ratio:
    // the bottom edge at 1000 gives 1000 / 680 = 1.47, which lands on 1.5 even though the mean
    // ratio would be 1.235. Corner drags near a tie land on whichever side of 1.125 they fall.
    const Case cases[] {
        { "corner drag to 1200 x 742",      { 100, 100, 1200, 742 },  false, false, true, true,   { 1100, 680 } },
        { "corner drag to 1400 x 870",      { 100, 100, 1400, 870 },  false, false, true, true,   { 1375, 850 } },
        { "corner drag to 1230 x 762",      { 100, 100, 1230, 762 },  false, false, true, true,   { 1100, 680 } },
        { "corner drag to 1270 x 790",      { 100, 100, 1270, 790 },  false, false, true, true,   { 1375, 850 } },
        { "far too big",                    { 100, 100, 4000, 3000 }, false, false, true, true,   { 1650, 1020 } },
        { "far too small",                  { 100, 100, 10, 10 },     false, false, true, true,   { 825, 510 } },
        { "right edge to 1450",             { 100, 100, 1450, 680 },  false, false, false, true,  { 1375, 850 } },
        { "bottom edge to 1000",            { 100, 100, 1100, 1000 }, false, false, true, false,  { 1650, 1020 } },
        { "left edge outwards",             { -200, 100, 1400, 680 }, false, true, false, false,  { 1375, 850 } },
        { "left edge inwards",              { 300, 100, 900, 680 },   false, true, false, false,  { 825, 510 } },
        { "top edge outwards",              { 100, -200, 1100, 980 }, true, false, false, false,  { 1650, 1020 } },
        { "top-left corner outwards",       { -200, -200, 1400, 980 }, true, true, false, false,  { 1650, 1020 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Editor::SnapScaleConstrainer constrainer;
        configureLikeTheEditor (constrainer);

        auto bounds = c.wanted;
        constrainer.checkBounds (bounds, previous, {}, c.top, c.left, c.bottom, c.right);

        // Whatever the drag, the result must be exactly a step's size, never an in-between size.
        EXPECT_EQ (juce::Point<int> (bounds.getWidth(), bounds.getHeight()), c.size) << bounds.toString();

        // The edges not dragged stay where they were.
        if (c.left && ! c.right)   { EXPECT_EQ (bounds.getRight(), previous.getRight()); }
        if (c.right && ! c.left)   { EXPECT_EQ (bounds.getX(), previous.getX()); }
        if (c.top && ! c.bottom)   { EXPECT_EQ (bounds.getBottom(), previous.getBottom()); }
        if (c.bottom && ! c.top)   { EXPECT_EQ (bounds.getY(), previous.getY()); }
    }
}
