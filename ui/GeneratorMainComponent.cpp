/*
 * Lays out the patch tiles of the generator's patch list and decides which patches the generator
 * renders. Tiles are made hidden, one per patch, and each tile's visibility follows its patch's
 * isCurrentlyAvailable flag. The position table gives each available tile its y in library order.
 * flagVisiblePatchesAndGenerate marks patches as showing against the visible window the generator
 * view writes, then asks the generator model to render. Every generator model message repeats the
 * visibility, marking and rendering steps.
 */
#include "ui/GeneratorMainComponent.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

#include <algorithm>

GeneratorMainComponent::GeneratorMainComponent(PluginModel* model)
    : pluginModel(model), generatorModel(GeneratorModel::of(*model)), sidePanel(model)
{
    tiles.ensureStorageAllocated(generatorModel->patchModels.size());
    // Tiles start hidden; updateTileVisibility below shows those whose patch is available, so one
    // tile exists per patch whatever the filter.
    for (auto* patch : generatorModel->patchModels)
        addChildComponent(tiles.add(new PatchComponent(pluginModel, patch)));

    addAndMakeVisible(sidePanel);
    generatorModel->addActionListener(this);
    updateTileVisibility();
    flagVisiblePatchesAndGenerate(false, false);
}

GeneratorMainComponent::~GeneratorMainComponent()
{
    tiles.clear();
    generatorModel->removeActionListener(this);
}

void GeneratorMainComponent::rebuildPositionTable()
{
    // Unavailable tiles take no row, so shown tiles close up: with firstRowY 17 and rowPitch 95,
    // available tiles get 17, 112, 207 in library order even when tiles between them are filtered
    // out.
    positionTable.clear();
    int y = firstRowY;
    for (auto* tile : tiles)
    {
        if (!tile->patchModel->isCurrentlyAvailable.load())
            continue;
        positionTable.set(tile, y);
        y += rowPitch;
    }
}

void GeneratorMainComponent::updateTileVisibility()
{
    bool changed = false;
    for (auto* tile : tiles)
    {
        const bool available = tile->patchModel->isCurrentlyAvailable.load();
        if (tile->isVisible() != available)
        {
            tile->setVisible(available);
            changed = true;
        }
    }
    // Layout reruns only when a tile's visibility changed, since resized places only available
    // tiles.
    if (changed)
        resized();
}

void GeneratorMainComponent::flagVisiblePatchesAndGenerate(bool invisible, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    rebuildPositionTable();
    const auto* active = generatorModel->activePatchModel.load();
    const int bottom = visibleTop + visibleHeight;
    for (auto* tile : tiles)
    {
        auto* patch = tile->patchModel;
        // The active patch is marked whether or not it is on screen or available.
        bool showing = patch == active;
        if (positionTable.contains(tile))
        {
            const int top = positionTable[tile];
            const int tileBottom = top + PatchComponent::tileHeight;
            // With visibleTop 0 and height 660 (bottom 660), a tile at 587 counts because its top
            // is inside; one at 682 does not, since its top 682 and bottom 767 both lie outside.
            showing = showing || (top > visibleTop && top < bottom) || (tileBottom > visibleTop && tileBottom < bottom);
        }
        patch->setIsShowing(showing);
    }
    generatorModel->generatePatchesOutput(true, invisible, false, {});
}

void GeneratorMainComponent::setVisibleWindow(int top, int height)
{
    visibleTop = top;
    visibleHeight = height;
}

int GeneratorMainComponent::getTileYForPatch(const PatchModel* patch)
{
    // Rebuilt first so the answer follows the filter as it is now; a filtered-out patch gives -1.
    rebuildPositionTable();
    for (auto* tile : tiles)
        if (tile->patchModel == patch && positionTable.contains(tile))
            return positionTable[tile];
    return -1;
}

void GeneratorMainComponent::resized()
{
    rebuildPositionTable();
    // Tiles share one x, inset from the right edge; unavailable tiles keep their old bounds while
    // hidden.
    const int x = getWidth() - tileRightInset;
    for (auto* tile : tiles)
        if (positionTable.contains(tile))
            tile->setBounds(x, positionTable[tile], PatchComponent::tileWidth, PatchComponent::tileHeight);
    // The panel's height follows the model's "uiHeight" variable, clamped at 0.
    sidePanel.setBounds(sidePanelX, sidePanelY, sidePanelWidth,
                        std::max(pluginModel->getIntVariable("uiHeight") - sidePanelHeightReduction, 0));
}

void GeneratorMainComponent::actionListenerCallback(const juce::String& message)
{
    updateTileVisibility();
    flagVisiblePatchesAndGenerate(false, false);
    // Only a change of active patch repaints, and only the tiles whose patch is marked showing.
    if (message == GeneratorModel::activePatchChangedMessage)
        for (auto* tile : tiles)
            if (tile->patchModel->isShowing.load())
                tile->repaint();
}
