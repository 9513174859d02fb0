#include "app/PresetFolderInfo.h"

namespace
{
    /** Signature, then the IHDR chunk: length, type, width, height (big-endian). */
    constexpr size_t pngHeaderBytes = 24;
    const juce::uint8 pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    juce::uint32 bigEndian(const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }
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
    const auto file = folder.getChildFile(coverFileName);
    if (!file.existsAsFile() || file.getSize() > maxCoverFileBytes)
        return {};

    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || (juce::int64) data.getSize() > maxCoverFileBytes)
        return {};

    // A small PNG may announce a huge picture; the size is checked before anything is decoded.
    const auto size = pngSize(data.getData(), data.getSize());
    if (size.x > maxCoverSide || size.y > maxCoverSide)
        return {};
    return juce::ImageFileFormat::loadFrom(data.getData(), data.getSize());
}

juce::String PresetFolderInfo::readInfo(const juce::File& folder)
{
    const auto file = folder.getChildFile(infoFileName);
    if (!file.existsAsFile())
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    juce::MemoryBlock data;
    in.readIntoMemoryBlock(data, maxInfoBytes);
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
