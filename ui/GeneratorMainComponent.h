#pragma once

#include "ui/GeneratorPatchListPage.h"
#include "ui/ModificatorComponentsHolder.h"
#include "ui/PatchComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GeneratorModel;
class PluginModel;

/** The patch list, page 2 of the generator view: one tile per patch of the library (made once,
    in library order), of which the patches that pass the search and tag filter are shown one
    below the other, and the side panel at its left. The generator view scrolls it and tells it
    which vertical window is on screen; only patches in that window and the active patch are
    marked as showing, and those are what the generator renders. It paints nothing itself, so the
    generator view's picture shows through. It is the page the generator view wrapper shows as
    its patch list (createGeneratorPatchListPage). Message thread only.
*/
class GeneratorMainComponent : public GeneratorPatchListPage, public juce::ActionListener
{
public:
    /** y of the first tile; distance between tiles. */
    static constexpr int firstRowTop = defaultFirstRowY;
    static_assert(PatchComponent::tileHeight == tileHeight, "the list's rows hold one tile each");
    /** A tile's x is the list's width minus this. */
    static constexpr int tileRightInset = 488;
    /** The side panel's bounds; its height is "uiHeight" minus `sidePanelHeightReduction`. */
    static constexpr int sidePanelX = 15;
    static constexpr int sidePanelY = 17;
    static constexpr int sidePanelWidth = 350;
    static constexpr int sidePanelHeightReduction = 27;
    /** The visible window's height the generator view writes, used until it first does. */
    static constexpr int defaultVisibleHeight = 660;
    /** Slots of the position table. */
    static constexpr int positionTableSlots = 101;

    /** Builds the side panel and one tile per patch of `pluginModel`'s generator library, shows
        the available ones and marks the visible ones for rendering. */
    explicit GeneratorMainComponent(PluginModel* pluginModel);
    ~GeneratorMainComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Every generator message: follows the filter, marks the showing patches and asks for
        rendering; a new active patch repaints the showing tiles. */
    void actionListenerCallback(const juce::String& message) override;

    /** Marks as showing every available patch whose tile overlaps the visible window (an edge
        strictly inside it) and the active patch, and asks the generator to render them in the
        background; `invisible` is handed on to the generator. The second argument has no
        effect. */
    void flagVisiblePatchesAndGenerate(bool invisible, bool unused) override;

    /** What the generator view wrapper uses: the visible window it writes, the first row's y, the
        y of the tile of an available patch (-1: none) and the side panel it keeps in view. */
    void setVisibleWindow(int top, int height) override;
    int getFirstRowY() const override { return firstRowY; }
    int getTileYForPatch(const PatchModel* patch) override;
    juce::Component* getSidePanel() override { return &sidePanel; }

    /** Puts the y of every tile whose patch is available into the position table. */
    void rebuildPositionTable();
    /** Shows exactly the tiles of available patches; lays out again when one changed. */
    void updateTileVisibility();

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    /** The visible window in list coordinates; written by the generator view. */
    int visibleTop = 0;
    int visibleHeight = defaultVisibleHeight;
    int firstRowY = firstRowTop;
    /** y of each tile whose patch is available; rebuilt before every use. */
    juce::HashMap<juce::Component*, int> positionTable{positionTableSlots};
    juce::OwnedArray<PatchComponent> tiles;
    ModificatorComponentsHolder sidePanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneratorMainComponent)
};
