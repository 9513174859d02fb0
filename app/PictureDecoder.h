#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <map>

/** The one decoder of pictures that come from outside the binary: package covers, theme pictures
    and the first-start picture. They are PNG pictures, decoded by the system's PNG library with
    its errors handled; any other content (JPEG or GIF bytes too), damaged or cut short, is no
    picture. Before any pixel memory is taken the header's width and height are checked against
    `maxSide` and `maxPixels` (or the larger limit asked for); the chunks are walked and counted
    against `maxChunks` just ahead of the decoder, which gets only the chunks that make the
    picture (header, palette, transparency, pixels, end): any other chunk is passed over unread,
    however large. The bytes go to the decoder in pieces (a file is read as it goes) and only up
    to the last row: whatever follows is neither read nor looked at. The pixels are decoded
    straight to the size they are shown at: at the picture's own size each row is written into
    the image as it comes. Any thread.
*/
class PictureDecoder
{
public:
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;
    static constexpr int maxSide = 4096;
    /** Width x height of the largest picture decoded: 2048 x 2048 or the like. */
    static constexpr juce::int64 maxPixels = 2048 * 2048;
    /** Width x height of the largest picture shown at its own size (a theme picture): an
        ordinary wallpaper of 3840 x 2160. Asked for by the caller; never more. */
    static constexpr juce::int64 maxShownPixels = 3840 * 2160;
    /** Chunks a picture may have (all kinds, up to its end): an encoder that cuts the largest file
        into pieces of 1 KB stays below it, while the decoder's work for each chunk stays small. */
    static constexpr juce::int64 maxChunks = 8192;
    /** A size to decode to that keeps every picture at its own size. */
    static constexpr juce::Point<int> ownSize{maxSide, maxSide};

    /** What decoding may still cost and what it has cost, shared by the pictures of one piece of
        work (such as building the package tiles). A picture's pixels count in whole, from its
        header, before any is decoded; its bytes and chunks count as far as they are read and
        walked. A picture that does not fit what is left is no picture. */
    struct Budget
    {
        /** Pixels (width x height) the pictures may still have, bytes that may still be read from
            their files, and chunks that may still be walked. */
        juce::int64 pixelsLeft = 0;
        juce::int64 bytesLeft = 0;
        juce::int64 chunksLeft = maxChunks * 8;
        /** Bytes the decoder may still write: for each picture, its rows as stored (inflated and
            unfiltered) and again as 8-bit red, green, blue and alpha, counted in whole from its
            header. What decoding costs grows with them, whatever the pixels look like. */
        juce::int64 rowBytesLeft = std::numeric_limits<juce::int64>::max();
        /** Pixels of the pictures decoded, bytes read from their files, bytes the decoder went
            through (up to the last row), and chunks walked. */
        juce::int64 pixelsDecoded = 0;
        juce::int64 bytesRead = 0;
        juce::int64 bytesDecoded = 0;
        juce::int64 chunksCounted = 0;
        juce::int64 rowBytesDecoded = 0;
    };

    /** Pictures read before, by the identity of their file (device, inode, size and times) and
        the size asked for, kept from one round of reading to the next: a file that has not
        changed gives its picture again without being decoded, at no cost to the budget. A
        round keeps what it read; what the round before read and this one did not is forgotten.
        One thread at a time. */
    class Cache
    {
    public:
        /** Begins a round: what was read in the round before stays at hand for this one. */
        void startRound();

    private:
        friend class PictureDecoder;
        juce::Image take(const juce::String& key);
        void keep(const juce::String& key, const juce::Image& picture);
        std::map<juce::String, juce::Image> earlier, current;
    };

    /** The picture of the bytes `data`, scaled down (keeping its proportions) to fit `maxSize` as
        it is decoded, or an invalid image when they are no PNG picture within the limits above
        (`pixelLimit` pixels, at most `maxShownPixels`, and what is left of `budget`, when given)
        whose rows are all there and readable. */
    static juce::Image decode(const void* data, size_t size, juce::Point<int> maxSize = ownSize,
                              Budget* budget = nullptr, juce::int64 pixelLimit = maxPixels);

    /** `decode` of the file `file`, read piece by piece as the decoder goes (no further than what
        is left of `budget`), only when it is a regular file of at most `maxFileBytes`: a named
        pipe or a device under its name is no picture. With `cache`, the picture of the same
        unchanged file read before at the same size is given back instead. Reads the disk. */
    static juce::Image read(const juce::File& file, juce::Point<int> maxSize = ownSize, Budget* budget = nullptr,
                            Cache* cache = nullptr, juce::int64 pixelLimit = maxPixels);

    /** Width and height written in the header of PNG data, or {0, 0} when the bytes are no PNG
        header. */
    static juce::Point<int> pngSize(const void* header, size_t size);
};
