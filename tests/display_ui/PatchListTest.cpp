// The patch list: which patches are marked as showing (and so rendered), where the tiles go,
// how a tile lays out its tags, its busy bar and drag handle, and the active patch's marker.

#include "PatchListFixture.h"
#include "RenderedWidgets.h"
#include "ui/GeneratorMainComponent.h"
#include "ui/GeneratorViewWrapperComponent.h"

#include <gtest/gtest.h>

using testing_support::mouseEventOn;
using testing_support::near;
using testing_support::PatchListFixture;
using testing_support::pumpPendingMessages;
using testing_support::render;

namespace
{
    // The shared fixture plus a readable summary of which patches carry the showing flag.
    struct PatchList : PatchListFixture
    {
        // Joins the indices of the showing patches with commas, such as "0,1", so whole sets can
        // be compared against the case table.
        juce::String showingIndices() const
        {
            juce::StringArray showing;
            for (int i = 0; i < generator->patchModels.size(); ++i)
                if (patch(i)->isShowing.load())
                    showing.add(juce::String(i));
            return showing.joinIntoString(",");
        }
    };
}

TEST(PatchListShowingRule, onlyTilesWithAnEdgeStrictlyInsideTheWindowAndTheActivePatchShow)
{
    // Tiles are 85 high at 17, 112, 207, 302, ... (95 apart).
    const struct
    {
        const char* name;
        int visibleTop;
        int visibleHeight;
        int unavailable;
        int active;
        const char* showing;
    } cases[] = {
        {"a tile whose top equals the window's bottom is left out", 0, 207, -1, -1, "0,1"},
        {"a tile at the window's top shows through its bottom edge", 17, 95, -1, -1, "0"},
        {"a bottom edge on the window's top does not count", 102, 100, -1, -1, "1"},
        {"the window in the middle of the list", 300, 200, -1, -1, "3,4,5"},
        {"a filtered-out patch moves the rest up", 0, 207, 1, -1, "0,2"},
        {"the active patch shows far below the window", 0, 207, -1, 8, "0,1,8"},
        {"the active patch shows when filtered out", 0, 207, 5, 5, "0,1,5"},
        {"an empty window shows only the active patch", 0, 0, -1, 2, "2"},
    };
    // With tiles at 17+95·i, a window from 0 to 207 holds tile 0 (17–102) and tile 1 (112–197),
    // while tile 2 starts exactly at 207 and is left out; a window from 300 to 500 holds tiles 3
    // (302), 4 (397) and 5 (492).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatchList f;
        f.addPlainPatches(10);
        // -1 in the table means no patch is filtered out, or no patch is active.
        if (c.unavailable >= 0)
            f.patch(c.unavailable)->setIsCurrentlyAvailable(false);
        if (c.active >= 0)
            f.generator->activePatchModel = f.patch(c.active);
        GeneratorMainComponent list(&f.pluginModel);
        // The window is set directly rather than by scrolling a viewport, so each edge case can be
        // placed exactly.
        list.visibleTop = c.visibleTop;
        list.visibleHeight = c.visibleHeight;
        list.flagVisiblePatchesAndGenerate(false, false);
        EXPECT_EQ(f.showingIndices(), c.showing);
    }
}

TEST(PatchListShowingRule, scrollingMovesTheShowingPatchesAndAsksForRendering)
{
    PatchList f;
    f.addPlainPatches(30);
    GeneratorMainComponent list(&f.pluginModel);
    // Tile 6 spans 587–672 and reaches into the 660-pixel window, while tile 7 starts at 682, past
    // it.
    EXPECT_EQ(f.showingIndices(), "0,1,2,3,4,5,6"); // the default 660-pixel window from the top
    // Patch 20 is marked as not rendered, so the rendering the scroll asks for has something to
    // produce.
    f.patch(20)->setIsDataGenerated(false, true);

    // The window starts at tile 19's top (1822) and ends at 2482; tile 18 ends at 1812 and tile 25
    // starts at 2392, so 19 to 25 show.
    list.visibleTop = 17 + 95 * 19;
    list.flagVisiblePatchesAndGenerate(true, false);
    EXPECT_EQ(f.showingIndices(), "19,20,21,22,23,24,25");
    // The request starts a background pass once the requests settle.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return f.patch(20)->isDataGenerated.load(); }));
}

TEST(PatchListLayout, availableTilesStackFromTheTopAtTheRightAndHiddenOnesKeepTheirPlace)
{
    PatchList f;
    f.addPlainPatches(4);
    GeneratorMainComponent list(&f.pluginModel);
    list.setSize(900, 700);
    // At a width of 900 the tiles are 472 wide with their right edge at 884.
    EXPECT_EQ(list.tiles[2]->getBounds(), juce::Rectangle<int>(412, 207, 472, 85));
    EXPECT_EQ(list.sidePanel.getBounds(), juce::Rectangle<int>(15, 17, 350, 510 - 27));

    f.patch(1)->setIsCurrentlyAvailable(false);
    // After the filter message, a hidden tile keeps its old bounds but is invisible, and the tiles
    // after it close the gap; only visible tiles get an entry in `positionTable`.
    list.actionListenerCallback(GeneratorModel::filterPatchesMessage);
    EXPECT_FALSE(list.tiles[1]->isVisible());
    EXPECT_EQ(list.tiles[1]->getBounds(), juce::Rectangle<int>(412, 112, 472, 85));
    EXPECT_EQ(list.tiles[2]->getBounds(), juce::Rectangle<int>(412, 112, 472, 85));
    EXPECT_EQ(list.tiles[3]->getBounds(), juce::Rectangle<int>(412, 207, 472, 85));
    EXPECT_FALSE(list.positionTable.contains(list.tiles[1]));
    EXPECT_EQ(list.positionTable[list.tiles[3]], 207);

    f.patch(1)->setIsCurrentlyAvailable(true);
    // Any message, not only the filter one, makes the list lay out again, so tile 3 returns to
    // 302.
    list.actionListenerCallback("anything");
    EXPECT_TRUE(list.tiles[1]->isVisible());
    EXPECT_EQ(list.tiles[3]->getBounds().getY(), 302);
}

TEST(PatchTileTags, theNumberOfRowsChoosesTheRowLayout)
{
    const struct
    {
        int rows;
        int firstRowY, tagHeight, gap, raise;
    } table[] = {{1, 37, 13, 4, 0}, {2, 36, 13, 4, 0}, {3, 30, 12, 2, 6}, {4, 23, 12, 2, 13}, {7, 23, 12, 2, 13}};
    // One and two rows differ only in where the first row starts; from three rows on, smaller tags
    // and gaps free room by raising the name label, and every count from four up uses the four-row
    // layout.
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.rows);
        const auto layout = PatchComponent::tagRowLayoutFor(row.rows);
        EXPECT_EQ(layout.firstRowY, row.firstRowY);
        EXPECT_EQ(layout.tagHeight, row.tagHeight);
        EXPECT_EQ(layout.rowGap, row.gap);
        EXPECT_EQ(layout.nameLabelRaise, row.raise);
    }
}

TEST(PatchTileTags, rowsWrapBeforeTheRightLimitEvenWhenTheRowIsEmpty)
{
    // The rows run from x 23 to the limit; each tag is followed by a 5-pixel gap.
    const struct
    {
        const char* name;
        juce::Array<int> widths;
        int limit;
        int rows;
    } cases[] = {
        {"no tag", {}, 316, 1},
        {"three of 100 need a second row", {100, 100, 100}, 316, 2},
        {"ending exactly at the limit fits", {100, 100, 83}, 316, 1},
        {"a first tag too wide leaves the first row empty", {300}, 316, 2},
        {"every tag too wide gets a row of its own", {300, 300, 300}, 316, 4},
    };
    // With three tags of 100: 23+105 = 128, then 233, and a third tag would end at 333, past 316,
    // so it wraps. With 83 as the third tag it ends at exactly 316 and fits, because the gap after
    // the last tag is not counted. A lone 300-wide tag ends at 323, so even the first row wraps.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PatchComponent::countTagRows(c.widths, c.limit), c.rows);
    }
}

TEST(PatchTileTags, manyRowsRaiseTheNameAndRowsBelowTheTileAreLeftOut)
{
    PatchList f;
    juce::StringArray tags;
    for (int i = 0; i < 14; ++i)
        tags.add("Tag number " + juce::String(i));
    f.addPatches({tags, {"bass"}});
    f.prepareTags();
    PatchComponent tile(&f.pluginModel, f.patch(0));
    tile.setSize(472, 85);

    // Fourteen tags take the many-row layout, so the name is raised by 13 to y -3 and grows to 33
    // high.
    EXPECT_EQ(tile.nameLabel.getBounds(), juce::Rectangle<int>(18, -3, 300, 33));
    juce::Array<int> rowTops;
    int placed = 0;
    for (auto* label : tile.tagLabels)
    {
        // Labels with empty bounds are the tags that did not fit; they are skipped rather than
        // counted.
        if (label->getBounds().isEmpty())
            continue;
        ++placed;
        EXPECT_EQ(label->getHeight(), 12);
        EXPECT_GE(label->getX(), 23);
        // 468-152 = 316 is the same right limit used in the row-counting cases.
        EXPECT_LE(label->getRight(), 468 - 152);
        rowTops.addIfNotAlreadyThere(label->getY());
    }
    // Rows sit 14 apart (12 high plus a 2-pixel gap), so a sixth row would start at 93, below the
    // 85-pixel tile, and its tags are left out.
    EXPECT_EQ(rowTops, juce::Array<int>({23, 37, 51, 65, 79}));
    EXPECT_LT(placed, tags.size());
    EXPECT_TRUE(tile.tagLabels.getLast()->getBounds().isEmpty());

    PatchComponent single(&f.pluginModel, f.patch(1));
    single.setSize(472, 85);
    EXPECT_EQ(single.nameLabel.getBounds(), juce::Rectangle<int>(18, 10, 300, 20));
    // A single tag uses the one-row layout: the first row starts at 37 and tags are 13 high.
    EXPECT_EQ(single.tagLabels[0]->getBounds(), juce::Rectangle<int>(23, 37, PatchComponent::tagWidthFor("bass"), 13));
    EXPECT_EQ(single.dragHandle->getBounds(), juce::Rectangle<int>(328, 13, 130, 58));
    EXPECT_EQ(single.progressBar.getBounds(), juce::Rectangle<int>(330, 72, 126, 6));
}

TEST(PatchTile, busyBarWhileShowingAndNotRenderedAndTheHandleOnceRendered)
{
    const struct
    {
        bool generated, showing;
        // The handle is enabled exactly when the patch is rendered, and the busy bar is shown only
        // while the patch is showing and not yet rendered.
        bool handleEnabled, busyBar;
    } cases[] = {{true, true, true, false},
                 {true, false, true, false},
                 {false, true, false, true},
                 {false, false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String((int) c.generated) + "/" + juce::String((int) c.showing));
        PatchList f;
        f.addPlainPatches(1);
        PatchComponent tile(&f.pluginModel, f.patch(0));
        f.patch(0)->setIsDataGenerated(c.generated, false);
        f.patch(0)->setIsShowing(c.showing);
        pumpPendingMessages(); // the tile follows its patch's messages
        EXPECT_EQ(tile.dragHandle->isEnabled(), c.handleEnabled);
        EXPECT_EQ(tile.progressBar.isVisible(), c.busyBar);
    }
}

TEST(PatchTile, aClickMakesItsPatchActiveAndTheMarkerIsPainted)
{
    PatchList f;
    f.addPlainPatches(2);
    GeneratorMainComponent list(&f.pluginModel);
    list.setSize(900, 700);
    auto& tile = *list.tiles[1];
    const auto marker = f.pluginModel.getColourVariable("cActivePatchMarker");
    // A tolerance of 2 per channel lets antialiased edge pixels count as marker colour.
    const auto isMarker = [&](juce::Colour c) { return near(c, marker, 2); };

    // The marker strip is 4 pixels wide and 81 high, starting at (1, 2); before the click no tile
    // is active, so none of it is painted.
    EXPECT_EQ(testing_support::countPixels(render(tile), {1, 2, 4, 81}, isMarker), 0);
    tile.mouseDown(mouseEventOn(tile));
    EXPECT_EQ(f.generator->activePatchModel.load(), f.patch(1));
    const auto image = render(tile);
    EXPECT_EQ(testing_support::countPixels(image, {1, 2, 4, 81}, isMarker), 4 * 81);
    // The area just to the right of the strip stays clear, and the other tile gets no marker.
    EXPECT_EQ(testing_support::countPixels(image, {6, 2, 10, 81}, isMarker), 0);
    EXPECT_EQ(testing_support::countPixels(render(*list.tiles[0]), {1, 2, 4, 81}, isMarker), 0);
}

TEST(PatchTile, developerModeShowsTheScriptFromItsContainer)
{
    PatchList f;
    f.addPlainPatches(2);
    f.patch(0)->script = "Name: p0\nsimple: odxsABCDEFGH";
    // Both patches share one script, so only developer mode differs between the two tiles.
    f.patch(1)->script = f.patch(0)->script;
    PatchComponent plain(&f.pluginModel, f.patch(0));
    plain.setSize(472, 85);
    f.pluginModel.devMode = true;
    PatchComponent dev(&f.pluginModel, f.patch(1));
    dev.setSize(472, 85);
    const auto bright = [](juce::Colour c) { return c.getBrightness() > 0.5f; };
    const juce::Rectangle<int> textArea(332, 71, 130, 11);
    EXPECT_GT(testing_support::countPixels(render(dev), textArea, bright), 10);
    // Developer mode is switched off again before the plain tile is rendered.
    f.pluginModel.devMode = false;
    EXPECT_EQ(testing_support::countPixels(render(plain), textArea, bright), 0);
}

TEST(PatchListInTheGeneratorView, theViewScrollsTheListItsSidePanelAndToTheActivePatch)
{
    PatchList f;
    f.addPlainPatches(20);
    GeneratorViewWrapperComponent view(f.pluginModel);
    auto* list = dynamic_cast<GeneratorMainComponent*>(view.patchListPage.get());
    ASSERT_NE(list, nullptr);
    view.setSize(900, 510);
    f.generator->currentPageIndex = GeneratorModel::pagePatches;
    view.setDisplayFromModel(0);
    // Twenty tiles make the list 17+95·20 = 1917 high, taller than the 510-pixel view, so the view
    // can scroll.
    EXPECT_EQ(list->getHeight(), 17 + 95 * 20);

    view.setViewPosition(0, 500);
    EXPECT_EQ(list->visibleTop, 500);
    // The side panel moves with the scroll, to 500+17, so it stays at the top of the visible area.
    EXPECT_EQ(list->sidePanel.getPosition(), juce::Point<int>(15, 517));
    EXPECT_TRUE(f.patch(5)->isShowing.load()); // its tile at 492 reaches into the window
    EXPECT_FALSE(f.patch(0)->isShowing.load());

    f.generator->activePatchModel = f.patch(12);
    view.actionListenerCallback(GeneratorModel::scrollToCurrentPatchMessage);
    // Scrolling to the active patch puts its tile 37 pixels below the view's top: 1157-37 = 1120.
    EXPECT_EQ(view.getViewPositionY(), 17 + 95 * 12 - 37);
    EXPECT_EQ(list->getTileYForPatch(f.patch(12)), 17 + 95 * 12);
    f.patch(3)->setIsCurrentlyAvailable(false);
    // A filtered-out patch has no tile position (-1), and patch 12 moves up one slot, to 1062.
    EXPECT_EQ(list->getTileYForPatch(f.patch(3)), -1);
    EXPECT_EQ(list->getTileYForPatch(f.patch(12)), 17 + 95 * 11);
}
