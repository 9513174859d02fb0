/*
 * Switches a viewport between the generator's three pages and keeps the patch list in step with
 * scrolling. The generator model's currentPageIndex picks the viewed page in setDisplayFromModel.
 * While the patch list is viewed, each scroll goes through visibleAreaChanged to
 * followVisibleArea, which hands the list the visible window and moves its side panel. The list's
 * flagVisiblePatchesAndGenerate is called after that. The pages are members that the viewport
 * shows without owning, and a per-page background picture is painted behind them.
 */
#include "ui/GeneratorViewWrapperComponent.h"

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "generator/GeneratorModel.h"

// Delegates, with the page the factory builds as the patch list.
GeneratorViewWrapperComponent::GeneratorViewWrapperComponent(PluginModel& model)
    : GeneratorViewWrapperComponent(model, createGeneratorPatchListPage(model))
{
}

GeneratorViewWrapperComponent::GeneratorViewWrapperComponent(PluginModel& model,
                                                             std::unique_ptr<GeneratorPatchListPage> patchList)
    : juce::Viewport(juce::String()), pluginModel(&model), generatorModel(GeneratorModel::of(model)),
      chooserPage(model), reviewPage(model), patchListPage(std::move(patchList))
{
    jassert(generatorModel != nullptr);
    setName("generatorView");
    setScrollBarThickness(scrollBarThickness);
    getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, juce::Colour(scrollBarBackground));

    addChildComponent(chooserPage);
    addChildComponent(reviewPage);
    addChildComponent(*patchListPage);

    generatorModel->addActionListener(this);
    setDisplayFromModel(0);
    setWantsKeyboardFocus(true);
}

GeneratorViewWrapperComponent::~GeneratorViewWrapperComponent()
{
    generatorModel->removeActionListener(this);
    // The pages are members: the viewport lets go of them and never deletes one.
    setViewedComponent(nullptr, false);
}

juce::String GeneratorViewWrapperComponent::backgroundResourceName(const juce::String& productName, int pageIndex)
{
    const char* suffix = "Edit_png";
    // pageChoose gives "bg" + product name + "Choose_png" and pagePatches gives "Main_png";
    // pageReview and any other index keep "Edit_png".
    if (pageIndex == GeneratorModel::pageChoose)
        suffix = "Choose_png";
    else if (pageIndex == GeneratorModel::pagePatches)
        suffix = "Main_png";
    return "bg" + productName + suffix;
}

void GeneratorViewWrapperComponent::setDisplayFromModel(int)
{
    const int page = generatorModel->currentPageIndex;
    if (page == GeneratorModel::pagePatches)
    {
        // Every generator message lands here, so an already viewed list returns early: it keeps
        // its scroll position and no new render request is made.
        if (getViewedComponent() == patchListPage.get())
            return;
        showPage(*patchListPage);
        followVisibleArea();
        patchListPage->flagVisiblePatchesAndGenerate(false, false);
    }
    else if (page == GeneratorModel::pageReview)
    {
        showPage(reviewPage);
    }
    else
    {
        // The chooser re-reads the model before it is shown.
        chooserPage.setDisplayFromModel();
        showPage(chooserPage);
    }
    repaint(); // the background picture belongs to the page
}

void GeneratorViewWrapperComponent::showPage(juce::Component& page)
{
    if (getViewedComponent() == &page)
        return;
    // false: the viewport must not delete the page, which is a member.
    setViewedComponent(&page, false);
    setViewPosition(0, 0);
}

void GeneratorViewWrapperComponent::followVisibleArea()
{
    const int top = getViewPositionY();
    // The height handed on is the fixed visibleWindowHeight, not the viewport's own height.
    patchListPage->setVisibleWindow(top, visibleWindowHeight);
    if (auto* sidePanel = patchListPage->getSidePanel())
        sidePanel->setTopLeftPosition(sidePanelX, top + sidePanelTopGap);
}

int GeneratorViewWrapperComponent::numberOfAvailablePatches() const
{
    return generatorModel->getAvailablePatchModels().size();
}

void GeneratorViewWrapperComponent::paint(juce::Graphics& g)
{
    paintBackground(g, backgroundResourceName(BuildFlavour::productName(), generatorModel->currentPageIndex),
                    findColour(juce::ResizableWindow::backgroundColourId));
}

void GeneratorViewWrapperComponent::paintBackground(juce::Graphics& g, const juce::String& resourceName,
                                                    juce::Colour fallback)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName.toRawUTF8(), size);
    // A missing resource or undecodable data gives an invalid image, and the fallback colour is
    // painted instead.
    const auto picture = data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
    if (picture.isValid())
        g.drawImageAt(picture, 0, 0);
    else
        g.fillAll(fallback);
}

void GeneratorViewWrapperComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    chooserPage.setBounds(0, 0, w, h);
    reviewPage.setBounds(0, 0, w, h);
    // The list gets one row per available patch and is at least as tall as the view: 10 patches
    // give 17 + 95 × 10 = 967 with the default first row, so a 700-high view scrolls; 3 patches
    // give 302, and the list takes the view's height.
    const int listHeight =
        juce::jmax(h, patchListPage->getFirstRowY() + GeneratorPatchListPage::rowPitch * numberOfAvailablePatches());
    // Narrowed by the scroll bar's thickness so tiles don't sit under the bar.
    patchListPage->setBounds(0, 0, juce::jmax(0, w - scrollBarThickness), listHeight);
    // Called last so the viewport updates its scroll bars for the new page sizes.
    juce::Viewport::resized();
}

void GeneratorViewWrapperComponent::visibleAreaChanged(const juce::Rectangle<int>&)
{
    // Scrolling matters only on the patch list.
    if (generatorModel->currentPageIndex != GeneratorModel::pagePatches)
        return;
    followVisibleArea();
    // The first argument is true once the view is scrolled away from the top.
    patchListPage->flagVisiblePatchesAndGenerate(getViewPositionY() != 0, false);
}

void GeneratorViewWrapperComponent::actionListenerCallback(const juce::String& message)
{
    if (message == GeneratorModel::filterPatchesMessage)
    {
        // A new filter changes which tiles have rows: back to the top, new marking, then resized
        // for the new list height; the viewed page is left as it is.
        setViewPosition(0, 0);
        followVisibleArea();
        patchListPage->flagVisiblePatchesAndGenerate(false, false);
        resized();
        return;
    }

    setDisplayFromModel(0);
    // Scrolls to the active patch only on a page change or an explicit request, and only while the
    // patch list is viewed.
    if ((message == GeneratorModel::pageIndexMessage || message == GeneratorModel::scrollToCurrentPatchMessage) &&
        generatorModel->currentPageIndex == GeneratorModel::pagePatches)
    {
        const int y = patchListPage->getTileYForPatch(generatorModel->activePatchModel.load());
        // A tile at 207 puts the view at 170, a tile nearer the top than 37 clamps to 0, and -1
        // (patch filtered out) leaves the view where it is.
        if (y >= 0)
            setViewPosition(0, juce::jmax(0, y - scrollToPatchMargin));
    }
}
