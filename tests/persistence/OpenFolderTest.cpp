// Folders held open by their descriptors: the product's folder opened by its path (a link there
// followed), the folders below it reached one name at a time without following a link.

#include "persistence/OpenFolder.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The device and inode of what the descriptor holds open. */
    std::pair<dev_t, ino_t> identityOfDescriptor(int descriptor)
    {
        // fstat reports on what the descriptor holds, whatever path leads there now.
        struct stat status;
        EXPECT_EQ(fstat(descriptor, &status), 0);
        // Device and inode together identify a file system object, so equal pairs show two handles
        // reach the same folder.
        return {status.st_dev, status.st_ino};
    }

    std::pair<dev_t, ino_t> identityOfPath(const juce::File& file)
    {
        struct stat status;
        // stat follows a symbolic link, so a link path yields the identity of its target.
        EXPECT_EQ(stat(file.getFullPathName().toRawUTF8(), &status), 0);
        return {status.st_dev, status.st_ino};
    }
}

TEST(OpenFolder, foldersBelowAreReachedOneNameAtATimeWithoutFollowingALink)
{
    const auto home = testing_support::home();
    const auto outside = home.getChildFile("outside");
    const auto product = home.getChildFile("product");
    ASSERT_TRUE(outside.getChildFile("deep").createDirectory());
    ASSERT_TRUE(product.getChildFile("Pack/Sub").createDirectory());
    // createSymbolicLink makes the argument a link to the file it is called on, so Escape inside
    // product leads to outside.
    ASSERT_TRUE(outside.createSymbolicLink(product.getChildFile("Escape"), true));
    // Inner stays inside the product yet is still a link, and it must be refused.
    ASSERT_TRUE(product.getChildFile("Pack/Sub").createSymbolicLink(product.getChildFile("Pack/Inner"), true));
    ASSERT_TRUE(product.getChildFile("file.pge").replaceWithText("a file"));
    // A named pipe tests a name that is neither a folder nor a regular file, and it is refused
    // even with Make::yes.
    ASSERT_EQ(mkfifo(product.getChildFile("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    // The product's folder itself may be a link the user made: it is followed there.
    ASSERT_TRUE(product.createSymbolicLink(home.getChildFile("linkedProduct"), true));
    // Opening by path follows the link at the root itself, unlike subfolder.
    const auto root = OpenFolder::byPath(home.getChildFile("linkedProduct"), OpenFolder::Make::no);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(identityOfDescriptor(root->descriptor()), identityOfPath(product));

    const struct
    {
        const char* path;
        OpenFolder::Make make;
        /** Below the product's folder; nullptr: refused. */
        const char* reaches;
    } cases[] = {
        {"Pack", OpenFolder::Make::no, "Pack"},
        {"Pack/Sub", OpenFolder::Make::no, "Pack/Sub"},
        {"", OpenFolder::Make::no, ""},
        {"New/Deeper", OpenFolder::Make::yes, "New/Deeper"},
        {"Missing", OpenFolder::Make::no, nullptr},
        {"Escape", OpenFolder::Make::yes, nullptr},
        {"Escape/deep", OpenFolder::Make::yes, nullptr},
        {"Pack/Inner", OpenFolder::Make::no, nullptr},
        {"file.pge", OpenFolder::Make::yes, nullptr},
        {"pipe", OpenFolder::Make::yes, nullptr},
        {"../outside", OpenFolder::Make::no, nullptr},
        {"Pack/../Pack", OpenFolder::Make::no, nullptr},
        {"./Pack", OpenFolder::Make::no, nullptr},
        {"Pack//Sub", OpenFolder::Make::no, nullptr},
        {"/Pack", OpenFolder::Make::no, nullptr},
    };
    // Empty components, "." or "..", a leading slash and any link along the path are refused; ""
    // gives the root again, and Make::yes makes missing folders such as New/Deeper.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const auto folder = root->subfolder(c.path, c.make);
        if (c.reaches == nullptr)
        {
            EXPECT_EQ(folder, nullptr);
            continue;
        }
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(identityOfDescriptor(folder->descriptor()), identityOfPath(product.getChildFile(c.reaches)));
        // getFile reports the path under the name the root was opened by, linkedProduct, not under
        // the link's target.
        EXPECT_EQ(folder->getFile(), home.getChildFile("linkedProduct").getChildFile(c.reaches));
    }
    EXPECT_FALSE(product.getChildFile("Missing").exists());
    EXPECT_FALSE(outside.getChildFile("deep/deep").exists()) << "nothing is made through a link";
    // Outside still holds only deep, so no refused call made anything there.
    EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(OpenFolder, aFolderHeldOpenIsTheSameFolderWhateverItsPathLeadsToLater)
{
    const auto home = testing_support::home();
    const auto product = home.getChildFile("product");
    const auto outside = home.getChildFile("outside");
    ASSERT_TRUE(product.getChildFile("Pack").createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    const auto root = OpenFolder::byPath(product, OpenFolder::Make::no);
    ASSERT_NE(root, nullptr);
    const auto pack = root->subfolder("Pack", OpenFolder::Make::no);
    ASSERT_NE(pack, nullptr);
    // A missing folder with Make::no and a default-constructed File both give nullptr.
    EXPECT_EQ(OpenFolder::byPath(product.getChildFile("missing"), OpenFolder::Make::no), nullptr);
    EXPECT_EQ(OpenFolder::byPath(juce::File(), OpenFolder::Make::yes), nullptr);

    // The folder moves away and a link to another takes its name: what is made relative to the
    // descriptor lands in the folder that was opened.
    ASSERT_TRUE(product.getChildFile("Pack").moveFileTo(product.getChildFile("Moved")));
    ASSERT_TRUE(outside.createSymbolicLink(product.getChildFile("Pack"), true));
    // openat resolves the name against the held descriptor, not against the current path of Pack.
    const int file = openat(pack->descriptor(), "new.pge", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    // The new file lands in the moved folder, showing that the descriptor still refers to it.
    EXPECT_TRUE(product.getChildFile("Moved/new.pge").existsAsFile());
    EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(root->subfolder("Pack", OpenFolder::Make::yes), nullptr) << "the link now in its place is refused";
}
