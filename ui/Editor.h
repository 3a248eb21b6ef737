#pragma once

#include "presets/Catalogue.h"
#include "processor/PluginProcessor.h"
#include "ui/EditorDialog.h"
#include "ui/Header.h"
#include "ui/PresetFileDialog.h"
#include "ui/SettingsFile.h"
#include "ui/panels/MatrixSlideOut.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/StatusFooter.h"
#include "ui/views/BrowseView.h"
#include "ui/views/SingleCanvasView.h"
#include "ui/widgets/EditorRequests.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorlaps::ui
{

// Which view the editor shows.
enum EditorView
{
    synthView = 0,
    browserView = 1,
    matrixView = 3
};

// The plug-in editor of both deliverables: one fixed layout of 1100 x 680
// base points in `content`, shown at one of the display scales.
class Editor : public juce::AudioProcessorEditor,
               public juce::DragAndDropContainer,
               private juce::Timer,
               private juce::FocusChangeListener,
               public matrix::EditorRequests
{
public:
    // Routes JUCE's buttons and combo boxes through the chip painter and gives
    // JUCE's other components the program's text styles.
    class VorlapsLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;

        juce::Font getPopupMenuFont() override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;

        // The arrow that a sub-menu's title carries in its own text; such a title gets no second one.
        static bool titleCarriesArrow (const juce::String& text);

        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        juce::Font getLabelFont (juce::Label&) override;

        juce::Font getSliderPopupFont (juce::Slider&) override;
    };

    // Lets every resize of the editor land on the exact size of a display scale.
    class SnapScaleConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    explicit Editor (VorlapsAudioProcessor& processor);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained (juce::Component::FocusChangeType) override;
    void focusOfChildComponentChanged (juce::Component::FocusChangeType) override;

    void showView (int view);
    void showMatrix() override;
    void setDisplayScale (float scale);
    void saveDisplayScale();
    void layoutContent();

    float getDisplayScale() const noexcept { return displayScale; }
    int getCurrentView() const noexcept { return currentView; }

    // The 96 x 96 grain laid over the whole editor, made from a fixed seed.
    static juce::Image makeGrainTexture();

    // Preset actions.
    void selectPresetByIndex (int index);
    void selectPresetById (const juce::String& id);
    void syncPresetIndex (const juce::String& id);
    juce::String displayNameForId (const juce::String& id) const;
    void refreshPresetStrip();
    void renamePreset (const juce::String& name);
    void savePreset (bool askForName);
    void saveDialogFinished (int result);
    void loadPresetFromFile();
    void loadPresetFile (const juce::FileChooser& chooser);
    void loadPresetFile (const juce::File& file);

    // Whether "Load preset from file…" shows the system's file dialog (a
    // process of its own); otherwise the editor shows its own chooser as a
    // dialog of the editor (getFileDialog). Where the system has none, JUCE
    // would show its own file chooser in its modal state, which holds back
    // every instance's editor.
    bool systemFileDialog = juce::FileChooser::isPlatformDialogAvailable();

    // Writes the current sound as the user preset `name` in `folder` and, once
    // the file is written, makes it the current preset. Another preset's file
    // is replaced only after the user agrees (confirmReplace). Returns whether
    // the file was written by this call; a failed write leaves the current
    // preset as it was and is reported through reportSaveFailure.
    bool writePresetFile (const juce::File& folder, const juce::String& name);

    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }

    // The name dialog while "Save preset as" asks; null otherwise.
    EditorDialog* getSaveDialog() const noexcept { return saveDialog.get(); }

    // The question before another preset's file is replaced, while it asks
    // (confirmReplace as the editor sets it); null otherwise.
    EditorDialog* getReplaceQuestion() const noexcept { return replaceQuestion.get(); }

    // The notice of a save or load that failed (reportSaveFailure and
    // reportLoadFailure as the editor sets them), while it shows; null otherwise.
    EditorDialog* getNotice() const noexcept { return notice.get(); }

    // The editor's own file chooser while "Load preset from file…" shows it
    // (without systemFileDialog); null otherwise.
    PresetFileDialog* getFileDialog() const noexcept { return fileDialog.get(); }

    // The dialog of the editor that has the keys: the newest one open, if any.
    juce::Component* openDialogWindow() const noexcept { return dialogLayer.front(); }

    // Asks whether an existing preset file may be replaced and calls back
    // with the answer (never after the editor is gone). Replaceable, so that
    // the question can be answered without a window.
    std::function<void (const juce::File& file, std::function<void (bool replace)> answer)> confirmReplace;

    // Tells the user that a preset file could not be written. Replaceable
    // like confirmReplace.
    std::function<void (const juce::File& file)> reportSaveFailure;

    // Tells the user that a preset file was not loaded, and why (a sentence
    // of safexml::describe or the like). Replaceable like confirmReplace.
    std::function<void (const juce::File& file, const juce::String& reason)> reportLoadFailure;

    // The warning's message: the file and the reason.
    static juce::String loadFailureMessage (const juce::File& file, const juce::String& reason);

    VorlapsAudioProcessor& processor;
    VorlapsLookAndFeel lookAndFeel;
    presets::Catalogue catalogue { presets::Catalogue::loadFromManifest() };
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Component content;
    Header header { processor.apvts };
    widgets::StatusFooter footer;
    widgets::SettingsPanel settingsPanel;
    widgets::MatrixSlideOut matrixSlideOut { processor };
    std::unique_ptr<views::SingleCanvasView> canvas;
    std::unique_ptr<views::BrowseView> browse;

private:
    void timerCallback() override;
    void globalFocusChanged (juce::Component* focused) override;
    void takeScaleFromSize();

    const presets::Catalogue::Entry* entryAt (int position) const;
    bool writeConfirmed (const juce::File& file, const juce::String& name);

    // Gives the keys back to the editor once a dialog of its own has closed:
    // the dialog takes them along as it goes, and on a display without a
    // window manager the editor's window may not have them back by itself.
    void takeKeysBack();

    // A dialog of the editor (the name dialog, the question before a file
    // is replaced, a notice), without an icon, in the content, so that it
    // lies centred over the editor and wears its look; it holds back this
    // editor alone (EditorDialog). Fields and buttons are added to it, then
    // openDialog shows it.
    std::unique_ptr<EditorDialog> makeDialog (const juce::String& title, const juce::String& message);

    // Shows the dialog held in `slot` in the content, over dialogLayer, with
    // the keys. `finished` runs with its result only while the editor and
    // this very dialog still exist.
    template <typename Dialog>
    void openDialog (std::unique_ptr<Dialog> Editor::* slot, std::function<void (int result)> finished);

    // While a dialog of the editor is open the keys belong to it. The window
    // system may tell the editor's window that it has the keys back only
    // after the dialog has taken them (after a menu item chosen with the
    // mouse): JUCE then hands them to the control that held them before the
    // menu opened, behind the dialog. From there they go on to the dialog at
    // once, before any key reaches that control.
    void keepKeysInDialog();
    bool keepingKeysInDialog = false;

    // Shows a notice (a failed save or load) as a dialog of the editor, with
    // one button that Return and Escape answer.
    void showNotice (const juce::String& title, const juce::String& message);

    void fileDialogFinished (int result);

    int currentView = synthView;
    int currentPresetIndex = 1;
    bool lastPresetDirty = false;
    bool timersInStep = false;
    DialogLayer dialogLayer;
    std::unique_ptr<EditorDialog> saveDialog;
    std::unique_ptr<EditorDialog> replaceQuestion;
    std::unique_ptr<EditorDialog> notice;
    std::unique_ptr<PresetFileDialog> fileDialog;
    juce::File saveDialogFolder;
    juce::Image grainTexture;
    float displayScale = 1.0f;
    std::shared_ptr<SettingsFile> settingsFile;
    SnapScaleConstrainer constrainer;

    // Who held the keys before the event now being handled: JUCE reports
    // focus changes asynchronously, so one made by a click arrives after it.
    juce::WeakReference<juce::Component> settledFocus;

    // Re-snapping to the exact size of the scale: at most one pending. A
    // size put back at once after the editor moved away from it is a
    // refusal; a few refusals in a row and the editor stops asking, until
    // the size changes or the user picks a scale.
    void resizeToScale();

    bool resnapPending = false;
    juce::Point<int> lastResnapFrom;
    juce::uint32 lastResnapTime = 0;
    int resnapRefusals = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace vorlaps::ui
