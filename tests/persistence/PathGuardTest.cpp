/*
 * Tests PathGuard in two parts. isPlainRelativePath is checked over a table of path strings. The
 * table shows that empty, root-, backslash-, home- or drive-prefixed paths and any "." or ".."
 * component are refused, that both slash kinds separate components, and that dots inside a name
 * are allowed. liesInside and ResolvedFolder::holds are checked against a presets folder under the
 * user's home directory, with symbolic links that lead out, in, back to the folder, to a file, and
 * to nothing. Each link test first creates its folders, files and links on disk, then checks every
 * target against the expected answer.
 */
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
    // The path is streamed into the failure message so that the failing row can be named.
    for (const auto& c : cases)
        EXPECT_EQ(PathGuard::isPlainRelativePath(c.path), c.plain) << c.path;
}

TEST(PathGuard, insideComparesWholeComponentsAfterResolvingLinks)
{
    // The tests write real folders and links under this directory.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto folder = home.getChildFile("presets");
    const auto outside = home.getChildFile("elsewhere");
    ASSERT_TRUE(folder.getChildFile("Pack").createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    // createSymbolicLink makes its argument a link to this file, so presets/leaves points out to
    // elsewhere.
    ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("leaves"), true));
    // home/into points to presets/Pack, a way in from outside the folder.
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
    // The folder itself is expected to be refused; only what lies below it counts as inside.
    for (const auto& c : cases)
        EXPECT_EQ(PathGuard::liesInside(c.target, folder), c.inside) << c.what;
}

TEST(PathGuard, aResolvedFolderHoldsWhatLiesInsideAndRefusesMore)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto folder = home.getChildFile("presets");
    const auto outside = home.getChildFile("elsewhere");
    ASSERT_TRUE(folder.getChildFile("Pack").createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.getChildFile("secret.pge").replaceWithText("secret"));
    ASSERT_TRUE(folder.getChildFile("Pack/a.pge").replaceWithText("a"));
    ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("leaves"), true));
    ASSERT_TRUE(folder.getChildFile("Pack").createSymbolicLink(home.getChildFile("into"), true));
    // presets/Pack/up leads back to presets, so paths through it stay inside.
    ASSERT_TRUE(folder.createSymbolicLink(folder.getChildFile("Pack/up"), true));
    ASSERT_TRUE(outside.getChildFile("secret.pge").createSymbolicLink(folder.getChildFile("out.pge"), true));
    ASSERT_TRUE(folder.getChildFile("Pack/a.pge").createSymbolicLink(folder.getChildFile("in.pge"), true));
    // presets/nowhere points to home/nothing, which is never created, making a dangling link.
    ASSERT_TRUE(home.getChildFile("nothing").createSymbolicLink(folder.getChildFile("nowhere"), true));
    // home/linkedPresets names the presets folder through a link, which the second ResolvedFolder
    // is built from.
    ASSERT_TRUE(folder.createSymbolicLink(home.getChildFile("linkedPresets"), true));

    const struct
    {
        const char* what;
        juce::File target;
        // held differs from liesInside only for the dangling "nowhere" link: liesInside answers
        // true while holds refuses it.
        bool liesInside, held;
    } cases[] = {
        {"a file in the folder", folder.getChildFile("a.pge"), true, true},
        {"a file not yet made in a folder not yet made", folder.getChildFile("New/Deeper/a.pge"), true, true},
        {"the folder itself", folder, false, false},
        {"a sibling that starts with the folder's name", home.getChildFile("presets_new/a.pge"), false, false},
        {"through a link that leads out", folder.getChildFile("leaves/a.pge"), false, false},
        {"deeper through a link that leads out", folder.getChildFile("leaves/New/a.pge"), false, false},
        {"through a link from outside that leads in", home.getChildFile("into/a.pge"), true, true},
        {"through a link back to the folder", folder.getChildFile("Pack/up/b.pge"), true, true},
        {"a file link that leads out", folder.getChildFile("out.pge"), false, false},
        {"a file link that stays inside", folder.getChildFile("in.pge"), true, true},
        {"through the folder spelled by a link to it", home.getChildFile("linkedPresets/b.pge"), true, true},
        {"through a link that leads nowhere", folder.getChildFile("nowhere/a.pge"), true, false},
        {"climbing out by name", juce::File(folder.getFullPathName() + "/Pack/../../elsewhere/x.pge"), false, false},
        {"no file", juce::File(), false, false},
    };

    const PathGuard::ResolvedFolder resolved(folder);
    // Both resolved folders must give the same answer for every case, whether built from the
    // folder or from a link to it.
    const PathGuard::ResolvedFolder resolvedThroughALink(home.getChildFile("linkedPresets"));
    // Twice: the second round meets the folders the first one resolved.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
        {
            // Labels all three expectations of the case, so a failure names the row it came from.
            SCOPED_TRACE(c.what);
            EXPECT_EQ(PathGuard::liesInside(c.target, folder), c.liesInside);
            EXPECT_EQ(resolved.holds(c.target), c.held);
            EXPECT_EQ(resolvedThroughALink.holds(c.target), c.held);
        }
}
