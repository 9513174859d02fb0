#pragma once

#include <juce_graphics/juce_graphics.h>

/** The picture ("cover.png") and description ("info.txt") that a preset package may carry in its
    folder. Both files come with packages from outside, so they are read with limits and only
    when they are regular files: a cover larger than `maxCoverFileBytes` or wider or higher than
    `maxCoverSide` is not decoded, and an info text is read up to `maxInfoBytes`. A cover is a PNG
    picture, decoded by the system's PNG library with its errors handled; any other content,
    damaged or cut short, is no cover. Any thread (reads the disk).
*/
class PresetFolderInfo
{
public:
    static constexpr const char* coverFileName = "cover.png";
    static constexpr const char* infoFileName = "info.txt";
    static constexpr juce::int64 maxCoverFileBytes = 8 * 1024 * 1024;
    static constexpr int maxCoverSide = 4096;
    static constexpr int maxInfoBytes = 64 * 1024;

    /** The folder's cover, or an invalid image when it has none that can be read. */
    static juce::Image readCover(const juce::File& folder);

    /** The folder's info text (at most `maxInfoBytes`), or "" when it has none. */
    static juce::String readInfo(const juce::File& folder);

    /** The cover of a preset in `folder`: its own, else that of the folder above; invalid when
        neither has one. */
    static juce::Image readCoverWithParentFallback(const juce::File& folder);

    /** The info text of a preset in `folder`: its own, else that of the folder above; "" when
        neither has one. */
    static juce::String readInfoWithParentFallback(const juce::File& folder);

    /** The picture of the bytes of a cover file, or an invalid image when they are not a whole,
        readable PNG picture of at most `maxCoverSide` on each side. Pixel memory is taken only
        once the header has shown the size. Any thread. */
    static juce::Image decodeCover(const void* data, size_t size);

    /** Width and height written in the header of PNG data, or {0, 0} when the bytes are no PNG
        header. */
    static juce::Point<int> pngSize(const void* header, size_t size);
};
