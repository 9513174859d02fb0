// A clip whose cut-out the framework makes with an overlapping copy (its edge table's line
// intersection): the sanitizer runs keep that one framework frame out of their verdict
// (tests/support/asan-suppressions.txt), so painting through it goes on. The views meet such
// clips (the step sequencer's rounded steps painted under a clip).

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

TEST(FrameworkClip, aRectangleCutOutOfTwoEllipsesPaintsEverywhereButTheCutOut)
{
    juce::Image image(juce::Image::ARGB, 48, 18, true, juce::SoftwareImageType());
    const juce::Rectangle<int> cutOut(12, 7, 30, 14);
    {
        juce::Graphics g(image);
        juce::Path clip;
        clip.addEllipse(11.5617819f, 7.94514561f, 35.8945084f, 13.5755253f);
        clip.addEllipse(7.05509186f, 6.53566456f, 44.9934082f, 11.4029827f);
        clip.setUsingNonZeroWinding(false);
        g.reduceClipRegion(clip);
        g.excludeClipRegion(cutOut);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(1.0f, 1.0f, 46.0f, 16.0f, 3.0f);
    }
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int alpha = image.getPixelAt(x, y).getAlpha();
            if (cutOut.contains(x, y))
            {
                ASSERT_EQ(alpha, 0) << "painted inside the cut-out at " << x << "," << y;
            }
            painted += alpha > 0 ? 1 : 0;
        }
    // The ellipses' parts left of the cut-out.
    EXPECT_GT(painted, 20);
}
