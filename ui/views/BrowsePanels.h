#pragma once

#include "presets/Catalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorlaps::ui::views
{

// The three columns of the preset browser and the buttons they use. They
// paint themselves and report the user's actions through their on<Action>
// members; what they show is written into them by the browser's controller.
// Coordinates are in base points of the 1100 x 680 layout.

using CatalogueEntry = presets::Catalogue::Entry;

// Draws a caption in text style 6, upper-cased, centred vertically at the left.
void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour);

// The preview image named by a catalogue entry: "presets/previews/<src>" in
// the working folder or one of its five parents, else beside the program's
// module file or in one of its six further parents. A source that would lead
// out of the previews folder (an absolute path, "..") names nothing. The
// empty file when nothing is found.
juce::File findPreviewFile (const juce::String& src);

//==============================================================================
// A toggleable star; a click reports but does not toggle it.
class StarButton : public juce::Button
{
public:
    StarButton();

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// A solid accent button (LOAD).
class AccentButton : public juce::Button
{
public:
    explicit AccentButton (const juce::String& caption);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// A chip with a hairline border and a small capital caption (the sort button).
class HairBorderButton : public juce::Button
{
public:
    explicit HairBorderButton (const juce::String& caption);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

//==============================================================================
// One row of the sidebar.
struct SidebarCategory
{
    juce::String id;
    juce::String label;
    int entryCount = 0;
    std::vector<const CatalogueEntry*> entries;
};

// The category column.
class Sidebar : public juce::Component
{
public:
    Sidebar() { setMouseClickGrabsKeyboardFocus (false); }

    static constexpr int rowTop = 84;
    static constexpr int rowHeight = 35;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;

    int rowAt (juce::Point<int> point) const;
    juce::Rectangle<int> rowBounds (int row) const;

    std::function<void (int)> onCategorySelected;
    std::vector<SidebarCategory> categories;
    int selectedIndex = 0;
    int hoverIndex = -1;

private:
    void paintRow (juce::Graphics& g, int row);
};

// The preset column: search box, sort button and the rows.
class PresetList : public juce::Component
{
public:
    static constexpr int rowTop = 84;
    static constexpr int rowHeight = 66;
    static constexpr int bottomMargin = 32;

    PresetList();
    ~PresetList() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int rowAt (juce::Point<int> point) const;
    juce::Rectangle<int> rowBounds (int row) const;
    juce::Rectangle<int> auditionBounds (int row) const;
    bool isOnAudition (int row, juce::Point<int> point) const;

    // Where a row's name, description and flagship badge go: the badge on
    // the name's line, left of AUDITION, so that neither text runs under it.
    juce::Rectangle<int> nameBounds (int row) const;
    juce::Rectangle<int> descriptionBounds (int row) const;
    juce::Rectangle<int> badgeBounds (int row) const;

    // The band the rows show in, from rowTop to bottomMargin above the end.
    juce::Rectangle<int> rowBand() const;

    // The scroll offset that brings the row wholly into the band, moving as
    // little as it can.
    int offsetShowing (int row) const;

    // Whether row i is painted at the current scroll offset.
    bool isRowShown (int row) const;

    // The largest scroll offset that still fills the row band.
    int maxScrollOffset() const;

    std::function<void (int)> onRowSelected;
    std::function<void (int)> onRowActivated;
    std::function<void (int)> onAudition;
    std::vector<const CatalogueEntry*> rows;
    int selectedRow = -1;
    int auditionRow = -1;
    int hoverAuditionRow = -1;
    int hoverRow = -1;
    int scrollOffset = 0;
    std::function<void (juce::String)> onSearchChanged;
    std::function<void()> onSortToggled;
    std::unique_ptr<juce::TextEditor> searchBox;
    std::unique_ptr<HairBorderButton> sortButton;

private:
    int rowTopOf (int row) const { return rowTop + rowHeight * row - scrollOffset; }
    void paintRow (juce::Graphics& g, int row);
};

// The column that shows the selected preset.
class DetailPanel : public juce::Component
{
public:
    DetailPanel();
    ~DetailPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setEntry (const CatalogueEntry* entry, const juce::String& categoryName);

    std::function<void()> onLoad;
    std::function<void()> onToggleFavourite;
    const CatalogueEntry* entry = nullptr;
    juce::String categoryName;
    juce::Image previewImage;
    std::unique_ptr<AccentButton> loadButton;
    std::unique_ptr<StarButton> starButton;

private:
    void paintPreviewBox (juce::Graphics& g);
    void paintSignature (juce::Graphics& g);
};

} // namespace vorlaps::ui::views
