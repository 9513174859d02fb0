#include "app/PresetFolderInfo.h"

#include "persistence/RegularFile.h"

#include <png.h>

#include <vector>

namespace
{
    /** Signature, then the IHDR chunk: length, type, width, height (big-endian). */
    constexpr size_t pngHeaderBytes = 24;
    const juce::uint8 pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    juce::uint32 bigEndian(const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    /** The bytes the PNG decoder reads, and how far it has read. */
    struct PngSource
    {
        const png_byte* data;
        size_t size;
        size_t position;
    };

    void readFromPngSource(png_structp png, png_bytep destination, size_t count)
    {
        auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
        if (count > source->size - source->position)
            png_error(png, "the picture is cut short");
        std::memcpy(destination, source->data + source->position, count);
        source->position += count;
    }

    // libpng must never get control back from its error callback: an error leaves the decoder
    // through the jump buffer that each call into it sets first (readPngHeader, readPngRows).
    [[noreturn]] void leavePngDecoder(png_structp png, png_const_charp)
    {
        png_longjmp(png, 1);
    }

    void ignorePngWarning(png_structp, png_const_charp) {}

    // The two functions below are the only frames that libpng may jump back to; nothing in them
    // or between them and libpng has a destructor to skip.

    /** Reads the header and sets the transforms that give rows of 8-bit blue, green, red and alpha
        (the framework's ARGB pixels in memory), unpremultiplied. False on any error. */
    bool readPngHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_info(png, info);
        int bitDepth = 0;
        int colourType = 0;
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
        if (bitDepth == 16)
            png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        png_set_bgr(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        return png_get_rowbytes(png, info) == (size_t) width * 4;
    }

    /** Decodes the picture into the rows given. False on any error. */
    bool readPngRows(png_structp png, png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_image(png, rows);
        return true;
    }

    /** Frees the decoder's state on every way out. */
    struct PngReadState
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePngDecoder, ignorePngWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        ~PngReadState() { png_destroy_read_struct(&png, &info, nullptr); }
    };
}

juce::Image PresetFolderInfo::decodeCover(const void* data, size_t size)
{
    constexpr size_t signatureBytes = 8;
    if (data == nullptr || size < signatureBytes ||
        png_sig_cmp(static_cast<png_const_bytep>(data), 0, signatureBytes) != 0)
        return {};

    PngReadState state;
    if (state.png == nullptr || state.info == nullptr)
        return {};
    PngSource source{static_cast<const png_byte*>(data), size, 0};
    png_set_read_fn(state.png, &source, readFromPngSource);
    // The decoder refuses a larger picture itself, and any chunk that would take more memory than
    // the whole file may hold.
    png_set_user_limits(state.png, (png_uint_32) maxCoverSide, (png_uint_32) maxCoverSide);
    png_set_chunk_malloc_max(state.png, (png_alloc_size_t) maxCoverFileBytes);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!readPngHeader(state.png, state.info, width, height) || width == 0 || height == 0 ||
        width > (png_uint_32) maxCoverSide || height > (png_uint_32) maxCoverSide)
        return {};

    // Pixel memory only now that the size is known to be sensible.
    juce::Image image(juce::Image::ARGB, (int) width, (int) height, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.getLinePointer((int) y);
        if (!readPngRows(state.png, rows.data()))
            return {};
        for (png_uint_32 y = 0; y < height; ++y)
            for (png_uint_32 x = 0; x < width; ++x)
                reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer((int) x, (int) y))->premultiply();
    }
    return image;
}

juce::Point<int> PresetFolderInfo::pngSize(const void* header, size_t size)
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

juce::Image PresetFolderInfo::readCover(const juce::File& folder)
{
    juce::MemoryBlock data;
    if (!RegularFile::read(folder.getChildFile(coverFileName), (size_t) maxCoverFileBytes, data))
        return {};
    return decodeCover(data.getData(), data.getSize());
}

juce::String PresetFolderInfo::readInfo(const juce::File& folder)
{
    juce::MemoryBlock data;
    if (!RegularFile::read(folder.getChildFile(infoFileName), (size_t) maxInfoBytes, data,
                           RegularFile::Longer::cutShort))
        return {};
    return juce::String::createStringFromData(data.getData(), (int) data.getSize());
}

juce::Image PresetFolderInfo::readCoverWithParentFallback(const juce::File& folder)
{
    if (folder.getChildFile(coverFileName).existsAsFile())
        return readCover(folder);
    return readCover(folder.getParentDirectory());
}

juce::String PresetFolderInfo::readInfoWithParentFallback(const juce::File& folder)
{
    if (folder.getChildFile(infoFileName).existsAsFile())
        return readInfo(folder);
    return readInfo(folder.getParentDirectory());
}
