/*
 * Tests the preset browser on a real processor: its layout, the category sidebar, search and sort,
 * selection by keys and mouse, scrolling, loading and auditioning, favourites kept in the settings
 * file, the detail panel's painting and the lookup of preview images. A fixture builds the view
 * from a chosen catalogue, records its load and close callbacks as strings in reports, and drives
 * the sidebar, list and detail parts through the view's impl. Tests use either a small written
 * manifest or the full shipped catalogue. Painted checks render a part and look for pixels that
 * differ from the background.
 */
#include "UiTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/views/BrowseView.h"

#include <BinaryData.h>

#include <functional>
#include <optional>

using namespace vorlaps;
using namespace vorlaps::ui;
using namespace vorlaps::ui::views;
using namespace vorlaps::ui::test;

namespace
{
    // The sort button's label while sorting by name; the one below is its label in catalogue
    // order. Tests compare the button's text and title against these.
    const juce::String sortByNameText = utf8 ("SORT \xc2\xb7 A\xe2\x86\x92Z");
    const juce::String sortRecentText = utf8 ("SORT \xc2\xb7 RECENT");

    // A small catalogue whose names, descriptions and files the tests choose.
    // Its entries name real embedded presets, except where a test needs one
    // that is missing ("missing.xml") or is no preset (the manifest itself,
    // a font file).
    const char* const smallManifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<presetManifest version="1">
  <category id="pads" name="PADS" displayCount="9">
    <preset xml="tide.xml" flagship="true" displayName="pad 10">
      <description>Slow MURKY swell</description>
      <signature>
        <pair label="detune" value="7 ct"/>
        <pair label="CUTOFF" value="1 khz"/>
        <pair label="RESO" value="20%"/>
      </signature>
    </preset>
    <preset xml="bed.xml" flagship="false" displayName="pad 2">
      <description>soft bed</description>
    </preset>
    <preset xml="wind.xml" flagship="false" displayName="Bass"/>
  </category>
  <category id="bass" name="BASS &amp; MORE" displayCount="0">
    <preset xml="murk.xml" flagship="false" displayName="murk">
      <description>dark reese</description>
      <preview src="wave.png"/>
    </preset>
    <preset xml="missing.xml" flagship="false" displayName="ghost">
      <description>not embedded</description>
    </preset>
    <preset xml="manifest.xml" flagship="false" displayName="not a preset"/>
    <preset xml="Text400.otf" flagship="false" displayName="a font"/>
  </category>
</presetManifest>)";

    // Each call parses the manifest again and returns a fresh catalogue, which open then copies
    // into the fixture.
    presets::Catalogue smallCatalogue()
    {
        return presets::Catalogue::loadFromManifestText (smallManifest);
    }

    // The value that an embedded preset file gives a parameter.
    std::optional<float> presetValue (const juce::String& xmlName, const juce::String& id)
    {
        int size = 0;
        // Embedded resources are named after the file with its dot made an underscore, so
        // "murk.xml" is asked for as "murk_xml".
        const char* data = BinaryData::getNamedResource (xmlName.replaceCharacter ('.', '_').toRawUTF8(), size);

        // A file that is not embedded gives no value, so the caller can assert on has_value.
        if (data == nullptr)
            return std::nullopt;

        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));

        // Only the direct PARAM children are searched; the first with a matching id wins, and its
        // value is read as a double and narrowed to float.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return (float) param->getDoubleAttribute ("value");

        // The preset exists but gives that parameter no value.
        return std::nullopt;
    }

    // Collects the display names in the list's current order, so one StringArray comparison checks
    // both which rows are shown and their order.
    juce::StringArray namesOf (const std::vector<const CatalogueEntry*>& rows)
    {
        juce::StringArray names;

        for (const auto* entry : rows)
            names.add (entry->displayName);

        return names;
    }

    // Whether anything but the background was painted in the region.
    bool hasInk (const juce::Image& image, juce::Rectangle<int> region)
    {
        // Clipping first lets callers pass regions that reach past the image's edges.
        region = region.getIntersection (image.getBounds());

        // Stops at the first pixel that is not within 12 of the background colour in its channels,
        // so a single painted pixel is enough.
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (! channelsNear (image.getPixelAt (x, y), Palette::background, 12))
                    return true;

        return false;
    }

    // A browser on a real processor, with the settings file in a temporary
    // folder, and a record of what it reported.
    class BrowserFixture : public ::testing::Test
    {
    protected:
        // The old view is destroyed before the catalogue it was built from is overwritten; the new
        // view gets the fixture's copy and the 1100 by 680 size that the layout checks expect.
        void open (const presets::Catalogue& c)
        {
            view.reset();
            catalogue = c;
            view = std::make_unique<BrowseView> (processor, catalogue);
            view->setBounds (0, 0, 1100, 680);
            // Loads are recorded as "loaded " plus the preset id and closes as "close", in the
            // order they happen, so tests can compare reports with the whole expected sequence.
            view->onPresetLoaded = [this] (juce::String id) { reports.add ("loaded " + id); };
            view->onClose = [this] { reports.add ("close"); };
        }

        // Direct access to the view's parts; these references hold only while view exists, so a
        // test that resets view must not use them afterwards.
        BrowseView::Impl& impl() { return *view->impl; }
        PresetList& list() { return *view->impl->list; }
        Sidebar& sidebar() { return *view->impl->sidebar; }
        DetailPanel& detail() { return *view->impl->detail; }

        // Clicks the centre of the matching sidebar row as a user would, then asserts the
        // selection moved there. With no matching id nothing is clicked and the assertion fails;
        // being in a helper, it ends only the helper and not the calling test.
        void selectCategory (const juce::String& id)
        {
            for (size_t i = 0; i < sidebar().categories.size(); ++i)
                if (sidebar().categories[i].id == id)
                    sidebar().mouseDown (mouseEvent (sidebar(), sidebar().rowBounds ((int) i).getCentre().toFloat(),
                                                     sidebar().rowBounds ((int) i).getCentre().toFloat()));

            ASSERT_EQ (sidebar().categories[(size_t) sidebar().selectedIndex].id, id);
        }

        void search (const juce::String& text)
        {
            // The text editor reports its changes through a posted message.
            list().searchBox->setText (text, true);
            // An empty or spaced search text is waited for in the same way, because the view keeps
            // the text exactly as typed.
            ASSERT_TRUE (pumpUntil ([&] { return impl().searchText == text; }));
        }

        // Looks the name up among the rows currently shown. A missing name is a non-fatal failure,
        // and the -1 makes later uses of the row fail as well.
        int rowNamed (const juce::String& name)
        {
            for (size_t i = 0; i < list().rows.size(); ++i)
                if (list().rows[i]->displayName == name)
                    return (int) i;

            ADD_FAILURE() << "no row named " << name;
            return -1;
        }

        // x 100 lies at the left of the row, well clear of the audition button at the right (x 498
        // to 570 in the full layout), so the click selects rather than auditions.
        void clickRow (int row)
        {
            const auto at = juce::Point<float> (100.0f, (float) list().rowBounds (row).getCentreY());
            list().mouseDown (mouseEvent (list(), at, at));
        }

        void clickAudition (int row)
        {
            // The centre of the row's AUDITION button, which auditions without selecting.
            const auto at = list().auditionBounds (row).getCentre().toFloat();
            list().mouseDown (mouseEvent (list(), at, at));
        }

        // Returns whether the view handled the key, which the keyboard tests check as well as the
        // effects.
        bool press (int keyCode, juce::ModifierKeys mods = {})
        {
            return view->keyPressed (juce::KeyPress (keyCode, mods, 0));
        }

        // Members are destroyed in reverse order, so the view goes first, before the catalogue and
        // processor it was built on, and the settings location outlives all of them.
        ScopedSettingsLocation settings;
        VorlapsAudioProcessor processor;
        presets::Catalogue catalogue;
        std::unique_ptr<BrowseView> view;
        juce::StringArray reports;
    };
} // namespace

//==============================================================================
TEST_F (BrowserFixture, ColumnsAndControlsSitWhereTheLayoutPutsThem)
{
    open (presets::Catalogue::loadFromManifest());

    EXPECT_TRUE (view->getWantsKeyboardFocus());
    EXPECT_EQ (impl().getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
    EXPECT_EQ (sidebar().getBounds(), juce::Rectangle<int> (0, 0, 220, 680));
    EXPECT_EQ (list().getBounds(), juce::Rectangle<int> (220, 0, 600, 680));
    EXPECT_EQ (detail().getBounds(), juce::Rectangle<int> (820, 0, 280, 680));
    EXPECT_EQ (list().searchBox->getBounds(), juce::Rectangle<int> (24, 32, 416, 36));
    EXPECT_EQ (list().sortButton->getBounds(), juce::Rectangle<int> (448, 32, 128, 36));
    EXPECT_EQ (detail().loadButton->getBounds(), juce::Rectangle<int> (24, 386, 178, 46));
    EXPECT_EQ (detail().starButton->getBounds(), juce::Rectangle<int> (210, 386, 46, 46));

    // These positions fix the steps the other tests use: list rows are 66 high from y 84 (row 1 at
    // 150), and sidebar rows 35 high from y 84 (row 2 at 154), each in its own part's coordinates.
    EXPECT_EQ (sidebar().rowBounds (2), juce::Rectangle<int> (24, 154, 172, 35));
    EXPECT_EQ (list().rowBounds (1), juce::Rectangle<int> (24, 150, 552, 66));
    EXPECT_EQ (list().auditionBounds (1), juce::Rectangle<int> (498, 170, 72, 25));
}

TEST_F (BrowserFixture, OpensOnAllWithEveryShippedPresetSortedByName)
{
    // Expects the shipped catalogue to give 64 presets, shown under an ALL row with the id
    // "__all__" in front of the catalogue's own categories.
    open (presets::Catalogue::loadFromManifest());

    const auto& rows = sidebar().categories;
    ASSERT_EQ (rows.size(), catalogue.categories.size() + 1);
    EXPECT_EQ (rows[0].id, "__all__");
    EXPECT_EQ (rows[0].label, "ALL");
    EXPECT_EQ (rows[0].entryCount, 64);

    for (size_t i = 0; i < catalogue.categories.size(); ++i)
    {
        EXPECT_EQ (rows[i + 1].id, catalogue.categories[i].id);
        EXPECT_EQ (rows[i + 1].label, catalogue.categories[i].name);
        EXPECT_EQ (rows[i + 1].entryCount, (int) catalogue.categories[i].entries.size());
    }

    EXPECT_EQ (sidebar().selectedIndex, 0);
    ASSERT_EQ (list().rows.size(), 64u);

    // A strictly negative natural comparison between neighbours means no two names are equal and
    // numbers sort by value.
    for (size_t i = 1; i < list().rows.size(); ++i)
        EXPECT_LT (list().rows[i - 1]->displayName.compareNatural (list().rows[i]->displayName), 0)
            << list().rows[i - 1]->displayName << " before " << list().rows[i]->displayName;

    // On opening, the first row is selected and the detail panel and impl point at the same entry.
    EXPECT_EQ (list().selectedRow, 0);
    EXPECT_EQ (detail().entry, list().rows[0]);
    EXPECT_EQ (impl().selectedEntry, list().rows[0]);
    EXPECT_EQ (list().sortButton->getButtonText(), sortByNameText);
}

TEST_F (BrowserFixture, SidebarCountsTheEntriesACategoryReallyHolds)
{
    open (smallCatalogue());

    // The manifest claims 9 and 0; the sidebar counts what is there.
    ASSERT_EQ (sidebar().categories.size(), 3u);
    // ALL counts 7 = 3 pads + 4 bass, and the bass count includes the missing file, the manifest
    // and the font.
    EXPECT_EQ (sidebar().categories[0].entryCount, 7);
    EXPECT_EQ (sidebar().categories[1].entryCount, 3);
    EXPECT_EQ (sidebar().categories[2].entryCount, 4);
    EXPECT_EQ (sidebar().categories[2].label, "BASS & MORE");
}

TEST_F (BrowserFixture, OpensOnTheDefaultCategoryOnlyWhenItsIdMatchesExactly)
{
    // Two categories, the second with a chosen id; the rows are ALL, "a" and that category, so
    // index 2 is the second category.
    const auto manifest = [] (const char* id)
    {
        return juce::String ("<presetManifest><category id=\"a\" name=\"A\"><preset xml=\"murk.xml\" displayName=\"murk\"/></category>"
                             "<category id=\"") + id + "\" name=\"DNB\"><preset xml=\"acid.xml\" displayName=\"acid\"/></category></presetManifest>";
    };

    open (presets::Catalogue::loadFromManifestText (manifest ("reese-jungle-dnb")));
    EXPECT_EQ (sidebar().selectedIndex, 2);
    EXPECT_EQ (namesOf (list().rows), juce::StringArray ("acid"));

    // The same id with other capitals is not taken, so the browser stays on ALL at index 0.
    open (presets::Catalogue::loadFromManifestText (manifest ("Reese-Jungle-DnB")));
    EXPECT_EQ (sidebar().selectedIndex, 0);
}

TEST_F (BrowserFixture, SearchMatchesNameOrDescriptionIgnoringCase)
{
    open (smallCatalogue());

    // Results are under ALL in name order, with case ignored ("a font" before "Bass"). Spaces at
    // the ends are trimmed for matching but kept in searchText.
    const struct { const char* text; juce::StringArray names; } cases[] {
        { "",          { "a font", "Bass", "ghost", "murk", "not a preset", "pad 2", "pad 10" } },
        { "   ",       { "a font", "Bass", "ghost", "murk", "not a preset", "pad 2", "pad 10" } },
        { "  MURK ",   { "murk", "pad 10" } },          // a name, and "MURKY" in a description
        { "SOFT",      { "pad 2" } },                   // description only
        { "bass",      { "Bass" } },                    // not the category "BASS & MORE"
        { "tide",      {} },                            // the file name is not searched
        { "cutoff",    {} },                            // nor the signature
        { "pad  2",    {} },                            // inner spaces count
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        search (c.text);
        EXPECT_EQ (impl().searchText, c.text);
        EXPECT_EQ (namesOf (list().rows), c.names);
        // Each search selects its first match, or nothing (-1) when there is none.
        EXPECT_EQ (list().selectedRow, c.names.isEmpty() ? -1 : 0);
        EXPECT_EQ (detail().entry, c.names.isEmpty() ? nullptr : list().rows[0]);
    }
}

TEST_F (BrowserFixture, NoMatchLeavesNothingToLoadOrMark)
{
    open (smallCatalogue());
    // A known settings file is written first, so that the check below shows that a favourite
    // toggle with nothing selected wrote nothing.
    settings.write ({ { "displayScale", "1.25" } });
    search ("zzz");

    ASSERT_TRUE (list().rows.empty());
    EXPECT_EQ (impl().selectedEntry, nullptr);
    EXPECT_EQ (detail().entry, nullptr);

    // Return is still reported as handled with no selection, but it loads nothing.
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    // The detail panel's callbacks are called directly, as its LOAD and star buttons would, to
    // show that they too do nothing without an entry.
    impl().detail->onLoad();
    impl().detail->onToggleFavourite();
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_EQ (settings.read(), (std::map<juce::String, juce::String> { { "displayScale", "1.25" } }));

    // Every click misses an empty list.
    const auto at = juce::Point<float> (100.0f, 117.0f);
    // y 117 lies where row 0 would be (84 to 150), so even a click on a row's place finds no row.
    EXPECT_EQ (list().rowAt ({ 100, 117 }), -1);
    list().mouseDown (mouseEvent (list(), at, at));
    EXPECT_EQ (list().selectedRow, -1);
}

TEST_F (BrowserFixture, SortTogglesBetweenNaturalNameOrderAndCatalogueOrder)
{
    open (smallCatalogue());
    selectCategory ("pads");

    // Name order is natural and ignores case: "Bass", then "pad 2" before "pad 10".
    EXPECT_EQ (namesOf (list().rows), juce::StringArray ("Bass", "pad 2", "pad 10"));

    list().sortButton->onClick();
    EXPECT_FALSE (impl().sortByName);
    EXPECT_EQ (list().sortButton->getButtonText(), sortRecentText);
    // Catalogue order is the manifest's order for the category; each toggle selects the first row
    // again.
    EXPECT_EQ (namesOf (list().rows), juce::StringArray ("pad 10", "pad 2", "Bass"));
    EXPECT_EQ (list().selectedRow, 0);

    list().sortButton->onClick();
    EXPECT_EQ (list().sortButton->getButtonText(), sortByNameText);
    EXPECT_EQ (namesOf (list().rows), juce::StringArray ("Bass", "pad 2", "pad 10"));

    // The accessible title keeps the first text.
    EXPECT_EQ (list().sortButton->getTitle(), sortByNameText);
}

TEST_F (BrowserFixture, ChangingCategoryKeepsSearchAndSortAndResetsSelection)
{
    open (smallCatalogue());
    // Under ALL in catalogue order, then the search "a" matches names and descriptions; a row
    // click and an audition highlight are set so the category change has something to reset.
    list().sortButton->onClick();
    search ("a");
    clickRow (1);
    clickAudition (2);
    ASSERT_EQ (list().auditionRow, 2);

    selectCategory ("bass");

    EXPECT_EQ (impl().searchText, "a");
    EXPECT_FALSE (impl().sortByName);
    // Only the bass entries whose name or description holds "a" remain, in catalogue order;
    // "ghost" drops out because neither holds one.
    EXPECT_EQ (namesOf (list().rows), juce::StringArray ("murk", "not a preset", "a font"));
    EXPECT_EQ (list().selectedRow, 0);
    EXPECT_EQ (list().auditionRow, -1);
}

TEST_F (BrowserFixture, ShorterListAfterScrollingStillShowsItsRows)
{
    open (presets::Catalogue::loadFromManifest());

    // 63 presses from row 0 reach the last of the 64 rows, far down the scrolled list.
    for (int i = 0; i < 63; ++i)
        press (juce::KeyPress::downKey);

    ASSERT_EQ (list().selectedRow, 63);
    ASSERT_GT (list().scrollOffset, 3000);

    // A category of three rows must bring the scroll back far enough that its first and last rows
    // are shown.
    selectCategory ("keys");
    ASSERT_EQ (list().rows.size(), 3u);
    EXPECT_TRUE (list().isRowShown (0));
    EXPECT_TRUE (list().isRowShown (2));
}

TEST_F (BrowserFixture, SidebarClicksOutsideRowsOrOnTheSelectedRowDoNothing)
{
    open (smallCatalogue());
    int calls = 0;
    auto& bar = sidebar();
    // onCategorySelected is wrapped to count calls while still forwarding them, so the view keeps
    // working as before.
    const auto forward = bar.onCategorySelected;
    bar.onCategorySelected = [&] (int i) { ++calls; forward (i); };

    const auto click = [&] (int x, int y) { bar.mouseDown (mouseEvent (bar, { (float) x, (float) y }, { (float) x, (float) y })); };

    // Sidebar rows span x 24 to 196 and start at y 84, 35 high each, with the right and bottom
    // edges outside the row. ALL is row 0 and already selected, and the three rows end at y 189.
    click (20, 130);      // left of the rows
    click (196, 130);     // right of the rows
    click (100, 83);      // above the first row
    click (100, 100);     // the selected row
    click (100, 84 + 35 * 3 + 2);  // below the last row
    EXPECT_EQ (calls, 0);

    // The row's left edge and top (84 + 35) both belong to it.
    click (24, 119);      // the first pixel of row 1
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (bar.selectedIndex, 1);
    EXPECT_EQ (list().rows.size(), 3u);
}

TEST_F (BrowserFixture, RowClicksSelectOnceAndAuditionButtonsNeverSelect)
{
    open (smallCatalogue());
    selectCategory ("pads");
    int selections = 0, auditions = 0, activations = 0;
    auto& l = list();
    // Wrapped as in the sidebar test; audition and activation are only counted.
    const auto onSelected = l.onRowSelected;
    l.onRowSelected = [&] (int r) { ++selections; onSelected (r); };
    l.onAudition = [&] (int) { ++auditions; };
    l.onRowActivated = [&] (int) { ++activations; };

    // Row 0 is already selected, so clicking it again fires no selection.
    clickRow (0);
    EXPECT_EQ (selections, 0);

    clickRow (2);
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (detail().entry, l.rows[2]);

    // A double-click on AUDITION: two auditions, no activation, highlight as before.
    const auto at = l.auditionBounds (1).getCentre().toFloat();
    l.mouseDown (mouseEvent (l, at, at));
    l.mouseDown (mouseEvent (l, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    l.mouseDoubleClick (mouseEvent (l, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    // Both mouse-downs audition, so the highlight turns on and then off again, and neither the
    // double-click nor the clicks select the row.
    EXPECT_EQ (auditions, 2);
    EXPECT_EQ (activations, 0);
    EXPECT_EQ (l.auditionRow, -1);
    EXPECT_EQ (l.selectedRow, 2);
    EXPECT_EQ (detail().entry, l.rows[2]);

    const auto name = juce::Point<float> (100.0f, (float) l.rowBounds (1).getCentreY());
    // A double-click on the row's name, away from the button, does activate it.
    l.mouseDoubleClick (mouseEvent (l, name, name, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (activations, 1);
}

TEST_F (BrowserFixture, ArrowKeysMoveTheSelectionAndScrollItIntoView)
{
    open (presets::Catalogue::loadFromManifest());

    // Up on the first row is still handled, but moves nothing.
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (list().selectedRow, 0);
    EXPECT_EQ (list().scrollOffset, 0);

    // Rows 0 to 7 fit the band from 84 to 648; row 8 scrolls it by 30.
    for (int i = 1; i <= 7; ++i)
        press (juce::KeyPress::downKey);

    EXPECT_EQ (list().selectedRow, 7);
    EXPECT_EQ (list().scrollOffset, 0);

    press (juce::KeyPress::downKey);
    // Row 8 spans 84 + 66 × 8 = 612 to 678, and its bottom is 30 past the band's end at 648, hence
    // an offset of 30.
    EXPECT_EQ (list().scrollOffset, 30);
    EXPECT_EQ (detail().entry, list().rows[8]);

    for (int i = 0; i < 7; ++i)
        press (juce::KeyPress::upKey);

    // Row 1 now sits at 120 to 186, inside the band, so the offset stays.
    EXPECT_EQ (list().selectedRow, 1);
    EXPECT_EQ (list().scrollOffset, 30);

    // Row 0 would start at 84 − 30 = 54, above the band, so the view scrolls back to 0.
    press (juce::KeyPress::upKey);
    EXPECT_EQ (list().scrollOffset, 0);

    for (int i = 0; i < 70; ++i)
        press (juce::KeyPress::downKey);

    EXPECT_EQ (list().selectedRow, 63);
    // Scrolled so the last row ends at the band's foot: 182 is 84 + 66 + 32 (band top, one row,
    // bottom margin), giving 66 × 63 + 182 − 680 = 3660.
    EXPECT_EQ (list().scrollOffset, 66 * 63 + 182 - 680);

    // Arrows, Return and Escape with Shift, Ctrl or Alt are left unhandled, and must neither move,
    // load nor close.
    const struct { int key; juce::ModifierKeys mods; } withModifiers[] {
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier },
        { juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier },
        { juce::KeyPress::downKey, juce::ModifierKeys::altModifier },
        { juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier },
    };

    for (const auto& k : withModifiers)
        EXPECT_FALSE (press (k.key, k.mods));

    EXPECT_EQ (list().selectedRow, 63);
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_FALSE (press ('a'));
}

TEST_F (BrowserFixture, TheSelectedRowStaysInSightWhateverMovesIt)
{
    open (presets::Catalogue::loadFromManifest());

    // The selection is in sight when its row lies wholly between rowTop and the height less
    // bottomMargin; no selection counts as in sight.
    const auto selectionInSight = [&]
    {
        if (list().selectedRow < 0)
            return true;

        const auto row = list().rowBounds (list().selectedRow);
        return row.getY() >= PresetList::rowTop && row.getBottom() <= list().getHeight() - PresetList::bottomMargin;
    };

    // Moves run in sequence, each starting from what the one before left, so a sort or search
    // after scrolling is covered.
    const std::pair<const char*, std::function<void()>> moves[] {
        { "twenty rows down",  [&] { for (int i = 0; i < 20; ++i) press (juce::KeyPress::downKey); } },
        { "sort",              [&] { list().sortButton->onClick(); } },
        { "down again",        [&] { for (int i = 0; i < 30; ++i) press (juce::KeyPress::downKey); } },
        { "search",            [&] { search ("a"); } },
        { "up",                [&] { press (juce::KeyPress::upKey); } },
        { "to the end",        [&] { for (int i = 0; i < 70; ++i) press (juce::KeyPress::downKey); } },
        { "another category",  [&] { selectCategory ("leads"); } },
    };

    for (const auto& [what, move] : moves)
    {
        move();
        EXPECT_TRUE (selectionInSight()) << what << ": row " << list().selectedRow << " at offset " << list().scrollOffset;
    }
}

TEST_F (BrowserFixture, RowsOutsideTheBandAreNeitherPaintedNorHit)
{
    open (presets::Catalogue::loadFromManifest());
    const auto before = render (list());

    // Rows 3 and 4 now reach over the top of the band, row 13 lies below it.
    for (int i = 0; i < 12; ++i)
        press (juce::KeyPress::downKey);

    // 66 × 12 + 182 − 680 = 294; row 4 now spans 54 to 120 and row 12 spans 582 to 648.
    ASSERT_EQ (list().scrollOffset, 66 * 12 + 182 - 680);
    const auto after = render (list());
    const auto selected = list().selectedRow;

    // Above the band (search box, sort button, hairline) the list looks as
    // it did before scrolling; below it nothing is painted.
    int differing = 0;

    // Every pixel above rowTop is compared, so any row drawn over the search area shows up.
    for (int y = 0; y < PresetList::rowTop; ++y)
        for (int x = 0; x < list().getWidth(); ++x)
            differing += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    // The strip from 648 to 680 is the bottom margin, empty both before and after scrolling.
    EXPECT_FALSE (hasInk (before, { 0, 648, 600, 32 }));
    EXPECT_FALSE (hasInk (after, { 0, 648, 600, 32 }));

    // Points beside the search box, on the hairline, just above the band and
    // just below it: no row, no hover, no selection, no audition.
    int auditions = 0, activations = 0;
    list().onAudition = [&] (int) { ++auditions; };
    list().onRowActivated = [&] (int) { ++activations; };

    // Beside the search box, on the hairline, one pixel above the band, above the audition column,
    // the first pixel below the band, within the margin, and the last pixel row; each gets a move,
    // a click and a double-click.
    for (const auto p : { juce::Point<int> (482, 50), { 100, 68 }, { 100, 83 }, { 534, 75 }, { 100, 648 }, { 534, 660 }, { 100, 679 } })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_EQ (list().rowAt (p), -1);
        list().mouseMove (mouseEvent (list(), p.toFloat(), p.toFloat()));
        EXPECT_EQ (list().hoverRow, -1);
        list().mouseDown (mouseEvent (list(), p.toFloat(), p.toFloat()));
        list().mouseDoubleClick (mouseEvent (list(), p.toFloat(), p.toFloat(), juce::ModifierKeys::leftButtonModifier, 2));
    }

    EXPECT_EQ (list().selectedRow, selected);
    EXPECT_EQ (list().auditionRow, -1);
    EXPECT_EQ (auditions, 0);
    EXPECT_EQ (activations, 0);

    // The visible part of a cut row still takes its click.
    EXPECT_EQ (list().rowAt ({ 100, 84 }), 4);
    EXPECT_EQ (list().rowAt ({ 100, 647 }), 12);
}

TEST_F (BrowserFixture, EscapeIsHandledOnlyWhenSomeoneListens)
{
    open (smallCatalogue());

    // With onClose set, Escape is taken and reports a close; once onClose is cleared, Escape is
    // left unhandled.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (reports, juce::StringArray ("close"));

    view->onClose = nullptr;
    EXPECT_FALSE (press (juce::KeyPress::escapeKey));
}

//==============================================================================
TEST_F (BrowserFixture, LoadReturnAndDoubleClickApplyThePresetAndReportIt)
{
    open (smallCatalogue());
    selectCategory ("bass");
    const auto murk = rowNamed ("murk");
    clickRow (murk);
    // The expected detune is read from the embedded preset itself, so the test holds whatever
    // value the file gives.
    const auto murkDetune = presetValue ("murk.xml", "osc2Detune");
    ASSERT_TRUE (murkDetune.has_value());

    // Three ways to load: the LOAD button, whose triggered click arrives through the message loop,
    // hence the wait for a report; the Return key; and a double-click on the row's name.
    const std::function<void()> ways[] {
        [&] { detail().loadButton->triggerClick(); pumpUntil ([&] { return ! reports.isEmpty(); }); },
        [&] { EXPECT_TRUE (press (juce::KeyPress::returnKey)); },
        [&] { const auto at = juce::Point<float> (100.0f, (float) list().rowBounds (murk).getCentreY());
              list().mouseDoubleClick (mouseEvent (list(), at, at, juce::ModifierKeys::leftButtonModifier, 2)); },
    };

    for (const auto& way : ways)
    {
        reports.clear();
        // Before each way: another name and source, an audition highlight on the row and an edit
        // to the detune, so the load has to overwrite the value, clear the dirty mark and end the
        // highlight.
        processor.setPresetInfo ("before", "user:/somewhere/before.xml");
        clickAudition (murk);
        ASSERT_EQ (list().auditionRow, murk);
        setReal (processor, "osc2Detune", 1.0f);

        way();

        // Exactly one load, then a close, in that order.
        EXPECT_EQ (reports, juce::StringArray ("loaded murk.xml", "close"));
        EXPECT_NEAR (realValue (processor, "osc2Detune"), *murkDetune, 1.0e-4f);
        EXPECT_FALSE (processor.presetDirty.load());
        EXPECT_EQ (list().auditionRow, -1);

        // Recording the name is the owner's business.
        EXPECT_EQ (processor.getPresetName(), "before");
    }
}

TEST_F (BrowserFixture, AuditionAppliesThePresetButReportsNothing)
{
    open (smallCatalogue());
    selectCategory ("bass");
    const auto murk = rowNamed ("murk");
    const auto murkDetune = *presetValue ("murk.xml", "osc2Detune");

    processor.setPresetInfo ("before", "factory:acid.xml");
    setReal (processor, "osc2Detune", 1.0f);
    // The parameter change after setPresetInfo is what marks the preset as changed.
    ASSERT_TRUE (processor.presetDirty.load());

    // The audition applies the preset at once, without a report and without renaming.
    clickAudition (murk);
    EXPECT_NEAR (realValue (processor, "osc2Detune"), murkDetune, 1.0e-4f);
    EXPECT_TRUE (processor.presetDirty.load());    // the sound is no longer "before"
    EXPECT_EQ (processor.getPresetName(), "before");
    EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
    EXPECT_EQ (list().auditionRow, murk);
    EXPECT_EQ (list().selectedRow, 0);         // the click selects nothing
    EXPECT_TRUE (reports.isEmpty());

    // The click that ends the highlight loads again: edits in between are gone.
    setReal (processor, "osc2Detune", 1.0f);
    clickAudition (murk);
    EXPECT_NEAR (realValue (processor, "osc2Detune"), murkDetune, 1.0e-4f);
    EXPECT_EQ (list().auditionRow, -1);
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (BrowserFixture, AuditionMarksTheSoundModifiedUnlessItIsTheNamedPreset)
{
    open (smallCatalogue());
    selectCategory ("bass");
    const auto murk = rowNamed ("murk");

    // After an audition the sound is marked modified except when the processor's source is that
    // same factory preset, whether or not it had been edited.
    const struct { const char* source; bool editedBefore; bool modifiedAfter; } cases[] {
        { "factory:acid.xml",        false, true  },   // another factory preset, clean
        { "factory:acid.xml",        true,  true  },   // ... with edits
        { "user:/presets/murk.xml",  false, true  },   // a user file, even of that name
        { "",                        false, true  },   // nothing named yet
        { "factory:murk.xml",        true,  false },   // the named preset itself: its sound again
        { "factory:murk.xml",        false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + (c.editedBefore ? " edited" : " clean"));
        processor.setPresetInfo ("named", c.source);

        if (c.editedBefore)
            setReal (processor, "osc2Detune", 1.0f);

        clickAudition (murk);
        EXPECT_EQ (processor.presetDirty.load(), c.modifiedAfter);
        EXPECT_EQ (processor.getPresetName(), "named");
        EXPECT_EQ (processor.getPresetSource(), c.source);
        // The highlight is cleared directly, so each case's click turns it on and applies the
        // preset instead of toggling it off.
        list().auditionRow = -1;
    }

    // Loading the auditioned preset for good clears the mark, as any load does.
    clickRow (murk);
    processor.setPresetInfo ("named", "factory:acid.xml");
    clickAudition (murk);
    ASSERT_TRUE (processor.presetDirty.load());
    press (juce::KeyPress::returnKey);
    EXPECT_FALSE (processor.presetDirty.load());
    EXPECT_EQ (reports, juce::StringArray ("loaded murk.xml", "close"));
}

TEST_F (BrowserFixture, EntriesThatHoldNoPresetAreNeitherAppliedNorReported)
{
    open (smallCatalogue());
    selectCategory ("bass");
    processor.setPresetInfo ("before", "factory:acid.xml");
    // An edited value distinct from the presets' values, so any apply would show.
    setReal (processor, "osc2Detune", 3.0f);

    // Missing from the resources; the manifest (XML, but no preset); a font (no XML).
    for (const auto* name : { "ghost", "not a preset", "a font" })
    {
        SCOPED_TRACE (name);
        const auto row = rowNamed (name);
        clickRow (row);
        ASSERT_EQ (list().selectedRow, row);

        // Return, the LOAD callback and an audition are all tried on each entry.
        press (juce::KeyPress::returnKey);
        detail().onLoad();
        clickAudition (row);

        EXPECT_TRUE (reports.isEmpty());
        EXPECT_NEAR (realValue (processor, "osc2Detune"), 3.0f, 1.0e-4f);
        EXPECT_TRUE (processor.presetDirty.load());
        EXPECT_EQ (processor.getPresetSource(), "factory:acid.xml");
        EXPECT_EQ (list().auditionRow, row);   // the highlight still toggles
        // The second click turns the highlight off before the next entry.
        clickAudition (row);
    }
}

//==============================================================================
TEST_F (BrowserFixture, StarWritesTheFavouriteAtOnceAndKeepsOtherKeys)
{
    // Other keys and another favourite are stored first, to show that a star click keeps them.
    settings.write ({ { "displayScale", "1.25" }, { "shouldMuteInput", "1" }, { "fav_acid.xml", "1" } });
    open (smallCatalogue());
    selectCategory ("bass");
    clickRow (rowNamed ("murk"));
    ASSERT_EQ (impl().selectedEntry->xml, "murk.xml");
    EXPECT_FALSE (detail().starButton->getToggleState());

    detail().starButton->triggerClick();
    // triggerClick delivers through the message loop, so the test waits for the toggle before
    // reading the file.
    ASSERT_TRUE (pumpUntil ([&] { return detail().starButton->getToggleState(); }));
    auto stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "1");
    EXPECT_EQ (stored["displayScale"], "1.25");
    EXPECT_EQ (stored["shouldMuteInput"], "1");
    EXPECT_EQ (stored["fav_acid.xml"], "1");

    // Another writer of the same run stores a key; the next toggle keeps it.
    {
        // A second settings object writes to the same file between two toggles; its block scope
        // ends it before the next toggle.
        auto shared = openSettingsFile();
        shared->setValue ("displayScale", 1.5);
        shared->saveIfNeeded();
    }

    impl().toggleFavourite();
    EXPECT_FALSE (detail().starButton->getToggleState());
    stored = settings.read();
    EXPECT_EQ (stored["fav_murk.xml"], "0");
    EXPECT_EQ (stored["displayScale"], "1.5");
    // Four keys: the two others, fav_acid.xml and fav_murk.xml, which is stored as "0" when it is
    // no longer a favourite rather than removed.
    EXPECT_EQ (stored.size(), 4u);
}

TEST_F (BrowserFixture, StarShowsTheStoredFavouriteOfEachSelection)
{
    // bed.xml is a favourite; tide.xml is stored as "0", which does not count.
    settings.write ({ { "fav_bed.xml", "1" }, { "fav_tide.xml", "0" } });
    open (smallCatalogue());
    selectCategory ("pads");
    list().sortButton->onClick();   // pad 10, pad 2, Bass

    // After the sort, row 0 is pad 10 (tide.xml), row 1 is pad 2 (bed.xml) and row 2 is Bass
    // (wind.xml, not stored). The last case returns to pad 2, so the star is on when the search
    // clears the selection.
    const struct { int row; bool favourite; } cases[] { { 1, true }, { 0, false }, { 2, false }, { 1, true } };

    for (const auto& c : cases)
    {
        clickRow (c.row);
        EXPECT_EQ (detail().starButton->getToggleState(), c.favourite) << "row " << c.row;
    }

    // With no selection the star keeps what it showed.
    search ("zzz");
    EXPECT_TRUE (detail().starButton->getToggleState());
}

TEST (BrowseFavourites, WithoutASettingsObjectNothingIsAFavourite)
{
    CatalogueEntry entry;
    entry.xml = "murk.xml";
    // A null settings object reads as not a favourite, and setting it does nothing.
    EXPECT_FALSE (isFavourite (nullptr, entry));
    setFavourite (nullptr, entry, true);   // does nothing, and does not crash
}

//==============================================================================
TEST_F (BrowserFixture, DetailNamesTheEntrysOwnCategoryEvenUnderAll)
{
    open (smallCatalogue());
    clickRow (rowNamed ("murk"));
    // Under ALL, the detail panel shows the name of the category the entry comes from.
    EXPECT_EQ (detail().categoryName, "BASS & MORE");

    clickRow (rowNamed ("pad 10"));
    EXPECT_EQ (detail().categoryName, "PADS");
}

TEST_F (BrowserFixture, DetailPaintsDescriptionAndSignaturePairsInTwoColumns)
{
    open (smallCatalogue());
    selectCategory ("pads");
    list().sortButton->onClick();   // pad 10 (three pairs), pad 2, Bass (no description)

    const auto painted = [&] { return render (detail()); };

    // Three pairs: two lines of 30 px, the third pair alone at the left.
    clickRow (0);
    auto image = painted();
    EXPECT_TRUE (hasInk (image, { 24, 114, 232, 20 }));              // description
    EXPECT_TRUE (hasInk (image, { 24, 302, 100, 11 }));              // "DETUNE"
    EXPECT_TRUE (hasInk (image, { 24, 313, 100, 19 }));              // "7 ct"
    EXPECT_TRUE (hasInk (image, { 140, 302, 100, 11 }));             // "CUTOFF"
    EXPECT_TRUE (hasInk (image, { 24, 332, 100, 11 }));              // "RESO"
    EXPECT_TRUE (hasInk (image, { 24, 343, 100, 19 }));              // "20%"
    EXPECT_FALSE (hasInk (image, { 140, 332, 116, 40 }));            // no fourth pair

    // No description and no signature: both areas stay empty.
    clickRow (2);
    image = painted();
    EXPECT_TRUE (hasInk (image, { 24, 64, 232, 34 }));               // the name
    EXPECT_FALSE (hasInk (image, { 24, 114, 232, 60 }));
    EXPECT_FALSE (hasInk (image, { 24, 302, 232, 80 }));

    // No entry: "NO SELECTION" in the middle and nothing at the top.
    search ("zzz");
    image = painted();
    EXPECT_TRUE (hasInk (image, { 100, 330, 80, 20 }));
    EXPECT_FALSE (hasInk (image, { 24, 32, 232, 160 }));
}

TEST_F (BrowserFixture, EveryFixedTextFitsItsPlace)
{
    open (presets::Catalogue::loadFromManifest());
    auto& l = list();
    auto& d = detail();

    // Text drawn in an area fits when its width is not more than the area's,
    // inside the 1-px outline where it sits on a button or badge.
    struct Text { juce::String what; int style; juce::String text; int room; };
    // The numbers are TextStyles styles given to textWidth. The fixed rooms are the widths of the
    // places where those texts are drawn.
    std::vector<Text> texts {
        { "sort by name",     6, sortByNameText,                 l.sortButton->getWidth() - 2 },
        { "sort by catalogue",6, sortRecentText,                 l.sortButton->getWidth() - 2 },
        { "search prompt",    3, utf8 ("search presets\xe2\x80\xa6"), l.searchBox->getWidth() - 24 },
        { "audition",         6, "AUDITION",                     l.auditionBounds (0).getWidth() - 2 },
        { "flagship",         6, "FLAGSHIP",                     l.badgeBounds (0).getWidth() - 2 },
        { "load",             2, "LOAD",                         d.loadButton->getWidth() - 2 },
        { "category caption", 6, "CATEGORY",                     172 },
        { "signal preview",   6, "SIGNAL PREVIEW",               200 },
        { "no preview",       6, "NO PREVIEW",                   208 },
        { "no selection",     6, "NO SELECTION",                 280 },
        { "no match",         3, "No presets match the search.", 600 },
    };

    // The shipped presets' own texts, where the rows show them.
    for (size_t i = 0; i < l.rows.size(); ++i)
    {
        // Every shipped preset's name and description must fit within the bounds its row gives
        // them.
        const auto* entry = l.rows[i];
        texts.push_back ({ entry->displayName + " name", 3, entry->displayName, l.nameBounds ((int) i).getWidth() });
        texts.push_back ({ entry->displayName + " description", 4, entry->description, l.descriptionBounds ((int) i).getWidth() });
    }

    for (const auto& t : texts)
        EXPECT_LE (textWidth (t.style, t.text), t.room) << t.what;

    // Name and description never reach the badge or the AUDITION button.
    for (size_t i = 0; i < l.rows.size(); ++i)
    {
        const auto row = (int) i;
        const auto* entry = l.rows[i];
        EXPECT_FALSE (l.nameBounds (row).intersects (l.auditionBounds (row))) << entry->displayName;
        EXPECT_FALSE (l.descriptionBounds (row).intersects (l.auditionBounds (row))) << entry->displayName;

        // The badge is only shown on flagship rows, so only they are checked against it.
        if (entry->flagship)
        {
            EXPECT_FALSE (l.nameBounds (row).intersects (l.badgeBounds (row))) << entry->displayName;
            EXPECT_FALSE (l.descriptionBounds (row).intersects (l.badgeBounds (row))) << entry->displayName;
        }
    }
}

TEST_F (BrowserFixture, AFlagshipsDescriptionLeavesItsBadgeAlone)
{
    // The same flagship preset with a long description and with none: the
    // badge looks the same.
    const auto manifest = [] (const char* description)
    {
        return juce::String ("<presetManifest><category id=\"a\" name=\"A\"><preset xml=\"murk.xml\" flagship=\"true\" displayName=\"murk\">"
                             "<description>") + description + "</description></preset></category></presetManifest>";
    };

    open (presets::Catalogue::loadFromManifestText (
        manifest ("reese with oscillator 2 a quarter cycle ahead and an LFO on the detune that keeps it wide and restless for ever and ever")));
    const auto withText = render (list());
    // Expanded by one pixel to take in the badge's outline.
    const auto badge = list().badgeBounds (0).expanded (1);

    open (presets::Catalogue::loadFromManifestText (manifest ("")));
    const auto without = render (list());

    int differing = 0;

    for (int y = badge.getY(); y < badge.getBottom(); ++y)
        for (int x = badge.getX(); x < badge.getRight(); ++x)
            differing += withText.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    // The badge must also have been painted, so that an empty region cannot pass the comparison.
    EXPECT_TRUE (hasInk (withText, badge));
}

TEST_F (BrowserFixture, UnavailableEntriesAreNamedInTheDimmerColour)
{
    open (smallCatalogue());
    selectCategory ("bass");   // a font, ghost (missing), murk, not a preset
    const auto image = render (list());

    // The brightest red of a name: text in textBright reaches its 0xF2, text
    // in textPrimary stays at its 0xC5.
    const auto brightestRed = [&] (int row)
    {
        const auto t = list().rowBounds (row).getY();
        int best = 0;

        // Scans the band where a row's name is drawn (x 72 to 200, 16 to 34 below the row's top);
        // the tolerance of 4 allows for grain.
        for (int y = t + 16; y < t + 34; ++y)
            for (int x = 72; x < 200; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());

        return best;
    };

    EXPECT_LE (brightestRed (rowNamed ("ghost")), 0xC5 + 4);
    EXPECT_GE (brightestRed (rowNamed ("murk")), 0xF2 - 4);
}

TEST_F (BrowserFixture, AHandlerThatDeletesTheBrowserEndsTheLoadSafely)
{
    open (smallCatalogue());
    clickRow (rowNamed ("murk"));
    // This handler destroys the view inside the load callback.
    view->onPresetLoaded = [this] (juce::String id) { reports.add ("loaded " + id); view.reset(); };

    press (juce::KeyPress::returnKey);
    // Only the load is reported: with the view gone, no close follows.
    EXPECT_EQ (reports, juce::StringArray ("loaded murk.xml"));
    EXPECT_EQ (view, nullptr);
}

//==============================================================================
namespace
{
    // A temporary folder tree, and the working folder moved into it for as
    // long as it lives.
    class ScopedPreviewTree
    {
    public:
        // A new folder in the system's temporary folder with a random hex name, and the working
        // folder to go back to.
        ScopedPreviewTree()
            : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("vorlaps-preview-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false)),
              previousWorkingFolder (juce::File::getCurrentWorkingDirectory())
        {
            // Creating presets/previews also creates root and presets above it.
            previews().createDirectory();
        }

        // The working folder is restored before the tree is deleted, so the process is never left
        // in a deleted folder.
        ~ScopedPreviewTree()
        {
            previousWorkingFolder.setAsCurrentWorkingDirectory();
            root.deleteRecursively();
        }

        juce::File previews() const { return root.getChildFile ("presets/previews"); }

        // An empty relative path works in root itself.
        void workIn (const juce::String& relative) const
        {
            const auto folder = root.getChildFile (relative);
            folder.createDirectory();
            folder.setAsCurrentWorkingDirectory();
        }

        // Writes a solid-colour PNG of the given size under previews, creating the folders that a
        // nested name needs.
        juce::File writeImage (const juce::String& relative, int width, int height, juce::Colour colour) const
        {
            juce::Image image (juce::Image::ARGB, width, height, true);
            image.clear (image.getBounds(), colour);

            const auto file = previews().getChildFile (relative);
            file.getParentDirectory().createDirectory();
            // The old file is deleted first because FileOutputStream appends to an existing file.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
            return file;
        }

        juce::File root;
        juce::File previousWorkingFolder;
    };

    // An available entry for murk.xml whose preview is named by src.
    CatalogueEntry entryWithPreview (const juce::String& src)
    {
        CatalogueEntry entry;
        entry.xml = "murk.xml";
        entry.displayName = "murk";
        entry.previewSrc = src;
        entry.available = true;
        return entry;
    }
} // namespace

TEST (BrowsePreview, ShippedPresetsNameNoPreview)
{
    const auto catalogue = presets::Catalogue::loadFromManifest();
    DetailPanel panel;
    panel.setSize (280, 680);

    for (const auto* entry : catalogue.allEntries())
    {
        EXPECT_TRUE (entry->previewSrc.isEmpty()) << entry->xml;
        panel.setEntry (entry, "X");
        EXPECT_TRUE (panel.previewImage.isNull()) << entry->xml;
    }

    // An empty name finds no file.
    EXPECT_EQ (findPreviewFile ({}), juce::File());
    // The "NO PREVIEW" caption is drawn in the middle of the preview area.
    EXPECT_TRUE (hasInk (render (panel), { 100, 238, 80, 16 }));   // "NO PREVIEW"
}

TEST (BrowsePreview, FoundByTheUpwardSearchFromTheWorkingFolder)
{
    ScopedPreviewTree tree;
    const auto wave = tree.writeImage ("wave.png", 100, 40, juce::Colours::red);
    const auto nested = tree.writeImage ("bass/deep.png", 10, 10, juce::Colours::red);
    // A file in presets but outside previews, which "../outside.png" would reach.
    tree.root.getChildFile ("presets/outside.png").replaceWithText ("x");

    // The search walks up from the working folder looking for presets/previews; from "a/b/c/d/e"
    // the tree's root is five folders up and is still found, from six it is not.
    const struct { const char* workIn; const char* src; bool found; } cases[] {
        { "",                   "wave.png",            true },
        { "a/b/c/d/e",          "wave.png",            true },    // five parents up
        { "a/b/c/d/e/f",        "wave.png",            false },   // six is one too many
        { "a",                  "bass/deep.png",       true },
        { "a",                  "missing.png",         false },
        { "a",                  "bass",                false },   // a folder is no image
        { "a",                  "../outside.png",      false },   // not below the previews folder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.workIn) + " " + c.src);
        tree.workIn (c.workIn);
        const auto file = findPreviewFile (c.src);

        if (c.found)
            EXPECT_EQ (file, tree.previews().getChildFile (c.src));
        else
            EXPECT_EQ (file, juce::File());
    }

    tree.workIn ("a");
    // An absolute path is rejected even though the file exists.
    EXPECT_EQ (findPreviewFile (wave.getFullPathName()), juce::File());   // absolute paths name nothing
    // The nested image exists, so the "bass" case fails because it names a folder, not because
    // nothing is there.
    EXPECT_TRUE (nested.existsAsFile());
}

TEST (BrowsePreview, SmallImagesKeepTheirSizeAndLargeOnesShrink)
{
    ScopedPreviewTree tree;
    tree.writeImage ("small.png", 100, 40, juce::Colours::red);
    tree.writeImage ("wide.png", 416, 64, juce::Colours::red);
    tree.workIn ("a/b");

    DetailPanel panel;
    panel.setSize (280, 680);

    const auto isRed = [] (const juce::Image& image, int x, int y)
    { return channelsNear (image.getPixelAt (x, y), juce::Colours::red, 8); };

    // 100 x 40 centred in (36, 214, 208, 64): x 90 to 190, y 226 to 266.
    auto entry = entryWithPreview ("small.png");
    panel.setEntry (&entry, "BASS");
    ASSERT_TRUE (panel.previewImage.isValid());
    auto image = render (panel);
    // One pixel inside the top-left and bottom-right corners is red; one pixel left of the image
    // and two above it are not.
    EXPECT_TRUE (isRed (image, 91, 227));
    EXPECT_TRUE (isRed (image, 189, 265));
    EXPECT_FALSE (isRed (image, 88, 246));
    EXPECT_FALSE (isRed (image, 140, 224));

    // 416 x 64 drawn at half size: 208 x 32, y 230 to 262.
    entry = entryWithPreview ("wide.png");
    panel.setEntry (&entry, "BASS");
    image = render (panel);
    // Scaling 416 to the area's 208 halves the height to 32, centred at 214 + 16 = 230; pixels
    // just inside its corners are red, and pixels above and below it are not.
    EXPECT_TRUE (isRed (image, 37, 231));
    EXPECT_TRUE (isRed (image, 242, 261));
    EXPECT_FALSE (isRed (image, 140, 227));
    EXPECT_FALSE (isRed (image, 140, 265));
}

TEST (BrowsePreview, BrokenImageShowsNoPreview)
{
    ScopedPreviewTree tree;
    // A text file and an empty file named as PNGs; neither decodes, and both leave the panel
    // showing no preview.
    tree.previews().getChildFile ("broken.png").replaceWithText ("PNG? not really an image");
    tree.previews().getChildFile ("empty.png").create();
    tree.workIn ("a");

    DetailPanel panel;
    panel.setSize (280, 680);

    for (const auto* src : { "broken.png", "empty.png" })
    {
        SCOPED_TRACE (src);
        auto entry = entryWithPreview (src);
        panel.setEntry (&entry, "BASS");
        EXPECT_TRUE (panel.previewImage.isNull());
        EXPECT_TRUE (hasInk (render (panel), { 100, 238, 80, 16 }));   // "NO PREVIEW"
    }
}

TEST_F (BrowserFixture, PreviewFollowsTheSelection)
{
    ScopedPreviewTree tree;
    tree.writeImage ("wave.png", 20, 20, juce::Colours::red);
    tree.workIn ("a");

    open (smallCatalogue());
    clickRow (rowNamed ("murk"));
    // murk's entry in the small manifest names wave.png, found through the upward search from "a".
    EXPECT_TRUE (detail().previewImage.isValid());

    clickRow (rowNamed ("pad 2"));
    // pad 2 names no preview, so the image is cleared rather than kept from murk.
    EXPECT_TRUE (detail().previewImage.isNull());
}
