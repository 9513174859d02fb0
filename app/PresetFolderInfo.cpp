/*
 * Reads a preset folder's cover and info text, each also with a fallback to the parent folder.
 * Covers go straight to PictureDecoder; the info text goes through RegularFile with a byte limit,
 * then StringTools.
 */
#include "app/PresetFolderInfo.h"

#include "core/StringTools.h"

#include "persistence/RegularFile.h"

juce::Image PresetFolderInfo::readCover(const juce::File& folder, juce::Point<int> maxSize, Budget* budget,
                                        PictureDecoder::Cache* cache)
{
    return PictureDecoder::read(folder.getChildFile(coverFileName), maxSize, budget, cache);
}

juce::Image PresetFolderInfo::decodeCover(const void* data, size_t size, juce::Point<int> maxSize, Budget* budget)
{
    return PictureDecoder::decode(data, size, maxSize, budget);
}

juce::String PresetFolderInfo::readInfo(const juce::File& folder)
{
    juce::MemoryBlock data;
    // A file longer than maxInfoBytes is cut short rather than refused; any failed read gives "".
    if (!RegularFile::read(folder.getChildFile(infoFileName), (size_t) maxInfoBytes, data,
                           RegularFile::Longer::cutShort))
        return {};
    return StringTools::textFromBytes(data.getData(), data.getSize());
}

juce::Image PresetFolderInfo::readCoverWithParentFallback(const juce::File& folder)
{
    // Only the file's existence picks the folder, so a cover that exists but cannot be decoded
    // gives an invalid image without trying the parent.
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
