// The pop-up menus of the synth page's knobs and source chips are drawn in
// the editor's look and feel (its menu font, text style 3), as its drop-down
// lists are, and a sub-menu shows one arrow: the menu's own.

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
        }

        void TearDown() override
        {
            closeMenus();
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
        pumpMessages (2);

        auto* shown = openMenuLook();
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown, &look);
        EXPECT_EQ (shown->getPopupMenuFont().getHeight(), makeFont (3).getHeight());
        closeMenus();
    }
}

TEST_F (PopupMenuLook, ASubMenuTitleCarriesNoArrowOfItsOwn)
{
    const auto menu = knob.buildContextMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto text = it.getItem().text.trimEnd();
        EXPECT_FALSE (text.endsWith (juce::String::fromUTF8 ("\xe2\x96\xb8")) || text.endsWith (">")) << text;
    }
}
