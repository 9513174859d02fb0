#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatchModel;
class PluginModel;

/** Page 2 of the generator screen, the patch list, as the generator view wrapper sees it: a tall
    component that the wrapper scrolls, which tells the generator which patches lie in the visible
    window and carries the side panel at its left edge.

    The wrapper gets its page from `createGeneratorPatchListPage` (GeneratorPatchListPageFactory.cpp),
    the one place that decides which class fills this page. Message thread only.
*/
class GeneratorPatchListPage : public juce::Component
{
public:
    /** Height of one row of the list: a tile and the gap below it. */
    static constexpr int rowPitch = 95;
    /** Height of a tile. */
    static constexpr int tileHeight = 85;
    /** y of the first tile. */
    static constexpr int defaultFirstRowY = 17;

    ~GeneratorPatchListPage() override = default;

    /** The wrapper's visible window in list coordinates: its top and its height. */
    virtual void setVisibleWindow(int visibleTop, int visibleHeight) = 0;

    /** Marks the patches in the visible window (and the active patch) as showing and asks the
        generator to render them in the background; `invisible` is handed on to
        `GeneratorModel::generatePatchesOutput`, `unused` has no effect. */
    virtual void flagVisiblePatchesAndGenerate(bool invisible, bool unused) = 0;

    /** y of the first tile in list coordinates. */
    virtual int getFirstRowY() const = 0;

    /** y of the first tile showing `patch` while that patch is available (passes the filter), or
        -1 when there is no such tile. */
    virtual int getTileYForPatch(const PatchModel* patch) = 0;

    /** The side panel at the list's left edge, which the wrapper keeps in view while the list
        scrolls; null when the page has none. */
    virtual juce::Component* getSidePanel() = 0;
};

/** Builds the patch list page for `model` (not owned; outlives the page). Defined in
    GeneratorPatchListPageFactory.cpp. Message thread. */
std::unique_ptr<GeneratorPatchListPage> createGeneratorPatchListPage(PluginModel& model);
