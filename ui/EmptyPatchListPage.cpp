/*
 * Draws nothing but keeps the generator's showing flags in step with a patch list that is not
 * drawn, using the window set through setVisibleWindow.
 */
#include "ui/EmptyPatchListPage.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

EmptyPatchListPage::EmptyPatchListPage(PluginModel& model) : generatorModel(GeneratorModel::of(model))
{
    jassert(generatorModel != nullptr);
    setName("patchListPage (empty)");
}

void EmptyPatchListPage::setVisibleWindow(int top, int height)
{
    visibleTop = top;
    visibleHeight = height;
}

void EmptyPatchListPage::flagVisiblePatchesAndGenerate(bool invisible, bool)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (generatorModel == nullptr)
        return;

    // The rows the available patches would take, one below the other from the first row on.
    const auto* active = generatorModel->activePatchModel.load();
    int y = getFirstRowY();
    for (auto* patch : generatorModel->patchModels)
    {
        bool showing = patch == active;
        // Only available patches take a row, each rowPitch below the one before; an unavailable
        // patch is showing only if it is active.
        if (patch->isCurrentlyAvailable)
        {
            const auto bottom = y + tileHeight;
            // A row counts as visible when its top or bottom edge lies strictly inside the window.
            showing = showing || (y > visibleTop && y < visibleTop + visibleHeight) ||
                      (bottom > visibleTop && bottom < visibleTop + visibleHeight);
            y += rowPitch;
        }
        patch->setIsShowing(showing);
    }
    generatorModel->generatePatchesOutput(true, invisible, false, {});
}
