#include "ui/PackageBrowserComponent.h"

#include "app/BinaryResources.h"
#include "persistence/TagGenerator.h"

namespace
{
    juce::Image embeddedPicture(const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
    }
}

juce::Image PackageBrowserComponent::allPackagesPicture()
{
    return embeddedPicture("coverAllPackages_png");
}

juce::Image PackageBrowserComponent::missingCoverPicture()
{
    return embeddedPicture("coverMissing_png");
}

PackageBrowserComponent::PackageBrowserComponent() = default;

PackageBrowserComponent::~PackageBrowserComponent()
{
    packageButtons.clear();
    tiles.clear();
}

int PackageBrowserComponent::heightFor(int numberOfPackages)
{
    return (tileGapY + tileHeight) * (numberOfPackages / 2 + 1);
}

std::unique_ptr<juce::ImageButton> PackageBrowserComponent::makeTile(const juce::Image& picture,
                                                                     const juce::String& tag, const juce::String& info,
                                                                     const juce::File& coverFolder)
{
    auto tile = std::make_unique<juce::ImageButton>();
    tile->setImages(true, true, true, picture, 1.0f, juce::Colours::transparentBlack, picture, 1.0f,
                    juce::Colours::transparentBlack, picture, 1.0f, juce::Colours::transparentBlack);
    tile->onClick = [this, picture, tag, info, coverFolder]
    {
        const auto shown = coverFolder != juce::File() ? PresetFolderInfo::readCover(coverFolder) : juce::Image();
        selectedPackageImage = shown.isValid() ? shown : picture;
        selectedPackageTag = tag;
        selectedPackageInfo = info;
        sendActionMessage(packageClickedMessage);
    };
    addAndMakeVisible(*tile);
    return tile;
}

int PackageBrowserComponent::initAndReturnHeight(const juce::File& folder, TagGenerator* tagGenerator)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto subfolders =
        folder.findChildFiles(juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);

    packageButtons.clear();
    tiles.clear();
    allPackagesButton.reset();

    allPackagesButton = makeTile(allPackagesPicture(), {}, {}, {});

    PresetFolderInfo::Budget budget;
    budget.pixelsLeft = coverPixelsPerBuild;
    budget.bytesLeft = coverBytesPerBuild;
    budget.chunksLeft = coverChunksPerBuild;
    budget.rowBytesLeft = coverRowBytesPerBuild;
    // The tiles of covers whose files have not changed since the window last opened are taken
    // again undecoded: a build then spends its budget on covers it has not shown yet.
    static PictureDecoder::Cache tilePictures;
    tilePictures.startRound();
    for (const auto& subfolder : subfolders)
    {
        auto picture = PresetFolderInfo::readCover(subfolder, {tileWidth, tileHeight}, &budget, &tilePictures);
        const bool hasCover = picture.isValid();
        if (!hasCover)
            picture = missingCoverPicture();
        const auto tag =
            tagGenerator != nullptr ? tagGenerator->getPackageTagStringForFileOrDirectory(subfolder) : juce::String();
        const auto info = PresetFolderInfo::readInfo(subfolder);

        // Two folders with one tag share a tile: the later one replaces the earlier.
        if (auto* previous = packageButtons[tag])
            tiles.removeObject(previous);
        auto* tile = tiles.add(makeTile(picture, tag, info, hasCover ? subfolder : juce::File()).release());
        packageButtons.set(tag, tile);
    }
    lastBuildCoverBudget = budget;
    resized();
    return heightFor(packageButtons.size());
}

void PackageBrowserComponent::resized()
{
    const int x0 = (getWidth() - tileGapX - 2 * tileWidth) / 2;
    if (allPackagesButton != nullptr)
        allPackagesButton->setBounds(x0, tileGapY, tileWidth, tileHeight);

    int k = 1;
    for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packageButtons); it.next(); ++k)
    {
        const int x = (k % 2 == 1) ? x0 + tileWidth + tileGapX : x0;
        const int y = tileGapY + (k / 2) * (tileHeight + tileGapY);
        it.getValue()->setBounds(x, y, tileWidth, tileHeight);
    }
}
