#include "ui/Editor.h"

#include "ui/DisplayScale.h"
#include "ui/UserPresetFolder.h"
#include "ui/look/Palette.h"
#include "ui/widgets/EditorRequestHook.h"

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

    content.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    canvas = std::make_unique<views::SingleCanvasView> (processor);
    canvas->onOpenMatrix = [this] { showView (matrixView); };

    browse = std::make_unique<widgets::BlankPanel> ("browser");
    browse->setWantsKeyboardFocus (true);

    content.addAndMakeVisible (*canvas);
    content.addChildComponent (*browse);
    content.addChildComponent (matrixSlideOut);
    matrixSlideOut.setWantsKeyboardFocus (true);

    content.addChildComponent (settingsPanel);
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

    matrix::editorRequestHook() = RequestHandler { this };

    lastPresetDirty = processor.presetDirty.load();
    showView (synthView);
    startTimer (timerIntervalMs);
}

Editor::~Editor()
{
    stopTimer();
    removeMouseListener (this);
    setLookAndFeel (nullptr);

    // Another editor may have taken the hook over since; that one keeps it.
    auto& hook = matrix::editorRequestHook();

    if (const auto* handler = hook.target<RequestHandler>(); handler != nullptr && handler->editor == this)
        hook = nullptr;
}

void Editor::RequestHandler::operator() (int) const
{
    editor->showView (matrixView);
}

//==============================================================================
void Editor::showView (int view)
{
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
    footer.setSampleRate (processor.getSampleRate());
    footer.setVoices (1);
    footer.setCpuPercent (processor.cpuLoadPercent.load (std::memory_order_relaxed));

    const bool dirty = processor.presetDirty.load();

    if (dirty != lastPresetDirty)
        lastPresetDirty = dirty;
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    // A click on something that takes no keys gives them to the editor, so
    // that the scale keys work, unless a control of the editor holds them.
    if (e.eventComponent != nullptr && e.eventComponent->getWantsKeyboardFocus())
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || (focused != this && ! isParentOf (focused)))
        grabKeyboardFocus();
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

} // namespace vorlaps::ui
