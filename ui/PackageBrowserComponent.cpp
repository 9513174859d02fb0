/*
 * Builds a two-column grid of image buttons, one per package tag among a folder's direct
 * subfolders, after a leading all-packages tile. initAndReturnHeight reads covers under one shared
 * budget, queues those it could not afford and starts a timer. timerCallback then decodes the
 * queue in small budgeted slices and puts each picture on a tile that still exists. A process-wide
 * picture cache is shared by every build, and a tile's click copies its tag, info and picture into
 * the selected fields and broadcasts packageClickedMessage.
 */
#include "ui/PackageBrowserComponent.h"

#include "app/BinaryResources.h"
#include "core/FolderWalk.h"
#include "persistence/TagGenerator.h"

#include <limits>

namespace
{
    juce::Image embeddedPicture(const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        // A name missing from the embedded resources gives an invalid image rather than an error.
        return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
    }

    /** The tiles of covers read before, kept from one build to the next (of any window): a build
        spends its budget on covers it has not shown yet. */
    PictureDecoder::Cache& tilePictures()
    {
        // A function-local static, so every browser instance and every build share one cache.
        static PictureDecoder::Cache cache;
        return cache;
    }

    /** A budget of `share` parts of what one build may spend, no more than what `limit` has left. */
    PresetFolderInfo::Budget budgetOf(int share, const PresetFolderInfo::Budget& limit)
    {
        PresetFolderInfo::Budget budget;
        // Example: share 4 gives a quarter of each per-build constant (8M pixels, 2M file bytes,
        // 16K chunks, 8.5M row bytes), each capped by what `limit` still holds.
        budget.pixelsLeft = juce::jmin(PackageBrowserComponent::coverPixelsPerBuild / share, limit.pixelsLeft);
        budget.bytesLeft = juce::jmin(PackageBrowserComponent::coverBytesPerBuild / share, limit.bytesLeft);
        budget.chunksLeft = juce::jmin(PackageBrowserComponent::coverChunksPerBuild / share, limit.chunksLeft);
        budget.rowBytesLeft = juce::jmin(PackageBrowserComponent::coverRowBytesPerBuild / share, limit.rowBytesLeft);
        return budget;
    }

    /** Takes what `part` spent from what `whole` has left, and counts it in `whole`. */
    void spend(PresetFolderInfo::Budget& whole, const PresetFolderInfo::Budget& part,
               const PresetFolderInfo::Budget& partBefore)
    {
        // `partBefore` minus `part` is what the read used up; the running counters are added as
        // they stand.
        whole.pixelsLeft -= partBefore.pixelsLeft - part.pixelsLeft;
        whole.bytesLeft -= partBefore.bytesLeft - part.bytesLeft;
        whole.chunksLeft -= partBefore.chunksLeft - part.chunksLeft;
        whole.rowBytesLeft -= partBefore.rowBytesLeft - part.rowBytesLeft;
        whole.pixelsDecoded += part.pixelsDecoded;
        whole.bytesRead += part.bytesRead;
        whole.bytesDecoded += part.bytesDecoded;
        whole.chunksCounted += part.chunksCounted;
        whole.rowBytesDecoded += part.rowBytesDecoded;
    }

    bool isSpent(const PresetFolderInfo::Budget& budget)
    {
        // Running out of any one of the four counts ends spending.
        return budget.pixelsLeft <= 0 || budget.bytesLeft <= 0 || budget.chunksLeft <= 0 || budget.rowBytesLeft <= 0;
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
    // The timer stops before the tiles go, so no slice runs against freed buttons; the map of raw
    // pointers is emptied before the array that owns them.
    stopTimer();
    packageButtons.clear();
    tiles.clear();
}

int PackageBrowserComponent::heightFor(int numberOfPackages)
{
    // Example: 5 packages plus the all-packages tile fill 3 rows, so the height is 3 × 86 = 258
    // pixels.
    return (tileGapY + tileHeight) * (numberOfPackages / 2 + 1);
}

std::unique_ptr<juce::ImageButton> PackageBrowserComponent::makeTile()
{
    auto tile = std::make_unique<juce::ImageButton>();
    addAndMakeVisible(*tile);
    return tile;
}

void PackageBrowserComponent::showOnTile(juce::ImageButton& tile, const juce::Image& picture, const juce::String& tag,
                                         const juce::String& info, const juce::File& coverFolder)
{
    tile.setImages(true, true, true, picture, 1.0f, juce::Colours::transparentBlack, picture, 1.0f,
                   juce::Colours::transparentBlack, picture, 1.0f, juce::Colours::transparentBlack);
    tile.onClick = [this, picture, tag, info, coverFolder]
    {
        // The cover is read again without the tile size; if that fails, or there is no cover
        // folder, the tile's own picture is used.
        const auto shown = coverFolder != juce::File() ? PresetFolderInfo::readCover(coverFolder) : juce::Image();
        selectedPackageImage = shown.isValid() ? shown : picture;
        selectedPackageTag = tag;
        selectedPackageInfo = info;
        sendActionMessage(packageClickedMessage);
    };
}

int PackageBrowserComponent::initAndReturnHeight(const juce::File& folder, TagGenerator* tagGenerator)
{
    JUCE_ASSERT_MESSAGE_THREAD
    FolderWalk::Options listing;
    listing.find = FolderWalk::Find::folders;
    listing.recursive = false;
    listing.links = FolderWalk::Links::doNotEnter;
    const auto subfolders = FolderWalk::find(folder, listing);

    // Any queued slice work is stopped and dropped before the old tiles are destroyed.
    stopTimer();
    pendingCovers.clear();
    nextPendingCover = 0;
    packageButtons.clear();
    tiles.clear();
    allPackagesButton.reset();

    allPackagesButton = makeTile();
    showOnTile(*allPackagesButton, allPackagesPicture(), {}, {}, {});

    PresetFolderInfo::Budget unlimited;
    unlimited.pixelsLeft = unlimited.bytesLeft = unlimited.chunksLeft = unlimited.rowBytesLeft =
        std::numeric_limits<juce::int64>::max();
    // With an unlimited limit this is exactly one build's full budget, used by the subfolders in
    // turn.
    auto budget = budgetOf(1, unlimited);
    auto& cache = tilePictures();
    cache.startRound();
    for (const auto& subfolder : subfolders)
    {
        auto picture = PresetFolderInfo::readCover(subfolder, {tileWidth, tileHeight}, &budget, &cache);
        const bool hasCover = picture.isValid();
        // A cover that could not be read within the budget, or at all, shows the no-cover picture
        // for now.
        if (!hasCover)
            picture = missingCoverPicture();
        const auto tag =
            tagGenerator != nullptr ? tagGenerator->getPackageTagStringForFileOrDirectory(subfolder) : juce::String();
        const auto info = PresetFolderInfo::readInfo(subfolder);

        // Two folders with one tag share a tile: the later one replaces the earlier.
        if (auto* previous = packageButtons[tag])
            tiles.removeObject(previous);
        // Removing the earlier tile leaves any queued cover for it with a null SafePointer, which
        // timerCallback skips.
        auto* tile = tiles.add(makeTile().release());
        showOnTile(*tile, picture, tag, info, hasCover ? subfolder : juce::File());
        packageButtons.set(tag, tile);
        // Only folders that really have a cover file are queued, so a package without one is never
        // retried.
        if (!hasCover && subfolder.getChildFile(PresetFolderInfo::coverFileName).existsAsFile())
            pendingCovers.push_back({subfolder, tile, tag, info});
    }
    lastBuildCoverBudget = budget;

    // What the covers left out may still cost, in all the slices after this build.
    PresetFolderInfo::Budget afterBuild = budgetOf(1, unlimited);
    // Example: the pixel allowance becomes 32M × 8 = 256M pixels for all later slices together.
    afterBuild.pixelsLeft *= coverBudgetsAfterBuild;
    afterBuild.bytesLeft *= coverBudgetsAfterBuild;
    afterBuild.chunksLeft *= coverBudgetsAfterBuild;
    afterBuild.rowBytesLeft *= coverBudgetsAfterBuild;
    coverBudgetAfterBuild = afterBuild;
    if (!pendingCovers.empty())
        startTimer(coverSliceIntervalMs);

    resized();
    // Counts distinct tags, not subfolders, which matches the tiles actually laid out.
    return heightFor(packageButtons.size());
}

void PackageBrowserComponent::timerCallback()
{
    // Each cover may spend a share of a build's budget; the slice ends after a few covers, or once
    // it has spent a share, so no slice holds the message thread for long.
    PresetFolderInfo::Budget slice;
    auto& cache = tilePictures();
    // The per-slice caps (2M file bytes, 8.5M row bytes, 16K chunks) are tested before each cover,
    // so the last cover in a slice may go past them.
    for (int attempts = 0;
         attempts < coversPerSlice && nextPendingCover < pendingCovers.size() && !isSpent(coverBudgetAfterBuild) &&
         slice.rowBytesDecoded < coverRowBytesPerBuild / coverSliceShare &&
         slice.bytesRead < coverBytesPerBuild / coverSliceShare &&
         slice.chunksCounted < coverChunksPerBuild / coverSliceShare;
         ++attempts)
    {
        // The index moves on even for a skipped or failed cover, so no cover is tried twice.
        const auto& cover = pendingCovers[nextPendingCover++];
        if (cover.tile == nullptr) // its tile went to a later folder of the same tag
            continue;
        auto budget = budgetOf(coverSliceShare, coverBudgetAfterBuild);
        const auto before = budget;
        // A cover that does not fit a share, or is no picture, stays without its picture.
        const auto picture = PresetFolderInfo::readCover(cover.folder, {tileWidth, tileHeight}, &budget, &cache);
        // Charged both to the whole after-build allowance and to this slice's caps.
        spend(coverBudgetAfterBuild, budget, before);
        spend(slice, budget, before);
        if (picture.isValid())
            showOnTile(*cover.tile, picture, cover.tag, cover.info, cover.folder);
    }

    // Covers still queued when the allowance runs out keep the no-cover picture.
    if (nextPendingCover >= pendingCovers.size() || isSpent(coverBudgetAfterBuild))
    {
        stopTimer();
        pendingCovers.clear();
        nextPendingCover = 0;
    }
}

void PackageBrowserComponent::resized()
{
    // Centres both columns: a 400-pixel width gives x0 = (400 - 9 - 300) / 2 = 45.
    const int x0 = (getWidth() - tileGapX - 2 * tileWidth) / 2;
    if (allPackagesButton != nullptr)
        allPackagesButton->setBounds(x0, tileGapY, tileWidth, tileHeight);

    int k = 1;
    // Tiles are placed in the hash map's iteration order, not in the folder listing's order.
    for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packageButtons); it.next(); ++k)
    {
        // Slot 0 is the all-packages tile; odd slots go right and even slots left, so k = 2 lands
        // at x0, y = 9 + 86 = 95.
        const int x = (k % 2 == 1) ? x0 + tileWidth + tileGapX : x0;
        const int y = tileGapY + (k / 2) * (tileHeight + tileGapY);
        it.getValue()->setBounds(x, y, tileWidth, tileHeight);
    }
}
