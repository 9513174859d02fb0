#pragma once

#include "app/PresetFolderInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class TagGenerator;

/** The package tiles of the preset browser: one picture tile per direct subfolder of the presets
    folder, headed by a tile for all packages, in two columns. A click on a tile remembers what it
    stands for (package tag, info text, picture) and sends "packageClicked". Message thread only.

    The tiles are built whenever the plug-in window opens, from packages that others made: each
    tile keeps its cover only at the tile's size, and one build decodes covers of at most
    `coverPixelsPerBuild` pixels and `coverRowBytesPerBuild` bytes of rows, reading at most
    `coverBytesPerBuild` bytes of their files in all (a cover beyond that shows the no-cover
    picture), so that no number or kind of covers holds up the window's opening or fills the
    memory. The covers the build left out are decoded afterwards, a few at a time from a timer on
    the message thread, each slice within `coversPerSlice` covers and a small budget and all of
    them together within `coverBudgetsAfterBuild` budgets of a build, and replace their tiles'
    pictures as they come. The tiles of covers shown before whose files have not changed are taken
    again undecoded. A click reads the clicked cover again at the size of the cover view.
*/
class PackageBrowserComponent : public juce::Component, public juce::ActionBroadcaster, private juce::Timer
{
public:
    static constexpr const char* packageClickedMessage = "packageClicked";
    static constexpr int tileHeight = 77;
    static constexpr int tileWidth = 150;
    static constexpr int tileGapY = 9;
    static constexpr int tileGapX = 9;
    static constexpr int mapSlots = 101;
    /** What the covers of one build may cost: the pixels decoded (in all, whatever size they are
        shown at) and the bytes read from the cover files (a file's bytes that are no picture's
        rows cost the decoder most: one file of the largest size fits). */
    static constexpr juce::int64 coverPixelsPerBuild = 32 * 1024 * 1024;
    static constexpr juce::int64 coverBytesPerBuild = 8 * 1024 * 1024;
    /** The chunks those files may have in all: the decoder's work grows with each chunk it walks,
        empty or not. */
    static constexpr juce::int64 coverChunksPerBuild = 64 * 1024;
    /** The bytes the decoder may write for the covers' rows in all (`PictureDecoder::Budget`):
        what keeps the costliest rows within a fifth of a second, while a 2048 x 2048 cover of
        8-bit red, green, blue and alpha still fits. */
    static constexpr juce::int64 coverRowBytesPerBuild = 34 * 1024 * 1024;
    /** The covers left out by a build are decoded in slices, a slice every
        `coverSliceIntervalMs`: each cover within a quarter of a build's budget (a cover that needs
        more stays without its picture), at most `coversPerSlice` covers in one, and none more
        once the slice has spent a quarter. */
    static constexpr int coversPerSlice = 4;
    static constexpr int coverSliceShare = 4;
    static constexpr int coverSliceIntervalMs = 15;
    /** All slices after one build together spend at most this many budgets of a build: covers
        that cost more than that (floods of chunks, say) are left without their pictures. */
    static constexpr int coverBudgetsAfterBuild = 8;

    PackageBrowserComponent();
    ~PackageBrowserComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    /** Builds the tiles anew from the direct subfolders of `folder`, with their package tags from
        `tagGenerator` (may be null: empty tags), and returns the height they need. */
    int initAndReturnHeight(const juce::File& folder, TagGenerator* tagGenerator);

    /** The height of the grid for `numberOfPackages` package tiles plus the all-packages tile. */
    static int heightFor(int numberOfPackages);

    /** The tile of every package, by package tag, laid out in the map's order (the tiles are
        owned by `tiles`). */
    juce::HashMap<juce::String, juce::ImageButton*> packageButtons{mapSlots};
    juce::String selectedPackageTag;
    juce::String selectedPackageInfo;
    juce::Image selectedPackageImage;
    std::unique_ptr<juce::ImageButton> allPackagesButton;
    /** What reading the covers cost in the last build, and in the slices after it so far. */
    PresetFolderInfo::Budget lastBuildCoverBudget;
    PresetFolderInfo::Budget coverBudgetAfterBuild;

    /** Whether covers left out by the last build are still to be decoded. */
    bool isDecodingCovers() const { return isTimerRunning(); }

    /** The embedded pictures of the all-packages tile and of a package without cover. */
    static juce::Image allPackagesPicture();
    static juce::Image missingCoverPicture();

private:
    juce::OwnedArray<juce::ImageButton> tiles;
    /** A cover the last build left out, and the tile waiting for it. */
    struct PendingCover
    {
        juce::File folder;
        juce::Component::SafePointer<juce::ImageButton> tile;
        juce::String tag;
        juce::String info;
    };
    std::vector<PendingCover> pendingCovers;
    size_t nextPendingCover = 0;

    /** A tile showing the no-cover picture, to be given its picture by `showOnTile`. */
    std::unique_ptr<juce::ImageButton> makeTile();
    /** Makes `tile` show `picture`; its click selects the cover of `coverFolder` at the cover
        view's size (the picture itself when `coverFolder` is none or its cover cannot be read). */
    void showOnTile(juce::ImageButton& tile, const juce::Image& picture, const juce::String& tag,
                    const juce::String& info, const juce::File& coverFolder);

    /** Decodes the next slice of the covers the last build left out. */
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PackageBrowserComponent)
};
