#pragma once

#include "presets/Catalogue.h"
#include "processor/PluginProcessor.h"
#include "ui/SettingsFile.h"
#include "ui/views/BrowsePanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlaps::ui::views
{

// The full-window preset browser: the factory presets by category, with
// search, sort, favourites, audition and load. It applies factory presets to
// the processor itself and tells its owner only through onPresetLoaded and
// onClose.
class BrowseView : public juce::Component
{
public:
    class Impl;

    BrowseView (VorlapsAudioProcessor& processor, const presets::Catalogue& catalogue);
    ~BrowseView() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // A press anywhere in the browser but in the search box gives the keys
    // back to the browser.
    void mouseDown (const juce::MouseEvent& e) override;

    // Escape, and after a row was loaded for good.
    std::function<void()> onClose;

    // After a factory preset was applied for good, with the entry's xml name.
    std::function<void (juce::String id)> onPresetLoaded;

    std::unique_ptr<Impl> impl;
};

// Whether the settings mark the entry as a favourite ("fav_<xml>").
bool isFavourite (juce::PropertySet* settings, const CatalogueEntry& entry);

// Stores the entry's favourite flag and saves the settings file at once.
void setFavourite (SettingsFile* settings, const CatalogueEntry& entry, bool value);

// The browser's controller: owns the three columns and keeps their state.
class BrowseView::Impl : public juce::Component
{
public:
    Impl (BrowseView& owner, VorlapsAudioProcessor& processor, const presets::Catalogue& catalogue);
    ~Impl() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void rebuildList();
    void showSelection();
    void moveSelection (int delta);
    void scrollIntoView (int row);
    void activateRow (int row);
    void auditionEntry (int row);
    void toggleSort();
    void toggleFavourite();

    // Applies the entry's embedded preset file; returns whether it held a
    // preset that was applied. The preset's name and source are untouched.
    bool loadFactoryPreset (const CatalogueEntry& entry);

    // The sidebar rows: ALL first, then one per category.
    static std::vector<SidebarCategory> buildCategoryList (const presets::Catalogue& catalogue);

    // The row the browser opens on.
    static int defaultCategoryIndex (const std::vector<SidebarCategory>& categories);

    BrowseView& owner;
    VorlapsAudioProcessor& processor;
    const presets::Catalogue& catalogue;
    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<PresetList> list;
    std::unique_ptr<DetailPanel> detail;
    juce::String searchText;
    bool sortByName = true;
    const CatalogueEntry* selectedEntry = nullptr;
    std::shared_ptr<SettingsFile> settingsFile;

    // Passes Escape from the search box, which would keep it, to the browser.
    std::unique_ptr<juce::KeyListener> searchBoxKeys;

private:
    const CatalogueEntry* entryOfRow (int row) const;
    juce::String categoryNameOf (const CatalogueEntry& entry) const;
};

} // namespace vorlaps::ui::views
