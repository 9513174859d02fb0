// Fuzz target: the picture a preset package brings as its cover, decoded as the package tiles
// decode it (scaled into a tile, within the budget of one build of the tiles) and as the cover
// view decodes it, and at its own size as a theme picture or the first-start picture is decoded.
// Whatever the bytes, decoding returns (no cover, or a picture no larger than it
// was asked for, having decoded no more pixels than a cover may have), and a picture it gives is
// whole: the same bytes decode to the same pixels again.

#include "app/PresetFolderInfo.h"
#include "ui/PackageBrowserComponent.h"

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

    void checkSamePixels(const juce::Image& first, const juce::Image& second)
    {
        check(first.getBounds() == second.getBounds());
        const juce::Image::BitmapData a(first, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(second, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < first.getHeight(); ++y)
            check(std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t) first.getWidth() * 4) == 0);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes(data, size);
    const juce::Point<int> tile(PackageBrowserComponent::tileWidth, PackageBrowserComponent::tileHeight);
    PresetFolderInfo::Budget budget{
        PackageBrowserComponent::coverPixelsPerBuild, PackageBrowserComponent::coverBytesPerBuild,
        PackageBrowserComponent::coverChunksPerBuild, PackageBrowserComponent::coverRowBytesPerBuild};
    const auto picture = PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize(), tile, &budget);
    check(budget.pixelsDecoded <= PictureDecoder::maxPixels);
    check(budget.pixelsLeft == PackageBrowserComponent::coverPixelsPerBuild - budget.pixelsDecoded);
    check(budget.bytesDecoded <= (juce::int64) size);
    check(budget.chunksCounted <= PictureDecoder::maxChunks);
    check(budget.rowBytesDecoded <= PackageBrowserComponent::coverRowBytesPerBuild);
    const auto shown = PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize());
    check(picture.isValid() == shown.isValid());
    const auto whole = PictureDecoder::decode(bytes.getData(), bytes.getSize());
    check(whole.isValid() == picture.isValid());
    if (!picture.isValid())
        return 0;

    check((juce::int64) whole.getWidth() * whole.getHeight() <= PictureDecoder::maxPixels);

    check(picture.getWidth() > 0 && picture.getWidth() <= tile.x);
    check(picture.getHeight() > 0 && picture.getHeight() <= tile.y);
    check(shown.getWidth() <= PresetFolderInfo::shownCoverWidth);
    check(shown.getHeight() <= PresetFolderInfo::shownCoverHeight);
    checkSamePixels(picture, PresetFolderInfo::decodeCover(bytes.getData(), bytes.getSize(), tile));
    return 0;
}
