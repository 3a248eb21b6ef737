// The pop-up menus of the synth page's knobs and source chips are drawn in
// the editor's look and feel (its menu font, text style 3), as its drop-down
// lists are, and a sub-menu shows one arrow.

#include "WidgetTestSupport.h"

#include "ui/Editor.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/SourceChip.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using namespace vorlaps::ui::widgets;

namespace
{
    class PopupMenuLook : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            tolerateX11Errors();
            closeMenus();
            page.setLookAndFeel (&look);
            page.setSize (400, 300);
            page.addAndMakeVisible (knob);
            page.addAndMakeVisible (chip);
            knob.setModulationSources ({ "Velocity", "LFO 1" }, [] (int) { return true; });
            chip.tree = &processor.apvts;

            // As in the editor, the menus belong to a focused window of this
            // process: without one, a menu closes itself at its first check
            // of where the focus is.
            putOnDesktop (page);
        }

        void TearDown() override
        {
            closeMenus();
            page.removeFromDesktop();
            page.setLookAndFeel (nullptr);
        }

        // The look and feel of the menu window that is open now.
        juce::LookAndFeel* openMenuLook() const
        {
            if (openMenus() != 1)
                return nullptr;

            auto* window = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            return window != nullptr ? &window->getLookAndFeel() : nullptr;
        }

        VorlapsAudioProcessor processor;
        Editor::VorlapsLookAndFeel look;
        juce::Component page;
        KnobWidget knob { 1, false, false };
        SourceChip chip { "modwheel", "MOD W" };
    };
} // namespace

TEST_F (PopupMenuLook, KnobAndSourceChipMenusUseTheEditorsLook)
{
    const struct { const char* what; std::function<void()> open; } menus[] {
        { "knob", [this] { knob.showContextMenu(); } },
        { "source chip", [this] { chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
    };

    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.what);
        m.open();
        // Long enough for the menu's own timer to look at the focus a few times.
        pumpFor (200);

        auto* shown = openMenuLook();
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown, &look);
        EXPECT_EQ (shown->getPopupMenuFont().getHeight(), makeFont (3).getHeight());
        closeMenus();
    }
}

TEST_F (PopupMenuLook, ASubMenuShowsOneArrow)
{
    // The item as the menu draws it, with and without JUCE's own sub-menu arrow.
    auto drawn = [this] (const juce::String& text, bool hasSubMenu)
    {
        juce::Image image (juce::Image::ARGB, 240, 24, true);
        juce::Graphics g (image);
        look.drawPopupMenuItem (g, { 0, 0, 240, 24 }, false, true, false, false, hasSubMenu, text, {}, nullptr, nullptr);
        return image;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    bool sawTitle = false;
    const auto menu = knob.buildContextMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu == nullptr)
            continue;
        sawTitle = true;
        SCOPED_TRACE (item.text.toStdString());
        // A title that carries its own arrow is drawn as if it had no sub-menu: one arrow, its own.
        EXPECT_TRUE (Editor::VorlapsLookAndFeel::titleCarriesArrow (item.text));
        EXPECT_TRUE (same (drawn (item.text, true), drawn (item.text, false)));
    }
    EXPECT_TRUE (sawTitle);

    // A sub-menu title without an arrow of its own still gets the menu's.
    EXPECT_FALSE (same (drawn ("More", true), drawn ("More", false)));
}
