/*
 * Pins down small helpers through tables of inputs: shortening a version string to its first two
 * parts, comparing two version strings, and locating the program's base folder under the user's
 * home.
 */
#include "core/Tools.h"

#include <gtest/gtest.h>

TEST(Tools, smallVersionStringKeepsTheFirstTwoParts)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.0.0", "1.0"}, {"2", "2"}, {"", ""}, {"1.", "1."}, {"10.4.3.2", "10.4"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tools::getSmallVersionString(c.in), juce::String(c.out)) << c.in;
}

TEST(Tools, versionComparisonUsesFourNumericParts)
{
    const struct
    {
        const char* first;
        const char* second;
        bool bigger;
    } cases[] = {
        {"1.0.1", "1.0", true},          {"1.0", "1.0.0", false}, {"1.10", "1.9", true},
        {"1.0.0.0.5", "1.0.0.0", false}, {"1.x", "1.0", false},   {"1.0", "1.0.1", false},
        {"2", "1.99.99", true},          {"-1", "0", false},      {"1.2.3.4", "1.2.3.3", true},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tools::isVersionString1BiggerThanVersionString2(c.first, c.second), c.bigger)
            << c.first << " vs " << c.second;
}

TEST(Tools, baseDirectoryLiesUnderTheUsersDocuments)
{
    const auto shared = Tools::getBaseDirectory("Shared", false);
    EXPECT_EQ(shared.getFileName(), "Shared");
    EXPECT_EQ(shared.getParentDirectory().getFileName(), "Ondrevox");
    EXPECT_TRUE(shared.isAChildOf(juce::File::getSpecialLocation(juce::File::userHomeDirectory)));
    // With false as the second argument, the folder is only named, not created.
    EXPECT_FALSE(shared.exists());
    EXPECT_EQ(Tools::getBaseDirectory("a/b", false).getParentDirectory().getFileName(), "a");
}
