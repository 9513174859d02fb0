#pragma once

#include <juce_graphics/juce_graphics.h>

/** The measurements of the plug-in's look and feel as pure functions of sizes and values, so the
    drawing code and its tests share one source. Any thread.
*/
namespace LookAndFeelGeometry
{
    /** Combo boxes narrower than this have no arrow and use the narrow rules. */
    constexpr int comboBoxNarrowBelow = 46;
    /** Buttons this high or lower, connected on a side, get the large dark text. */
    constexpr int smallConnectedButtonMaxHeight = 19;
    constexpr float smallConnectedButtonTextScale = 1.45f;
    /** Widest line of a tooltip before it wraps. */
    constexpr float tooltipMaxLineWidth = 390.0f;
    constexpr float tooltipFontHeight = 13.0f;
    constexpr float cornerRadius = 3.5f;

    /** Font height of a combo box's text: 0.8 x h but at least 9 for narrow boxes, else 0.85 x h;
        never above 16. */
    float comboBoxFontHeight(int width, int height);

    /** Whether a combo box of that width draws its arrow. */
    bool comboBoxShowsArrow(int width);

    /** Where a combo box puts its text label. */
    juce::Rectangle<int> comboBoxLabelBounds(int width, int height);

    /** The standard item height of a combo box's popup menu for a label of that height. */
    int comboBoxPopupItemHeight(int width, int labelHeight);

    /** Font scale of a text button's text: larger for small buttons connected left or right. */
    float buttonTextScale(int height, bool connectedLeftOrRight);

    /** The text area of a text button (may have a width of 0 or less: then no text is drawn). */
    juce::Rectangle<int> buttonTextArea(int width, int height, float fontHeight, bool connectedLeft,
                                        bool connectedRight, bool largeDarkText);

    /** Space kept on each side between a button's outline and a text its corner indents would cut. */
    constexpr int outlineTextIndent = 2;

    /** The text area of a text button of `width` whose text `buttonTextArea` (`indentedArea`) would
        cut, as it would the three dots of a 24 px wide button: as high, kept clear of the outline
        only. */
    juce::Rectangle<int> outlineTextArea(int width, juce::Rectangle<int> indentedArea);

    /** Size of a popup menu item: `fontHeight` is the menu font's height. */
    juce::Point<int> idealPopupMenuItemSize(bool isSeparator, int standardHeight, float fontHeight,
                                            float textWidthAtAdjustedHeight);

    /** The font height a popup menu item uses for that standard height. */
    float popupMenuItemFontHeight(int standardHeight, float fontHeight);

    /** Where a tooltip of the laid-out text size opens for a mouse at `screenPos`: right and below
        of it, or left and above when the mouse is right of or below the parent area's centre;
        kept inside the parent area. */
    juce::Rectangle<int> tooltipBounds(float layoutWidth, float layoutHeight, juce::Point<int> screenPos,
                                       juce::Rectangle<int> parentArea);

    /** Whether a slider range lies symmetrically round zero (bars then grow from the middle). */
    bool isSymmetricRange(double minimum, double maximum);

    /** A colour brightened the way the scroll bar thumb is under the mouse. */
    juce::Colour brightenedThumb(juce::Colour colour);

    /** The cells of a raster slider: how many, how wide, and which one holds the value. */
    struct RasterCells
    {
        int count = 1;
        float cellWidth = 0.0f;
        int valueIndex = 0;
        /** The left edge of cell `index` (the raster starts at x 1). */
        float cellX(int index) const { return (float) index * cellWidth + 1.0f; }
    };
    RasterCells rasterCells(double minimum, double maximum, double value, int width);

    /** The parts of a file browser. */
    struct FileBrowserLayout
    {
        juce::Rectangle<int> pathBox, goUpButton, fileList, preview, filenameBox;
    };
    FileBrowserLayout fileBrowserLayout(int width, int height, bool hasPreview);

    /** The value area of a property component. */
    juce::Rectangle<int> propertyContentBounds(int width, int height);

    /** The radius of a rotary slider's knob. */
    float rotaryKnobRadius(int width, int height);
}
