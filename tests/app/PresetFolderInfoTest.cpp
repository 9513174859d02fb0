// Covers and info texts of preset folders: the fall-back to the folder above, and the limits that
// keep a package from outside from decoding a huge picture or reading a huge text.

#include "app/PresetFolderInfo.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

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

        /** A small picture with a gradient and a translucent corner, as the writer encodes it. */
        static juce::MemoryBlock pictureBytes(juce::ImageFileFormat& format)
        {
            juce::Image picture(juce::Image::ARGB, 20, 12, true);
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    picture.setPixelAt(x, y, juce::Colour((juce::uint8)(x * 12), (juce::uint8)(y * 20), 200));
            picture.setPixelAt(0, 0, juce::Colour((juce::uint8) 255, 0, 0, (juce::uint8) 128));
            juce::MemoryOutputStream out;
            EXPECT_TRUE(format.writeImageToStream(picture, out));
            return out.getMemoryBlock();
        }

        /** The bytes as the package's cover, read the way the package browser reads it. */
        juce::Image coverOf(const juce::MemoryBlock& bytes)
        {
            const auto cover = package.getChildFile("cover.png");
            cover.deleteFile();
            EXPECT_TRUE(cover.replaceWithData(bytes.getData(), bytes.getSize()));
            return PresetFolderInfo::readCover(package);
        }
    };

    /** PNG bytes whose header announces another size, with the header's checksum made right. */
    juce::MemoryBlock withAnnouncedSize(juce::MemoryBlock png, juce::uint32 width, juce::uint32 height)
    {
        auto* bytes = static_cast<juce::uint8*>(png.getData());
        for (int i = 0; i < 4; ++i)
        {
            bytes[16 + i] = (juce::uint8)(width >> (24 - 8 * i));
            bytes[20 + i] = (juce::uint8)(height >> (24 - 8 * i));
        }
        const auto crc = crc32(0, bytes + 12, 17); // chunk type and the 13 bytes of the header
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = (juce::uint8)(crc >> (24 - 8 * i));
        return png;
    }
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
    EXPECT_EQ(PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize()).getBounds(), juce::Rectangle<int>(8, 8));
    auto* header = static_cast<juce::uint8*>(bytes.getData());
    header[16] = 0x7f; // width 0x7f000008
    ASSERT_TRUE(cover.replaceWithData(bytes.getData(), bytes.getSize()));
    EXPECT_FALSE(PresetFolderInfo::readCover(package).isValid());
    EXPECT_FALSE(PresetFolderInfo::decodeCover("not a png header at all!", 24).isValid());

    // A long info text is read up to its limit.
    const auto longText = juce::String::repeatedString("x", PresetFolderInfo::maxInfoBytes + 500);
    ASSERT_TRUE(package.getChildFile("info.txt").replaceWithText(longText));
    EXPECT_EQ(PresetFolderInfo::readInfo(package).length(), PresetFolderInfo::maxInfoBytes);
}

TEST_F(PresetFolderInfoTest, aCoverIsAWholePngPictureAndAnythingElseIsNoCover)
{
    juce::PNGImageFormat pngFormat;
    const auto png = pictureBytes(pngFormat);
    const auto picture = coverOf(png);
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(20, 12));
    EXPECT_EQ(picture.getPixelAt(19, 11), juce::Colour((juce::uint8) 228, (juce::uint8) 220, 200));
    EXPECT_EQ(picture.getPixelAt(0, 0).getAlpha(), 128);
    EXPECT_NEAR(picture.getPixelAt(0, 0).getRed(), 255, 6);

    juce::JPEGImageFormat jpegFormat;
    const juce::uint8 gif[] = {'G',  'I', 'F', '8', '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0xff, 0xff,
                               0xff, 0,   0,   0,   0x21, 0xf9, 4, 1, 0, 0,    0,    0, 0x2c, 0,    0,
                               0,    0,   1,   0,   1,    0,    0, 2, 2, 0x44, 1,    0, 0x3b};
    auto inserted = png;
    inserted.insert("x", 1, png.getSize() / 2);

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } noCovers[] = {
        {"a JPEG picture named cover.png", pictureBytes(jpegFormat)},
        {"a GIF picture named cover.png", juce::MemoryBlock(gif, sizeof(gif))},
        {"a PNG cut short", juce::MemoryBlock(png.getData(), png.getSize() - 30)},
        {"a PNG cut in its header", juce::MemoryBlock(png.getData(), 20)},
        {"a PNG with one byte inserted", inserted},
        {"a PNG announcing a picture of 60000 x 60000", withAnnouncedSize(png, 60000, 60000)},
        {"a PNG announcing a picture one pixel too wide",
         withAnnouncedSize(png, PresetFolderInfo::maxCoverSide + 1, 12)},
        {"a PNG announcing an empty picture", withAnnouncedSize(png, 0, 12)},
        {"an empty file", juce::MemoryBlock()},
    };
    for (const auto& c : noCovers)
        EXPECT_FALSE(coverOf(c.bytes).isValid()) << c.what;
}

TEST_F(PresetFolderInfoTest, onlyRegularFilesAreReadAsCoverOrInfo)
{
    const auto cover = package.getChildFile("cover.png");
    const auto info = package.getChildFile("info.txt");
    // A pipe would block its reader for ever; a device would feed it bytes without end.
    ASSERT_EQ(mkfifo(cover.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", info.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE(PresetFolderInfo::readCoverWithParentFallback(package).isValid());
    EXPECT_EQ(PresetFolderInfo::readInfoWithParentFallback(package), "");

    // A link to a regular file reads as the file.
    cover.deleteFile();
    info.deleteFile();
    writePng(root.getChildFile("elsewhere.png"), 5, 4);
    ASSERT_EQ(
        symlink(root.getChildFile("elsewhere.png").getFullPathName().toRawUTF8(), cover.getFullPathName().toRawUTF8()),
        0);
    EXPECT_EQ(PresetFolderInfo::readCover(package).getWidth(), 5);
}
