/*
 * Tests the vertical linear shadow painter on small software images. The band must stay inside its
 * rows and width and keep the colour's hue. Its alpha falls from `shadowAlpha` at `y` to near zero
 * at the far edge, in the direction given by the sign of the height. The colour's own alpha must
 * be ignored, and the gradient fill must stay set on the context afterwards. SVG drawable creation
 * and the exact-name lookup of binary resources are checked as well.
 */
#include "app/GraphicTools.h"
#include "app/BinaryResources.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int imageWidth = 20;
    constexpr int imageHeight = 40;
    // The band is narrower than the image, so columns 8 to 19 show whether painting spills past
    // the requested width.
    constexpr int bandWidth = 8;
    const juce::Colour shadowColour(0xff204080);

    /** A transparent offscreen image with one shadow band painted into it. */
    juce::Image paintShadow(float y, float height, juce::Colour colour = shadowColour)
    {
        // A software image cleared to transparent, so pixels read back exactly as painted.
        juce::Image image(juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        GraphicTools::drawLinearShadowVertical(g, y, (float) bandWidth, height, colour);
        return image;
    }

    int alphaAt(const juce::Image& image, int x, int y)
    {
        return image.getPixelAt(x, y).getAlpha();
    }

    /** Rows of the band are painted over the band's width only, in the colour's hue, and no
        row outside [firstRow, lastRow] is touched. */
    void expectBandRows(const juce::Image& image, int firstRow, int lastRow)
    {
        for (int y = 0; y < imageHeight; ++y)
            for (int x = 0; x < imageWidth; ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                // Rows are inclusive from firstRow to lastRow. Passing firstRow > lastRow, such as
                // (1, 0), makes every pixel count as outside, so the whole image must be
                // transparent.
                const bool inside = x < bandWidth && y >= firstRow && y <= lastRow;
                if (!inside)
                {
                    ASSERT_EQ(pixel.getAlpha(), 0) << "outside the band at " << x << "," << y;
                    continue;
                }
                // At low alpha, unpremultiplying amplifies rounding, so the hue is checked only
                // where alpha is 20 or more.
                if (pixel.getAlpha() < 20)
                    continue; // too faint for its unpremultiplied colour to be exact
                EXPECT_NEAR(pixel.getRed(), shadowColour.getRed(), 8) << x << "," << y;
                EXPECT_NEAR(pixel.getGreen(), shadowColour.getGreen(), 8) << x << "," << y;
                EXPECT_NEAR(pixel.getBlue(), shadowColour.getBlue(), 8) << x << "," << y;
            }
    }
}

TEST(GraphicTools, downwardShadowFadesFromItsTopEdge)
{
    const auto image = paintShadow(10.0f, 20.0f);
    // y = 10 with height 20 covers rows 10 to 29.
    expectBandRows(image, 10, 29);

    EXPECT_NEAR(alphaAt(image, 0, 10), GraphicTools::shadowAlpha, 3);
    EXPECT_NEAR(alphaAt(image, bandWidth - 1, 10), GraphicTools::shadowAlpha, 3);
    // Row 20 lies halfway down the band, so a linear fade gives about half of `shadowAlpha` there.
    EXPECT_NEAR(alphaAt(image, 3, 20), GraphicTools::shadowAlpha / 2, 4);
    EXPECT_LE(alphaAt(image, 3, 29), 3);
    // Each row must be no stronger than the one above it, which checks that the fade never climbs
    // back.
    for (int y = 11; y < 30; ++y)
        EXPECT_LE(alphaAt(image, 3, y), alphaAt(image, 3, y - 1)) << "row " << y;
}

TEST(GraphicTools, upwardShadowLiesAboveY)
{
    // A negative height puts the band from 30 - 20 = 10 up to row 29, with the strong edge next to
    // `y`.
    const auto image = paintShadow(30.0f, -20.0f);
    expectBandRows(image, 10, 29);

    EXPECT_NEAR(alphaAt(image, 3, 29), GraphicTools::shadowAlpha, 3);
    EXPECT_NEAR(alphaAt(image, 3, 20), GraphicTools::shadowAlpha / 2, 4);
    EXPECT_LE(alphaAt(image, 3, 10), 3);
    for (int y = 11; y < 30; ++y)
        EXPECT_GE(alphaAt(image, 3, y), alphaAt(image, 3, y - 1)) << "row " << y;
}

TEST(GraphicTools, colourOpacityIsIgnoredAndZeroHeightPaintsNothing)
{
    // Pixels painted with a fully transparent colour must equal those painted with the opaque one,
    // so only the colour's RGB is used.
    const auto fromTransparent = paintShadow(10.0f, 20.0f, shadowColour.withAlpha(0.0f));
    const auto fromOpaque = paintShadow(10.0f, 20.0f);
    for (int y = 0; y < imageHeight; ++y)
        ASSERT_EQ(fromTransparent.getPixelAt(3, y).getARGB(), fromOpaque.getPixelAt(3, y).getARGB()) << "row " << y;

    // A height of zero must leave the whole image transparent.
    expectBandRows(paintShadow(10.0f, 0.0f), 1, 0);
}

TEST(GraphicTools, contextKeepsTheGradientFill)
{
    juce::Image image(juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    GraphicTools::drawLinearShadowVertical(g, 0.0f, (float) bandWidth, 20.0f, shadowColour);
    // No fill is set before this rectangle, so it must take the gradient the painter left on the
    // context.
    g.fillRect(bandWidth, 0, imageWidth - bandWidth, imageHeight);

    // The later fill uses the same gradient: equal at equal rows, clamped to transparent below.
    EXPECT_EQ(image.getPixelAt(imageWidth - 1, 5).getARGB(), image.getPixelAt(0, 5).getARGB());
    EXPECT_NEAR(alphaAt(image, imageWidth - 1, 0), GraphicTools::shadowAlpha, 3);
    // Row 35 lies past the gradient's end at row 20, where the fill clamps to its transparent end
    // colour.
    EXPECT_EQ(alphaAt(image, imageWidth - 1, 35), 0);
}

TEST(Tools, drawableFromSvgNeedsXml)
{
    // A null pointer, non-XML text and an empty string each give no drawable; only the well-formed
    // SVG below does.
    EXPECT_EQ(GraphicTools::createDrawableFromSVG(nullptr), nullptr);
    EXPECT_EQ(GraphicTools::createDrawableFromSVG("not xml at all"), nullptr);
    EXPECT_EQ(GraphicTools::createDrawableFromSVG(""), nullptr);
    EXPECT_NE(GraphicTools::createDrawableFromSVG("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                                  "<rect width=\"5\" height=\"5\"/></svg>"),
              nullptr);
}

TEST(BinaryResources, namesAreComparedExactly)
{
    int size = -1;
    const char* svg = BinaryData::getNamedResource("powerIcon_svg", size);
    ASSERT_NE(svg, nullptr);
    EXPECT_GT(size, 0);
    // The zero byte after the data lets the resource be passed straight to `createDrawableFromSVG`
    // as a C string.
    EXPECT_EQ(svg[size], 0) << "every resource is followed by a zero byte";
    EXPECT_NE(GraphicTools::createDrawableFromSVG(svg), nullptr);

    // A different case, a trailing space, an empty name or an unknown name must each miss, and
    // every miss must reset `size` to 0.
    for (const char* name : {"PowerIcon_svg", "powericon_svg", "powerIcon_svg ", "", "Larkmoor_png"})
    {
        size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr) << name;
        EXPECT_EQ(size, 0) << name;
    }
    size = -1;
    // A null name is handled the same way: no data, and `size` set to 0.
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}
