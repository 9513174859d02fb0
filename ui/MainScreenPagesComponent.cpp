/*
 * Holds a single page view that fills the screen and is kept in step with the model's current page
 * through action messages. The view is built once from the current page number: a PageComponent,
 * or the placeholder when the model gives no page. Later page switches re-point it with
 * bindPageView instead of building a new one. Each static helper downcasts the generic component,
 * so on the placeholder it does nothing.
 */
#include "ui/MainScreenPagesComponent.h"

#include "app/PluginModel.h"
#include "editing/PageComponent.h"
#include "ui/PlaceholderScreen.h"

MainScreenPagesComponent::MainScreenPagesComponent(PluginModel* model) : pluginModel(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    currentPageIndex = pluginModel->getCurrentPageNumber();
    // The OwnedArray takes ownership of the released pointer; getPageView depends on this being
    // its first and only element.
    auto* view = pageComponents.add(createPageView(*pluginModel, pluginModel->getPage(currentPageIndex)).release());
    addAndMakeVisible(view);
    pluginModel->addActionListener(this);
}

MainScreenPagesComponent::~MainScreenPagesComponent()
{
    pluginModel->removeActionListener(this);
    pageComponents.clear();
}

void MainScreenPagesComponent::resized()
{
    if (auto* view = getPageView())
        view->setBounds(getLocalBounds());
}

void MainScreenPagesComponent::actionListenerCallback(const juce::String& message)
{
    auto* view = getPageView();
    if (view == nullptr)
        return;

    if (message == PluginModel::pageChangeMessage)
    {
        const int number = pluginModel->getCurrentPageNumber();
        // When the new number gives no page, the view stays on its old page, while
        // currentPageIndex still takes the new number.
        bindPageView(*view, pluginModel->getPage(number));
        scrollPageViewToTop(*view);
        currentPageIndex = number;
        // A sub-project (variant "1") follows the page with its header bar and generate button.
        if (auto* subProject = pluginModel->subProject.get())
        {
            // The sub-project is moved only after the view is rebound; its header and generate
            // button state are then worked out for that page.
            subProject->setPageNumber(number, false);
            subProject->pointHeaderAtCurrentPage();
            subProject->calculateGenerateButtonActiveState();
        }
    }
    else if (message == PluginModel::scrollSequencerPageToTopMessage)
    {
        scrollPageViewToTop(*view);
    }
    else if (message == PluginModel::repaintEverythingMessage)
    {
        repaintPatternRows(*view);
    }
}

//==================================================================================================
// Page view

std::unique_ptr<juce::Component> MainScreenPagesComponent::createPageView(PluginModel&, PageModel* page)
{
    // A null page gives the placeholder, named placeholderName so it can be found by name.
    if (page == nullptr)
        return std::make_unique<PlaceholderScreen>(placeholderName);
    return std::make_unique<PageComponent>(page);
}

void MainScreenPagesComponent::bindPageView(juce::Component& view, PageModel* page)
{
    // Needs both a real PageComponent and a non-null page; otherwise the view keeps what it shows.
    if (auto* pageView = dynamic_cast<PageComponent*>(&view); pageView != nullptr && page != nullptr)
        pageView->setNewPageModel(page);
}

void MainScreenPagesComponent::scrollPageViewToTop(juce::Component& view)
{
    if (auto* pageView = dynamic_cast<PageComponent*>(&view))
        pageView->viewport.setViewPosition(0, 0);
}

void MainScreenPagesComponent::repaintPatternRows(juce::Component& view)
{
    // Only the pattern rows are repainted, not the whole page view.
    if (auto* pageView = dynamic_cast<PageComponent*>(&view))
        for (auto* row : pageView->body.patternRows)
            row->repaint();
}
