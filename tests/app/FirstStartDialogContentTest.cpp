/*
 * Tests the first-start dialog's content from four angles. It checks the static layout function
 * for several picture sizes and then checks that a built dialog puts its components exactly there.
 * It also checks that clicks on the picture fall through to the window, and that each button hands
 * its result code to the callback.
 */
#include "app/FirstStartDialogContent.h"

#include <gtest/gtest.h>

namespace
{
    // A cleared RGB image of the requested size; only its bounds matter to these tests.
    juce::Image picture(int width, int height)
    {
        return juce::Image(juce::Image::RGB, width, height, true);
    }
}

TEST(FirstStartDialogContent, layoutCentresTheButtonsBelowThePicture)
{
    using R = juce::Rectangle<int>;
    // The window is the picture plus a 1-pixel border and 58 pixels below it, and the buttons sit
    // at picture height + 8. With both buttons the 80 + 4 + 200 = 284 pixel pair is centred on
    // half = window width / 2, so "OK" starts at half - 142 and the example button at half - 58.
    // "OK" alone starts at half - 40, for example 301 - 40 = 261. Narrow pictures give negative x
    // because nothing is clamped.
    const struct
    {
        const char* name;
        int width, height;
        bool offerExample;
        R window, picture, ok, example;
    } cases[] = {
        // half = 301: "OK" at half - 142, the example button 4 pixels to its right at half - 58.
        {"both buttons", 600, 400, true, {0, 0, 602, 458}, {1, 1, 600, 400}, {159, 408, 80, 40}, {243, 408, 200, 40}},
        {"OK alone", 600, 400, false, {0, 0, 602, 458}, {1, 1, 600, 400}, {261, 408, 80, 40}, {}},
        // Odd window width: half is rounded down (303 / 2 = 151).
        {"odd width", 301, 10, true, {0, 0, 303, 68}, {1, 1, 301, 10}, {9, 18, 80, 40}, {93, 18, 200, 40}},
        {"picture narrower than the buttons",
         100,
         50,
         true,
         {0, 0, 102, 108},
         {1, 1, 100, 50},
         {-91, 58, 80, 40},
         {-7, 58, 200, 40}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The layout is computed statically, so its numbers can be checked without building any
        // components.
        const auto layout = FirstStartDialogContent::layoutFor(c.width, c.height, c.offerExample);
        EXPECT_EQ(layout.window, c.window);
        EXPECT_EQ(layout.picture, c.picture);
        EXPECT_EQ(layout.okButton, c.ok);
        EXPECT_EQ(layout.exampleButton, c.example);
    }
}

TEST(FirstStartDialogContent, componentsFollowTheLayout)
{
    // Both dialog forms are built, and each must match the layout computed for the same picture
    // size.
    for (bool offerExample : {true, false})
    {
        SCOPED_TRACE(offerExample ? "with example" : "without example");
        FirstStartDialogContent content(picture(320, 180), offerExample, [](int) {});
        const auto layout = FirstStartDialogContent::layoutFor(320, 180, offerExample);

        EXPECT_EQ(content.getBounds(), layout.window);
        EXPECT_EQ(content.getPictureComponent().getBounds(), layout.picture);
        EXPECT_EQ(content.getPictureComponent().getImage().getBounds(), juce::Rectangle<int>(0, 0, 320, 180));
        EXPECT_EQ(content.getOkButton().getBounds(), layout.okButton);
        EXPECT_EQ(content.getOkButton().getButtonText(), "OK");
        EXPECT_TRUE(content.getOkButton().isVisible());
        EXPECT_EQ(content.getExampleButton().isVisible(), offerExample);
        // Without the example, the button is not only hidden but also never added as a child.
        EXPECT_EQ(content.getExampleButton().getParentComponent() == &content, offerExample);
        if (offerExample)
        {
            EXPECT_EQ(content.getExampleButton().getBounds(), layout.exampleButton);
            EXPECT_EQ(content.getExampleButton().getButtonText(), "Start with example chords");
            EXPECT_EQ(content.getExampleButton().findColour(juce::TextButton::buttonColourId).getARGB(), 0xFF586C8Cu);
        }
    }
}

TEST(FirstStartDialogContent, picturePassesMouseEventsToTheWindow)
{
    FirstStartDialogContent content(picture(320, 180), true, [](int) {});
    bool clicksSelf = true, clicksChildren = true;

    // The picture takes no clicks itself, and the content passes clicks on its free area on while
    // still letting its child buttons take theirs.
    content.getPictureComponent().getInterceptsMouseClicks(clicksSelf, clicksChildren);
    EXPECT_FALSE(clicksSelf);
    content.getInterceptsMouseClicks(clicksSelf, clicksChildren);
    EXPECT_FALSE(clicksSelf) << "the free area belongs to the window";
    EXPECT_TRUE(clicksChildren) << "the buttons still take clicks";

    // `getComponentAt` finds nothing in an invisible component, so the content is shown first. The
    // null result at (50, 50) then comes from the click pass-through rather than from visibility.
    content.setVisible(true);
    EXPECT_EQ(content.getComponentAt(50, 50), nullptr) << "a click on the picture falls through";
    EXPECT_EQ(content.getComponentAt(content.getOkButton().getBounds().getCentre()), &content.getOkButton());
}

TEST(FirstStartDialogContent, buttonsReportTheirResults)
{
    juce::Array<int> results;
    FirstStartDialogContent content(picture(320, 180), true, [&results](int result) { results.add(result); });

    // `onClick` is called directly, without mouse events, so the results arrive in the order of
    // the calls.
    content.getOkButton().onClick();
    content.getExampleButton().onClick();

    EXPECT_EQ(results,
              juce::Array<int>({FirstStartDialogContent::resultOk, FirstStartDialogContent::resultStartWithExample}));
    // The result codes are fixed numbers, so callers that compare against 2 and 3 keep working.
    EXPECT_EQ(FirstStartDialogContent::resultOk, 2);
    EXPECT_EQ(FirstStartDialogContent::resultStartWithExample, 3);
}
