#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlaps::ui::widgets
{

// The preset strip in the header: "PRESET 07 / 64" over the preset's name,
// previous and next arrows and a BROWSE button. A click on the name renames
// it inline; a right-click opens the save / load / reveal menu. It decides
// nothing itself: every action goes to a callback of its owners, and what it
// shows is pushed into it.
class PresetNavStrip : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    // A chevron button; direction 0 points back, 1 forward.
    class ArrowButton : public juce::Button
    {
    public:
        ArrowButton (int direction, const juce::String& name);

        int direction;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    class BrowseButton : public juce::Button
    {
    public:
        explicit BrowseButton (const juce::String& name);

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // Menu item ids.
    enum MenuItem
    {
        saveItem = 1,
        saveAsItem = 2,
        loadFromFileItem = 3,
        revealFolderItem = 4
    };

    // The marker that ends the shown name while the preset has unsaved changes.
    static const juce::String modifiedMarker;

    static constexpr int arrowWidth = 28;
    static constexpr int rightPartWidth = 132;   // next arrow, gap and BROWSE

    PresetNavStrip();
    ~PresetNavStrip() override;

    void setPresetPosition (int index, int count);
    void setPresetName (juce::String name);

    int getPresetIndex() const noexcept { return presetIndex; }
    int getPresetCount() const noexcept { return presetCount; }
    const juce::String& getPresetName() const noexcept { return presetName; }

    // The top line as it is painted.
    juce::String positionText() const;

    // The area a press must land in to rename or open the menu.
    juce::Rectangle<int> nameArea() const;

    juce::PopupMenu buildPresetMenu() const;
    void showPresetMenu();
    void handleMenuResult (int result);

    void beginRename();
    void commitRename();
    void cancelRename();

    juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onBrowse;
    std::function<void (juce::String)> onRename;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onLoadFromFile;
    std::function<void()> onRevealFolder;

    ArrowButton prevButton { 0, "prev" };
    ArrowButton nextButton { 1, "next" };
    BrowseButton browseButton { "browse" };

private:
    void removeRenameEditor();

    int presetIndex = 1;
    int presetCount = 1;
    juce::String presetName;
    std::unique_ptr<juce::TextEditor> renameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavStrip)
};

} // namespace vorlaps::ui::widgets
