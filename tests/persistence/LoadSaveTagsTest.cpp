#include "persistence/LoadSave.h"

#include "core/PluginModel.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace
{
    juce::File home()
    {
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    }
}

TEST(LoadSaveTags, packageTagComesFromTheFolderDirectlyInsideAFolderNamedPresets)
{
    const auto presets = home().getChildFile("somewhere").getChildFile("presets");
    ASSERT_TRUE(presets.getChildFile("Alpha").getChildFile("Sub").getChildFile("Deeper").createDirectory());
    ASSERT_TRUE(home().getChildFile("Presets").getChildFile("Beta").createDirectory());

    const struct
    {
        juce::File file;
        const char* tag;
    } cases[] = {
        {presets.getChildFile("Alpha/x.pge"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub/x.pge"), "Package:Alpha"},
        {presets.getChildFile("x.pge"), ""},
        {presets.getChildFile("Alpha/Sub/Deeper/x.pge"), ""},
        {presets.getChildFile("Alpha"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub/Deeper"), ""},
        {presets, ""},
        {presets.getChildFile("Gamma/missing.pge"), "Package:Gamma"},
        {presets.getChildFile("Gamma/Missing"), "Package:Gamma"}, // a missing folder counts as a file
        {home().getChildFile("Presets/Beta/x.pge"), ""},
        {home().getChildFile("Presets/Beta"), ""},
        {juce::File("/x.pge"), ""},
    };
    testing_support::ManualClock clock;
    PluginModel model;
    for (const auto& c : cases)
        EXPECT_EQ(model.loadSave->getPackageTagStringForFileOrDirectory(c.file), juce::String(c.tag))
            << c.file.getFullPathName();
}

TEST(LoadSaveTags, onlyTheTwelvePagesDriveTheEngine)
{
    testing_support::ManualClock clock;
    PluginModel model;
    for (int number = 0; number < PluginModel::numberOfPages; ++number)
        EXPECT_TRUE(model.getPage(number)->isPlayedByEngine()) << number;
    for (int number : {PageModel::scratchPageIndex, PageModel::clipboardPageIndex, PageModel::generatorPatchPageIndex})
        EXPECT_FALSE(PageModel(&model, number).isPlayedByEngine()) << number;
}
