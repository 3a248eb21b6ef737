/*
 * Shows the preset navigation strip: previous and next arrow buttons, a position line above the
 * preset name, and a browse button. A left press on the name row opens an inline rename field, and
 * a right press opens a menu of save, load and folder actions. Every action leaves through an
 * optional std::function, called through call so that an unset one is skipped. The owner pushes
 * position and name in with setPresetPosition and setPresetName. renameEditor exists only while a
 * rename is open, and while it does, paint leaves the name undrawn and resized places the field
 * over the name row. The field is always torn down through removeRenameEditor, which first
 * detaches its callbacks.
 */
#include "ui/panels/PresetNavStrip.h"

#include "processor/PluginProcessor.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/PopupMenus.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui::widgets
{

// Suffix stripped from the name when a rename starts, so it never reaches the edited text.
const juce::String PresetNavStrip::modifiedMarker { " *" };

namespace
{
    constexpr int nameGap = 8;
    constexpr int browseGap = 8;
    constexpr int browseWidth = 96;

    // Calls the callback only when it is set, forwarding any arguments. An empty std::function is
    // silently skipped.
    template <typename Callback, typename... Args>
    void call (const Callback& callback, Args&&... args)
    {
        if (callback)
            callback (std::forward<Args> (args)...);
    }
} // namespace

//==============================================================================
PresetNavStrip::ArrowButton::ArrowButton (int d, const juce::String& name)
    : juce::Button (name), direction (d)
{
    // Arrows can be reached and pressed from the keyboard, unlike presses on the strip itself.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Direction 0 is previous, and any other value is next. This also decides which way the
    // chevron points.
    setTitle (direction == 0 ? "Previous preset" : "Next preset");
}

void PresetNavStrip::ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool focused = hasKeyboardFocus (false);

    // Hover, press or focus draw the shared chip background. At rest, only a faint fill and
    // outline are drawn.
    if (highlighted || down || focused)
    {
        paintChipBackground (g, { 0.0f, 0.0f, w, h }, highlighted, down, false, focused, isEnabled());
    }
    else
    {
        g.setColour (Palette::surface.withAlpha ((juce::uint8) 0x1A));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
        g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);
    }

    // The chevron is inset 8 px on every side. For a 24x36 button, bw = 8 and bh = 20, so the
    // previous chevron runs (16,8) to (8,18) to (16,28).
    const auto bw = juce::jmax (w - 16.0f, 0.0f);
    const auto bh = juce::jmax (h - 16.0f, 0.0f);

    juce::Path chevron;

    if (direction == 0)
    {
        chevron.startNewSubPath (8.0f + bw, 8.0f);
        chevron.lineTo (8.0f, 8.0f + bh / 2.0f);
        chevron.lineTo (8.0f + bw, 8.0f + bh);
    }
    else
    {
        chevron.startNewSubPath (8.0f, 8.0f);
        chevron.lineTo (8.0f + bw, 8.0f + bh / 2.0f);
        chevron.lineTo (8.0f, 8.0f + bh);
    }

    // Disabled wins over hover. A hovered arrow is also stroked thicker below.
    g.setColour (! isEnabled() ? Palette::textDisabled : highlighted ? Palette::textBright : Palette::textPrimary);
    g.strokePath (chevron, juce::PathStrokeType (highlighted ? 1.5f : 1.25f, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

//==============================================================================
PresetNavStrip::BrowseButton::BrowseButton (const juce::String& name)
    : juce::Button (name)
{
}

void PresetNavStrip::BrowseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Fill alpha is 56 when pressed, 41 when hovered and 0 at rest, which leaves only the outline.
    const juce::uint8 alpha = down ? 56 : highlighted ? 41 : 0;
    g.setColour (Palette::accent.withAlpha (alpha));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const bool focused = hasKeyboardFocus (false);
    // Focus is shown by a brighter outline that is 2 px wide instead of 1.5 px.
    g.setColour (focused ? Palette::accentBright : Palette::accent);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f,
                            focused ? 2.0f : 1.5f);

    g.setColour ((down || highlighted) ? Palette::textBright : Palette::accentPale);
    g.setFont (makeFont (6));
    // Passing through styledText upper-cases the text for label style 6. The text is already
    // upper-case here.
    g.drawText (styledText (6, "BROWSE"), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
PresetNavStrip::PresetNavStrip()
{
    // Presses on the strip itself rename or open the menu; they take no focus.
    setMouseClickGrabsKeyboardFocus (false);

    // Browse takes keyboard focus, while the strip itself does not take it on click.
    browseButton.setWantsKeyboardFocus (true);
    browseButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    browseButton.setTitle ("Browse presets");

    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (browseButton);

    // Each button forwards to its callback, and an unset callback makes the press do nothing.
    prevButton.onClick = [this] { call (onPrevious); };
    nextButton.onClick = [this] { call (onNext); };
    browseButton.onClick = [this] { call (onBrowse); };

    setTooltip (juce::String (juce::CharPointer_UTF8 ("Click name to rename \xc2\xb7 right-click for Save / Load / Reveal folder")));
    // Default size. The owner may set other bounds, and resized and paint work from the current
    // ones.
    setSize (372, 36);
}

PresetNavStrip::~PresetNavStrip()
{
    // Removes the field with its callbacks detached first, so tearing it down cannot commit into a
    // strip being destroyed.
    removeRenameEditor();
}

void PresetNavStrip::setPresetPosition (int index, int count)
{
    // Stored as given, with no range check. The numbers appear only in positionText.
    presetIndex = index;
    presetCount = count;
    repaint();
}

void PresetNavStrip::setPresetName (juce::String name)
{
    presetName = std::move (name);
    repaint();
}

juce::String PresetNavStrip::positionText() const
{
    // %02d pads to two digits: index 3 of 12 gives "PRESET 03 / 12". Values of 100 or more print
    // in full.
    return juce::String::formatted ("PRESET %02d / %02d", presetIndex, presetCount).toUpperCase();
}

juce::Rectangle<int> PresetNavStrip::nameArea() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Text starts after the left arrow and the gap, clamped to the width.
    const auto textX = juce::jmin (w, arrowWidth + nameGap);
    const auto top = h - h / 2;
    // The name row is the lower part: for a height of 36 it starts at 18. Its width runs up to the
    // right part and never goes below 0.
    return { textX, top, juce::jmax (0, w - rightPartWidth - textX), h - top };
}

//==============================================================================
void PresetNavStrip::resized()
{
    auto area = getLocalBounds();
    const auto h = getHeight();

    // Each removal is clamped to what is left, so a narrow strip gives smaller pieces rather than
    // negative ones.
    prevButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), arrowWidth)));
    area.removeFromLeft (juce::jmin (area.getWidth(), nameGap));

    // The name column is everything left of the right part, which holds the next arrow, a gap and
    // browse.
    const auto names = area.removeFromLeft (area.getWidth() - rightPartWidth);

    if (renameEditor != nullptr)
        renameEditor->setBounds (names.getX(), h - h / 2, names.getWidth(), h / 2);

    nextButton.setBounds (area.removeFromLeft (juce::jmin (rightPartWidth, arrowWidth)));
    area.removeFromLeft (juce::jmin (area.getWidth(), browseGap));

    const auto browse = area.removeFromLeft (juce::jmin (area.getWidth(), browseWidth));
    // Browse is inset 4 px top and bottom, and its height never goes below 0.
    browseButton.setBounds (browse.getX(), 4, browse.getWidth(), juce::jmax (h - 8, 0));
}

void PresetNavStrip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto textX = juce::jmin (w, arrowWidth + nameGap);
    const auto textWidth = w - textX - rightPartWidth;
    const auto topHeight = h / 2;
    const auto bottomHeight = h - topHeight;

    g.setColour (Palette::textSecondary);
    g.setFont (makeFont (6));
    // The final true shortens a position line that does not fit with an ellipsis rather than
    // cutting it.
    g.drawText (styledText (6, positionText()), textX, 0, textWidth, topHeight,
                juce::Justification::centredLeft, true);

    // The name is not drawn while the field is open, so no text shows under the field.
    if (renameEditor == nullptr)
    {
        g.setColour (Palette::textBright);
        g.setFont (makeFont (3));
        g.drawText (presetName, textX, topHeight, textWidth, bottomHeight, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void PresetNavStrip::mouseDown (const juce::MouseEvent& e)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto textX = juce::jmin (w, arrowWidth + nameGap);
    const auto x = e.getPosition().x;
    const auto y = e.getPosition().y;

    // Only the name row reacts. Presses on the position line or beside it are ignored, and the
    // buttons are children that get their own presses.
    if (! (x >= textX && x < w - rightPartWidth && y >= h - h / 2 && y < h))
        return;

    // A right press opens the menu, and any other press starts a rename.
    if (e.mods.isRightButtonDown())
        showPresetMenu();
    else
        beginRename();
}

juce::PopupMenu PresetNavStrip::buildPresetMenu() const
{
    juce::PopupMenu menu;
    // The item ids must be non-zero, because 0 is the result of a dismissed menu and falls to the
    // default in handleMenuResult.
    menu.addItem (saveItem, "Save preset");
    menu.addItem (saveAsItem, juce::String (juce::CharPointer_UTF8 ("Save preset as\xe2\x80\xa6")));
    menu.addSeparator();
    menu.addItem (loadFromFileItem, juce::String (juce::CharPointer_UTF8 ("Load preset from file\xe2\x80\xa6")));
    menu.addSeparator();
    menu.addItem (revealFolderItem, "Reveal user preset folder");
    return menu;
}

void PresetNavStrip::showPresetMenu()
{
    // Capturing this raw is covered by showMenuFor, which calls back only while the strip still
    // exists.
    showMenuFor (buildPresetMenu(), *this, [this] (int result) { handleMenuResult (result); });
}

void PresetNavStrip::handleMenuResult (int result)
{
    switch (result)
    {
        case saveItem:          call (onSave); break;
        case saveAsItem:        call (onSaveAs); break;
        case loadFromFileItem:  call (onLoadFromFile); break;
        case revealFolderItem:  call (onRevealFolder); break;
        // Dismissal (0) and any unknown id do nothing.
        default: break;
    }
}

//==============================================================================
void PresetNavStrip::beginRename()
{
    // A rename already open is dropped without committing, and its field is replaced.
    removeRenameEditor();

    auto editor = std::make_unique<juce::TextEditor>();

    auto text = presetName;
    // Strips the marker, for example "Pad *" becomes "Pad".
    if (text.endsWith (modifiedMarker))
        text = text.dropLastCharacters (modifiedMarker.length());

    editor->setFont (makeFont (3));
    editor->setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    editor->setColour (juce::TextEditor::textColourId, Palette::textBright);
    editor->setColour (juce::TextEditor::outlineColourId, Palette::accent);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    editor->setColour (juce::CaretComponent::caretColourId, Palette::accent);
    editor->setIndents (2, 0);
    // Typing stops at the longest name a save leaves room for; a longer name
    // the preset already has stays whole.
    editor->setInputRestrictions (VorlapsAudioProcessor::maxPresetNameLength);
    // false: filling the field sends no change notification.
    editor->setText (text, false);

    // Both Return and focus loss commit, so a Return followed by the focus loss it causes reaches
    // commitRename twice. The null check there stops the second commit.
    editor->onReturnKey = [this] { commitRename(); };
    editor->onFocusLost = [this] { commitRename(); };
    editor->onEscapeKey = [this] { cancelRename(); };

    renameEditor = std::move (editor);
    addAndMakeVisible (*renameEditor);
    // Only resized gives the field its bounds, so it must run after the field is added.
    resized();
    repaint();

    // Everything is selected so that typing replaces the old name at once.
    renameEditor->selectAll();
    renameEditor->grabKeyboardFocus();
}

void PresetNavStrip::commitRename()
{
    // Ignores a commit when no field is open, for example a second commit after the first has
    // removed it.
    if (renameEditor == nullptr)
        return;

    // Trimmed, so a name made only of spaces counts as empty.
    const auto text = renameEditor->getText().trim();

    // The field goes first, so that a callback that lays the strip out or
    // sets the name again finds the showing state.
    removeRenameEditor();

    // An empty name keeps the old one and does not call onRename.
    if (text.isNotEmpty())
    {
        // Stores the name without the marker. The owner may set it again through setPresetName.
        presetName = text;
        call (onRename, text);
    }

    // Re-lays out and repaints so the name is drawn again in place of the field.
    resized();
    repaint();
}

void PresetNavStrip::cancelRename()
{
    if (renameEditor == nullptr)
        return;

    // Cancelling changes neither presetName nor calls onRename.
    removeRenameEditor();
    resized();
    repaint();
}

void PresetNavStrip::removeRenameEditor()
{
    // Cleared before it is deleted: deleting a focused field may report a
    // loss of focus, which must then find no field to commit.
    if (auto field = std::move (renameEditor))
    {
        // Each callback is cleared before removal so that focus lost during removal or deletion
        // calls nothing.
        field->onReturnKey = nullptr;
        field->onFocusLost = nullptr;
        field->onEscapeKey = nullptr;
        // Only detaches the field. The local unique_ptr deletes it when this block ends.
        removeChildComponent (field.get());
    }
}

} // namespace vorlaps::ui::widgets
