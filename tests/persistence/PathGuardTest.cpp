#include "persistence/PathGuard.h"

#include <gtest/gtest.h>

TEST(PathGuard, plainRelativePaths)
{
    const struct
    {
        const char* path;
        bool plain;
    } cases[] = {
        {"Bass.pge", true},
        {"Sub/Deeper/Bass.pge", true},
        {"Sub\\Bass.pge", true},
        {"Sub//Bass.pge", true},
        {"..Bass.pge", true},
        {"Bass..pge", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"~/x.pge", false},
        {"C:x.pge", false},
        {"..", false},
        {"../x.pge", false},
        {"Sub/../../x.pge", false},
        {"Sub\\..\\x.pge", false},
        {"./x.pge", false},
        {"Sub/./x.pge", false},
        {"Sub/.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathGuard::isPlainRelativePath(c.path), c.plain) << c.path;
}

TEST(PathGuard, insideComparesWholeComponentsAfterResolvingLinks)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto folder = home.getChildFile("presets");
    const auto outside = home.getChildFile("elsewhere");
    ASSERT_TRUE(folder.getChildFile("Pack").createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("leaves"), true));
    ASSERT_TRUE(folder.getChildFile("Pack").createSymbolicLink(home.getChildFile("into"), true));

    const struct
    {
        const char* what;
        juce::File target;
        bool inside;
    } cases[] = {
        {"a file in the folder", folder.getChildFile("a.pge"), true},
        {"a file not yet made in a folder not yet made", folder.getChildFile("New/Deeper/a.pge"), true},
        {"the folder itself", folder, false},
        {"a sibling that starts with the folder's name", home.getChildFile("presets_new/a.pge"), false},
        {"through a link that leads out", folder.getChildFile("leaves/a.pge"), false},
        {"through a link from outside that leads in", home.getChildFile("into/a.pge"), true},
        {"no file", juce::File(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathGuard::liesInside(c.target, folder), c.inside) << c.what;
}
