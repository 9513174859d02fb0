/*
 * Checks that setMenuBarAboveContent puts a menu bar above a 900 x 510 content component without
 * shrinking it, and that the window's resizability follows the flag passed in, for both fixed and
 * resizable content.
 */
#include "plugin/StandaloneWindow.h"

#include <gtest/gtest.h>

namespace
{
    class TransportMenuStub : public juce::MenuBarModel
    {
    public:
        juce::StringArray getMenuBarNames() override { return {"Transport"}; }
        juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
        void menuItemSelected(int, int) override {}
    };
}

// The menu bar adds to the window: the plug-in window inside keeps its whole size, and the frame
// is resizable only when the plug-in window is.
TEST(StandaloneWindow, theMenuBarAddsToTheWindowAndTheContentKeepsItsSize)
{
    for (bool contentIsResizable : {false, true})
    {
        SCOPED_TRACE(contentIsResizable ? "resizable content" : "fixed content");
        juce::DocumentWindow window("Larkmoor", juce::Colours::black, juce::DocumentWindow::closeButton);
        auto* content = new juce::Component();
        content->setSize(900, 510);
        window.setContentOwned(content, true);
        // The window starts resizable, so the check below shows that the call also turns resizing
        // off for fixed content.
        window.setResizable(true, false);

        TransportMenuStub menu;
        StandaloneWindow::setMenuBarAboveContent(window, &menu, contentIsResizable);

        EXPECT_EQ(content->getWidth(), 900);
        EXPECT_EQ(content->getHeight(), 510);
        auto* bar = window.getMenuBarComponent();
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->getHeight(), 0);
        EXPECT_GE(content->getY(), bar->getBottom()) << "nothing of the plug-in window lies under the menu bar";
        EXPECT_EQ(window.isResizable(), contentIsResizable);

        // Passing nullptr takes the bar away while menu still exists: menu is declared after
        // window, so it is destroyed first at the end of each round.
        StandaloneWindow::setMenuBarAboveContent(window, nullptr, contentIsResizable);
    }
}
