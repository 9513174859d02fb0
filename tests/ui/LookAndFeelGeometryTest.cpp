// The look and feel's measurements, from its pure functions: combo box rules at the narrow limit,
// button text, popup items, tooltip placement, raster cells and the file browser layout.

#include "widgets/LookAndFeelGeometry.h"

#include <gtest/gtest.h>

using namespace LookAndFeelGeometry;

TEST(LookAndFeelGeometry, comboBoxRulesChangeAtWidth46)
{
    const struct
    {
        int width, height;
        float fontHeight;
        bool arrow;
        juce::Rectangle<int> label;
        int popupItemHeightForLabel18;
    } cases[] = {
        {45, 10, 9.0f, false, {1, 1, 44, 8}, 27},    // narrow: at least 9 px, no arrow zone
        {45, 15, 12.0f, false, {1, 1, 44, 13}, 27},  // narrow: 0.8 x h
        {46, 10, 8.5f, true, {1, 1, 16, 8}, 18},     // normal: 0.85 x h, arrow zone of 30
        {46, 15, 12.75f, true, {1, 1, 16, 13}, 18},  //
        {200, 30, 16.0f, true, {1, 1, 170, 28}, 18}, // never above 16
        {30, 40, 16.0f, false, {1, 1, 29, 38}, 27},  //
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        EXPECT_FLOAT_EQ(comboBoxFontHeight(c.width, c.height), c.fontHeight);
        EXPECT_EQ(comboBoxShowsArrow(c.width), c.arrow);
        EXPECT_EQ(comboBoxLabelBounds(c.width, c.height), c.label);
        EXPECT_EQ(comboBoxPopupItemHeight(c.width, 18), c.popupItemHeightForLabel18);
    }
}

TEST(LookAndFeelGeometry, smallConnectedButtonsGetLargerTextWithoutIndent)
{
    EXPECT_FLOAT_EQ(buttonTextScale(19, true), 1.45f);
    EXPECT_FLOAT_EQ(buttonTextScale(20, true), 1.0f);
    EXPECT_FLOAT_EQ(buttonTextScale(19, false), 1.0f);

    // 100 x 30, font 20: yIndent min(4, 9) = 4; corner 15; indents min(12, 2 + 15 / 2) = 9.
    EXPECT_EQ(buttonTextArea(100, 30, 20.0f, false, false, false), juce::Rectangle<int>(9, 4, 82, 22));
    // Connected on the left: that side's indent uses a quarter of the corner.
    EXPECT_EQ(buttonTextArea(100, 30, 20.0f, true, false, false), juce::Rectangle<int>(5, 4, 86, 22));
    // The large dark text of small connected buttons has no vertical indent.
    EXPECT_EQ(buttonTextArea(60, 19, 27.0f, false, true, true), juce::Rectangle<int>(6, 0, 50, 19));
    // 24 x 27, font 16: indents of 8 leave 8 px; a text they would cut keeps 2 px from the outline.
    EXPECT_EQ(buttonTextArea(24, 27, 16.0f, false, false, false), juce::Rectangle<int>(8, 4, 8, 19));
    EXPECT_EQ(outlineTextArea(24, {8, 4, 8, 19}), juce::Rectangle<int>(2, 4, 20, 19));
}

TEST(LookAndFeelGeometry, popupMenuItemSizes)
{
    const struct
    {
        const char* name;
        bool separator;
        int standardHeight;
        float fontHeight;
        juce::Point<int> size;
    } cases[] = {
        {"separator with standard height", true, 30, 15.0f, {50, 15}},
        {"separator without standard height", true, 0, 15.0f, {50, 10}},
        {"separator with negative standard height", true, -3, 15.0f, {50, 10}},
        {"item with standard height", false, 20, 18.0f, {100 + 40, 20}},
        {"item without standard height", false, 0, 15.0f, {100 + 40, 20}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idealPopupMenuItemSize(c.separator, c.standardHeight, c.fontHeight, 99.2f), c.size);
    }
    // A font taller than the standard height / 1.3 shrinks to it.
    EXPECT_FLOAT_EQ(popupMenuItemFontHeight(26, 25.0f), 20.0f);
    EXPECT_FLOAT_EQ(popupMenuItemFontHeight(26, 15.0f), 15.0f);
    EXPECT_FLOAT_EQ(popupMenuItemFontHeight(0, 25.0f), 25.0f);
}

TEST(LookAndFeelGeometry, tooltipOpensAwayFromTheNearestCorner)
{
    const juce::Rectangle<int> screen(0, 0, 1000, 800);
    // A laid-out text of 100 x 20 gives a 114 x 31 tooltip.
    EXPECT_EQ(tooltipBounds(100.0f, 20.0f, {100, 100}, screen), juce::Rectangle<int>(124, 106, 114, 31));
    EXPECT_EQ(tooltipBounds(100.0f, 20.0f, {980, 790}, screen), juce::Rectangle<int>(980 - 126, 790 - 37, 114, 31));
    EXPECT_EQ(tooltipBounds(100.0f, 20.0f, {980, 100}, screen), juce::Rectangle<int>(854, 106, 114, 31));
    // Kept inside the parent area.
    EXPECT_EQ(tooltipBounds(100.0f, 20.0f, {490, 10}, juce::Rectangle<int>(0, 0, 520, 40)),
              juce::Rectangle<int>(364, 9, 114, 31));
}

TEST(LookAndFeelGeometry, rasterCellsOnePerIntegerValue)
{
    const struct
    {
        double minimum, maximum, value;
        int width;
        int count;
        float cellWidth;
        int valueIndex;
    } cases[] = {
        {-4, 4, -4, 90, 9, 10.0f, 0}, {-4, 4, 4, 90, 9, 10.0f, 8}, {-4, 4, 0, 90, 9, 10.0f, 4},
        {0, 3, 0, 40, 4, 10.0f, 0},   {0, 3, 3, 40, 4, 10.0f, 3},  {0, 3, 2, 50, 4, 12.5f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.minimum) + ".." + juce::String(c.maximum) + " at " + juce::String(c.value));
        const auto cells = rasterCells(c.minimum, c.maximum, c.value, c.width);
        EXPECT_EQ(cells.count, c.count);
        EXPECT_FLOAT_EQ(cells.cellWidth, c.cellWidth);
        EXPECT_EQ(cells.valueIndex, c.valueIndex);
        EXPECT_FLOAT_EQ(cells.cellX(0), 1.0f);
    }
    EXPECT_TRUE(isSymmetricRange(-4, 4));
    EXPECT_FALSE(isSymmetricRange(-4, 3));
    EXPECT_FALSE(isSymmetricRange(0, 0));
    EXPECT_FALSE(isSymmetricRange(0, 3));
}

TEST(LookAndFeelGeometry, fileBrowserPropertyPanelAndKnob)
{
    const auto plain = fileBrowserLayout(440, 300, false);
    EXPECT_EQ(plain.pathBox, juce::Rectangle<int>(20, 5, 350, 22));
    EXPECT_EQ(plain.goUpButton, juce::Rectangle<int>(376, 5, 44, 22));
    EXPECT_EQ(plain.filenameBox, juce::Rectangle<int>(51, 273, 369, 22));
    EXPECT_EQ(plain.fileList, juce::Rectangle<int>(20, 37, 400, 226));

    const auto withPreview = fileBrowserLayout(440, 300, true);
    EXPECT_EQ(withPreview.preview, juce::Rectangle<int>(287, 27, 133, 246));
    EXPECT_EQ(withPreview.fileList, juce::Rectangle<int>(20, 37, 267, 226));

    // Too small a browser gives empty parts, never negative heights.
    const auto tiny = fileBrowserLayout(30, 8, false);
    for (const auto& part : {tiny.pathBox, tiny.goUpButton, tiny.fileList, tiny.preview, tiny.filenameBox})
    {
        EXPECT_GE(part.getWidth(), 0);
        EXPECT_GE(part.getHeight(), 0);
    }

    EXPECT_EQ(propertyContentBounds(30, 20), juce::Rectangle<int>(15, 0, 15, 19));
    EXPECT_EQ(propertyContentBounds(200, 25), juce::Rectangle<int>(22, 0, 178, 24));
    EXPECT_FLOAT_EQ(rotaryKnobRadius(41, 60), 16.0f);
}

TEST(LookAndFeelGeometry, thumbUnderTheMouseIsBrightened)
{
    EXPECT_EQ(brightenedThumb(juce::Colour(0xff20828a)), juce::Colour(0xff4c9ba1));
    EXPECT_EQ(brightenedThumb(juce::Colour(0xff000000)), juce::Colour(0xff333333));
}
