#pragma once

#include "ui/GeneratorPatchListPage.h"

class GeneratorModel;

/** The patch list page while the product has no patch list view: it draws nothing (the wrapper's
    background picture shows through) and has no tiles and no side panel, but it still marks the
    patches whose rows would lie in the visible window, and the active patch, as showing and asks
    the generator to render them, so the active patch is rendered and played with the host.
    Message thread only.
*/
class EmptyPatchListPage : public GeneratorPatchListPage
{
public:
    /** `model` is not owned and outlives the page; its generator model must exist. */
    explicit EmptyPatchListPage(PluginModel& model);

    void paint(juce::Graphics&) override {}

    void setVisibleWindow(int visibleTop, int visibleHeight) override;
    void flagVisiblePatchesAndGenerate(bool invisible, bool unused) override;
    int getFirstRowY() const override { return defaultFirstRowY; }
    /** Always -1: the page has no tiles. */
    int getTileYForPatch(const PatchModel*) override { return -1; }
    juce::Component* getSidePanel() override { return nullptr; }

    /** The visible window last set by the wrapper. */
    int visibleTop = 0;
    int visibleHeight = 0;

private:
    GeneratorModel* generatorModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmptyPatchListPage)
};
