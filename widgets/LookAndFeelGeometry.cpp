/*
 * Computes the sizes and positions the look and feel draws with, each from plain numbers without
 * touching a component. The combo box functions share the narrow threshold through
 * comboBoxShowsArrow, buttonTextArea feeds outlineTextArea, idealPopupMenuItemSize uses
 * popupMenuItemFontHeight, and rasterCells relies on isSymmetricRange.
 */
#include "widgets/LookAndFeelGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace LookAndFeelGeometry
{
    float comboBoxFontHeight(int width, int height)
    {
        constexpr float maximumHeight = 16.0f;
        constexpr float narrowMinimumHeight = 9.0f;
        const float h =
            width < comboBoxNarrowBelow ? std::max(narrowMinimumHeight, 0.8f * (float) height) : 0.85f * (float) height;
        return std::min(maximumHeight, h);
    }

    bool comboBoxShowsArrow(int width)
    {
        return width >= comboBoxNarrowBelow;
    }

    juce::Rectangle<int> comboBoxLabelBounds(int width, int height)
    {
        constexpr int arrowZone = 30;
        // With the arrow, 30 px on the right are kept for it; without it, the label runs to one
        // pixel short of the width.
        return {1, 1, comboBoxShowsArrow(width) ? width - arrowZone : width - 1, height - 2};
    }

    int comboBoxPopupItemHeight(int width, int labelHeight)
    {
        return comboBoxShowsArrow(width) ? labelHeight : (int) ((double) labelHeight * 1.5);
    }

    float buttonTextScale(int height, bool connectedLeftOrRight)
    {
        return height <= smallConnectedButtonMaxHeight && connectedLeftOrRight ? smallConnectedButtonTextScale : 1.0f;
    }

    juce::Rectangle<int> buttonTextArea(int width, int height, float fontHeight, bool connectedLeft,
                                        bool connectedRight, bool largeDarkText)
    {
        const int yIndent = largeDarkText ? 0 : std::min(4, juce::roundToInt((float) height * 0.3f));
        const int cornerSize = std::min(width, height) / 2;
        const int roundedFontHeight = juce::roundToInt(fontHeight * 0.6f);
        // A side connected to a neighbour indents by a quarter of the corner instead of half, and
        // neither side exceeds 0.6 x font height. For example, width 60, height 20 and font 15
        // give corner 10 and cap 9, so an unconnected side gets 2 + 5 = 7 and a connected side 2 +
        // 2 = 4.
        const int leftIndent = std::min(roundedFontHeight, 2 + cornerSize / (connectedLeft ? 4 : 2));
        const int rightIndent = std::min(roundedFontHeight, 2 + cornerSize / (connectedRight ? 4 : 2));
        return {leftIndent, yIndent, width - leftIndent - rightIndent, height - 2 * yIndent};
    }

    juce::Rectangle<int> outlineTextArea(int width, juce::Rectangle<int> indentedArea)
    {
        return {outlineTextIndent, indentedArea.getY(), width - 2 * outlineTextIndent, indentedArea.getHeight()};
    }

    float popupMenuItemFontHeight(int standardHeight, float fontHeight)
    {
        // The font is limited to the item height divided by 1.3. A standard height of 0 or less
        // means no limit.
        if (standardHeight > 0 && fontHeight > (float) standardHeight / 1.3f)
            return (float) standardHeight / 1.3f;
        return fontHeight;
    }

    juce::Point<int> idealPopupMenuItemSize(bool isSeparator, int standardHeight, float fontHeight,
                                            float textWidthAtAdjustedHeight)
    {
        constexpr int separatorWidth = 50;
        constexpr int separatorHeightWithoutStandard = 10;
        if (isSeparator)
            return {separatorWidth, standardHeight > 0 ? standardHeight / 2 : separatorHeightWithoutStandard};
        const float height = popupMenuItemFontHeight(standardHeight, fontHeight);
        const int itemHeight = standardHeight > 0 ? standardHeight : juce::roundToInt(height * 1.3f);
        return {(int) std::ceil(textWidthAtAdjustedHeight) + 2 * itemHeight, itemHeight};
    }

    juce::Rectangle<int> tooltipBounds(float layoutWidth, float layoutHeight, juce::Point<int> screenPos,
                                       juce::Rectangle<int> parentArea)
    {
        const int w = (int) (layoutWidth + 14.0f);
        const int h = (int) (layoutHeight + 6.0f) + 5;
        // Opens 24 px right of the mouse or width + 12 px to its left, and 6 px below or height +
        // 6 px above. constrainedWithin then pulls it inside the parent area.
        const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
        const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
        return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
    }

    bool isSymmetricRange(double minimum, double maximum)
    {
        // Exact comparison on purpose: ranges are set from whole numbers.
        return minimum < 0.0 && std::equal_to<double>()(minimum, -maximum);
    }

    juce::Colour brightenedThumb(juce::Colour colour)
    {
        // Each channel c becomes 255 - 0.8 x (255 - c), truncated.
        return colour.brighter(0.25f);
    }

    RasterCells rasterCells(double minimum, double maximum, double value, int width)
    {
        RasterCells cells;
        // Cells are counted from the truncated ends: minimum -3 and maximum 3 give 7 cells, and
        // value -3 in that symmetric range maps to index 0. A non-symmetric range uses the
        // truncated value itself as the index.
        const int n = (int) maximum - (int) minimum;
        cells.count = n + 1;
        cells.cellWidth = (float) width / (float) (n + 1);
        cells.valueIndex = (int) value - (isSymmetricRange(minimum, maximum) ? (int) minimum : 0);
        return cells;
    }

    FileBrowserLayout fileBrowserLayout(int width, int height, bool hasPreview)
    {
        constexpr int sideInset = 20;
        constexpr int topInset = 5;
        constexpr int rowHeight = 22;
        constexpr int filenameIndent = 31;
        constexpr int listGap = 10;
        const int w = std::max(width - 2 * sideInset, 0);
        const int h = std::max(height - 2 * topInset, 0);

        FileBrowserLayout layout;
        const int top = std::min(h, rowHeight);
        layout.pathBox = {sideInset, topInset, std::max(w - 50, 0), top};
        // Its x omits sideInset, but with width 44 its right edge lands at w + 20, the inner
        // area's right edge.
        layout.goUpButton = {w - 24, topInset, 44, top};
        const int bottom = std::min(h - top, rowHeight);
        const int indent = std::min(w, filenameIndent);
        layout.filenameBox = {sideInset + indent, topInset + h - bottom, w - indent, bottom};

        juce::Rectangle<int> middle(sideInset, topInset + top, w, h - top - bottom);
        if (hasPreview)
            layout.preview = middle.removeFromRight(w / 3);
        layout.fileList = middle.withTrimmedTop(std::min(listGap, middle.getHeight() / 2))
                              .withTrimmedBottom(std::min(listGap, middle.getHeight() / 2));
        return layout;
    }

    juce::Rectangle<int> propertyContentBounds(int width, int height)
    {
        // The value area starts 22 px in, or at half the width for components narrower than 44.
        const int x = std::min(width / 2, 22);
        return {x, 0, width - x, height - 1};
    }

    float rotaryKnobRadius(int width, int height)
    {
        // Integer division comes first: width 51 and height 60 give 25 - 4 = 21.
        return (float) (std::min(width, height) / 2 - 4);
    }
}
