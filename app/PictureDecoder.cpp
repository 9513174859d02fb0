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
        const auto pixels = (juce::int64) cover.width * (juce::int64) cover.height;
        if (cover.width == 0 || cover.height == 0 || cover.width > side || cover.height > side ||
            pixels > cover.pixelLimit)
            png_error(png, "the picture is larger than a cover may be");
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
    /** Length and type before a chunk's data; its CRC after it. */
    constexpr size_t chunkHeadBytes = 8;
    constexpr size_t chunkCrcBytes = 4;
    /** Bytes handed to the decoder at a time: the chunks are counted piece by piece ahead of it,
        so a picture refused for its chunks has cost the decoder no more than this beyond them. */
    constexpr size_t decoderPieceBytes = 4096;
    /** Bytes read from a file at a time. */
    constexpr size_t filePieceBytes = 65536;

    /** The chunks of PNG data after its signature up to its end chunk, counted as the bytes come
        in pieces (a chunk counts once its length and type are there): the walk costs nothing like
        what the decoder spends on each chunk. */
    struct ChunkCounter
    {
        juce::int64 count = 0;
        juce::uint8 head[chunkHeadBytes] = {};
        size_t headBytes = 0;
        /** Bytes still to pass over before the next chunk's head: the signature first, then the
            data and CRC of the chunk last counted. */
        juce::uint64 bytesToPass = signatureBytes;
        bool ended = false;

        void add(const juce::uint8* bytes, size_t size)
        {
            while (size > 0 && !ended)
            {
                if (bytesToPass > 0)
                {
                    const auto passed = (size_t) juce::jmin(bytesToPass, (juce::uint64) size);
                    bytesToPass -= passed;
                    bytes += passed;
                    size -= passed;
                    continue;
                }
                const auto taken = juce::jmin(chunkHeadBytes - headBytes, size);
                std::memcpy(head + headBytes, bytes, taken);
                headBytes += taken;
                bytes += taken;
                size -= taken;
                if (headBytes < chunkHeadBytes)
                    continue;
                headBytes = 0;
                ++count;
                ended = std::memcmp(head + 4, "IEND", 4) == 0;
                bytesToPass = (juce::uint64) bigEndian(head) + chunkCrcBytes;
            }
        }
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
        PieceDecoder(juce::Point<int> maxSize, PictureDecoder::Budget* budgetToUse)
            : budget(budgetToUse),
              chunkLimit(budget != nullptr ? juce::jmin(PictureDecoder::maxChunks, budget->chunksLeft)
                                           : PictureDecoder::maxChunks)
        {
            cover.budget = budget;
            cover.pixelLimit = budget != nullptr ? juce::jmin(PictureDecoder::maxPixels, budget->pixelsLeft)
                                                 : PictureDecoder::maxPixels;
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

        /** Hands the next bytes over; false once no more are wanted. */
        bool add(const juce::uint8* bytes, size_t size)
        {
            if (end != DecoderEnd::wantsMoreBytes)
                return false;
            if (received == 0 && (size < signatureBytes || png_sig_cmp(bytes, 0, signatureBytes) != 0))
            {
                end = DecoderEnd::failed;
                return false;
            }
            received += size;
            if (received > (juce::uint64) PictureDecoder::maxFileBytes)
            {
                end = DecoderEnd::failed;
                return false;
            }
            for (size_t at = 0; at < size; at += decoderPieceBytes)
            {
                const auto piece = juce::jmin(decoderPieceBytes, size - at);
                // The decoder's work grows with the chunks it walks as much as with the bytes: a
                // flood of empty chunks is refused before the decoder goes through it.
                chunks.add(bytes + at, piece);
                if (chunks.count > chunkLimit)
                {
                    end = DecoderEnd::failed;
                    return false;
                }
                fed += piece;
                end = feedDecoder(state.png, state.info, bytes + at, piece);
                if (end == DecoderEnd::hasLastRow)
                    fed -= cover.bytesNotReached;
                if (end != DecoderEnd::wantsMoreBytes)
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
                const auto counted = juce::jmin(chunks.count, chunkLimit);
                budget->chunksLeft -= counted;
                budget->chunksCounted += counted;
                budget->bytesDecoded += (juce::int64) fed;
            }
            return end == DecoderEnd::hasLastRow ? scaledPicture(cover) : juce::Image();
        }

    private:
        PictureDecoder::Budget* budget;
        juce::int64 chunkLimit;
        CoverDecode cover;
        PngReadState state;
        ChunkCounter chunks;
        juce::uint64 received = 0;
        juce::uint64 fed = 0;
        DecoderEnd end = DecoderEnd::wantsMoreBytes;
        JUCE_DECLARE_NON_COPYABLE(PieceDecoder)
    };
}

juce::Image PictureDecoder::decode(const void* data, size_t size, juce::Point<int> maxSize, Budget* budget)
{
    if (data == nullptr || size > (size_t) maxFileBytes)
        return {};
    PieceDecoder decoder(maxSize, budget);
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

juce::Image PictureDecoder::read(const juce::File& file, juce::Point<int> maxSize, Budget* budget, Cache* cache)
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
    PieceDecoder decoder(maxSize, budget);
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
