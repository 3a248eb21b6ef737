/*
 * Implements the preset browser: BrowseView is the outer component that takes keys and mouse
 * presses, and its Impl builds the three columns, wires their callbacks and keeps the search text,
 * sort order and selection. Data flows from the catalogue into sidebar categories; rebuildList
 * filters the selected category by the search text, sorts it and hands the pointers to the list,
 * and showSelection then pushes the selected entry to the detail panel. Loading and auditioning
 * apply a factory preset to the processor, and favourites live as boolean keys in the shared
 * settings file.
 */
#include "ui/views/BrowseView.h"

#include "presets/PresetFile.h"
#include "ui/look/Palette.h"

#include <algorithm>

namespace vorlaps::ui::views
{

namespace
{
    // Id of the first sidebar row, which holds every entry; buildCategoryList labels it ALL.
    const juce::String allCategoryId = "__all__";
    // The category the browser opens on; when no category has this id, defaultCategoryIndex falls
    // back to row 0, the ALL row.
    const juce::String defaultCategoryId = "reese-jungle-dnb";

    // Caption of the sort button. The non-name order is the category's own order, since
    // rebuildList sorts only by name.
    juce::String sortText (bool byName)
    {
        return byName ? juce::String (juce::CharPointer_UTF8 ("SORT \xc2\xb7 A\xe2\x86\x92Z"))
                      : juce::String (juce::CharPointer_UTF8 ("SORT \xc2\xb7 RECENT"));
    }

    // Favourites are keyed on the entry's xml name, so entries sharing an xml name share one flag.
    juce::String favouriteKey (const CatalogueEntry& entry)
    {
        return "fav_" + entry.xml;
    }

    // Hands Escape to the browser before the focused box would swallow it.
    class EscapeToView : public juce::KeyListener
    {
    public:
        // Holds a reference, so the view must outlive the listener; Impl's destructor detaches it
        // from the search box.
        explicit EscapeToView (BrowseView& v) : view (v) {}

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            // Only Escape can be consumed, and only when BrowseView::keyPressed claims it, which
            // needs onClose set and no modifiers; any other key goes on to the text editor.
            return key.isKeyCode (juce::KeyPress::escapeKey) && view.keyPressed (key);
        }

    private:
        BrowseView& view;
    };
} // namespace

// With no settings object every entry reads as not a favourite.
bool isFavourite (juce::PropertySet* settings, const CatalogueEntry& entry)
{
    return settings != nullptr && settings->getBoolValue (favouriteKey (entry), false);
}

// With no settings object nothing is stored; otherwise the flag is written and saved straight
// away.
void setFavourite (SettingsFile* settings, const CatalogueEntry& entry, bool value)
{
    if (settings == nullptr)
        return;

    settings->setValue (favouriteKey (entry), value);
    settings->saveIfNeeded();
}

//==============================================================================
BrowseView::BrowseView (VorlapsAudioProcessor& processor, const presets::Catalogue& catalogue)
{
    // Impl is made first because mouseDown, keyPressed and resized all dereference it.
    impl = std::make_unique<Impl> (*this, processor, catalogue);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (*impl);
    // Listening to itself with nested events turned on makes mouseDown run for presses on any
    // column, not only on the bare view.
    addMouseListener (this, true);
}

BrowseView::~BrowseView()
{
    // Undoes the self-listener from the constructor.
    removeMouseListener (this);
}

void BrowseView::mouseDown (const juce::MouseEvent& e)
{
    const auto* box = impl->list->searchBox.get();

    // A press in the search box, or in a child of it, leaves focus there so typing goes on.
    if (e.eventComponent == box || box->isParentOf (e.eventComponent))
        return;

    // Taking focus back from the search box lets the arrow keys and Return drive the list again.
    if (isShowing() && ! hasKeyboardFocus (false))
        grabKeyboardFocus();
}

void BrowseView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void BrowseView::resized()
{
    impl->setBounds (getLocalBounds());
}

bool BrowseView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Any modifier, Shift included, leaves the key unclaimed so it passes on to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // Without an owner handler Escape is not claimed and can propagate.
        if (! onClose)
            return false;

        onClose();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        impl->moveSelection (-1);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        impl->moveSelection (1);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // Return is consumed even when the list is empty and nothing happens.
        if (impl->list->selectedRow >= 0)
            impl->activateRow (impl->list->selectedRow);

        return true;
    }

    return false;
}

//==============================================================================
BrowseView::Impl::Impl (BrowseView& o, VorlapsAudioProcessor& p, const presets::Catalogue& c)
    : owner (o), processor (p), catalogue (c)
{
    // The process's one settings object, shared with the editor and the
    // standalone holder, so that no writer drops another's keys.
    settingsFile = openSettingsFile();

    // The columns must exist before the callbacks are wired and before rebuildList reads them.
    sidebar = std::make_unique<Sidebar>();
    list = std::make_unique<PresetList>();
    detail = std::make_unique<DetailPanel>();
    addAndMakeVisible (*sidebar);
    addAndMakeVisible (*list);
    addAndMakeVisible (*detail);

    // The sidebar holds pointers into the catalogue, which is kept by reference and must outlive
    // the view.
    sidebar->categories = buildCategoryList (catalogue);
    sidebar->selectedIndex = defaultCategoryIndex (sidebar->categories);

    // A new category keeps the current search text; rebuildList filters it with that text.
    sidebar->onCategorySelected = [this] (int index)
    {
        sidebar->selectedIndex = index;
        rebuildList();
    };
    list->onRowSelected = [this] (int row)
    {
        list->selectedRow = row;
        showSelection();
    };
    list->onRowActivated = [this] (int row) { activateRow (row); };
    list->onAudition = [this] (int row) { auditionEntry (row); };
    list->onSearchChanged = [this] (juce::String text)
    {
        searchText = text;
        rebuildList();
    };
    list->onSortToggled = [this] { toggleSort(); };
    detail->onLoad = [this]
    {
        if (list->selectedRow >= 0)
            activateRow (list->selectedRow);
    };
    detail->onToggleFavourite = [this] { toggleFavourite(); };

    // Built after the list so the search box exists to attach to.
    searchBoxKeys = std::make_unique<EscapeToView> (owner);
    list->searchBox->addKeyListener (searchBoxKeys.get());

    list->sortButton->setButtonText (sortText (true));
    list->sortButton->repaint();

    // Fills the list and detail for the default category; scrolling waits until the list has a
    // size.
    rebuildList();
}

BrowseView::Impl::~Impl()
{
    // The listener must be detached here, while the search box still holds a pointer to it.
    list->searchBox->removeKeyListener (searchBoxKeys.get());
}

void BrowseView::Impl::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void BrowseView::Impl::resized()
{
    // The widths 220 + 600 + 280 sum to the 1100 x 680 base layout; the columns do not scale with
    // the view.
    sidebar->setBounds (0, 0, 220, 680);
    list->setBounds (220, 0, 600, 680);
    detail->setBounds (820, 0, 280, 680);
}

std::vector<SidebarCategory> BrowseView::Impl::buildCategoryList (const presets::Catalogue& catalogue)
{
    std::vector<SidebarCategory> rows;

    auto all = catalogue.allEntries();
    // The entry count is read before the vector is moved into the row.
    rows.push_back ({ allCategoryId, "ALL", (int) all.size(), std::move (all) });

    for (const auto& category : catalogue.categories)
    {
        // Entries are taken by address, which categoryNameOf relies on to find an entry's
        // category.
        SidebarCategory row { category.id, category.name, (int) category.entries.size(), {} };

        for (const auto& entry : category.entries)
            row.entries.push_back (&entry);

        rows.push_back (std::move (row));
    }

    return rows;
}

int BrowseView::Impl::defaultCategoryIndex (const std::vector<SidebarCategory>& categories)
{
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].id == defaultCategoryId)
            return (int) i;

    return 0;
}

const CatalogueEntry* BrowseView::Impl::entryOfRow (int row) const
{
    // Any out-of-range row, including -1, gives nullptr.
    if (row < 0 || row >= (int) list->rows.size())
        return nullptr;

    return list->rows[(size_t) row];
}

juce::String BrowseView::Impl::categoryNameOf (const CatalogueEntry& entry) const
{
    // Matched by address, not by name, with a scan over every entry; an entry in no category gives
    // the empty string.
    for (const auto& category : catalogue.categories)
        for (const auto& e : category.entries)
            if (&e == &entry)
                return category.name;

    return {};
}

void BrowseView::Impl::rebuildList()
{
    std::vector<const CatalogueEntry*> matches;

    // An out-of-range category index leaves the list empty.
    if (juce::isPositiveAndBelow (sidebar->selectedIndex, (int) sidebar->categories.size()))
    {
        // Case-insensitive substring match on name or description: a search of " Reese " becomes
        // "reese" and matches "Dark Reese"; an all-space search matches everything.
        const auto needle = searchText.trim().toLowerCase();

        for (const auto* entry : sidebar->categories[(size_t) sidebar->selectedIndex].entries)
        {
            if (entry == nullptr)
                continue;

            if (needle.isEmpty()
                || entry->displayName.toLowerCase().indexOf (needle) >= 0
                || entry->description.toLowerCase().indexOf (needle) >= 0)
                matches.push_back (entry);
        }
    }

    // Natural comparison puts "Bass 2" before "Bass 10". std::sort is not stable, so entries with
    // equal names may come in either order.
    if (sortByName)
        std::sort (matches.begin(), matches.end(), [] (const CatalogueEntry* a, const CatalogueEntry* b)
                   { return a->displayName.compareNatural (b->displayName) < 0; });

    list->rows = std::move (matches);
    // Every rebuild selects the first row, or none when empty, and clears the audition mark.
    list->selectedRow = list->rows.empty() ? -1 : 0;
    list->auditionRow = -1;

    // The new first row is selected: it is scrolled into sight too.
    scrollIntoView (list->selectedRow);
    list->repaint();

    showSelection();
}

void BrowseView::Impl::showSelection()
{
    // Cleared first so that with no selection toggleFavourite has nothing to act on.
    selectedEntry = nullptr;

    if (const auto* entry = entryOfRow (list->selectedRow))
    {
        selectedEntry = entry;
        detail->setEntry (entry, categoryNameOf (*entry));
        // Set without notification so refreshing the star does not fire onToggleFavourite.
        detail->starButton->setToggleState (isFavourite (settingsFile.get(), *entry), juce::dontSendNotification);
        return;
    }

    detail->setEntry (nullptr, {});
}

void BrowseView::Impl::moveSelection (int delta)
{
    const auto count = (int) list->rows.size();

    if (count == 0)
        return;

    // Clamped to the list: with 5 rows and row 4 selected, +1 gives 4 again and nothing changes.
    const auto target = juce::jlimit (0, count - 1, list->selectedRow + delta);

    if (target == list->selectedRow)
        return;

    list->selectedRow = target;
    scrollIntoView (target);
    list->repaint();
    showSelection();
}

void BrowseView::Impl::scrollIntoView (int row)
{
    // Not before the list has its size; never so far that a shorter list
    // shows fewer rows than it could.
    if (list->rowBand().isEmpty())
        return;

    // Row -1 keeps the current offset, but it is still clamped so a shorter list does not leave
    // the band partly empty.
    const auto offset = row >= 0 ? list->offsetShowing (row) : list->scrollOffset;
    list->scrollOffset = juce::jlimit (0, list->maxScrollOffset(), offset);
}

bool BrowseView::Impl::loadFactoryPreset (const CatalogueEntry& entry)
{
    const auto xml = presets::readFactoryPreset (entry.xml, processor.apvts);
    // A null document and a failed apply both count as not loaded.
    return xml != nullptr && processor.applyStateXml (*xml);
}

void BrowseView::Impl::activateRow (int row)
{
    const auto* entry = entryOfRow (row);

    // Unavailable entries can be selected and shown but not loaded.
    if (entry == nullptr || ! entry->available)
        return;

    // A file that holds no preset changed nothing: it is not reported as
    // loaded, and the browser stays open as for a missing one.
    if (! loadFactoryPreset (*entry))
        return;

    // The loaded preset replaces any auditioned sound, so the audition mark goes.
    list->auditionRow = -1;
    list->repaint();

    // The owner's handlers may hide or even delete the browser.
    const auto id = entry->xml;
    const juce::Component::SafePointer<BrowseView> view (&owner);

    if (view->onPresetLoaded)
        view->onPresetLoaded (id);

    // If onPresetLoaded deleted the view, the SafePointer reads null and onClose is skipped;
    // nothing in Impl is touched after the first call.
    if (view != nullptr && view->onClose)
        view->onClose();
}

void BrowseView::Impl::auditionEntry (int row)
{
    const auto* entry = entryOfRow (row);

    // An audition applies the preset but keeps the browser open and the selection unchanged.
    if (entry == nullptr || ! entry->available || ! loadFactoryPreset (*entry))
        return;

    // The preset keeps its name, but unless that name is the auditioned
    // preset's own, it no longer describes the sound: it is marked modified,
    // so that a save cannot quietly put this sound under that name.
    if (processor.getPresetSource() != "factory:" + entry->xml)
        processor.presetDirty.store (true);
}

void BrowseView::Impl::toggleSort()
{
    // Toggling sort goes through rebuildList, so the selection returns to the first row.
    sortByName = ! sortByName;
    list->sortButton->setButtonText (sortText (sortByName));
    list->sortButton->repaint();
    rebuildList();
}

void BrowseView::Impl::toggleFavourite()
{
    if (selectedEntry == nullptr)
        return;

    // The stored flag, not the button's state, decides the new value, so button and settings
    // cannot drift apart.
    const auto was = isFavourite (settingsFile.get(), *selectedEntry);
    setFavourite (settingsFile.get(), *selectedEntry, ! was);
    detail->starButton->setToggleState (! was, juce::dontSendNotification);
}

} // namespace vorlaps::ui::views
