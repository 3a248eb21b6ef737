#include "ui/Editor.h"

#include "presets/PresetFile.h"
#include "processor/SafeXml.h"
#include "ui/DisplayScale.h"
#include "ui/TimerStep.h"
#include "ui/UserPresetFolder.h"
#include "ui/look/Palette.h"

namespace vorlaps::ui
{

namespace
{
    constexpr int timerIntervalMs = 50;
    constexpr int grainSize = 96;
    constexpr int grainSeed = 12760416;

    const juce::Rectangle<int> headerBounds         { 0, 0, 1100, 64 };
    const juce::Rectangle<int> footerBounds         { 0, 648, 1100, 32 };
    const juce::Rectangle<int> canvasBounds         { 0, 72, 1100, 568 };
    const juce::Rectangle<int> browseBounds         { 0, 0, 1100, 680 };
    const juce::Rectangle<int> matrixSlideOutBounds { 16, 320, 1068, 320 };
    const juce::Rectangle<int> settingsPanelBounds  { 780, 72, 320, 568 };
} // namespace

Editor::Editor (VorlapsAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    content.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    canvas = std::make_unique<views::SingleCanvasView> (processor);
    canvas->onOpenMatrix = [this] { showView (matrixView); };

    browse = std::make_unique<views::BrowseView> (processor, catalogue);

    content.addAndMakeVisible (*canvas);
    content.addChildComponent (*browse);
    content.addChildComponent (matrixSlideOut);
    matrixSlideOut.setWantsKeyboardFocus (true);
    matrixSlideOut.onClose = [this] { showView (synthView); };

    content.addChildComponent (settingsPanel);
    content.addChildComponent (dialogLayer);
    settingsPanel.onClose = [this] { showView (synthView); };
    settingsPanel.onScaleChosen = [this] (float scale)
    {
        setDisplayScale (scale);
        settingsPanel.selectScaleButton (displayScale);
    };
    settingsPanel.onRevealFolder = [] { revealUserPresetFolder(); };

    settingsFile = openSettingsFile();
    displayScale = nearestDisplayScale ((float) settingsFile->getDoubleValue ("displayScale", 1.0));

    constrainer.setSizeLimits (825, 510, 1650, 1020);
    constrainer.setFixedAspectRatio ((double) editorBaseWidth / (double) editorBaseHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    const auto size = editorSizeForScale (displayScale);
    setSize (size.x, size.y);
    layoutContent();

    header.onBrowse = [this] { showView (browserView); };
    header.onPrevious = [this] { selectPresetByIndex (currentPresetIndex - 1); };
    header.onNext = [this] { selectPresetByIndex (currentPresetIndex + 1); };

    auto& strip = header.presetStrip;
    strip.onRename = [this] (juce::String name) { renamePreset (name); };
    strip.onSave = [this] { savePreset (false); };
    strip.onSaveAs = [this] { savePreset (true); };
    strip.onLoadFromFile = [this] { loadPresetFromFile(); };
    strip.onRevealFolder = [] { revealUserPresetFolder(); };

    browse->onClose = [this] { showView (synthView); };
    browse->onPresetLoaded = [this] (juce::String id) { selectPresetById (id); };

    confirmReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
    {
        replaceQuestion = makeDialog ("Replace preset?",
                                      "A preset file named \"" + file.getFileName() + "\" already exists. Replace it?");
        // Only Return and Escape answer: a stray letter must not replace a file.
        replaceQuestion->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
        replaceQuestion->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

        openDialog (&Editor::replaceQuestion, [this, answer = std::move (answer)] (int result)
                    {
                        replaceQuestion.reset();
                        answer (result == 1);
                    });
    };

    reportSaveFailure = [this] (const juce::File& file)
    {
        showNotice ("Save preset", "The preset could not be written to\n" + file.getFullPathName());
    };

    reportLoadFailure = [this] (const juce::File& file, const juce::String& reason)
    {
        showNotice ("Load preset", loadFailureMessage (file, reason));
    };

    {
        juce::String source;

        {
            const juce::ScopedLock lock (processor.presetLock);
            source = processor.presetSource;
        }

        if (source.startsWith ("factory:"))
            syncPresetIndex (source.substring (8));
    }

    lastPresetDirty = processor.presetDirty.load();
    refreshPresetStrip();
    showView (synthView);
    startTimer (timerIntervalMs);
}

Editor::~Editor()
{
    stopTimer();
    saveDialog.reset();
    replaceQuestion.reset();
    notice.reset();
    fileDialog.reset();
    removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    setLookAndFeel (nullptr);
}

// A knob's "Reveal in matrix", from a knob of this editor.
void Editor::showMatrix()
{
    showView (matrixView);
}

//==============================================================================
void Editor::showView (int view)
{
    // Keys held by the browser come back to the editor when it closes, not
    // to whatever control the hidden browser happened to lie over.
    if (view != browserView && browse != nullptr && browse->hasKeyboardFocus (true) && isShowing())
        grabKeyboardFocus();

    if (canvas != nullptr)
        canvas->setVisible (view != browserView);

    if (browse != nullptr)
        browse->setVisible (view == browserView);

    settingsPanel.setVisible (false);

    matrixSlideOut.setVisible (view == matrixView);

    if (view == matrixView)
        matrixSlideOut.toFront (false);

    footer.setVisible (view != browserView);

    if (view == browserView && browse != nullptr)
        browse->grabKeyboardFocus();
    else if (view == matrixView)
        matrixSlideOut.grabKeyboardFocus();

    currentView = view;
    settingsPanel.setBounds (settingsPanelBounds);
    repaint();
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.isKeyCode (juce::KeyPress::escapeKey)
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
        && currentView != synthView)
    {
        showView (synthView);
        return true;
    }

    if (! mods.isCommandDown())
        return false;

    const auto character = key.getTextCharacter();
    const auto code = key.getKeyCode();
    const auto is = [&] (juce::juce_wchar c) { return character == c || code == (int) c; };

    const auto current = std::find_if (displayScaleSteps.begin(), displayScaleSteps.end(),
                                       [this] (float step) { return juce::approximatelyEqual (step, displayScale); });
    const auto index = (int) std::distance (displayScaleSteps.begin(), current);
    const auto count = (int) displayScaleSteps.size();

    if (is ('+') || is ('='))
    {
        if (current != displayScaleSteps.end() && index + 1 < count)
            setDisplayScale (displayScaleSteps[(size_t) index + 1]);

        return true;
    }

    if (is ('-') || is ('_'))
    {
        if (current != displayScaleSteps.end() && index > 0)
            setDisplayScale (displayScaleSteps[(size_t) index - 1]);

        return true;
    }

    if (is ('0'))
    {
        setDisplayScale (1.0f);
        return true;
    }

    return false;
}

void Editor::timerCallback()
{
    // The displays' timers, started one after another as the editor was
    // built, are brought into step once, from this first tick: the idle
    // editor then wakes the process once per interval, not once per timer.
    if (! timersInStep)
    {
        bringTimersIntoStep (*this);
        timersInStep = true;
    }

    footer.setSampleRate (processor.getSampleRate());
    footer.setVoices (1);
    footer.setCpuPercent (processor.cpuLoadPercent.load (std::memory_order_relaxed));

    const bool dirty = processor.presetDirty.load();

    if (dirty != lastPresetDirty)
    {
        lastPresetDirty = dirty;
        refreshPresetStrip();
    }
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    // A click on something that takes no keys gives them to the editor (so
    // that the scale keys work), unless they stay within what the click
    // landed in: a panel of the editor around a label, or a field that the
    // click opened. A control elsewhere that holds them loses them: an open
    // text field then commits.
    const auto* clicked = e.eventComponent;

    // Under a window manager the host's window takes the focus on every
    // click, away from the editor's window inside it: the editor's window
    // takes it back, or the keys (and the editor's menus, which close when
    // the process has no focus) would stay with the host.
    if (auto* peer = getPeer())
        peer->grabFocus();

    if (clicked != nullptr && clicked->getWantsKeyboardFocus())
        return;

    // While a dialog of the editor is open (the name dialog) a click can only
    // land in it or on the layer behind it, and the keys stay with it.
    if (openDialogWindow() != nullptr)
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == this)
        return;

    // The click itself moved the keys (a field that it opened): they stay.
    if (focused != settledFocus.get())
        return;

    if (focused != nullptr && isParentOf (focused) && clicked != nullptr
        && (focused == clicked || focused->isParentOf (clicked)))
        return;

    grabKeyboardFocus();
}

namespace
{
    // JUCE hands the keys to the first control of a panel when the focused
    // component goes away (a closed view, a deleted text field) or when a
    // click lands on a panel that takes none. In the editor nothing is
    // handed on like that: the keys go up to the nearest component that
    // takes them itself, the editor at the latest.
    struct NoDefaultFocusTraverser final : juce::KeyboardFocusTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    };
} // namespace

void Editor::globalFocusChanged (juce::Component* focused)
{
    settledFocus = focused;

    keepKeysInDialog();
}

std::unique_ptr<juce::ComponentTraverser> Editor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultFocusTraverser>();
}

// The keys came to the editor, or to something in it, as they do when its
// window gets them back: JUCE tells of it at once this way, before a key
// can arrive, and only later through globalFocusChanged.
void Editor::focusGained (juce::Component::FocusChangeType)
{
    keepKeysInDialog();
}

void Editor::focusOfChildComponentChanged (juce::Component::FocusChangeType)
{
    keepKeysInDialog();
}

//==============================================================================
void Editor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void Editor::paintOverChildren (juce::Graphics& g)
{
    if (grainTexture.isNull())
        grainTexture = makeGrainTexture();

    g.setOpacity (1.0f);
    g.setTiledImageFill (grainTexture, 0, 0, 1.0f);
    g.fillRect (getLocalBounds());
}

juce::Image Editor::makeGrainTexture()
{
    juce::Image image (juce::Image::ARGB, grainSize, grainSize, true, juce::NativeImageType());
    juce::Random random (grainSeed);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < grainSize; ++y)
    {
        for (int x = 0; x < grainSize; ++x)
        {
            const auto colour = (juce::uint8) random.nextInt (7);
            const auto alpha = (juce::uint8) random.nextInt (10);

            // Raw bytes into the premultiplied data, as they are.
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            pixel->setARGB (alpha, colour, colour, colour);
        }
    }

    return image;
}

//==============================================================================
void Editor::resized()
{
    takeScaleFromSize();
    layoutContent();

    header.setBounds (headerBounds);
    footer.setBounds (footerBounds);

    if (canvas != nullptr)
        canvas->setBounds (canvasBounds);

    if (browse != nullptr)
        browse->setBounds (browseBounds);

    matrixSlideOut.setBounds (matrixSlideOutBounds);
    settingsPanel.setBounds (settingsPanelBounds);
}

//==============================================================================
const presets::Catalogue::Entry* Editor::entryAt (int position) const
{
    int count = 0;

    for (const auto& category : catalogue.categories)
        for (const auto& entry : category.entries)
            if (++count == position)
                return &entry;

    return nullptr;
}

void Editor::selectPresetByIndex (int index)
{
    const auto n = catalogue.totalEntries();

    if (catalogue.categories.empty() || n <= 0)
        return;

    const auto i = index < 1 ? 1 : juce::jmin (index, n);
    const auto* entry = entryAt (i);

    if (entry == nullptr)
        return;

    if (! entry->available)
        return;   // a factory entry that does not load changes nothing

    const auto xml = presets::readFactoryPreset (entry->xml, processor.apvts);

    if (xml == nullptr || ! processor.applyStateXml (*xml))
        return;

    currentPresetIndex = i;
    processor.setPresetInfo (entry->displayName, "factory:" + entry->xml);
    refreshPresetStrip();
}

void Editor::selectPresetById (const juce::String& id)
{
    syncPresetIndex (id);
    processor.setPresetInfo (displayNameForId (id), "factory:" + id);
    refreshPresetStrip();
}

void Editor::syncPresetIndex (const juce::String& id)
{
    int count = 0;

    for (const auto& category : catalogue.categories)
    {
        for (const auto& entry : category.entries)
        {
            ++count;

            if (entry.xml == id)
            {
                currentPresetIndex = count;
                return;
            }
        }
    }
}

juce::String Editor::displayNameForId (const juce::String& id) const
{
    for (const auto& category : catalogue.categories)
        for (const auto& entry : category.entries)
            if (entry.xml == id)
                return entry.displayName;

    return {};
}

void Editor::refreshPresetStrip()
{
    const auto count = juce::jmax (1, catalogue.totalEntries());
    header.presetStrip.setPresetPosition (currentPresetIndex, count);

    juce::String name;

    {
        const juce::ScopedLock lock (processor.presetLock);
        name = processor.presetName;
    }

    if (name.isEmpty())
        if (const auto* entry = entryAt (currentPresetIndex))
            name = entry->displayName;

    // What the strip shows is what the timer compares with: an action that
    // cleared the flag must not hide the next change from it.
    lastPresetDirty = processor.presetDirty.load();

    if (lastPresetDirty && name.isNotEmpty())
        name += widgets::PresetNavStrip::modifiedMarker;

    header.presetStrip.setPresetName (name);
}

void Editor::renamePreset (const juce::String& name)
{
    {
        const juce::ScopedLock lock (processor.presetLock);
        processor.presetName = name;
    }

    refreshPresetStrip();
}

//==============================================================================
void Editor::savePreset (bool askForName)
{
    const auto folder = userPresetFolder();

    juce::String name;

    {
        const juce::ScopedLock lock (processor.presetLock);
        name = processor.presetName;
    }

    if (name.isEmpty())
        name = "untitled";

    if (! askForName)
    {
        writePresetFile (folder, name);
        return;
    }

    saveDialogFolder = folder;
    saveDialog = makeDialog ("Save preset", "Name your preset");
    saveDialog->addTextEditor ("name", name, "Preset name:");
    saveDialog->getTextEditor ("name")->setInputRestrictions (VorlapsAudioProcessor::maxPresetNameLength);
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The keys belong to the name field, with the proposed name selected so
    // that typing replaces it.
    openDialog (&Editor::saveDialog, [this] (int result) { saveDialogFinished (result); });
}

std::unique_ptr<EditorDialog> Editor::makeDialog (const juce::String& title, const juce::String& message)
{
    // The dialog lies inside the editor, centred over it as it grows: no
    // window manager places it elsewhere, and the keys never leave the
    // editor's window.
    return std::make_unique<EditorDialog> (title, message, *this);
}

template <typename Dialog>
void Editor::openDialog (std::unique_ptr<Dialog> Editor::* slot, std::function<void (int)> finished)
{
    // Laid out before it lay in the content (a chooser builds its own), the
    // dialog is centred over the editor again.
    auto* dialog = (this->*slot).get();
    content.addChildComponent (*dialog);
    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());

    // The answer counts only while the editor and this very dialog still exist.
    dialog->open (dialogLayer, [safe = juce::Component::SafePointer<Editor> (this), slot, dialog,
                                finished = std::move (finished)] (int result)
                  {
                      if (safe != nullptr && (safe.getComponent()->*slot).get() == dialog)
                          finished (result);
                  });
}

void Editor::showNotice (const juce::String& title, const juce::String& message)
{
    notice = makeDialog (title, message);
    notice->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    // Once it is closed the keys come back to the editor.
    openDialog (&Editor::notice, [this] (int)
                {
                    notice.reset();
                    takeKeysBack();
                });
}

void Editor::keepKeysInDialog()
{
    auto* dialog = openDialogWindow();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (keepingKeysInDialog || dialog == nullptr || ! dialog->isShowing() || focused == nullptr
        || focused == dialog || dialog->isParentOf (focused))
        return;

    // Handing them over may move them through the editor on the way (a
    // dialog with nothing that takes keys gives them to its parents): that
    // asks nothing more.
    const juce::ScopedValueSetter<bool> keeping (keepingKeysInDialog, true);

    if (focused == this || isParentOf (focused))
        dialog->grabKeyboardFocus();
}

void Editor::saveDialogFinished (int result)
{
    juce::String name;

    if (result == 1 && saveDialog != nullptr)
        name = saveDialog->getTextEditorContents ("name").trim();

    // The dialog goes and the keys come back before the write, which may
    // ask a question of its own.
    saveDialog.reset();
    takeKeysBack();

    if (name.isNotEmpty())
        writePresetFile (saveDialogFolder, name);
}

void Editor::takeKeysBack()
{
    if (! isShowing())
        return;

    if (auto* peer = getPeer())
        peer->grabFocus();

    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

bool Editor::writePresetFile (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (presetFileName (name) + ".xml");

    juce::String source;

    {
        const juce::ScopedLock lock (processor.presetLock);
        source = processor.presetSource;
    }

    // The current preset's own file is saved over without asking; any other
    // preset's file only when the user agrees.
    const bool ownFile = source.startsWith ("user:") && juce::File (source.substring (5)) == file;

    if (file.exists() && ! ownFile && confirmReplace)
    {
        confirmReplace (file, [safe = juce::Component::SafePointer<Editor> (this), file, name] (bool replace)
                        {
                            if (safe == nullptr)
                                return;

                            safe->takeKeysBack();

                            if (replace)
                                safe->writeConfirmed (file, name);
                        });
        return false;
    }

    return writeConfirmed (file, name);
}

bool Editor::writeConfirmed (const juce::File& file, const juce::String& name)
{
    auto xml = processor.captureStateXml();

    if (xml == nullptr)
        return false;

    if (! presets::writePresetFile (file, *xml, name))
    {
        // The preset keeps its identity and its modified mark: nothing was saved.
        if (reportSaveFailure)
            reportSaveFailure (file);

        return false;
    }

    processor.setPresetInfo (name, "user:" + file.getFullPathName());
    refreshPresetStrip();
    return true;
}

void Editor::loadPresetFromFile()
{
    const auto folder = userPresetFolder();

    if (! systemFileDialog)
    {
        fileDialog = std::make_unique<PresetFileDialog> (folder, *this);
        openDialog (&Editor::fileDialog, [this] (int result) { fileDialogFinished (result); });
        return;
    }

    auto chooser = std::make_shared<juce::FileChooser> ("Load Vorlaps preset", folder, "*.xml");

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<Editor> (this), chooser] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->loadPresetFile (fc);
                          });
}

void Editor::fileDialogFinished (int result)
{
    const auto file = result == PresetFileDialog::loadResult ? fileDialog->getChosenFile() : juce::File();

    // The chooser goes and the keys come back before the load, which may
    // report a failure in a dialog of its own.
    fileDialog.reset();
    takeKeysBack();
    loadPresetFile (file);
}

void Editor::loadPresetFile (const juce::FileChooser& chooser)
{
    loadPresetFile (chooser.getResult());
}

void Editor::loadPresetFile (const juce::File& file)
{
    if (file == juce::File())
        return;

    const auto read = safexml::readFile (file);
    juce::String reason = safexml::describe (read.problem);

    if (read.xml != nullptr && ! presets::holdsPreset (*read.xml, processor.apvts))
        reason = "It holds no Vorlaps parameters.";

    if (reason.isEmpty() && ! processor.applyStateXml (*read.xml))
        reason = safexml::describe (safexml::Problem::tooMany);

    if (reason.isNotEmpty())
    {
        if (reportLoadFailure)
            reportLoadFailure (file, reason);

        return;
    }

    const auto& xml = *read.xml;

    const auto name = xml.hasAttribute ("displayName") ? xml.getStringAttribute ("displayName")
                                                        : file.getFileNameWithoutExtension();

    processor.setPresetInfo (name, "user:" + file.getFullPathName());
    refreshPresetStrip();
}

juce::String Editor::loadFailureMessage (const juce::File& file, const juce::String& reason)
{
    return "The preset could not be loaded from\n" + file.getFullPathName() + "\n" + reason;
}

} // namespace vorlaps::ui
