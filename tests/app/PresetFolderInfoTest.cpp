// Covers and info texts of preset folders: the fall-back to the folder above, and the limits that
// keep a package from outside from decoding a huge picture or reading a huge text.

#include "app/PresetFolderInfo.h"

#include <gtest/gtest.h>

namespace
{
    struct PresetFolderInfoTest : ::testing::Test
    {
        juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("folders");
        juce::File package = root.getChildFile("Package");
        juce::File inner = package.getChildFile("Inner");

        void SetUp() override
        {
            root.deleteRecursively();
            ASSERT_TRUE(inner.createDirectory());
        }
        void TearDown() override { root.deleteRecursively(); }

        static void writePng(const juce::File& file, int width, int height)
        {
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(
                juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::RGB, width, height, true), out));
        }
    };
}

TEST_F(PresetFolderInfoTest, ownFilesFirstThenTheFolderAbove)
{
    EXPECT_FALSE(PresetFolderInfo::readCoverWithParentFallback(inner).isValid());
    EXPECT_EQ(PresetFolderInfo::readInfoWithParentFallback(inner), "");

    writePng(package.getChildFile("cover.png"), 12, 6);
    ASSERT_TRUE(package.getChildFile("info.txt").replaceWithText("package"));
    EXPECT_EQ(PresetFolderInfo::readCoverWithParentFallback(inner).getWidth(), 12);
    EXPECT_EQ(PresetFolderInfo::readInfoWithParentFallback(inner), "package");

    writePng(inner.getChildFile("cover.png"), 7, 3);
    ASSERT_TRUE(inner.getChildFile("info.txt").replaceWithText("inner"));
    EXPECT_EQ(PresetFolderInfo::readCoverWithParentFallback(inner).getWidth(), 7);
    EXPECT_EQ(PresetFolderInfo::readInfoWithParentFallback(inner), "inner");

    // An unreadable own cover does not fall back: the folder has a cover, just not a usable one.
    ASSERT_TRUE(inner.getChildFile("cover.png").replaceWithText("no picture"));
    EXPECT_FALSE(PresetFolderInfo::readCoverWithParentFallback(inner).isValid());
}

TEST_F(PresetFolderInfoTest, limitsOfOutsideFiles)
{
    // A PNG header announcing a picture larger than allowed is not decoded.
    const auto cover = package.getChildFile("cover.png");
    writePng(cover, 8, 8);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(cover.loadFileAsData(bytes));
    EXPECT_EQ(PresetFolderInfo::pngSize(bytes.getData(), bytes.getSize()), juce::Point<int>(8, 8));
    auto* header = static_cast<juce::uint8*>(bytes.getData());
    header[16] = 0x7f; // width 0x7f000008
    ASSERT_TRUE(cover.replaceWithData(bytes.getData(), bytes.getSize()));
    EXPECT_FALSE(PresetFolderInfo::readCover(package).isValid());
    EXPECT_EQ(PresetFolderInfo::pngSize("not a png header at all!", 24), juce::Point<int>());

    // A long info text is read up to its limit.
    const auto longText = juce::String::repeatedString("x", PresetFolderInfo::maxInfoBytes + 500);
    ASSERT_TRUE(package.getChildFile("info.txt").replaceWithText(longText));
    EXPECT_EQ(PresetFolderInfo::readInfo(package).length(), PresetFolderInfo::maxInfoBytes);
}
