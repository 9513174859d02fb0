#include "app/PictureDecoder.h"

#include "persistence/RegularFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{
    /** Signature, then the IHDR chunk: length, type, width, height (big-endian). */
    constexpr size_t pngHeaderBytes = 24;
    const juce::uint8 pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    juce::uint32 bigEndian(const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    /** How handing the bytes to the decoder ended; a jump out of the decoder carries it as an int. */
    enum class DecoderEnd
    {
        wantsMoreBytes = 0,
        failed = 1,
        hasLastRow = 2
    };

    // The sums of a scaled pixel hold up to 255 for each pixel of the picture.
    static_assert(PictureDecoder::maxPixels <= std::numeric_limits<juce::uint32>::max() / 255);

    /** One cover being decoded: its limits, the picture's shape, and the sums of the source pixels
        that fall into each pixel of the scaled picture. The memory comes from calloc and the
        destructor frees it: the callbacks that fill it may leave libpng by a jump, which must not
        pass a destructor. */
    struct CoverDecode
    {
        PictureDecoder::Budget* budget = nullptr;
        juce::int64 pixelLimit = 0;
        int maxWidth = 1;
        int maxHeight = 1;

        png_uint_32 width = 0;
        png_uint_32 height = 0;
        bool interlaced = false;
        /** No alpha channel and no transparent colour: every pixel's alpha is 255. */
        bool opaque = false;
        png_uint_32 scaledWidth = 0;
        png_uint_32 scaledHeight = 0;
        /** Premultiplied red, green, blue and alpha, summed for each scaled pixel. */
        juce::uint32* sums = nullptr;
        /** The scaled column of each column of the picture. */
        juce::uint32* scaledColumnOf = nullptr;
        /** How many columns (rows) of the picture make up each scaled column (row). */
        juce::uint32* columnsIn = nullptr;
        juce::uint32* rowsIn = nullptr;
        /** Rows the decoder hands over in all (those of every interlace pass), and rows had. */
        png_uint_32 rowsExpected = 0;
        png_uint_32 rowsDone = 0;
        /** Bytes the decoder had not come to when it gave the last row. */
        size_t bytesNotReached = 0;

        CoverDecode() = default;
        ~CoverDecode()
        {
            std::free(sums);
            std::free(scaledColumnOf);
            std::free(columnsIn);
            std::free(rowsIn);
        }
        JUCE_DECLARE_NON_COPYABLE(CoverDecode)
    };

    // libpng must never get control back from its error callback: an error leaves the decoder
    // through the jump buffer that feedDecoder sets. The callbacks below jump out the same way.
    [[noreturn]] void leavePngDecoder(png_structp png, png_const_charp)
    {
        png_longjmp(png, (int) DecoderEnd::failed);
    }

    void ignorePngWarning(png_structp, png_const_charp) {}

    /** Header callback: checks the size before any pixel memory is taken, sets the transforms that
        give rows of 8-bit red, green, blue and alpha, and takes the memory of the scaled picture. */
    void coverHeaderRead(png_structp png, png_infop info)
    {
        auto& cover = *static_cast<CoverDecode*>(png_get_progressive_ptr(png));
        int bitDepth = 0;
        int colourType = 0;
        int interlaceType = 0;
        png_get_IHDR(png, info, &cover.width, &cover.height, &bitDepth, &colourType, &interlaceType, nullptr, nullptr);
        const auto side = (png_uint_32) PictureDecoder::maxSide;
        if (cover.width == 0 || cover.height == 0 || cover.width > side || cover.height > side ||
            (juce::int64) cover.width * (juce::int64) cover.height > cover.pixelLimit)
            png_error(png, "the picture is larger than a cover may be");
        if (cover.budget != nullptr)
        {
            const auto pixels = (juce::int64) cover.width * (juce::int64) cover.height;
            cover.budget->pixelsLeft -= pixels;
            cover.budget->pixelsDecoded += pixels;
        }

        cover.opaque = (colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
        png_set_expand(png); // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        // Interlaced pictures come pass by pass; the row callback puts each pass's pixels in place.
        cover.interlaced = interlaceType != PNG_INTERLACE_NONE;
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != (size_t) cover.width * 4)
            png_error(png, "rows of an unexpected layout");

        const double scale =
            juce::jmin(1.0, cover.maxWidth / (double) cover.width, cover.maxHeight / (double) cover.height);
        cover.scaledWidth = (png_uint_32) juce::jlimit(1, cover.maxWidth, juce::roundToInt(cover.width * scale));
        cover.scaledHeight = (png_uint_32) juce::jlimit(1, cover.maxHeight, juce::roundToInt(cover.height * scale));
        cover.sums = static_cast<juce::uint32*>(
            std::calloc((size_t) cover.scaledWidth * cover.scaledHeight * 4, sizeof(juce::uint32)));
        cover.scaledColumnOf = static_cast<juce::uint32*>(std::calloc(cover.width, sizeof(juce::uint32)));
        cover.columnsIn = static_cast<juce::uint32*>(std::calloc(cover.scaledWidth, sizeof(juce::uint32)));
        cover.rowsIn = static_cast<juce::uint32*>(std::calloc(cover.scaledHeight, sizeof(juce::uint32)));
        if (cover.sums == nullptr || cover.scaledColumnOf == nullptr || cover.columnsIn == nullptr ||
            cover.rowsIn == nullptr)
            png_error(png, "no memory for the picture");
        for (png_uint_32 x = 0; x < cover.width; ++x)
        {
            cover.scaledColumnOf[x] = (juce::uint32)((juce::uint64) x * cover.scaledWidth / cover.width);
            ++cover.columnsIn[cover.scaledColumnOf[x]];
        }
        for (png_uint_32 y = 0; y < cover.height; ++y)
            ++cover.rowsIn[(juce::uint64) y * cover.scaledHeight / cover.height];

        if (!cover.interlaced)
            cover.rowsExpected = cover.height;
        else
            for (int pass = 0; pass < 7; ++pass)
                if (PNG_PASS_COLS(cover.width, pass) != 0)
                    cover.rowsExpected += PNG_PASS_ROWS(cover.height, pass);
    }

    juce::uint32 premultiplied(juce::uint32 component, juce::uint32 alpha)
    {
        return (component * alpha + 127) / 255;
    }

    /** Row callback: adds the row's pixels to the scaled pixels they fall into. After the last row
        the decoder is left at once, so that nothing after it is inflated or even looked at. */
    void coverRowRead(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass)
    {
        auto& cover = *static_cast<CoverDecode*>(png_get_progressive_ptr(png));
        if (row == nullptr)
            return;
        png_uint_32 y = rowNumber;
        png_uint_32 firstColumn = 0;
        png_uint_32 columnStep = 1;
        png_uint_32 columns = cover.width;
        if (cover.interlaced)
        {
            y = PNG_ROW_FROM_PASS_ROW(rowNumber, pass);
            firstColumn = PNG_PASS_START_COL(pass);
            columnStep = 1u << PNG_PASS_COL_SHIFT(pass);
            columns = PNG_PASS_COLS(cover.width, pass);
        }
        if (y >= cover.height || cover.rowsDone >= cover.rowsExpected)
            png_error(png, "a row outside the picture");

        auto* sumsOfRow = cover.sums + (size_t) 4 * cover.scaledWidth *
                                           (png_uint_32) ((juce::uint64) y * cover.scaledHeight / cover.height);
        const png_byte* pixel = row;
        if (cover.opaque)
            for (png_uint_32 i = 0, x = firstColumn; i < columns; ++i, x += columnStep, pixel += 4)
            {
                auto* sum = sumsOfRow + 4 * (size_t) cover.scaledColumnOf[x];
                sum[0] += pixel[0];
                sum[1] += pixel[1];
                sum[2] += pixel[2];
                sum[3] += 255;
            }
        else
            for (png_uint_32 i = 0, x = firstColumn; i < columns; ++i, x += columnStep, pixel += 4)
            {
                const juce::uint32 alpha = pixel[3];
                auto* sum = sumsOfRow + 4 * (size_t) cover.scaledColumnOf[x];
                sum[0] += premultiplied(pixel[0], alpha);
                sum[1] += premultiplied(pixel[1], alpha);
                sum[2] += premultiplied(pixel[2], alpha);
                sum[3] += alpha;
            }

        if (++cover.rowsDone == cover.rowsExpected)
        {
            cover.bytesNotReached = png_process_data_pause(png, 0);
            png_longjmp(png, (int) DecoderEnd::hasLastRow);
        }
    }

    /** Hands the bytes to the decoder. The only frame libpng may jump back to; nothing in it or
        between it and libpng has a destructor to skip. */
    DecoderEnd feedDecoder(png_structp png, png_infop info, const png_byte* data, size_t size)
    {
        if (const int end = setjmp(png_jmpbuf(png)))
            return end == (int) DecoderEnd::hasLastRow ? DecoderEnd::hasLastRow : DecoderEnd::failed;
        // The push decoder reads the bytes, it does not change them.
        png_process_data(png, info, const_cast<png_bytep>(data), size);
        return DecoderEnd::wantsMoreBytes;
    }

    /** The scaled picture: each pixel the average of the pixels that fall into it. Invalid when
        its memory cannot be had. */
    juce::Image scaledPicture(const CoverDecode& cover)
    {
        juce::Image picture;
        try
        {
            picture = juce::Image(juce::Image::ARGB, (int) cover.scaledWidth, (int) cover.scaledHeight, false,
                                  juce::SoftwareImageType());
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
        const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        if (pixels.data == nullptr)
            return {};
        for (png_uint_32 y = 0; y < cover.scaledHeight; ++y)
            for (png_uint_32 x = 0; x < cover.scaledWidth; ++x)
            {
                const auto count = cover.columnsIn[x] * cover.rowsIn[y];
                const auto* sum = cover.sums + 4 * ((size_t) y * cover.scaledWidth + x);
                const auto average = [count](juce::uint32 total) { return (juce::uint8)((total + count / 2) / count); };
                reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer((int) x, (int) y))
                    ->setARGB(average(sum[3]), average(sum[0]), average(sum[1]), average(sum[2]));
            }
        return picture;
    }

    constexpr size_t signatureBytes = 8;
    /** Length, type and CRC around a chunk's data. */
    constexpr size_t chunkFrameBytes = 12;

    /** The chunks of PNG data after its signature up to its end chunk (a chunk cut short at the
        end counts as one), counted no further than one past `limit`: the walk costs nothing
        like what the decoder spends on each chunk. */
    juce::int64 countChunks(const juce::uint8* bytes, size_t size, juce::int64 limit)
    {
        juce::int64 count = 0;
        size_t at = signatureBytes;
        while (count <= limit && size - at >= chunkFrameBytes)
        {
            const size_t length = bigEndian(bytes + at);
            ++count;
            if (std::memcmp(bytes + at + 4, "IEND", 4) == 0 || length > size - at - chunkFrameBytes)
                break;
            at += chunkFrameBytes + length;
        }
        return count;
    }

    /** Frees the decoder's state on every way out. */
    struct PngReadState
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePngDecoder, ignorePngWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        ~PngReadState() { png_destroy_read_struct(&png, &info, nullptr); }
    };
}

juce::Image PictureDecoder::decode(const void* data, size_t size, juce::Point<int> maxSize, Budget* budget)
{
    if (data == nullptr || size < signatureBytes || size > (size_t) maxFileBytes ||
        png_sig_cmp(static_cast<png_const_bytep>(data), 0, signatureBytes) != 0)
        return {};

    // The decoder's work grows with the chunks it walks as much as with the bytes: a file of
    // hundreds of thousands of empty chunks is refused before the decoder sees it.
    const auto chunkLimit = budget != nullptr ? juce::jmin(maxChunks, budget->chunksLeft) : maxChunks;
    const auto chunks = countChunks(static_cast<const juce::uint8*>(data), size, chunkLimit);
    if (chunks > chunkLimit)
        return {};
    if (budget != nullptr)
    {
        budget->chunksLeft -= chunks;
        budget->chunksCounted += chunks;
    }

    CoverDecode cover;
    cover.budget = budget;
    cover.pixelLimit = budget != nullptr ? juce::jmin(maxPixels, budget->pixelsLeft) : maxPixels;
    cover.maxWidth = juce::jmax(1, maxSize.x);
    cover.maxHeight = juce::jmax(1, maxSize.y);

    PngReadState state;
    if (state.png == nullptr || state.info == nullptr)
        return {};
    png_set_progressive_read_fn(state.png, &cover, coverHeaderRead, coverRowRead, nullptr);
    png_set_user_limits(state.png, (png_uint_32) maxSide, (png_uint_32) maxSide);
    png_set_chunk_malloc_max(state.png, (png_alloc_size_t) maxFileBytes);
    // Only the chunks that make the picture are read: texts (compressed or not), colour profiles,
    // suggested palettes and the like are skipped unread, however many or large they are.
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    const auto end = feedDecoder(state.png, state.info, static_cast<const png_byte*>(data), size);
    if (budget != nullptr)
        budget->bytesDecoded += (juce::int64)(end == DecoderEnd::hasLastRow ? size - cover.bytesNotReached : size);
    if (end != DecoderEnd::hasLastRow)
        return {};
    return scaledPicture(cover);
}

juce::Point<int> PictureDecoder::pngSize(const void* header, size_t size)
{
    if (header == nullptr || size < pngHeaderBytes)
        return {};
    const auto* bytes = static_cast<const juce::uint8*>(header);
    if (std::memcmp(bytes, pngSignature, sizeof(pngSignature)) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return {};
    const auto width = bigEndian(bytes + 16);
    const auto height = bigEndian(bytes + 20);
    if (width > (juce::uint32) std::numeric_limits<int>::max() ||
        height > (juce::uint32) std::numeric_limits<int>::max())
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    return {(int) width, (int) height};
}

juce::Image PictureDecoder::read(const juce::File& file, juce::Point<int> maxSize, Budget* budget)
{
    const auto byteLimit = budget != nullptr ? juce::jmin(maxFileBytes, budget->bytesLeft) : maxFileBytes;
    juce::MemoryBlock data;
    if (byteLimit <= 0 || !RegularFile::read(file, (size_t) byteLimit, data))
        return {};
    if (budget != nullptr)
    {
        budget->bytesLeft -= (juce::int64) data.getSize();
        budget->bytesRead += (juce::int64) data.getSize();
    }
    return decode(data.getData(), data.getSize(), maxSize, budget);
}
