#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture ("cover.png") and description ("info.txt") that a preset package may carry in its
    folder. Both files come with packages from outside, so they are read with limits and only
    when they are regular files. A cover is a PNG picture, decoded by the system's PNG library
    with its errors handled; any other content, damaged or cut short, is no cover. A cover is
    decoded only up to its last row (whatever follows is never read), only when its file holds at
    most `maxCoverFileBytes` and its picture at most `maxCoverPixels` (and `maxCoverSide` on each
    side), and straight to the size it is shown at: the full-size picture is never held. An info
    text is read up to `maxInfoBytes`. Any thread (reads the disk).
*/
class PresetFolderInfo
{
public:
    static constexpr const char* coverFileName = "cover.png";
    static constexpr const char* infoFileName = "info.txt";
    static constexpr juce::int64 maxCoverFileBytes = 8 * 1024 * 1024;
    static constexpr int maxCoverSide = 4096;
    /** Width x height of the largest cover decoded: 2048 x 2048 or the like, many times what the
        largest view of a cover (`shownCoverWidth` x `shownCoverHeight`) can show. */
    static constexpr juce::int64 maxCoverPixels = 2048 * 2048;
    static constexpr int maxInfoBytes = 64 * 1024;
    /** The largest size a cover is shown at (the preset browser's cover view). */
    static constexpr int shownCoverWidth = 450;
    static constexpr int shownCoverHeight = 186;

    /** What reading covers may still cost and what it has cost, shared by the covers of one
        piece of work (such as building the package tiles). A picture's pixels count in whole,
        before it is decoded; a cover that does not fit what is left is not decoded. */
    struct Budget
    {
        /** Pixels (width x height) the covers may still have, and bytes their files may still hold. */
        juce::int64 pixelsLeft = 0;
        juce::int64 bytesLeft = 0;
        /** Pixels of the pictures decoded, bytes of the cover files read, and bytes of those the
            decoder went through before it had the last row. */
        juce::int64 pixelsDecoded = 0;
        juce::int64 bytesRead = 0;
        juce::int64 bytesDecoded = 0;
    };

    /** The folder's cover, scaled down (keeping its proportions) to fit `maxSize`, or an invalid
        image when it has none that can be read (or none within `budget`, when given). */
    static juce::Image readCover(const juce::File& folder,
                                 juce::Point<int> maxSize = {shownCoverWidth, shownCoverHeight},
                                 Budget* budget = nullptr);

    /** The folder's info text (at most `maxInfoBytes`), or "" when it has none. */
    static juce::String readInfo(const juce::File& folder);

    /** The cover of a preset in `folder`: its own, else that of the folder above; invalid when
        neither has one. Scaled to fit the cover view. */
    static juce::Image readCoverWithParentFallback(const juce::File& folder);

    /** The info text of a preset in `folder`: its own, else that of the folder above; "" when
        neither has one. */
    static juce::String readInfoWithParentFallback(const juce::File& folder);

    /** The picture of the bytes of a cover file, scaled down to fit `maxSize` as it is decoded, or
        an invalid image when they are no PNG picture of at most `maxCoverPixels` (and of what is
        left of `budget`, when given) whose rows are all there and readable. Bytes after the last
        row are not looked at. Any thread. */
    static juce::Image decodeCover(const void* data, size_t size,
                                   juce::Point<int> maxSize = {shownCoverWidth, shownCoverHeight},
                                   Budget* budget = nullptr);

    /** Width and height written in the header of PNG data, or {0, 0} when the bytes are no PNG
        header. */
    static juce::Point<int> pngSize(const void* header, size_t size);
};
