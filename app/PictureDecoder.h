#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one decoder of pictures that come from outside the binary: package covers, theme pictures
    and the first-start picture. They are PNG pictures, decoded by the system's PNG library with
    its errors handled; any other content (JPEG or GIF bytes too), damaged or cut short, is no
    picture. Before any pixel memory is taken the header's width and height are checked against
    `maxSide` and `maxPixels`, and the chunks of the file are counted against `maxChunks`; the
    pixels are decoded only up to the last row (whatever follows is never read) and straight to
    the size they are shown at. Any thread.
*/
class PictureDecoder
{
public:
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;
    static constexpr int maxSide = 4096;
    /** Width x height of the largest picture decoded: 2048 x 2048 or the like. */
    static constexpr juce::int64 maxPixels = 2048 * 2048;
    /** Chunks a picture may have (all kinds, up to its end): an encoder that cuts the largest file
        into pieces of 1 KB stays below it, while the decoder's work for each chunk stays small. */
    static constexpr juce::int64 maxChunks = 8192;
    /** A size to decode to that keeps every picture at its own size. */
    static constexpr juce::Point<int> ownSize{maxSide, maxSide};

    /** What decoding may still cost and what it has cost, shared by the pictures of one piece of
        work (such as building the package tiles). A picture's pixels and chunks count in whole,
        before it is decoded; a picture that does not fit what is left is not decoded. */
    struct Budget
    {
        /** Pixels (width x height) the pictures may still have, bytes their files may still hold,
            and chunks those files may still have. */
        juce::int64 pixelsLeft = 0;
        juce::int64 bytesLeft = 0;
        juce::int64 chunksLeft = maxChunks * 8;
        /** Pixels of the pictures decoded, bytes of the files read, bytes of those the decoder
            went through before it had the last row, and chunks counted. */
        juce::int64 pixelsDecoded = 0;
        juce::int64 bytesRead = 0;
        juce::int64 bytesDecoded = 0;
        juce::int64 chunksCounted = 0;
    };

    /** The picture of the bytes `data`, scaled down (keeping its proportions) to fit `maxSize` as
        it is decoded, or an invalid image when they are no PNG picture within the limits above
        (and what is left of `budget`, when given) whose rows are all there and readable. */
    static juce::Image decode(const void* data, size_t size, juce::Point<int> maxSize = ownSize,
                              Budget* budget = nullptr);

    /** `decode` of the file `file`, read (at most `maxFileBytes`, and what is left of `budget`)
        only when it is a regular file: a named pipe or a device under its name is no picture.
        Reads the disk. */
    static juce::Image read(const juce::File& file, juce::Point<int> maxSize = ownSize, Budget* budget = nullptr);

    /** Width and height written in the header of PNG data, or {0, 0} when the bytes are no PNG
        header. */
    static juce::Point<int> pngSize(const void* header, size_t size);
};
