#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

// Product variant "0" reads no built-in lines: the product's variables text alone must give
// the same values as in the generator flavour.
TEST(PluginModelVariantZero, variablesWithoutBuiltInLinesHaveTheSameValues)
{
    ASSERT_EQ(BuildFlavour::productVariant(), "0");
    PluginModel model;

    // Except the window: its main screen is drawn for 1100 x 660.
    EXPECT_EQ(model.getIntVariable("uiWidth"), 1100);
    EXPECT_EQ(model.getIntVariable("uiHeight"), 660);
    EXPECT_EQ(model.getIntVariable("testInt"), 4242);
    EXPECT_NEAR(model.getDoubleVariable("testDouble"), 4242.42, 1e-9);
    EXPECT_EQ(model.getColourVariable("testColour").getARGB(), 0x00174242u);
    EXPECT_EQ(model.getColourVariable("noSuchColour").getARGB(), 0xFF000000u);
    EXPECT_EQ(model.stringSettings["testString"], "hello, world");
    EXPECT_EQ(model.stringSettings["testString2"], "hello\nworld 2");
    EXPECT_EQ(model.stringSettings["chordTransformActions"],
              "Original = 0,0,0,0,0,0,0_;\nSmooth player = 9,20,0,0,0,0,0_;\nOpen chords = 9,20,2,0,0,0,0_;");
    EXPECT_EQ(model.stringSettings["demoFileName"], "4 bars Minor downwards 01.cps");
}

// This flavour installs the factory content when its window first opens, never while the
// model is built.
TEST(PluginModelVariantZero, constructionInstallsNoFactoryContent)
{
    PluginModel model;
    ASSERT_NE(model.versionManager, nullptr);
    EXPECT_FALSE(LoadSave::settingsDirectory().getChildFile("1.0.0").exists());
    EXPECT_FALSE(LoadSave::dataDirectory().getChildFile("sounds").exists());
    EXPECT_FALSE(model.settingsFolderNotWritable);
}
