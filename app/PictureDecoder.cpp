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
    static_assert(PictureDecoder::maxShownPixels <= std::numeric_limits<juce::uint32>::max() / 255);
    // Rows come from the decoder as blue, green, red and alpha: the order of the framework's pixels
    // in memory, so that a row at the picture's own size is the image's line as it stands.
    static_assert(juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2 &&
                  juce::PixelARGB::indexA == 3);

    /** One picture being decoded: its limits, the picture's shape, and either the picture itself
        (kept at its own size: each row is written into its line) or the sums of the source pixels
        that fall into each pixel of the scaled picture. The memory of the sums comes from calloc
        and the destructor frees it: the callbacks that fill it may leave libpng by a jump, which
        must not pass a destructor. */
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
        /** At its own size: the picture, and its pixels' memory, written row by row. */
        bool ownSize = false;
        juce::Image picture;
        juce::uint8* lines = nullptr;
        size_t lineStride = 0;
        /** Scaled: premultiplied blue, green, red and alpha, summed for each scaled pixel. */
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
        const auto pixels = (juce::int64) cover.width * (juce::int64) cover.height;
        if (cover.width == 0 || cover.height == 0 || cover.width > side || cover.height > side ||
            pixels > cover.pixelLimit)
            png_error(png, "the picture is larger than it may be");
        // The decoder's work: the rows as stored (each with its filter byte) inflated and
        // unfiltered, then written again as 8-bit red, green, blue and alpha.
        const auto bitsPerPixel = (juce::int64) png_get_channels(png, info) * bitDepth;
        const auto storedRowBytes = ((juce::int64) cover.width * bitsPerPixel + 7) / 8 + 1;
        const auto rowBytes = storedRowBytes * cover.height + 4 * pixels;
        if (cover.budget != nullptr)
        {
            if (rowBytes > cover.budget->rowBytesLeft)
                png_error(png, "the rows are more than the decoder may still write");
            cover.budget->pixelsLeft -= pixels;
            cover.budget->pixelsDecoded += pixels;
            cover.budget->rowBytesLeft -= rowBytes;
            cover.budget->rowBytesDecoded += rowBytes;
        }

        cover.opaque = (colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
        png_set_expand(png); // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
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
        cover.ownSize = cover.scaledWidth == cover.width && cover.scaledHeight == cover.height;
        if (cover.ownSize)
        {
            // No local with a destructor may be alive when png_error jumps out of here.
            bool haveMemory = false;
            try
            {
                cover.picture = juce::Image(juce::Image::ARGB, (int) cover.width, (int) cover.height, false,
                                            juce::SoftwareImageType());
                const juce::Image::BitmapData pixels(cover.picture, juce::Image::BitmapData::writeOnly);
                cover.lines = pixels.data;
                cover.lineStride = (size_t) pixels.lineStride;
                haveMemory = cover.lines != nullptr && pixels.pixelStride == 4;
            }
            catch (const std::bad_alloc&)
            {
            }
            if (!haveMemory)
                png_error(png, "no memory for the picture");
        }
        else
        {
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
        }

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

        const png_byte* pixel = row;
        if (cover.ownSize)
        {
            // The row goes straight into its line: as it stands when opaque, premultiplied otherwise.
            auto* line = cover.lines + (size_t) y * cover.lineStride;
            if (cover.opaque && !cover.interlaced)
                std::memcpy(line, row, (size_t) columns * 4);
            else if (cover.opaque)
                for (png_uint_32 i = 0, x = firstColumn; i < columns; ++i, x += columnStep, pixel += 4)
                    std::memcpy(line + 4 * (size_t) x, pixel, 4);
            else
                for (png_uint_32 i = 0, x = firstColumn; i < columns; ++i, x += columnStep, pixel += 4)
                {
                    const juce::uint32 alpha = pixel[3];
                    auto* out = line + 4 * (size_t) x;
                    out[0] = (juce::uint8) premultiplied(pixel[0], alpha);
                    out[1] = (juce::uint8) premultiplied(pixel[1], alpha);
                    out[2] = (juce::uint8) premultiplied(pixel[2], alpha);
                    out[3] = (juce::uint8) alpha;
                }
        }
        else
        {
            auto* sumsOfRow = cover.sums + (size_t) 4 * cover.scaledWidth *
                                               (png_uint_32) ((juce::uint64) y * cover.scaledHeight / cover.height);
            if (!cover.interlaced)
            {
                // The columns of each scaled column follow one another: summed where they lie.
                auto* sum = sumsOfRow;
                for (png_uint_32 scaledColumn = 0; scaledColumn < cover.scaledWidth; ++scaledColumn, sum += 4)
                {
                    juce::uint32 blue = 0, green = 0, red = 0, alpha = 0;
                    const auto count = cover.columnsIn[scaledColumn];
                    if (cover.opaque)
                    {
                        for (juce::uint32 i = 0; i < count; ++i, pixel += 4)
                        {
                            blue += pixel[0];
                            green += pixel[1];
                            red += pixel[2];
                        }
                        alpha = 255 * count;
                    }
                    else
                        for (juce::uint32 i = 0; i < count; ++i, pixel += 4)
                        {
                            const juce::uint32 pixelAlpha = pixel[3];
                            blue += premultiplied(pixel[0], pixelAlpha);
                            green += premultiplied(pixel[1], pixelAlpha);
                            red += premultiplied(pixel[2], pixelAlpha);
                            alpha += pixelAlpha;
                        }
                    sum[0] += blue;
                    sum[1] += green;
                    sum[2] += red;
                    sum[3] += alpha;
                }
            }
            else if (cover.opaque)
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

    /** The picture: at its own size as decoded; scaled, each pixel the average of the pixels that
        fall into it. Invalid when its memory cannot be had. */
    juce::Image finishedPicture(const CoverDecode& cover)
    {
        if (cover.ownSize)
            return cover.picture;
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
        {
            auto* out = pixels.getLinePointer((int) y);
            const auto* sum = cover.sums + 4 * (size_t) y * cover.scaledWidth;
            for (png_uint_32 x = 0; x < cover.scaledWidth; ++x)
            {
                const auto count = cover.columnsIn[x] * cover.rowsIn[y];
                for (int channel = 0; channel < 4; ++channel)
                    *out++ = (juce::uint8)((*sum++ + count / 2) / count);
            }
        }
        return picture;
    }

    constexpr size_t signatureBytes = 8;
    /** Length and type before a chunk's data; its CRC after it. */
    constexpr size_t chunkHeadBytes = 8;
    constexpr size_t chunkCrcBytes = 4;
    /** The longest chunk PNG allows. */
    constexpr juce::uint32 maxChunkLength = 0x7fffffff;
    /** The longest palette (256 entries of red, green and blue) and transparency chunks. */
    constexpr juce::uint32 maxPaletteBytes = 3 * 256;
    constexpr juce::uint32 maxTransparencyBytes = 256;
    /** Bytes read from a file at a time. */
    constexpr size_t filePieceBytes = 65536;

    /** What becomes of a chunk: handed to the decoder, passed over, or the end of a picture that
        cannot be one. */
    enum class ChunkUse
    {
        decode,
        passOver,
        refuse
    };

    /** The chunks that make the picture go to the decoder: its header, palette, transparency,
        pixels and end. Nothing else changes its colours as it is decoded (no gamma, colour profile
        or background is applied), so every other ancillary chunk (texts, compressed or not,
        colour profiles, suggested palettes, private chunks) is passed over unread, whatever its
        size. A critical chunk the decoder does not know, a type that is no four letters and a
        length PNG does not allow end the picture, as they would end the decoder's reading. */
    ChunkUse useOfChunk(const juce::uint8* head)
    {
        const auto length = bigEndian(head);
        const auto* type = head + 4;
        for (int i = 0; i < 4; ++i)
            if (!juce::CharacterFunctions::isLetter((char) type[i]) || type[i] >= 0x80)
                return ChunkUse::refuse;
        if (length > maxChunkLength)
            return ChunkUse::refuse;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (is("IHDR") || is("IDAT") || is("IEND"))
            return ChunkUse::decode;
        if (is("PLTE"))
            return length <= maxPaletteBytes ? ChunkUse::decode : ChunkUse::refuse;
        // A transparency chunk longer than any picture's is one the decoder ignores.
        if (is("tRNS"))
            return length <= maxTransparencyBytes ? ChunkUse::decode : ChunkUse::passOver;
        const bool critical = (type[0] & 0x20) == 0;
        return critical ? ChunkUse::refuse : ChunkUse::passOver;
    }

    /** The walk over the chunks of PNG data after its signature, as the bytes come in pieces: the
        chunk whose bytes come next, and whether they go to the decoder. A chunk counts once its
        length and type are there. */
    struct ChunkWalk
    {
        juce::int64 count = 0;
        juce::uint8 head[chunkHeadBytes] = {};
        size_t headBytes = 0;
        /** Bytes of the signature, or of the data and CRC of the chunk last counted, still to come. */
        juce::uint64 bytesLeft = signatureBytes;
        bool decoded = true;
        bool atEnd = false;
    };

    /** Frees the decoder's state on every way out. */
    struct PngReadState
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePngDecoder, ignorePngWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        ~PngReadState() { png_destroy_read_struct(&png, &info, nullptr); }
    };

    /** One picture decoded from bytes that come in pieces (a file as it is read, or bytes held):
        each piece's chunks are counted before the decoder sees it, and nothing more is wanted
        once the decoder has the last row, or the chunks or the bytes are past their limits. */
    class PieceDecoder
    {
    public:
        PieceDecoder(juce::Point<int> maxSize, PictureDecoder::Budget* budgetToUse, juce::int64 maxPixels)
            : budget(budgetToUse),
              chunkLimit(budget != nullptr ? juce::jmin(PictureDecoder::maxChunks, budget->chunksLeft)
                                           : PictureDecoder::maxChunks)
        {
            cover.budget = budget;
            maxPixels = juce::jlimit((juce::int64) 0, PictureDecoder::maxShownPixels, maxPixels);
            cover.pixelLimit = budget != nullptr ? juce::jmin(maxPixels, budget->pixelsLeft) : maxPixels;
            cover.maxWidth = juce::jmax(1, maxSize.x);
            cover.maxHeight = juce::jmax(1, maxSize.y);
            if (state.png == nullptr || state.info == nullptr)
            {
                end = DecoderEnd::failed;
                return;
            }
            png_set_progressive_read_fn(state.png, &cover, coverHeaderRead, coverRowRead, nullptr);
            png_set_user_limits(state.png, (png_uint_32) PictureDecoder::maxSide,
                                (png_uint_32) PictureDecoder::maxSide);
            png_set_chunk_malloc_max(state.png, (png_alloc_size_t) PictureDecoder::maxFileBytes);
            // Only the chunks that make the picture are read: texts (compressed or not), colour
            // profiles, suggested palettes and the like are skipped unread, however many or large.
            png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        }

        /** Hands the next bytes over; false once no more are wanted. The chunks are walked
            just ahead of the decoder, which gets only those that make the picture: its work
            grows with the bytes of those alone, and a flood of chunks is refused before the
            decoder goes through it. */
        bool add(const juce::uint8* bytes, size_t size)
        {
            if (end != DecoderEnd::wantsMoreBytes)
                return false;
            if (received == 0 && (size < signatureBytes || png_sig_cmp(bytes, 0, signatureBytes) != 0))
                return refuse();
            received += size;
            if (received > (juce::uint64) PictureDecoder::maxFileBytes)
                return refuse();
            while (size > 0)
            {
                if (walk.bytesLeft > 0)
                {
                    const auto taken = (size_t) juce::jmin(walk.bytesLeft, (juce::uint64) size);
                    if (walk.decoded && !feed(bytes, taken))
                        return false;
                    walk.bytesLeft -= taken;
                    bytes += taken;
                    size -= taken;
                    continue;
                }
                // Nothing after the end chunk belongs to the picture, and the rows were not all there.
                if (walk.atEnd)
                    return refuse();
                const auto taken = juce::jmin(chunkHeadBytes - walk.headBytes, size);
                std::memcpy(walk.head + walk.headBytes, bytes, taken);
                walk.headBytes += taken;
                bytes += taken;
                size -= taken;
                if (walk.headBytes < chunkHeadBytes)
                    continue;
                walk.headBytes = 0;
                if (++walk.count > chunkLimit)
                    return refuse();
                const auto use = useOfChunk(walk.head);
                if (use == ChunkUse::refuse)
                    return refuse();
                walk.decoded = use == ChunkUse::decode;
                walk.atEnd = std::memcmp(walk.head + 4, "IEND", 4) == 0;
                walk.bytesLeft = (juce::uint64) bigEndian(walk.head) + chunkCrcBytes;
                if (walk.decoded && !feed(walk.head, chunkHeadBytes))
                    return false;
            }
            return true;
        }

        /** Counts what the decoding cost into the budget, and gives the picture, or an invalid
            image unless the decoder had the last row. */
        juce::Image finish()
        {
            if (budget != nullptr)
            {
                const auto counted = juce::jmin(walk.count, chunkLimit);
                budget->chunksLeft -= counted;
                budget->chunksCounted += counted;
                budget->bytesDecoded += (juce::int64) fed;
            }
            return end == DecoderEnd::hasLastRow ? finishedPicture(cover) : juce::Image();
        }

    private:
        PictureDecoder::Budget* budget;
        juce::int64 chunkLimit;
        CoverDecode cover;
        PngReadState state;
        ChunkWalk walk;
        juce::uint64 received = 0;
        juce::uint64 fed = 0;
        DecoderEnd end = DecoderEnd::wantsMoreBytes;

        bool refuse()
        {
            end = DecoderEnd::failed;
            return false;
        }

        /** Hands bytes of the chunks that make the picture to the decoder; false once it wants
            no more. */
        bool feed(const juce::uint8* bytes, size_t size)
        {
            fed += size;
            end = feedDecoder(state.png, state.info, bytes, size);
            if (end == DecoderEnd::hasLastRow)
                fed -= cover.bytesNotReached;
            return end == DecoderEnd::wantsMoreBytes;
        }

        JUCE_DECLARE_NON_COPYABLE(PieceDecoder)
    };
}

juce::Image PictureDecoder::decode(const void* data, size_t size, juce::Point<int> maxSize, Budget* budget,
                                   juce::int64 pixelLimit)
{
    if (data == nullptr || size > (size_t) maxFileBytes)
        return {};
    PieceDecoder decoder(maxSize, budget, pixelLimit);
    decoder.add(static_cast<const juce::uint8*>(data), size);
    return decoder.finish();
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

juce::Image PictureDecoder::read(const juce::File& file, juce::Point<int> maxSize, Budget* budget, Cache* cache,
                                 juce::int64 pixelLimit)
{
    const RegularFile::Reader reader(file);
    if (reader.getOutcome() != RegularFile::Outcome::read || reader.getSize() > maxFileBytes)
        return {};

    juce::String key;
    if (cache != nullptr)
    {
        key << reader.getIdentity() << "@" << maxSize.x << "x" << maxSize.y;
        if (const auto earlier = cache->take(key); earlier.isValid())
            return earlier;
    }

    // Read piece by piece as the decoder goes, and no further than it wants: of a cover whose
    // chunks are too many, or whose rows end long before the file, only the first pieces are read.
    PieceDecoder decoder(maxSize, budget, pixelLimit);
    // No larger than the file: a piece of the full size for each small cover is what costs most.
    const auto pieceBytes = juce::jlimit((juce::int64) 1, (juce::int64) filePieceBytes, reader.getSize());
    juce::HeapBlock<juce::uint8> piece((size_t) pieceBytes);
    for (juce::int64 position = 0;;)
    {
        auto wanted = pieceBytes;
        if (budget != nullptr)
            wanted = juce::jmin(wanted, budget->bytesLeft);
        const auto got = wanted > 0 ? reader.readAt(position, piece.get(), (size_t) wanted) : 0;
        if (got <= 0)
            break;
        position += got;
        if (budget != nullptr)
        {
            budget->bytesLeft -= got;
            budget->bytesRead += got;
        }
        if (!decoder.add(piece.get(), (size_t) got))
            break;
    }
    auto picture = decoder.finish();
    if (cache != nullptr && picture.isValid())
        cache->keep(key, picture);
    return picture;
}

void PictureDecoder::Cache::startRound()
{
    earlier = std::move(current);
    current.clear();
}

juce::Image PictureDecoder::Cache::take(const juce::String& key)
{
    if (const auto found = current.find(key); found != current.end())
        return found->second;
    const auto found = earlier.find(key);
    if (found == earlier.end())
        return {};
    auto picture = found->second;
    earlier.erase(found);
    current[key] = picture;
    return picture;
}

void PictureDecoder::Cache::keep(const juce::String& key, const juce::Image& picture)
{
    current[key] = picture;
}
