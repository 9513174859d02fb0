// Fuzz target: the picture a preset package brings as its cover. Whatever the bytes, decoding
// returns (no cover, or a picture within the size limit), and a picture it gives is whole: the
// same bytes decode to the same pixels again.

#include "app/PresetFolderInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes(data, size);
    const auto picture = PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize());
    if (!picture.isValid())
        return 0;

    check(picture.getWidth() > 0 && picture.getWidth() <= PresetFolderInfo::maxCoverSide);
    check(picture.getHeight() > 0 && picture.getHeight() <= PresetFolderInfo::maxCoverSide);
    const auto again = PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize());
    check(again.getBounds() == picture.getBounds());
    const juce::Image::BitmapData first(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(again, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < picture.getHeight(); ++y)
        check(std::memcmp(first.getLinePointer(y), second.getLinePointer(y), (size_t) picture.getWidth() * 4) == 0);
    return 0;
}
