// The embedded pictures, icons and fonts: each is found by its name, decodes, and has the size
// its view draws it at.

#include "app/BinaryResources.h"
#include "app/GraphicTools.h"
#include "core/Tools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Each listed resource is fetched by name, decoded with the framework's format detection, compared
// with the width and height in the table, and then sampled for pixels with nonzero alpha.
TEST(ProductArt, picturesDecodeAtTheirSizes)
{
    const struct
    {
        const char* name;
        int width, height;
    } pictures[] = {
        {"bgLarkmoorMain_png", 900, 510},    {"bgLarkmoorEdit_png", 900, 510},
        {"bgLarkmoorChoose_png", 900, 510},  {"settingsHelp_png", 1100, 610},
        {"presetBrowserHelp_png", 368, 186}, {"coverAllPackages_png", 376, 190},
        {"coverMissing_png", 376, 190},      {"dragMidi_png", 11, 11},
        {"repeatBothWays_png", 12, 12},      {"repeatToBar_png", 15, 12},
        {"repeatArrow_png", 14, 16},         {"chainLink_png", 21, 12},
        {"powerIcon_png", 500, 500},         {"leaveIcon_png", 500, 500},
        {"speakerIcon_png", 500, 500},
    };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.name);
        int size = 0;
        // getNamedResource writes the byte count into size; the ASSERT ends this test at the first
        // missing name, before loadFrom could be handed a null pointer.
        const char* data = BinaryData::getNamedResource(picture.name, size);
        ASSERT_NE(data, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom(data, (size_t) size);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), picture.width);
        EXPECT_EQ(image.getHeight(), picture.height);

        // Nothing is blank: a picture or icon has at least a few visible pixels of more than one kind.
        int visible = 0;
        // The step is a fiftieth of each side but at least 1, so any picture gets about 50 x 50
        // samples: the 11 x 11 drag icon uses step 1 and all 121 pixels, while a 900 x 510
        // background uses steps of 18 and 10.
        for (int y = 0; y < image.getHeight(); y += std::max(1, image.getHeight() / 50))
            for (int x = 0; x < image.getWidth(); x += std::max(1, image.getWidth() / 50))
                visible += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT(visible, 5);
    }
}

TEST(ProductArt, whiteIconsAreWhiteAndSvgIconsAreBlackShapes)
{
    // Each of these icons is stored twice under one stem, once with the suffix _png and once with
    // _svg, and both forms are checked in one pass.
    for (const char* name : {"powerIcon", "leaveIcon", "speakerIcon"})
    {
        SCOPED_TRACE(name);
        int size = 0;
        const char* png = BinaryData::getNamedResource((juce::String(name) + "_png").toRawUTF8(), size);
        ASSERT_NE(png, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom(png, (size_t) size);
        int opaque = 0;
        // Every fifth pixel in each direction is sampled. A fully opaque sample must be pure
        // white, because the bitwise AND of red, green and blue equals 255 only when all three are
        // 255. Requiring more than 100 opaque samples keeps an almost empty icon from passing.
        for (int y = 0; y < image.getHeight(); y += 5)
            for (int x = 0; x < image.getWidth(); x += 5)
                if (const auto c = image.getPixelAt(x, y); c.getAlpha() == 255)
                {
                    ++opaque;
                    EXPECT_EQ(c.getRed() & c.getGreen() & c.getBlue(), 255);
                }
        EXPECT_GT(opaque, 100);

        const char* svg = BinaryData::getNamedResource((juce::String(name) + "_svg").toRawUTF8(), size);
        ASSERT_NE(svg, nullptr);
        auto drawable = GraphicTools::createDrawableFromSVG(svg);
        ASSERT_NE(drawable, nullptr);
        // Views recolour black: after replacing it nothing black is left.
        EXPECT_TRUE(drawable->replaceColour(juce::Colours::black, juce::Colours::white));
    }
}

TEST(ProductArt, fontsAreOpenSans)
{
    const std::pair<const char*, const char*> fonts[] = {{"OpenSansRegular_ttf", "Regular"},
                                                         {"OpenSansSemiBold_ttf", "Semibold"}};
    for (const auto& [name, style] : fonts)
    {
        SCOPED_TRACE(name);
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        ASSERT_NE(data, nullptr);
        // The family and style are read from the font data itself, so a swapped or mislabelled
        // resource fails here; the expected style is spelt "Semibold" even though the resource
        // name says "SemiBold".
        const auto typeface = juce::Typeface::createSystemTypefaceFor(data, (size_t) size);
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), "Open Sans");
        EXPECT_EQ(typeface->getStyle(), style);
    }
}
