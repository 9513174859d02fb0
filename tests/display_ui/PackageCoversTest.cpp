// Covers of packages that others made, met where the user meets them: the package is imported
// into the presets folder, then the plug-in window opens and builds its package tiles. However
// many covers there are, however large they say they are and whatever follows their pixels, the
// window opens with a picture no larger than its tile in each tile (or the no-cover picture), and
// the opening decodes a bounded number of pixels and reads a cover only up to its last row.

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "app/PresetFolderInfo.h"
#include "persistence/PackageImport.h"
#include "persistence/TagBrowserDataModel.h"
#include "support/CraftedPng.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace crafted = testing_support::crafted_png;

namespace
{
    struct PackageCovers : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        testing_support::StubAudioProcessor processor;
        PluginModel model;
        const juce::File presets = model.tagBrowserDataModel->getBaseDirectory();

        // The presets folder is the account's own: other tests of the program find it as it was.
        void SetUp() override { removePackages(); }
        void TearDown() override
        {
            testing_support::pumpPendingMessages();
            removePackages();
        }

        /** Imports the package as the "+" button of the preset browser does. */
        void import(const juce::MemoryBlock& zip)
        {
            const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("package.zip");
            ASSERT_TRUE(file.replaceWithData(zip.getData(), zip.getSize()));
            const auto result = PackageImport::unpack(file, presets);
            ASSERT_TRUE(result.complete) << result.message;
        }

        void removePackages()
        {
            for (const auto& folder : presets.findChildFiles(juce::File::findDirectories, false))
                ASSERT_TRUE(folder.deleteRecursively());
        }

        std::unique_ptr<PentaroAudioProcessorEditor> openWindow()
        {
            auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
            testing_support::pumpPendingMessages();
            return editor;
        }

        static PackageBrowserComponent& packagesIn(PentaroAudioProcessorEditor& editor)
        {
            return editor.getFullScreenComponent().mainScreen.presetsComponent.tagBrowser.packageBrowser;
        }
    };

    bool showsNoCover(const juce::ImageButton& tile)
    {
        return tile.getNormalImage() == PackageBrowserComponent::missingCoverPicture();
    }

    /** The bytes the decoder writes for a square one-bit grey picture: its rows as stored, each
        with its filter byte, and again as 8-bit red, green, blue and alpha. */
    juce::int64 oneBitRowBytes(juce::int64 side)
    {
        return (side / 8 + 1) * side + 4 * side * side;
    }
}

TEST_F(PackageCovers, manyHugeCoversOpenTheWindowWithPicturesNoLargerThanTheirTiles)
{
    const struct
    {
        const char* what;
        int folders;
        juce::uint32 side;
        /** Covers the window's opening decodes: none beyond the largest picture a cover may be,
            and of those only what the opening's budget holds. */
        int decoded;
    } cases[] = {
        {"4096 x 4096, one bit per pixel: 64 MB each in full", 200, 4096, 0},
        {"2048 x 2048, the largest a cover may be", 24, 2048,
         (int) juce::jmin(PackageBrowserComponent::coverPixelsPerBuild / (2048 * 2048),
                          PackageBrowserComponent::coverRowBytesPerBuild / oneBitRowBytes(2048))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        removePackages();
        const auto zip = crafted::packageOfCovers(c.folders, crafted::blackOneBitGrey(c.side, c.side));
        EXPECT_LT(zip.getSize(), 600u * 1024u) << "a small package";
        import(zip);

        auto editor = openWindow();
        auto& packages = packagesIn(*editor);
        ASSERT_EQ(packages.packageButtons.size(), c.folders);
        int decoded = 0;
        juce::ImageButton* decodedTile = nullptr;
        for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packages.packageButtons); it.next();)
        {
            auto& tile = *it.getValue();
            if (showsNoCover(tile))
                continue;
            ++decoded;
            decodedTile = &tile;
            const auto picture = tile.getNormalImage();
            EXPECT_EQ(picture.getBounds(),
                      juce::Rectangle<int>(PackageBrowserComponent::tileHeight, PackageBrowserComponent::tileHeight))
                << "square, scaled into the tile";
            EXPECT_EQ(picture.getPixelAt(40, 40), juce::Colours::black);
        }
        EXPECT_EQ(decoded, c.decoded);
        const auto& cost = packages.lastBuildCoverBudget;
        EXPECT_EQ(cost.pixelsDecoded, (juce::int64) c.decoded * c.side * c.side);
        EXPECT_LE(cost.pixelsDecoded, PackageBrowserComponent::coverPixelsPerBuild);
        EXPECT_LE(cost.bytesRead, (juce::int64) c.folders * 4096);
        EXPECT_LE(cost.rowBytesDecoded, PackageBrowserComponent::coverRowBytesPerBuild);

        // A click shows the cover larger, still within the cover view.
        if (decodedTile != nullptr)
        {
            decodedTile->triggerClick();
            testing_support::pumpPendingMessages();
            EXPECT_EQ(packages.selectedPackageImage.getBounds(),
                      juce::Rectangle<int>(PresetFolderInfo::shownCoverHeight, PresetFolderInfo::shownCoverHeight));
        }

        // The next opening shows the covers shown before again undecoded, and spends its budget
        // on as many again.
        editor.reset();
        auto again = openWindow();
        auto& packagesAgain = packagesIn(*again);
        int shownAgain = 0;
        for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packagesAgain.packageButtons); it.next();)
            shownAgain += showsNoCover(*it.getValue()) ? 0 : 1;
        EXPECT_EQ(shownAgain, juce::jmin(c.folders, 2 * c.decoded));
        EXPECT_EQ(packagesAgain.lastBuildCoverBudget.pixelsDecoded,
                  (juce::int64)(shownAgain - c.decoded) * c.side * c.side);
    }
}

TEST_F(PackageCovers, aCoverIsReadOnlyUpToItsLastRow)
{
    // Two 8 x 8 covers whose compressed streams go on for 64 MB of zeros after the pixels; the
    // second one's last chunk is damaged, and it has no end chunk. Neither is looked at past its
    // rows: both show their pixels, the decoder goes through a few hundred of their bytes, and
    // of each file no more is read than its first piece.
    const auto bomb = crafted::withTrailingStream(8, 200, 100, 50, 64, false);
    const auto damaged = crafted::withTrailingStream(8, 10, 20, 30, 64, true);
    import(crafted::zipOf({{"Bomb/cover.png", bomb}, { "Damaged/cover.png", damaged }}));

    auto editor = openWindow();
    auto& packages = packagesIn(*editor);
    const struct
    {
        const char* folder;
        juce::Colour colour;
    } cases[] = {{"Bomb", juce::Colour(200, 100, 50)}, {"Damaged", juce::Colour(10, 20, 30)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        auto* tile =
            packages.packageButtons[model.tagBrowserDataModel->getTagGenerator()->getPackageTagStringForFileOrDirectory(
                presets.getChildFile(c.folder))];
        ASSERT_NE(tile, nullptr);
        const auto picture = tile->getNormalImage();
        EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(8, 8));
        EXPECT_EQ(picture.getPixelAt(7, 7), c.colour);
    }
    const auto& cost = packages.lastBuildCoverBudget;
    EXPECT_GT(bomb.getSize() + damaged.getSize(), 100u * 1024u);
    EXPECT_LE(cost.bytesRead, 2 * 65536) << "the first piece of each file";
    EXPECT_LT(cost.bytesDecoded, 1024);
    EXPECT_EQ(cost.pixelsDecoded, 2 * 8 * 8);
}

TEST_F(PackageCovers, coversLeftOutByTheOpeningShowSoonAfterIt)
{
    // 200 packages with an ordinary cover (the product's own no-cover picture, as an encoder of
    // pictures makes it): the opening decodes only what its budget holds, the rest follow in
    // slices from the message loop.
    int size = 0;
    const char* data = BinaryData::getNamedResource("coverMissing_png", size);
    ASSERT_NE(data, nullptr);
    const int folders = 200;
    import(crafted::packageOfCovers(folders, juce::MemoryBlock(data, (size_t) size)));

    const auto showsCover = [](const juce::ImageButton& tile)
    {
        const auto picture = tile.getNormalImage();
        return picture.isValid() && picture.getWidth() <= PackageBrowserComponent::tileWidth &&
               picture.getHeight() <= PackageBrowserComponent::tileHeight;
    };
    juce::ImageButton* late = nullptr;
    const auto countShown = [&](const PackageBrowserComponent& packages)
    {
        int shown = 0;
        for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packages.packageButtons); it.next();)
        {
            if (showsCover(*it.getValue()))
                ++shown;
            else
                late = it.getValue();
        }
        return shown;
    };

    // Nothing of the message loop has run yet: this is the opening alone.
    auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
    auto& packages = packagesIn(*editor);
    ASSERT_EQ(packages.packageButtons.size(), folders);
    const auto& opening = packages.lastBuildCoverBudget;
    const int shownAtOpening = countShown(packages);
    auto* notShownAtOpening = late;
    EXPECT_GT(shownAtOpening, 0);
    EXPECT_LT(shownAtOpening, folders) << "the opening keeps its budget";
    EXPECT_EQ(opening.pixelsDecoded, (juce::int64) shownAtOpening * 376 * 190);
    EXPECT_LE(opening.rowBytesDecoded, PackageBrowserComponent::coverRowBytesPerBuild);
    EXPECT_LE(opening.bytesRead, PackageBrowserComponent::coverBytesPerBuild);
    EXPECT_TRUE(packages.isDecodingCovers());

    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return !packages.isDecodingCovers(); }, 30000));
    EXPECT_EQ(countShown(packages), folders);
    const auto& after = packages.coverBudgetAfterBuild;
    EXPECT_EQ(after.pixelsDecoded, (juce::int64)(folders - shownAtOpening) * 376 * 190);
    EXPECT_EQ(opening.pixelsDecoded, (juce::int64) shownAtOpening * 376 * 190) << "the opening's count stays";

    // A tile given its cover late shows it larger when clicked.
    ASSERT_NE(notShownAtOpening, nullptr);
    notShownAtOpening->triggerClick();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(packages.selectedPackageImage.getWidth(), 368) << "376 x 190 scaled into the cover view";
}

TEST_F(PackageCovers, floodsOfChunksLeftOutByTheOpeningStopWithinTheirBudget)
{
    auto badText = crafted::chunk("tEXt", "Comment\0x", 9);
    static_cast<juce::uint8*>(badText.getData())[badText.getSize() - 1] ^= 0xff;
    juce::MemoryOutputStream badTexts;
    for (int i = 0; i < 6000; ++i)
        badTexts << badText;
    const struct
    {
        const char* what;
        juce::MemoryBlock chunks;
    } cases[] = {
        {"6,000 empty data chunks before the pixels", crafted::repeatedChunk("IDAT", {}, 6000)},
        {"6,000 text chunks with wrong checksums", badTexts.getMemoryBlock()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        removePackages();
        const int folders = 200;
        import(crafted::packageOfCovers(folders, crafted::uniformRgb(8, 8, 40, 50, 60, c.chunks)));

        auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
        auto& packages = packagesIn(*editor);
        ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return !packages.isDecodingCovers(); }, 30000))
            << "the slices stop";
        const auto& after = packages.coverBudgetAfterBuild;
        EXPECT_LE(after.chunksCounted,
                  PackageBrowserComponent::coverBudgetsAfterBuild * PackageBrowserComponent::coverChunksPerBuild);
        EXPECT_LE(after.bytesRead,
                  PackageBrowserComponent::coverBudgetsAfterBuild * PackageBrowserComponent::coverBytesPerBuild);
        EXPECT_GT(after.pixelsDecoded, 0) << "the slices show some of them";
        int shown = 0;
        for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packages.packageButtons); it.next();)
            shown += showsNoCover(*it.getValue()) ? 0 : 1;
        EXPECT_LT(shown, folders) << "a flood costs more than the slices may spend";
    }
}
