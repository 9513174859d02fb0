#pragma once

#include "ui/ChordProgressionChooseComponent.h"
#include "ui/ChordProgressionEditComponent.h"
#include "ui/GeneratorPatchListPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GeneratorModel;
class PluginModel;

/** The whole generator screen of the generator flavour: a vertically scrolling view that shows one
    of three pages, chosen by the generator model's page index: choosing a chord progression (0),
    reviewing it (1) and the patch list (2). It paints a background picture per page behind the
    pages, keeps the patch list's side panel in view while the list scrolls, tells the list which
    window is on screen (only patches there are rendered), returns to the top when the patch
    filter changes and scrolls to the active patch on request.

    The editor's full-window container owns it. It listens to the generator model and re-reads it
    on every message. Message thread only.
*/
class GeneratorViewWrapperComponent : public juce::Viewport, public juce::ActionListener
{
public:
    static constexpr int scrollBarThickness = 9;
    static constexpr juce::uint32 scrollBarBackground = 0xff353535;
    /** Height of the visible window handed to the patch list, whatever the view's own height. */
    static constexpr int visibleWindowHeight = 660;
    /** The side panel's place: this x, and this far below the top of the visible area. */
    static constexpr int sidePanelX = 15;
    static constexpr int sidePanelTopGap = 17;
    /** Scrolling to the active patch puts the view's top this far above its tile. */
    static constexpr int scrollToPatchMargin = 37;

    /** Builds the view and its three pages for `model` (not owned; outlives the view), whose
        generator model must exist (variant "2"). */
    explicit GeneratorViewWrapperComponent(PluginModel& model);
    /** The same with `patchList` (not null) as the patch list page. */
    GeneratorViewWrapperComponent(PluginModel& model, std::unique_ptr<GeneratorPatchListPage> patchList);
    ~GeneratorViewWrapperComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    /** Every message of the generator model. */
    void actionListenerCallback(const juce::String& message) override;

    /** Shows the page that the generator model's page index asks for; the argument has no
        effect. */
    void setDisplayFromModel(int unused);

    /** The embedded picture behind generator page `pageIndex`: "bg", the product name, and
        "Choose_png", "Edit_png" or "Main_png" (any other index: "Edit_png"). Any thread. */
    static juce::String backgroundResourceName(const juce::String& productName, int pageIndex);

    /** Draws the embedded picture `resourceName` at (0, 0) at its own size; without such a
        picture fills `g`'s whole clip with `fallback`. */
    static void paintBackground(juce::Graphics& g, const juce::String& resourceName, juce::Colour fallback);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    /** Page 0. */
    ChordProgressionChooseComponent chooserPage;
    /** Page 1. */
    ChordProgressionEditComponent reviewPage;
    /** Page 2, made by `createGeneratorPatchListPage`. */
    std::unique_ptr<GeneratorPatchListPage> patchListPage;

private:
    /** Hands the visible window to the patch list and moves its side panel along. */
    void followVisibleArea();
    /** Makes `page` the viewed page, starting at its top; nothing when it already is. */
    void showPage(juce::Component& page);
    /** The number of patches that pass the filter. */
    int numberOfAvailablePatches() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneratorViewWrapperComponent)
};
