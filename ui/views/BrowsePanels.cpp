/*
 * Widgets of the preset browser: a category sidebar, a scrolling preset list with search box, sort
 * button and per-row audition chip, and a detail panel for one entry with its preview image and
 * signature values, plus the buttons they use. Each widget keeps its own hover and selection
 * indices, repaints when they change and reports clicks only through its callbacks, which are
 * checked before use. Row geometry is fixed in pixels, and the same numbers recur in bounds, hit
 * tests and painting, so they must change together.
 */
#include "ui/views/BrowsePanels.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui::views
{

namespace
{
    // Builds a String from UTF-8 bytes, for literals that hold non-ASCII characters.
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    void drawTextIn (juce::Graphics& g, int style, juce::Colour colour, const juce::String& text,
                     juce::Rectangle<int> area, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (makeFont (style));
        g.drawText (text, area, justification, true);
    }

    // Relative to each directory tried; src is then resolved below it.
    const juce::String previewsFolder = "presets/previews";

    // The preview below `dir`, when it exists as a file inside the previews folder.
    juce::File previewIn (const juce::File& dir, const juce::String& src)
    {
        const auto folder = dir.getChildFile (previewsFolder);
        const auto candidate = folder.getChildFile (src);

        // getChildFile resolves ".." parts, so a src that climbs out of the previews folder fails
        // isAChildOf and yields no file.
        if (candidate.getFullPathName().isEmpty() || ! candidate.isAChildOf (folder))
            return {};

        // A directory of that name does not count; callers compare against the empty File returned
        // otherwise.
        if (candidate.exists() && ! candidate.isDirectory())
            return candidate;

        return {};
    }

    // Tries dir and then each parent in turn, at most `tries` directories. It stops early at an
    // empty or missing path, or at the root, whose parent is itself. From /a/b/c with 6 tries it
    // checks /a/b/c, /a/b, /a and /, then stops.
    juce::File searchUpwards (juce::File dir, int tries, const juce::String& src)
    {
        for (int i = 0; i < tries; ++i)
        {
            if (dir.getFullPathName().isEmpty() || ! dir.exists())
                break;

            if (auto found = previewIn (dir, src); found != juce::File())
                return found;

            const auto parent = dir.getParentDirectory();

            if (parent == dir)
                break;

            dir = parent;
        }

        return {};
    }
} // namespace

void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
{
    drawTextIn (g, 6, colour, text.toUpperCase(), area, juce::Justification::centredLeft);
}

juce::File findPreviewFile (const juce::String& src)
{
    // An empty or absolute src is refused outright, so only paths relative to a previews folder
    // are searched.
    if (src.isEmpty() || juce::File::isAbsolutePath (src))
        return {};

    // The working directory and up to five of its parents come first; the executable's path and up
    // to seven parents are tried only if that finds nothing.
    if (auto found = searchUpwards (juce::File::getCurrentWorkingDirectory(), 6, src); found != juce::File())
        return found;

    return searchUpwards (juce::File::getSpecialLocation (juce::File::currentExecutableFile), 8, src);
}

//==============================================================================
StarButton::StarButton() : juce::Button ("favourite")
{
    // Tab reaches it; a click leaves the keys with the browser.
    setMouseClickGrabsKeyboardFocus (false);
    // Toggleable so it can show the favourite state, but a click does not flip it: the state
    // changes only through setToggleState, and a click just runs onClick.
    setToggleable (true);
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Favourite preset");
}

void StarButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const bool enabled = isEnabled();

    paintChipBackground (g, getLocalBounds().toFloat(), highlighted, down, on, hasKeyboardFocus (false), enabled);

    // Disabled overrides both the accent and the hover colour just below.
    auto colour = on ? Palette::accent : (highlighted ? Palette::textBright : Palette::textPrimary);

    if (! enabled)
        colour = Palette::textDisabled;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;

    juce::Path star;

    // Ten points alternate between an outer radius of 10 and an inner radius of 4, 0.2π apart. k =
    // 0 sits at -0.5π, straight above the centre because y grows downwards, so the star points up.
    for (int k = 0; k < 10; ++k)
    {
        const auto radius = k % 2 == 0 ? 10.0f : 4.0f;
        const auto angle = (0.2f * (float) k - 0.5f) * juce::MathConstants<float>::pi;
        const juce::Point<float> p (cx + radius * std::cos (angle), cy + radius * std::sin (angle));

        if (k == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }

    star.closeSubPath();
    g.setColour (colour);

    // A favourite star is filled; otherwise only its outline is stroked, 1 px wide with mitred
    // corners.
    if (on)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
AccentButton::AccentButton (const juce::String& caption) : juce::Button (caption)
{
    // Tab reaches it; a click leaves the keys with the browser.
    setMouseClickGrabsKeyboardFocus (false);
    setButtonText (caption);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (caption);
}

void AccentButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto fill = Palette::accent;

    // Pressed darkens the accent and wins over hover, which brightens it slightly.
    if (down)
        fill = fill.darker (0.15f);
    else if (highlighted)
        fill = fill.brighter (0.05f);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // Inset by half a pixel so the stroke lands on pixel centres; jmax keeps the size non-negative
    // on a button under 1 px.
    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    // Focus shows as a brighter, thicker 2-px outline in place of the 1.5-px accent one.
    if (hasKeyboardFocus (false))
    {
        g.setColour (Palette::accentBright);
        g.drawRoundedRectangle (outline, 2.0f, 2.0f);
    }
    else
    {
        g.setColour (Palette::accent);
        g.drawRoundedRectangle (outline, 2.0f, 1.5f);
    }

    // Enabled text takes the background colour so it reads against the accent fill.
    drawTextIn (g, 2, isEnabled() ? Palette::background : Palette::textDisabled,
                getButtonText().toUpperCase(), getLocalBounds(), juce::Justification::centred);
}

//==============================================================================
HairBorderButton::HairBorderButton (const juce::String& caption) : juce::Button (caption)
{
    // Tab reaches it; a click leaves the keys with the browser.
    setMouseClickGrabsKeyboardFocus (false);
    setButtonText (caption);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (caption);
}

void HairBorderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    // on is always false here, so this button never shows a latched state.
    paintChipBackground (g, getLocalBounds().toFloat(), highlighted, down, false, hasKeyboardFocus (false), enabled);

    const auto colour = ! enabled ? Palette::textDisabled : (highlighted ? Palette::textBright : Palette::textPrimary);
    drawTextIn (g, 6, colour, getButtonText().toUpperCase(), getLocalBounds(), juce::Justification::centred);
}

//==============================================================================
juce::Rectangle<int> Sidebar::rowBounds (int row) const
{
    // Spans x 24 to 196, the same range rowAt tests, so the highlight and the hit area agree.
    return { 24, rowTop + rowHeight * row, 172, rowHeight };
}

int Sidebar::rowAt (juce::Point<int> p) const
{
    if (p.x < 24 || p.x >= 196)
        return -1;

    // Row i covers y from rowTop + i × rowHeight up to, but not including, the next row's top.
    for (int i = 0; i < (int) categories.size(); ++i)
        if (p.y >= rowTop + rowHeight * i && p.y < rowTop + rowHeight * (i + 1))
            return i;

    return -1;
}

void Sidebar::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    // The hairline at y 68 lines up with the one under the preset list's search header.
    drawSectionLabel (g, { 24, 42, 172, 16 }, "CATEGORY", Palette::textSecondary);
    g.setColour (Palette::hairline);
    g.fillRect (0, 68, getWidth(), 1);

    for (int i = 0; i < (int) categories.size(); ++i)
        paintRow (g, i);
}

void Sidebar::paintRow (juce::Graphics& g, int row)
{
    const auto& category = categories[(size_t) row];
    const auto y = rowTop + rowHeight * row;
    const bool selected = row == selectedIndex;
    auto labelColour = Palette::textPrimary;

    // Selection wins over hover: a selected row gets the panel fill and a 4-px accentInk bar at
    // its left edge, while a hovered row gets only the wash.
    if (selected)
    {
        g.setColour (Palette::panel);
        g.fillRect (rowBounds (row));
        g.setColour (Palette::accentInk);
        g.fillRect (24, y, 4, rowHeight);
        labelColour = Palette::textBright;
    }
    else if (row == hoverIndex)
    {
        g.setColour (Palette::hoverWash);
        g.fillRect (rowBounds (row));
        labelColour = Palette::textBright;
    }

    // Long category names take the room up to the count, squeezed a little
    // before they would end in an ellipsis.
    g.setColour (labelColour);
    g.setFont (makeFont (6));
    g.drawFittedText (category.label, { 36, y, 132, rowHeight }, juce::Justification::centredLeft, 1, 0.75f);
    // The entry count is right-aligned to x 184 and is dimmer on unselected rows.
    drawTextIn (g, 5, selected ? Palette::textPrimary : Palette::textSecondary, juce::String (category.entryCount),
                { 140, y, 44, rowHeight }, juce::Justification::centredRight);
}

void Sidebar::mouseMove (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.getPosition());

    // Repaints only when the hovered row changes, not on every move.
    if (row != hoverIndex)
    {
        hoverIndex = row;
        repaint();
    }
}

void Sidebar::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        repaint();
    }
}

void Sidebar::mouseDown (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.getPosition());

    // Clicks outside any row, or on the row already selected, do nothing, so onCategorySelected
    // fires only when the selection really changes.
    if (row < 0 || row == selectedIndex)
        return;

    selectedIndex = row;
    repaint();

    if (onCategorySelected)
        onCategorySelected (row);
}

juce::MouseCursor Sidebar::getMouseCursor()
{
    // The pointer appears only over a row, matching where a click acts.
    return rowAt (getMouseXYRelative()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                             : juce::MouseCursor::NormalCursor;
}

//==============================================================================
PresetList::PresetList()
{
    // A click on a row must not hand the keys to the search box.
    setMouseClickGrabsKeyboardFocus (false);

    // On every edit the search box passes its full text to onSearchChanged; the list does no
    // filtering itself.
    searchBox = std::make_unique<juce::TextEditor> (juce::String());
    searchBox->setMultiLine (false);
    // A password character of 0 shows the typed text as it is.
    searchBox->setPasswordCharacter (0);
    searchBox->setTextToShowWhenEmpty (utf8 ("search presets\xe2\x80\xa6"), Palette::textSecondary);
    searchBox->setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    searchBox->setColour (juce::TextEditor::textColourId, Palette::textBright);
    searchBox->setColour (juce::TextEditor::outlineColourId, Palette::hairline);
    searchBox->setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    searchBox->setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha ((juce::uint8) 0x4C));
    searchBox->setColour (juce::TextEditor::highlightedTextColourId, Palette::textBright);
    searchBox->setColour (juce::CaretComponent::caretColourId, Palette::accent);
    searchBox->setIndents (12, 8);
    searchBox->setFont (makeFont (3));
    searchBox->onTextChange = [this]
    {
        if (onSearchChanged)
            onSearchChanged (searchBox->getText());
    };
    addAndMakeVisible (*searchBox);

    sortButton = std::make_unique<HairBorderButton> (utf8 ("SORT \xc2\xb7 A\xe2\x86\x92Z"));
    sortButton->onClick = [this]
    {
        if (onSortToggled)
            onSortToggled();
    };
    addAndMakeVisible (*sortButton);
}

PresetList::~PresetList() = default;

void PresetList::resized()
{
    // The sort button is wide enough for its longer caption, "SORT · RECENT".
    searchBox->setBounds (24, 32, 416, 36);
    // Both controls end at y 68, where paint draws the header hairline; the sort button starts 8
    // px after the 416-px search box.
    sortButton->setBounds (448, 32, 128, 36);
}

juce::Rectangle<int> PresetList::rowBounds (int row) const
{
    // Spans x 24 to 576, matching the x test in rowAt.
    return { 24, rowTopOf (row), 552, rowHeight };
}

juce::Rectangle<int> PresetList::auditionBounds (int row) const
{
    // isOnAudition and the outline in paintRow repeat these numbers (x 498 to 570, 20 to 45 px
    // below the row's top); all three must change together.
    return { 498, rowTopOf (row) + 20, 72, 25 };
}

namespace
{
    // The rows' texts end where AUDITION begins, less a gap.
    constexpr int textLeft = 72;
    constexpr int textRight = 490;
    constexpr int badgeWidth = 82;
    constexpr int badgeGap = 8;
} // namespace

juce::Rectangle<int> PresetList::nameBounds (int row) const
{
    // Guards the index and a null entry so bounds can be asked for any row. A flagship name stops
    // before the badge and its gap: 490 - 82 - 8 = 400, leaving 328 px instead of 418.
    const bool flagship = juce::isPositiveAndBelow (row, (int) rows.size()) && rows[(size_t) row] != nullptr
                       && rows[(size_t) row]->flagship;
    const auto right = flagship ? textRight - badgeWidth - badgeGap : textRight;
    return { textLeft, rowTopOf (row) + 16, right - textLeft, 18 };
}

juce::Rectangle<int> PresetList::descriptionBounds (int row) const
{
    // Full width even on flagship rows: the badge sits on the name line, 15 to 33 px below the
    // top, above the description at 34.
    return { textLeft, rowTopOf (row) + 34, textRight - textLeft, 16 };
}

juce::Rectangle<int> PresetList::badgeBounds (int row) const
{
    return { textRight - badgeWidth, rowTopOf (row) + 15, badgeWidth, 18 };
}

juce::Rectangle<int> PresetList::rowBand() const
{
    // The height is clamped to zero when the component is shorter than the header and bottom
    // margin together.
    return { 0, rowTop, getWidth(), juce::jmax (0, getHeight() - bottomMargin - rowTop) };
}

// Works in list coordinates (row × rowHeight) and returns the offset that shows the whole row
// while moving as little as possible. A row above the band scrolls to its own top; a row below
// puts its bottom at the band's bottom. With rows 60 px high, a 300-px band and offset 0, row 6
// has top 360, so 360 + 60 - 300 = 120 is returned.
int PresetList::offsetShowing (int row) const
{
    const auto top = rowHeight * row;
    const auto band = rowBand().getHeight();

    if (top < scrollOffset)
        return top;

    if (top + rowHeight > scrollOffset + band)
        return juce::jmax (0, top + rowHeight - band);

    // A row already fully visible keeps the current offset.
    return scrollOffset;
}

bool PresetList::isOnAudition (int row, juce::Point<int> p) const
{
    const auto top = rowTopOf (row);
    return p.x >= 498 && p.x < 570 && p.y >= top + 20 && p.y < top + 45;
}

int PresetList::rowAt (juce::Point<int> p) const
{
    // A row cut by the band's edge takes clicks only on its visible part.
    if (p.x < 24 || p.x >= 576 || ! rowBand().contains (p))
        return -1;

    // Scans every row; the band test above already limits hits to what is visible.
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto top = rowTopOf (i);

        if (p.y >= top && p.y < top + rowHeight)
            return i;
    }

    return -1;
}

bool PresetList::isRowShown (int row) const
{
    const auto top = rowTopOf (row);
    // True when any part of the row overlaps the band between rowTop and the bottom margin.
    return top + rowHeight > rowTop && top < getHeight() - bottomMargin;
}

int PresetList::maxScrollOffset() const
{
    const auto band = rowBand().getHeight();
    // The list's height beyond the band; zero when all rows fit, so the list cannot scroll.
    return juce::jmax (0, rowHeight * (int) rows.size() - band);
}

void PresetList::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto row = rowAt (p);
    // A hovered audition chip is tracked apart from the hovered row so the chip can light up on
    // its own.
    const auto audition = row >= 0 && isOnAudition (row, p) ? row : -1;

    if (row != hoverRow || audition != hoverAuditionRow)
    {
        hoverRow = row;
        hoverAuditionRow = audition;
        repaint();
    }
}

void PresetList::mouseExit (const juce::MouseEvent&)
{
    // Nothing was hovered, so there is nothing to clear or repaint.
    if (hoverRow == -1 && hoverAuditionRow == -1)
        return;

    hoverRow = -1;
    hoverAuditionRow = -1;
    repaint();
}

void PresetList::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto row = rowAt (p);

    if (row < 0)
        return;

    // The audition chip is checked before selection. A click on it toggles the auditioned row, so
    // a second click on the same row clears it, and leaves the selection alone. onAudition
    // receives the row both when auditioning starts and when it stops.
    if (isOnAudition (row, p))
    {
        auditionRow = auditionRow == row ? -1 : row;
        repaint();

        if (onAudition)
            onAudition (row);

        return;
    }

    // Reselecting the current row neither repaints nor calls onRowSelected.
    if (row == selectedRow)
        return;

    selectedRow = row;
    repaint();

    if (onRowSelected)
        onRowSelected (row);
}

void PresetList::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto row = rowAt (p);

    // The first click of a double-click has already selected the row through mouseDown; a
    // double-click on the audition chip activates nothing.
    if (row >= 0 && ! isOnAudition (row, p) && onRowActivated)
        onRowActivated (row);
}

juce::MouseCursor PresetList::getMouseCursor()
{
    return rowAt (getMouseXYRelative()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                             : juce::MouseCursor::NormalCursor;
}

void PresetList::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::hairline);
    g.fillRect (0, 68, getWidth(), 1);

    // With no rows only the message is drawn, so no clip or row painting is needed.
    if (rows.empty())
    {
        drawTextIn (g, 3, Palette::textSecondary, "No presets match the search.",
                    { 0, 108, getWidth(), juce::jmax (0, getHeight() - 108) }, juce::Justification::centredTop);
        return;
    }

    // Rows cut by the band's edges are cut there too, so none paints over
    // the search header or below the band.
    const juce::Graphics::ScopedSaveState clipped (g);
    // The save state above restores the original clip when paint returns.
    g.reduceClipRegion (rowBand());

    for (int i = 0; i < (int) rows.size(); ++i)
        paintRow (g, i);
}

void PresetList::paintRow (juce::Graphics& g, int row)
{
    const auto* entry = rows[(size_t) row];

    // Null entries and rows wholly outside the band are skipped before any drawing.
    if (entry == nullptr || ! isRowShown (row))
        return;

    const auto t = rowTopOf (row);
    const auto bounds = rowBounds (row);

    // The hover wash goes only on unselected rows; the selected row gets the accent wash and a
    // 1-px accentInk frame instead.
    if (row == hoverRow && row != selectedRow)
    {
        g.setColour (Palette::hoverWash);
        g.fillRect (bounds);
    }

    if (row == selectedRow)
    {
        g.setColour (Palette::accentWash);
        g.fillRect (bounds);
        g.setColour (Palette::accentInk);
        g.drawRect (bounds.toFloat(), 1.0f);
    }

    // The number is 1-based with at least two digits: row 0 shows "01", row 99 shows "100".
    drawTextIn (g, 6, Palette::textSecondary, juce::String::formatted ("%02d", row + 1),
                { 40, t + 25, 24, 15 }, juce::Justification::centredLeft);
    // Available presets have bright names; the others use the primary text colour.
    drawTextIn (g, 3, entry->available ? Palette::textBright : Palette::textPrimary, entry->displayName,
                nameBounds (row), juce::Justification::centredLeft);
    drawTextIn (g, 4, Palette::textSecondary, entry->description,
                descriptionBounds (row), juce::Justification::centredLeft);

    if (entry->flagship)
    {
        const auto badge = badgeBounds (row);
        g.setColour (Palette::accent);
        g.drawRoundedRectangle (badge.toFloat().reduced (0.5f), 2.0f, 1.0f);
        drawTextIn (g, 6, Palette::accent, "FLAGSHIP", badge, juce::Justification::centred);
    }

    auto fill = Palette::surface;
    auto outline = Palette::hairline;
    auto text = Palette::textPrimary;

    // Auditioning wins over hovering the chip; in neither case the chip keeps its plain surface
    // look.
    if (row == auditionRow)
    {
        fill = Palette::accent.withAlpha ((juce::uint8) 0x2E);
        outline = Palette::accent;
        text = Palette::accent;
    }
    else if (row == hoverAuditionRow)
    {
        fill = Palette::surface.brighter (0.1f);
        outline = Palette::accent.withAlpha ((juce::uint8) 0x66);
        text = Palette::textBright;
    }

    const auto a = auditionBounds (row);
    g.setColour (fill);
    g.fillRoundedRectangle (a.toFloat(), 2.0f);
    g.setColour (outline);
    // This is auditionBounds inset by half a pixel, written out by hand, so it must move with
    // auditionBounds.
    g.drawRoundedRectangle (498.5f, (float) t + 20.5f, 71.0f, 24.0f, 2.0f, 1.0f);
    drawTextIn (g, 6, text, "AUDITION", a, juce::Justification::centred);
}

//==============================================================================
DetailPanel::DetailPanel()
{
    // As in the list, a click here leaves keyboard focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    loadButton = std::make_unique<AccentButton> ("LOAD");
    loadButton->onClick = [this]
    {
        if (onLoad)
            onLoad();
    };

    starButton = std::make_unique<StarButton>();
    starButton->onClick = [this]
    {
        if (onToggleFavourite)
            onToggleFavourite();
    };

    addAndMakeVisible (*loadButton);
    addAndMakeVisible (*starButton);
}

DetailPanel::~DetailPanel() = default;

void DetailPanel::resized()
{
    // Fixed positions: LOAD spans x 24 to 202 and the star x 210 to 256, both 46 px tall from y
    // 386.
    loadButton->setBounds (24, 386, 178, 46);
    starButton->setBounds (210, 386, 46, 46);
}

void DetailPanel::setEntry (const CatalogueEntry* newEntry, const juce::String& newCategoryName)
{
    // Only the pointer is kept, so the entry must stay alive while it is shown; nullptr means no
    // selection.
    entry = newEntry;
    categoryName = newCategoryName;
    // The old image is dropped first so an entry without a preview shows NO PREVIEW rather than
    // the previous picture. The file is read from disk on every call, and a file that fails to
    // load leaves an invalid image that paint treats as no preview.
    previewImage = {};

    if (entry != nullptr)
        if (const auto file = findPreviewFile (entry->previewSrc); file != juce::File())
            previewImage = juce::ImageFileFormat::loadFrom (file);

    repaint();
}

void DetailPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    if (entry == nullptr)
    {
        drawTextIn (g, 6, Palette::textSecondary, "NO SELECTION", getLocalBounds(), juce::Justification::centred);
        return;
    }

    // Flagship entries get a prefix and the accent colour; the line is squeezed to 75% width
    // before it would end in an ellipsis.
    const auto category = (entry->flagship ? utf8 ("FLAGSHIP \xc2\xb7 ") + categoryName : categoryName).toUpperCase();
    g.setColour (entry->flagship ? Palette::accent : Palette::textPrimary);
    g.setFont (makeFont (6));
    g.drawFittedText (category, { 24, 32, 232, 13 }, juce::Justification::centredLeft, 1, 0.75f);
    drawTextIn (g, 9, Palette::textBright, entry->displayName, { 24, 64, 232, 34 }, juce::Justification::centredLeft);

    g.setColour (Palette::textPrimary);
    g.setFont (makeFont (3));
    // The description wraps over at most three lines within 60 px.
    g.drawFittedText (entry->description, { 24, 114, 232, 60 }, juce::Justification::topLeft, 3);

    paintPreviewBox (g);

    // The signature grid is drawn only when the entry has values.
    if (! entry->signature.empty())
        paintSignature (g);
}

void DetailPanel::paintPreviewBox (juce::Graphics& g)
{
    g.setColour (Palette::well);
    g.fillRoundedRectangle (24.0f, 190.0f, 232.0f, 96.0f, 2.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (24.5f, 190.5f, 231.0f, 95.0f, 2.0f, 1.0f);

    drawTextIn (g, 6, Palette::textSecondary, "SIGNAL PREVIEW", { 36, 198, 200, 12 }, juce::Justification::centredLeft);

    // The image area sits 12 px inside the box and below its caption.
    const juce::Rectangle<int> box (36, 214, 208, 64);

    if (previewImage.isValid())
    {
        g.setOpacity (1.0f);
        // onlyReduceInSize keeps a small image at its own size and shrinks a large one to fit with
        // its proportions kept, centred both ways.
        g.drawImage (previewImage, box.toFloat(),
                     juce::RectanglePlacement (juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid
                                               | juce::RectanglePlacement::onlyReduceInSize));
        return;
    }

    drawTextIn (g, 6, Palette::textSecondary, "NO PREVIEW", box, juce::Justification::centred);
}

void DetailPanel::paintSignature (juce::Graphics& g)
{
    const auto n = (int) entry->signature.size();
    // Two columns of 116 px, so n values need (n + 1) / 2 lines: 5 values give 3.
    const auto lines = (n + 1) / 2;
    // The 60 px are shared among the lines, but each line gets at least 20. One line gets 60 and
    // three get 20; four would get 15 and are raised to 20, running the grid to y 382, just above
    // the buttons at 386.
    const auto h = juce::jmax (20, 60 / juce::jmax (1, lines));

    for (int i = 0; i < n; ++i)
    {
        // Each signature item is unpacked as a label and a value.
        const auto& [label, value] = entry->signature[(size_t) i];
        const auto x = 24 + 116 * (i % 2);
        const auto y = 302 + h * (i / 2);

        drawTextIn (g, 6, Palette::textSecondary, label.toUpperCase(), { x, y, 116, 11 }, juce::Justification::topLeft);
        // An 11-px label sits above its value, which fills the rest of the line's height.
        drawTextIn (g, 5, Palette::textBright, value, { x, y + 11, 116, juce::jmax (0, h - 11) },
                    juce::Justification::topLeft);
    }
}

} // namespace vorlaps::ui::views
