// Covers and info texts of preset folders: the fall-back to the folder above, the limits that
// keep a package from outside from decoding a huge picture or reading a huge text, the scaling of
// a cover to the size it is shown at, and the hostile covers that must cost no more than a few
// small pictures.

#include "app/PresetFolderInfo.h"
#include "support/CraftedPng.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <vector>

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

    /** The image as a PNG of 8-bit RGBA written by the system's PNG library, interlaced or not. */
    juce::MemoryBlock encodedByLibpng(const juce::Image& image, bool interlaced)
    {
        juce::MemoryBlock out;
        auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        auto* info = png_create_info_struct(png);
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, size_t size)
            { static_cast<juce::MemoryBlock*>(png_get_io_ptr(p))->append(data, size); },
            nullptr);
        const auto width = (png_uint_32) image.getWidth();
        const auto height = (png_uint_32) image.getHeight();
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> pixels((size_t) width * height * 4);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
        {
            rows[y] = pixels.data() + (size_t) y * width * 4;
            for (png_uint_32 x = 0; x < width; ++x)
            {
                const auto colour = image.getPixelAt((int) x, (int) y);
                const png_byte rgba[] = {colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha()};
                std::memcpy(rows[y] + x * 4, rgba, 4);
            }
        }
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    }

    void expectSamePixels(const juce::Image& a, const juce::Image& b)
    {
        ASSERT_EQ(a.getBounds(), b.getBounds());
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                ASSERT_EQ(a.getPixelAt(x, y), b.getPixelAt(x, y)) << x << ", " << y;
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
        {"a PNG announcing a picture one pixel too wide", withAnnouncedSize(png, PictureDecoder::maxSide + 1, 12)},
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

TEST_F(PresetFolderInfoTest, aCoverIsDecodedStraightToTheSizeItIsShownAt)
{
    // Left half: black and white pixels in a checkerboard; right half: red; bottom right corner:
    // white pixels next to fully transparent ones.
    juce::Image picture(juce::Image::ARGB, 300, 150, true);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixelAt(x, y,
                               x < 150            ? ((x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white)
                               : y < 100          ? juce::Colours::red
                               : (x + y) % 2 == 0 ? juce::Colours::white
                                                  : juce::Colours::transparentBlack);
    const auto png = encodedByLibpng(picture, false);

    const auto tile = PresetFolderInfo::decodeCover(png.getData(), png.getSize(), {150, 77});
    ASSERT_EQ(tile.getBounds(), juce::Rectangle<int>(150, 75)) << "halved, in proportion";
    const auto checker = tile.getPixelAt(30, 30);
    EXPECT_NEAR(checker.getRed(), 128, 1);
    EXPECT_EQ(checker.getAlpha(), 255);
    EXPECT_EQ(tile.getPixelAt(100, 30), juce::Colours::red);
    // Transparent pixels do not darken their neighbours: half covered, all white.
    const auto edge = tile.getPixelAt(140, 70);
    EXPECT_NEAR(edge.getAlpha(), 128, 1);
    EXPECT_EQ(edge.getRed(), 255);
    EXPECT_EQ(edge.getBlue(), 255);

    // Never larger than the picture; the default is the cover view's size.
    EXPECT_EQ(PresetFolderInfo::decodeCover(png.getData(), png.getSize(), {1000, 1000}).getBounds(),
              juce::Rectangle<int>(300, 150));
    EXPECT_EQ(PresetFolderInfo::decodeCover(png.getData(), png.getSize()).getBounds(), juce::Rectangle<int>(300, 150));
    EXPECT_EQ(PresetFolderInfo::decodeCover(png.getData(), png.getSize(), {1, 1}).getBounds(),
              juce::Rectangle<int>(1, 1));
    const auto wide = encodedByLibpng(juce::Image(juce::Image::ARGB, 4000, 2, true), false);
    EXPECT_EQ(PresetFolderInfo::decodeCover(wide.getData(), wide.getSize()).getBounds(),
              juce::Rectangle<int>(PresetFolderInfo::shownCoverWidth, 1));
}

TEST_F(PresetFolderInfoTest, anInterlacedCoverGivesTheSamePixelsAsAPlainOne)
{
    juce::Image picture(juce::Image::ARGB, 37, 23, true);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt(x, y,
                               juce::Colour((juce::uint8)(x * 7), (juce::uint8)(y * 11), (juce::uint8)((x + y) * 5),
                                            (juce::uint8)((x * y) % 3 == 0 ? 255 : x * 9)));
    const auto plain = encodedByLibpng(picture, false);
    const auto interlaced = encodedByLibpng(picture, true);
    ASSERT_NE(plain, interlaced);
    for (const auto size : {juce::Point<int>(37, 23), juce::Point<int>(10, 10), juce::Point<int>(1, 1)})
    {
        SCOPED_TRACE(size.toString());
        expectSamePixels(PresetFolderInfo::decodeCover(plain.getData(), plain.getSize(), size),
                         PresetFolderInfo::decodeCover(interlaced.getData(), interlaced.getSize(), size));
    }
    const auto full = PresetFolderInfo::decodeCover(interlaced.getData(), interlaced.getSize());
    EXPECT_EQ(full.getPixelAt(36, 21), picture.getPixelAt(36, 21));
    EXPECT_EQ(full.getPixelAt(5, 22), picture.getPixelAt(5, 22));
}

TEST_F(PresetFolderInfoTest, theAreaOfACoverAndTheBudgetOfAllCoversAreBounded)
{
    namespace crafted = testing_support::crafted_png;
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } tooLarge[] = {
        {"4096 x 4096 in 2 KB", crafted::blackOneBitGrey(4096, 4096)},
        {"1025 x 4096: each side allowed, not the area", crafted::blackOneBitGrey(1025, 4096)},
        {"4097 x 1", crafted::blackOneBitGrey(4097, 1)},
    };
    for (const auto& c : tooLarge)
    {
        PresetFolderInfo::Budget budget{PictureDecoder::maxPixels * 100, 1 << 30};
        EXPECT_FALSE(PresetFolderInfo::decodeCover(c.bytes.getData(), c.bytes.getSize(), {150, 77}, &budget).isValid())
            << c.what;
        EXPECT_EQ(budget.pixelsDecoded, 0) << c.what;
    }

    // Pixels count whole, before decoding, whatever size the picture is scaled to.
    const auto tenByTen = crafted::uniformRgb(10, 10, 1, 2, 3);
    PresetFolderInfo::Budget budget{150, 1 << 30};
    EXPECT_EQ(PresetFolderInfo::decodeCover(tenByTen.getData(), tenByTen.getSize(), {2, 2}, &budget).getBounds(),
              juce::Rectangle<int>(2, 2));
    EXPECT_EQ(budget.pixelsDecoded, 100);
    EXPECT_EQ(budget.pixelsLeft, 50);
    EXPECT_FALSE(PresetFolderInfo::decodeCover(tenByTen.getData(), tenByTen.getSize(), {2, 2}, &budget).isValid());
    EXPECT_EQ(budget.pixelsDecoded, 100);

    // A cover file is read no further than the bytes left: rows that end past them are no
    // picture; rows that end within them are, the end chunk after them left unread.
    const auto cover = package.getChildFile("cover.png");
    ASSERT_TRUE(cover.replaceWithData(tenByTen.getData(), tenByTen.getSize()));
    PresetFolderInfo::Budget fewBytes{1000, 40};
    EXPECT_FALSE(PresetFolderInfo::readCover(package, {10, 10}, &fewBytes).isValid());
    EXPECT_EQ(fewBytes.bytesRead, 40);
    EXPECT_EQ(fewBytes.bytesLeft, 0);
    const auto withoutEndChunk = (juce::int64) tenByTen.getSize() - 12;
    PresetFolderInfo::Budget enoughBytes{1000, withoutEndChunk};
    EXPECT_TRUE(PresetFolderInfo::readCover(package, {10, 10}, &enoughBytes).isValid());
    EXPECT_EQ(enoughBytes.bytesRead, withoutEndChunk);
    EXPECT_EQ(enoughBytes.bytesLeft, 0);
}

TEST_F(PresetFolderInfoTest, aFloodOfChunksIsRefusedWhereTheCountPassesTheLimit)
{
    // 690,000 empty data chunks (8 MB) before the pixels, and the same flood after the pixels:
    // the first is refused once its chunks pass the limit, having read the file only that far;
    // the second shows, read no further than its rows.
    namespace crafted = testing_support::crafted_png;
    const auto flood = crafted::repeatedChunk("IDAT", {}, 690000);
    auto floodAfterPixels = crafted::uniformRgb(8, 8, 40, 50, 60);
    floodAfterPixels.setSize(floodAfterPixels.getSize() - 12); // the end chunk goes after the flood
    floodAfterPixels.append(flood.getData(), flood.getSize());
    floodAfterPixels.append(crafted::endChunk().getData(), crafted::endChunk().getSize());
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool shows;
    } cases[] = {
        {"before the pixels", crafted::uniformRgb(8, 8, 40, 50, 60, flood), false},
        {"after the pixels", floodAfterPixels, true},
    };
    const auto cover = package.getChildFile("cover.png");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.bytes.getSize(), (size_t) PictureDecoder::maxFileBytes);
        ASSERT_TRUE(cover.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        PresetFolderInfo::Budget budget{1000, 1 << 30, PictureDecoder::maxChunks * 8};
        const auto picture = PresetFolderInfo::readCover(package, {150, 77}, &budget);
        EXPECT_EQ(picture.isValid(), c.shows);
        if (c.shows)
        {
            EXPECT_EQ(picture.getPixelAt(3, 5), juce::Colour(40, 50, 60));
        }
        EXPECT_LE(budget.chunksCounted, PictureDecoder::maxChunks);
        EXPECT_LT(budget.bytesRead, (juce::int64) PictureDecoder::maxChunks * 12 + 65536);
        EXPECT_LE(budget.bytesDecoded, budget.bytesRead);
    }
}

TEST_F(PresetFolderInfoTest, floodsAroundThePixelsCostNothingAndHideNoPicture)
{
    namespace crafted = testing_support::crafted_png;
    const juce::MemoryBlock text("Comment\0a line of text", 22);
    juce::MemoryBlock internationalText("Title\0\0\0en\0Title\0words", 22);
    juce::MemoryBlock suggestedPalette("many\0\x08", 6); // name, 8-bit entries of red, green, blue, alpha, frequency
    for (int i = 0; i < 256; ++i)
    {
        const juce::uint8 entry[] = {(juce::uint8) i, 0, 0, 255, 0, 1};
        suggestedPalette.append(entry, sizeof(entry));
    }
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"5,000 text chunks", crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("tEXt", text, 5000))},
        {"2,000 international text chunks",
         crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("iTXt", internationalText, 2000))},
        {"a compressed text of 16 MB", crafted::uniformRgb(8, 8, 40, 50, 60, crafted::compressedTextOf(16))},
        {"1,000 suggested palettes",
         crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("sPLT", suggestedPalette, 1000))},
        {"pixels in 1-byte data chunks, 50 empty ones after each", crafted::inTinyDataChunks(8, 40, 50, 60, 50)},
        {"a stream of 64 MB after the rows, damaged at its end", crafted::withTrailingStream(8, 40, 50, 60, 64, true)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetFolderInfo::Budget budget{1000, 1 << 30};
        const auto picture = PresetFolderInfo::decodeCover(c.bytes.getData(), c.bytes.getSize(), {150, 77}, &budget);
        ASSERT_EQ(picture.getBounds(), juce::Rectangle<int>(8, 8));
        EXPECT_EQ(picture.getPixelAt(3, 5), juce::Colour(40, 50, 60));
        EXPECT_EQ(budget.pixelsDecoded, 64);
    }

    // The decoder stops at the last row: of a stream going on for 64 MB it reads a few hundred bytes.
    const auto trailing = crafted::withTrailingStream(8, 40, 50, 60, 64, false);
    PresetFolderInfo::Budget budget{1000, 1 << 30};
    ASSERT_TRUE(PresetFolderInfo::decodeCover(trailing.getData(), trailing.getSize(), {150, 77}, &budget).isValid());
    EXPECT_GT(trailing.getSize(), 60u * 1024u);
    EXPECT_LT(budget.bytesDecoded, 1024);

    // Rows cut short are no picture, however many chunks come before them.
    const auto whole = crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("tEXt", text, 100));
    const juce::MemoryBlock cutShort(whole.getData(), whole.getSize() - 30);
    EXPECT_FALSE(PresetFolderInfo::decodeCover(cutShort.getData(), cutShort.getSize()).isValid());
}

TEST_F(PresetFolderInfoTest, theRowsACoverMakesTheDecoderWriteCountFromItsHeader)
{
    // 16-bit red, green, blue and alpha rows of zeros: a file of a few KB whose rows are 64 times
    // its pixels' count in bytes as stored. The rows count whole, before any is decoded.
    namespace crafted = testing_support::crafted_png;
    const juce::uint32 side = 256;
    const juce::MemoryBlock rows((side * 8 + 1) * (size_t) side, true);
    const auto deep = crafted::picture(side, side, 16, crafted::rgba, rows);
    const juce::int64 rowBytes = (side * 8 + 1) * side + 4 * side * side;

    PresetFolderInfo::Budget tooFew{1 << 30, 1 << 30, PictureDecoder::maxChunks, rowBytes - 1};
    EXPECT_FALSE(PresetFolderInfo::decodeCover(deep.getData(), deep.getSize(), {150, 77}, &tooFew).isValid());
    EXPECT_EQ(tooFew.pixelsDecoded, 0);
    EXPECT_EQ(tooFew.rowBytesDecoded, 0);

    PresetFolderInfo::Budget enough{1 << 30, 1 << 30, PictureDecoder::maxChunks, rowBytes};
    EXPECT_TRUE(PresetFolderInfo::decodeCover(deep.getData(), deep.getSize(), {150, 77}, &enough).isValid());
    EXPECT_EQ(enough.rowBytesDecoded, rowBytes);
    EXPECT_EQ(enough.rowBytesLeft, 0);
}

TEST_F(PresetFolderInfoTest, aCachedCoverComesBackUndecodedUntilItsFileChanges)
{
    namespace crafted = testing_support::crafted_png;
    const auto cover = package.getChildFile("cover.png");
    const auto red = crafted::uniformRgb(10, 10, 200, 0, 0);
    ASSERT_TRUE(cover.replaceWithData(red.getData(), red.getSize()));
    PictureDecoder::Cache cache;

    cache.startRound();
    PresetFolderInfo::Budget first{1000, 1 << 30};
    const auto decoded = PresetFolderInfo::readCover(package, {10, 10}, &first, &cache);
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(first.pixelsDecoded, 100);

    // The next round: the same picture, at no cost; at another size it is decoded.
    cache.startRound();
    PresetFolderInfo::Budget second{1000, 1 << 30};
    EXPECT_EQ(PresetFolderInfo::readCover(package, {10, 10}, &second, &cache), decoded);
    EXPECT_EQ(second.pixelsDecoded, 0);
    EXPECT_EQ(PresetFolderInfo::readCover(package, {5, 5}, &second, &cache).getBounds(), juce::Rectangle<int>(5, 5));
    EXPECT_EQ(second.pixelsDecoded, 100);

    // A file written anew is decoded anew.
    const auto blue = crafted::uniformRgb(10, 10, 0, 0, 200);
    ASSERT_TRUE(cover.replaceWithData(blue.getData(), blue.getSize()));
    cache.startRound();
    PresetFolderInfo::Budget third{1000, 1 << 30};
    EXPECT_EQ(PresetFolderInfo::readCover(package, {10, 10}, &third, &cache).getPixelAt(5, 5), juce::Colour(0, 0, 200));
    EXPECT_EQ(third.pixelsDecoded, 100);
}

TEST_F(PresetFolderInfoTest, largeChunksBesideThePixelsArePassedOverUnreadByTheDecoder)
{
    // One ancillary chunk of 1 MB before the pixels, of each kind a picture may bring: the cover
    // shows, the whole file is read, and the decoder goes through the chunks of the picture alone.
    namespace crafted = testing_support::crafted_png;
    juce::MemoryBlock data(1 << 20);
    data.fillWith('t');
    data.copyFrom("Comment\0\0", 0, 9); // keyword, its zero, a compression method or a flag
    const auto cover = package.getChildFile("cover.png");
    for (const char* kind : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prVt"})
    {
        SCOPED_TRACE(kind);
        const auto png = crafted::uniformRgb(8, 8, 40, 50, 60, crafted::chunk(kind, data));
        ASSERT_TRUE(cover.replaceWithData(png.getData(), png.getSize()));
        PresetFolderInfo::Budget budget{1000, 1 << 30};
        const auto picture = PresetFolderInfo::readCover(package, {150, 77}, &budget);
        ASSERT_EQ(picture.getBounds(), juce::Rectangle<int>(8, 8));
        EXPECT_EQ(picture.getPixelAt(7, 7), juce::Colour(40, 50, 60));
        EXPECT_EQ(budget.bytesRead, (juce::int64) png.getSize());
        EXPECT_LT(budget.bytesDecoded, 200);
    }

    // The palette and the transparency go on to the decoder around a large chunk: two colours,
    // the second half transparent.
    const juce::uint8 palette[] = {200, 10, 10, 10, 10, 200};
    const juce::uint8 transparency[] = {255, 128};
    juce::MemoryBlock rows;
    for (int y = 0; y < 4; ++y)
    {
        const juce::uint8 row[] = {0, 0, 0, 1, 1}; // filter 0, then columns 0 and 1 of colour 0, 2 and 3 of 1
        rows.append(row, sizeof(row));
    }
    juce::MemoryBlock chunks;
    crafted::append(chunks, crafted::chunk("PLTE", palette, sizeof(palette)));
    crafted::append(chunks, crafted::chunk("zTXt", data));
    crafted::append(chunks, crafted::chunk("tRNS", transparency, sizeof(transparency)));
    const auto indexed = crafted::picture(4, 4, 8, crafted::palette, rows, chunks);
    const auto picture = coverOf(indexed);
    ASSERT_EQ(picture.getBounds(), juce::Rectangle<int>(4, 4));
    EXPECT_EQ(picture.getPixelAt(1, 2), juce::Colour(200, 10, 10));
    EXPECT_EQ(picture.getPixelAt(3, 2).getAlpha(), 128);
    EXPECT_NEAR(picture.getPixelAt(3, 2).getBlue(), 200, 2);

    // What the decoder would refuse is no picture when it is passed over as well.
    juce::MemoryBlock endless;
    crafted::appendBigEndian(endless, 0x80000000u);
    endless.append("teXt", 4);
    const struct
    {
        const char* what;
        juce::MemoryBlock chunks;
    } refused[] = {
        {"a critical chunk the decoder does not know", crafted::chunk("CRIT", data.getData(), 100)},
        {"a chunk type that is no four letters", crafted::chunk("te1t", data.getData(), 100)},
        {"a chunk longer than PNG allows", endless},
        {"a palette of more than 256 colours", crafted::chunk("PLTE", data.getData(), 3 * 257)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(coverOf(crafted::uniformRgb(8, 8, 40, 50, 60, c.chunks)).isValid()) << c.what;
}
