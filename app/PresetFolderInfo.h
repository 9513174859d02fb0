#pragma once

#include "app/PictureDecoder.h"

#include <juce_graphics/juce_graphics.h>

/** The picture ("cover.png") and description ("info.txt") that a preset package may carry in its
    folder. Both files come with packages from outside, so they are read with limits and only
    when they are regular files. A cover is decoded by `PictureDecoder` (its limits, straight to
    the size it is shown at: the full-size picture is never held). An info text is read up to
    `maxInfoBytes`. Any thread (reads the disk).
*/
class PresetFolderInfo
{
public:
    static constexpr const char* coverFileName = "cover.png";
    static constexpr const char* infoFileName = "info.txt";
    static constexpr int maxInfoBytes = 64 * 1024;
    /** The largest size a cover is shown at (the preset browser's cover view). */
    static constexpr int shownCoverWidth = 450;
    static constexpr int shownCoverHeight = 186;

    using Budget = PictureDecoder::Budget;

    /** The folder's cover, scaled down (keeping its proportions) to fit `maxSize`, or an invalid
        image when it has none that can be read (or none within `budget`, when given). With
        `cache`: as `PictureDecoder::read` with it. */
    static juce::Image readCover(const juce::File& folder,
                                 juce::Point<int> maxSize = {shownCoverWidth, shownCoverHeight},
                                 Budget* budget = nullptr, PictureDecoder::Cache* cache = nullptr);

    /** The picture of the bytes of a cover file at the size it is shown at: `PictureDecoder::decode`
        with the cover view's size as the default. Any thread. */
    static juce::Image decodeCover(const void* data, size_t size,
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
};
