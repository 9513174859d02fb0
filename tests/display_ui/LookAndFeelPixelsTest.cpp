// The look and feel as it paints: palette, combo box arrow at the narrow limit, button faces and
// text, bar and raster sliders, tooltips. Checked on pixels of rendered controls.

#include "RenderedWidgets.h"
#include "widgets/PluginLookAndFeel.h"
#include "widgets/RasterSliderLookAndFeel.h"

#include <gtest/gtest.h>

using testing_support::countPixels;
using testing_support::near;
using testing_support::render;

namespace
{
    // The control face and accent colours are shared by the pixel predicates below: the arrow test
    // compares brightness against the face, and the slider tests match the accent within a
    // tolerance.
    const juce::Colour face(PluginLookAndFeel::controlFace);
    const juce::Colour accent(PluginLookAndFeel::accent);
}

TEST(PluginLookAndFeel, paletteOnTheFrameworkIds)
{
    PluginLookAndFeel lookAndFeel;
    // Each pair holds a framework colour id and the ARGB value that findColour must return for it.
    // The id is printed in hex on a mismatch so the failing entry can be told apart.
    const std::pair<int, juce::uint32> expected[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff3a3a3a},
        {juce::ProgressBar::foregroundColourId, 0xff20828a},
        {juce::ListBox::backgroundColourId, 0xff303030},
        {juce::ComboBox::outlineColourId, 0xff1c1c1c},
        {juce::TooltipWindow::outlineColourId, 0xffffffff},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff4e4e4e},
    };
    for (const auto& [id, argb] : expected)
        EXPECT_EQ(lookAndFeel.findColour(id), juce::Colour(argb)) << std::hex << id;

    // The raster look and feel must hide the slider's text box outline with zero alpha and paint
    // its track in the shared accent colour.
    RasterSliderLookAndFeel raster;
    EXPECT_EQ(raster.findColour(juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
    EXPECT_EQ(raster.findColour(juce::Slider::trackColourId), accent);
}

// Widths 45 and 46 sit on either side of the limit. At 45 no arrow is drawn, the label spans the
// box inside a 1 px border, and popup items are 27 high. At 46 the arrow appears, the label
// shrinks to 16 px wide, and items are 18 high. The font height stays 16 on both sides.
TEST(PluginLookAndFeel, comboBoxArrowAndFontChangeAtWidth46)
{
    PluginLookAndFeel lookAndFeel;
    for (int width : {45, 46})
    {
        SCOPED_TRACE(width);
        juce::ComboBox box;
        box.setLookAndFeel(&lookAndFeel);
        box.setBounds(0, 0, width, 20); // empty: no text where the arrow would be

        // The counting window starts 19 px left of the right edge and is 11 x 6. For width 46 it
        // covers x 27..37 and y 8..13, around the tip at (32, 13). A pixel counts only if it is
        // more than 0.2 brighter than the control face.
        const auto image = render(box);
        // Around the arrow's tip at (w - 14, h / 2 + 3).
        const int arrowPixels =
            countPixels(image, {width - 19, 8, 11, 6},
                        [](juce::Colour c) { return c.getBrightness() > face.getBrightness() + 0.2f; });
        // The label is expected as the box's first child. The ASSERT ends the test before a null
        // label could be dereferenced.
        auto* label = dynamic_cast<juce::Label*>(box.getChildComponent(0));
        ASSERT_NE(label, nullptr);
        if (width == 45)
        {
            EXPECT_EQ(arrowPixels, 0);
            EXPECT_FLOAT_EQ(label->getFont().getHeight(), 16.0f);
            EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(1, 1, 44, 18));
        }
        else
        {
            EXPECT_GT(arrowPixels, 3);
            EXPECT_FLOAT_EQ(label->getFont().getHeight(), 16.0f);
            EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(1, 1, 16, 18));
        }
        EXPECT_EQ(lookAndFeel.getOptionsForComboBoxPopupMenu(box, *label).getStandardItemHeight(),
                  width == 45 ? 27 : 18);
        // Each component is reset to the default look and feel before it is destroyed, so no
        // component still uses the test's instance when that instance goes.
        box.setLookAndFeel(nullptr);
    }
}

// Heights 19 and 20 sit on either side of the limit at which a left-connected button on a mid-grey
// face changes its text colour. At 19 the text is dark (below 0.15 brightness) with no pixel above
// 0.85; at 20 it is the reverse. The inset of 4 px across and 3 px down keeps the outline out of
// both counts.
TEST(PluginLookAndFeel, smallConnectedButtonsWriteInBlack)
{
    PluginLookAndFeel lookAndFeel;
    const juce::Colour midGrey(0xff808080);
    for (int height : {19, 20})
    {
        SCOPED_TRACE(height);
        juce::TextButton button("MMM");
        button.setLookAndFeel(&lookAndFeel);
        button.setColour(juce::TextButton::buttonColourId, midGrey);
        button.setConnectedEdges(juce::Button::ConnectedOnLeft);
        button.setBounds(0, 0, 80, height);
        const auto image = render(button);
        const int dark = countPixels(image, image.getBounds().reduced(4, 3),
                                     [](juce::Colour c) { return c.getBrightness() < 0.15f; });
        const int light = countPixels(image, image.getBounds().reduced(4, 3),
                                      [](juce::Colour c) { return c.getBrightness() > 0.85f; });
        if (height == 19)
        {
            EXPECT_GT(dark, 10);
            EXPECT_EQ(light, 0);
        }
        else
        {
            EXPECT_EQ(dark, 0);
            EXPECT_GT(light, 10);
        }
        button.setLookAndFeel(nullptr);
    }
}

TEST(PluginLookAndFeel, aTextTheCornerIndentsWouldCutIsShownWhole)
{
    // The top bar's SoundFont button: "..." at 24 x 27. Its corner indents leave 8 px, too few for
    // the three dots even squeezed: they keep clear of the outline only. A text that fits squeezed
    // ("12" at 28 px) keeps the indents (8 px a side).
    PluginLookAndFeel lookAndFeel;
    // Each case gives the text, the button width, the number of glyph runs expected and the
    // columns the text must stay within. For "..." at 24 the limits are 2..21, just inside the
    // outline; in the other cases they are the 8 px indents.
    const struct
    {
        const char* text;
        int width, glyphs, leftmost, rightmost;
    } cases[] = {
        {"...", 24, 3, 2, 21},
        {"...", 40, 3, 8, 31},
        {"12", 28, 2, 8, 19},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.text) + " at " + juce::String(c.width));
        juce::TextButton button(c.text);
        button.setLookAndFeel(&lookAndFeel);
        button.setBounds(0, 0, c.width, 27);
        const auto image = render(button);
        // The columns holding text, inside the outline: one run of columns per glyph.
        int runs = 0, first = -1, last = -1;
        bool inRun = false;
        // Columns 2 to width - 3 are scanned, skipping the outline on each side. A column holds
        // text if any of its rows 4..22 is brighter than 0.6. A run starts wherever a text column
        // follows a column without text, so two touching glyphs would count as one run.
        for (int x = 2; x < c.width - 2; ++x)
        {
            const bool text =
                countPixels(image, {x, 4, 1, 19}, [](juce::Colour p) { return p.getBrightness() > 0.6f; }) > 0;
            if (text && !inRun)
                ++runs;
            if (text)
            {
                // first keeps the first text column seen, and last is overwritten at each one.
                first = first < 0 ? x : first;
                last = x;
            }
            inRun = text;
        }
        EXPECT_EQ(runs, c.glyphs);
        EXPECT_GE(first, c.leftmost);
        EXPECT_LE(last, c.rightmost);
        button.setLookAndFeel(nullptr);
    }
}

// The look and feel is set on the parent only, so the button reaches it through its parent. While
// disabled, the button's middle pixel must match the given dark colour at alpha 127, within 2.
// Once enabled again, the same pixel shows the control face.
TEST(PluginLookAndFeel, disabledButtonInEnabledParentIsDarkAndHalfTransparent)
{
    PluginLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::TextButton button;
    parent.setLookAndFeel(&lookAndFeel);
    parent.addAndMakeVisible(button);
    parent.setBounds(0, 0, 60, 30);
    button.setBounds(0, 0, 60, 30);
    button.setEnabled(false);

    const auto image = render(button);
    const auto middle = image.getPixelAt(30, 15);
    EXPECT_TRUE(near(middle, juce::Colour(0xff303030).withAlpha((juce::uint8) 127), 2)) << middle.toDisplayString(true);

    button.setEnabled(true);
    EXPECT_TRUE(near(render(button).getPixelAt(30, 15), face, 2));
    parent.setLookAndFeel(nullptr);
}

// With a range of -4..4 in steps of 1 on a 100 px bar, the middle lies near x 50. At 0, no track
// pixel appears on either side and only a bright marker shows in x 46..51. At 2 the track fills x
// 56..70, and at -2 it fills x 30..44. A few pixels near the middle and the ends are left
// unchecked.
TEST(PluginLookAndFeel, octaveBarGrowsFromTheMiddle)
{
    PluginLookAndFeel lookAndFeel;
    juce::Slider slider(juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&lookAndFeel);
    slider.setRange(-4.0, 4.0, 1.0);
    slider.setBounds(0, 0, 100, 20);

    const auto isTrack = [](juce::Colour c) { return near(c, accent, 4); };
    slider.setValue(0.0, juce::dontSendNotification);
    auto image = render(slider);
    EXPECT_EQ(countPixels(image, {5, 8, 38, 4}, isTrack), 0) << "left of the middle";
    EXPECT_EQ(countPixels(image, {56, 8, 38, 4}, isTrack), 0) << "right of the middle";
    EXPECT_GT(countPixels(image, {46, 8, 6, 4}, [](juce::Colour c) { return c.getBrightness() > 0.5f; }), 0)
        << "the marker";

    slider.setValue(2.0, juce::dontSendNotification);
    image = render(slider);
    // A count of 15 * 4 means every pixel of the window matches, so the filled stretch has no
    // gaps.
    EXPECT_EQ(countPixels(image, {56, 8, 15, 4}, isTrack), 15 * 4) << "from the middle to the value";
    EXPECT_EQ(countPixels(image, {5, 8, 38, 4}, isTrack), 0);

    slider.setValue(-2.0, juce::dontSendNotification);
    image = render(slider);
    EXPECT_EQ(countPixels(image, {30, 8, 15, 4}, isTrack), 15 * 4);
    EXPECT_EQ(countPixels(image, {56, 8, 38, 4}, isTrack), 0);
    slider.setLookAndFeel(nullptr);
}

// Each range gives one cell per step: -4..4 has 9 cells and 0..3 has 4. The filled cell is the
// value's offset from the minimum, for example value 1 in -4..4 fills cell 5.
TEST(RasterSliderLookAndFeel, oneCellPerValueWithTheValuesCellFilled)
{
    RasterSliderLookAndFeel lookAndFeel;
    const struct
    {
        double minimum, maximum, value;
        int filledCell;
        int cells;
    } cases[] = {{-4, 4, -4, 0, 9}, {-4, 4, 4, 8, 9}, {-4, 4, 1, 5, 9}, {0, 3, 0, 0, 4}, {0, 3, 2, 2, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.minimum) + ".." + juce::String(c.maximum) + " at " + juce::String(c.value));
        juce::Slider slider(juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setLookAndFeel(&lookAndFeel);
        slider.setRange(c.minimum, c.maximum, 1.0);
        slider.setValue(c.value, juce::dontSendNotification);
        const int cellWidth = 10;
        // The 2 extra pixels widen the slider to 92 px for 9 cells, so each cell is 92 / 9, about
        // 10.22 px.
        slider.setBounds(0, 0, c.cells * cellWidth + 2, 20);
        const auto image = render(slider);
        const float width = (float) slider.getWidth() / (float) c.cells;
        for (int cell = 0; cell < c.cells; ++cell)
        {
            // The sample x is the cell's middle plus 1. For cell 5 of 9 that is 5 * 10.22 + 1 +
            // 5.11 = 57.2, which becomes 57. Only the expected cell may match the accent there.
            const int x = (int) ((float) cell * width + 1.0f + width / 2.0f);
            const bool filled = near(image.getPixelAt(x, 4), accent, 4);
            EXPECT_EQ(filled, cell == c.filledCell) << "cell " << cell;
        }
        slider.setLookAndFeel(nullptr);
    }
}

// The pointer is 10 px from the right edge and 9 px from the bottom of a 1280 x 1024 screen. The
// tooltip must end left of it and above it, and be wider than 20 but no wider than the 390 px wrap
// plus 14.
TEST(PluginLookAndFeel, tooltipNearTheLowerRightCornerOpensAboveAndLeft)
{
    PluginLookAndFeel lookAndFeel;
    const juce::Rectangle<int> screen(0, 0, 1280, 1024);
    const juce::Point<int> mouse(1270, 1015);
    const auto bounds = lookAndFeel.getTooltipBounds("Drag the MIDI into a track of your host", mouse, screen);
    EXPECT_LT(bounds.getRight(), mouse.x);
    EXPECT_LT(bounds.getBottom(), mouse.y);
    EXPECT_GT(bounds.getWidth(), 20);
    EXPECT_LE(bounds.getWidth(), 390 + 14);

    // Long text wraps at 390 px.
    const auto layout =
        PluginLookAndFeel::layoutTooltipText(juce::String::repeatedString("word ", 80), juce::Colours::white);
    // Eighty repeats of "word " must wrap within 390 px into more than two lines.
    EXPECT_LE(layout.getWidth(), 390.0f);
    EXPECT_GT(layout.getNumLines(), 2);

    // Painted: background, white one-pixel frame, text.
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    {
        // The Graphics object is scoped so it is released before the image's pixels are read.
        juce::Graphics g(image);
        lookAndFeel.drawTooltip(g, "Tip", 120, 30);
    }
    // Column 0 must be the white frame, with a tolerance of 40 to allow for antialiasing. Column
    // 100 lies inside and shows the window background.
    EXPECT_TRUE(near(image.getPixelAt(0, 15), juce::Colours::white, 40))
        << image.getPixelAt(0, 15).toDisplayString(true);
    EXPECT_TRUE(near(image.getPixelAt(100, 15), juce::Colour(PluginLookAndFeel::windowBackground)));
}
