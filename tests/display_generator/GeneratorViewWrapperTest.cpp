// The generator view wrapper: the page shown for the generator's page index, the background
// pictures, the patch list's height and visible window, the side panel kept in view, the return to
// the top on a new filter and the scroll to the active patch.

#include "GeneratorScreensFixture.h"
#include "app/BinaryResources.h"
#include "display_ui/RenderedWidgets.h"
#include "ui/EmptyPatchListPage.h"
#include "ui/GeneratorViewWrapperComponent.h"
#include "ui/PluginLookAndFeel.h"

using namespace testing_support;

namespace
{
    // Builds the wrapper over the fixture's model of 12 patches with a recording patch list page,
    // sized 900 by 510, the size every pixel and bound check below assumes.
    struct WrapperFixture : GeneratorScreensFixture
    {
        WrapperFixture() : GeneratorScreensFixture(12)
        {
            auto recording = std::make_unique<RecordingPatchListPage>();
            // The raw pointer is taken before the move: afterwards the wrapper owns the page, so
            // `page` is valid only while `wrapper` lives.
            page = recording.get();
            wrapper = std::make_unique<GeneratorViewWrapperComponent>(model, std::move(recording));
            wrapper->setLookAndFeel(&lookAndFeel);
            wrapper->setSize(900, 510);
        }
        // The destructor body runs before the members and the base fixture are destroyed, so the
        // wrapper and the page it owns go first, with the look and feel already detached.
        ~WrapperFixture() override
        {
            wrapper->setLookAndFeel(nullptr);
            wrapper.reset();
        }

        // The tests look at the view only after the pump, so a page change must reach the wrapper
        // through queued messages, not at once.
        void showPage(int index)
        {
            generator->setCurrentPageIndex(index);
            pumpPendingMessages();
        }

        PluginLookAndFeel lookAndFeel;
        RecordingPatchListPage* page = nullptr;
        std::unique_ptr<GeneratorViewWrapperComponent> wrapper;
    };

    // Gives an invalid image when no resource has that name, which is why the callers assert
    // `isValid` before comparing pixels.
    juce::Image resourceImage(const juce::String& name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name.toRawUTF8(), size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom(data, (size_t) size) : juce::Image();
    }
}

TEST_F(WrapperFixture, theGeneratorsPageIndexChoosesThePage)
{
    EXPECT_EQ(wrapper->getViewedComponent(), &wrapper->chooserPage) << "a new generator starts on the chooser";

    // The indices go back and forth and repeat 2, so each change of page is seen from a different
    // previous page.
    const struct
    {
        int index;
        juce::Component* page;
    } cases[] = {
        {1, &wrapper->reviewPage}, {2, page}, {0, &wrapper->chooserPage}, {2, page}, {1, &wrapper->reviewPage}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        showPage(c.index);
        EXPECT_EQ(wrapper->getViewedComponent(), c.page);
        EXPECT_EQ(wrapper->getViewPosition(), juce::Point<int>()) << "a page starts at its top";
        for (juce::Component* other : {(juce::Component*) &wrapper->chooserPage,
                                       (juce::Component*) &wrapper->reviewPage, (juce::Component*) page})
        {
            if (other != c.page)
            {
                EXPECT_FALSE(other->isShowing()) << "only the viewed page is in the view";
            }
        }
    }

    // An index outside 0..2 shows the chooser.
    generator->currentPageIndex = 7;
    // Called directly with index 7 rather than through `showPage`, so no message queue is
    // involved.
    wrapper->setDisplayFromModel(0);
    EXPECT_EQ(wrapper->getViewedComponent(), &wrapper->chooserPage);

    // The patch list page turns up once: showing it again asks for nothing more.
    showPage(2);
    // Counts the flags before the swing message: if that message made the patch list page ask for
    // more, this count would grow.
    const auto flags = page->flags.size();
    generator->sendActionMessage(GeneratorModel::swingChangeMessage);
    pumpPendingMessages();
    EXPECT_EQ(page->flags.size(), flags);
}

TEST_F(WrapperFixture, backgroundPicturesByPageAndAPlainFillWithoutOne)
{
    const struct
    {
        int index;
        const char* name;
    } cases[] = {{0, "bgLarkmoorChoose_png"},
                 {1, "bgLarkmoorEdit_png"},
                 {2, "bgLarkmoorMain_png"},
                 {3, "bgLarkmoorEdit_png"},
                 {-1, "bgLarkmoorEdit_png"}};
    // Index 0 maps to the Choose picture, 2 to Main, and every other index tried (1, 3, -1) to
    // Edit.
    for (const auto& c : cases)
        EXPECT_EQ(GeneratorViewWrapperComponent::backgroundResourceName("Larkmoor", c.index), c.name) << c.index;

    // The view draws its page's picture unscaled at (0, 0), under the page (which paints nothing
    // where it has no child).
    for (int index : {0, 1, 2})
    {
        SCOPED_TRACE(index);
        showPage(index);
        const auto picture = resourceImage(GeneratorViewWrapperComponent::backgroundResourceName("Larkmoor", index));
        ASSERT_TRUE(picture.isValid());
        const auto shot = render(*wrapper);
        // Two corners and a point near the top middle, all inside the 900 by 510 area.
        for (auto point : {juce::Point<int>(3, 3), juce::Point<int>(885, 505), juce::Point<int>(450, 5)})
            EXPECT_TRUE(near(shot.getPixelAt(point.x, point.y), picture.getPixelAt(point.x, point.y)))
                << point.toString();
    }
    const auto choose = resourceImage("bgLarkmoorChoose_png"), edit = resourceImage("bgLarkmoorEdit_png"),
               main = resourceImage("bgLarkmoorMain_png");
    // Samples every fifth pixel, 180 by 102 points, and counts those where Choose differs from
    // Edit and Edit differs from Main; over 100 means one picture cannot pass for another.
    int differing = 0;
    for (int y = 0; y < 510; y += 5)
        for (int x = 0; x < 900; x += 5)
            differing +=
                choose.getPixelAt(x, y) != edit.getPixelAt(x, y) && edit.getPixelAt(x, y) != main.getPixelAt(x, y);
    EXPECT_GT(differing, 100) << "the pictures differ, so the checks above tell them apart";

    // No picture of that name: the whole area is the fill colour.
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g(image);
        // The name matches no resource, so all 60 x 40 = 2400 pixels must be the fill colour.
        GeneratorViewWrapperComponent::paintBackground(g, "bgNoSuchProductMain_png", juce::Colour(0xff123456));
    }
    EXPECT_EQ(countPixels(image, image.getBounds(), [](juce::Colour c) { return c == juce::Colour(0xff123456); }),
              60 * 40);
}

TEST_F(WrapperFixture, thePatchListIsAsTallAsItsRowsAndScrollsWithItsSidePanel)
{
    showPage(2);
    // With 12 patches the page is 17 + 95 x 12 = 1157 high and 891 wide.
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(0, 0, 900 - 9, 17 + 95 * 12));
    EXPECT_EQ(page->visibleTop, 0);
    EXPECT_EQ(page->visibleHeight, 660) << "the visible window is 660 high whatever the view's height";
    ASSERT_FALSE(page->flags.empty());
    EXPECT_FALSE(page->flags.back()) << "shown at the top";

    // The side panel follows the scroll: at 300 it sits at 17 + 300 = 317, keeping its offset from
    // the visible top.
    wrapper->setViewPosition(0, 300);
    EXPECT_EQ(page->visibleTop, 300);
    EXPECT_EQ(page->sidePanel.getPosition(), juce::Point<int>(15, 317));
    EXPECT_EQ(page->sidePanel.getWidth(), 350) << "only moved";
    EXPECT_TRUE(page->flags.back()) << "scrolled away from the top";

    wrapper->setViewPosition(0, 0);
    EXPECT_EQ(page->sidePanel.getPosition(), juce::Point<int>(15, 17));
    EXPECT_FALSE(page->flags.back());

    // The chooser and review pages are the view's size and never scroll; moving over them asks the
    // patch list for nothing.
    showPage(1);
    EXPECT_EQ(wrapper->reviewPage.getBounds(), juce::Rectangle<int>(0, 0, 900, 510));
    EXPECT_EQ(wrapper->chooserPage.getBounds(), juce::Rectangle<int>(0, 0, 900, 510));
    // On the review page a scroll must add no flags to the patch list page.
    const auto flags = page->flags.size();
    wrapper->setViewPosition(0, 50);
    EXPECT_EQ(page->flags.size(), flags);
}

TEST_F(WrapperFixture, aNewFilterReturnsToTheTopAndTheListFollowsTheNumberOfPatches)
{
    showPage(2);
    // The page is 1157 high and the view 510, so 600 is within the scroll range.
    wrapper->setViewPosition(0, 600);
    ASSERT_EQ(wrapper->getViewPositionY(), 600);

    // Only two patches pass the new filter: the list shrinks to the view's height.
    generator->setSearchString("Patch 1");
    pumpPendingMessages();
    // 17 + 3 x 95 = 302 is less than the view's 510, so the page height is clamped up to the view.
    ASSERT_EQ(generator->getAvailablePatchModels().size(), 3) << "Patch 1, 10 and 11";
    EXPECT_EQ(wrapper->getViewPositionY(), 0);
    EXPECT_EQ(page->visibleTop, 0);
    EXPECT_FALSE(page->flags.back());
    EXPECT_EQ(page->getHeight(), 510) << "17 + 3 x 95 is less than the view";

    generator->setSearchString("no such patch");
    pumpPendingMessages();
    EXPECT_EQ(page->getHeight(), 510) << "with no patch the list is exactly as tall as the view";
    EXPECT_EQ(wrapper->getVerticalScrollBar().isVisible(), false);
}

TEST_F(WrapperFixture, scrollsToTheActivePatchOnRequestOnThePatchPageOnly)
{
    auto* active = generator->patchModels[5];
    generator->setActivePatchModel(active);
    showPage(2);

    const struct
    {
        const char* name;
        int tileY;
        int expectedTop;
    } cases[] = {{"the first row stays at the top", 17, 0}, {"a lower row", 500, 463}, {"no tile", -1, 463}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.tileY >= 0)
            page->tileY[active] = c.tileY;
        else
            page->tileY.clear();
        // `signalThatUiOpens` is the request to scroll to the active patch.
        generator->signalThatUiOpens();
        pumpPendingMessages();
        EXPECT_EQ(wrapper->getViewPositionY(), c.expectedTop);
    }

    // On the chooser the request only refreshes the page.
    showPage(0);
    page->tileY[active] = 500;
    generator->signalThatUiOpens();
    pumpPendingMessages();
    // The request does not move the generator to the patch page; it stays on index 0.
    EXPECT_EQ(generator->currentPageIndex, 0);
    EXPECT_EQ(wrapper->getViewedComponent(), &wrapper->chooserPage);
    EXPECT_EQ(wrapper->getViewPositionY(), 0);
}

namespace
{
    struct EmptyPageFixture : GeneratorScreensFixture
    {
        // Ten patches, matching the ten entries of the expected array below.
        EmptyPageFixture() : GeneratorScreensFixture(10) {}
    };
}

TEST_F(EmptyPageFixture, marksTheRowsInItsWindowAndTheActivePatchAsShowing)
{
    EmptyPatchListPage page(model);
    auto& patches = generator->patchModels;
    // Patch 9 lies outside the window but is active, so it must still be flagged.
    generator->setActivePatchModel(patches[9]);
    patches[1]->setIsCurrentlyAvailable(false);

    // Rows of the available patches: 17, 112, 207, ... (patch 1 takes none). The window 150..450
    // overlaps the rows at 112 (bottom 197), 207, 302 and 397.
    page.setVisibleWindow(150, 300);
    page.flagVisiblePatchesAndGenerate(true, false);
    // The rows of the available patches are 0 at 17, 2 at 112, 3 at 207, 4 at 302, 5 at 397 and 6
    // at 492. Only patches 2 to 5 overlap the window 150..450, and patch 9 is flagged for being
    // active.
    const bool expected[] = {false, false, true, true, true, true, false, false, false, true};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(patches[i]->isShowing.load(), expected[i]) << i;
    // Stops rendering before the fixture is torn down.
    generator->stopRendering();
}
