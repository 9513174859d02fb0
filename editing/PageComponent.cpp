/*
 * Lays out and re-points the page view. The header bar takes a strip along the bottom and the body
 * scrolls in a viewport above it. setNewPageModel passes a new page to the header, the body and
 * each pattern row, then has the body redraw.
 */
#include "editing/PageComponent.h"

#include "core/PageModel.h"

#include <algorithm>

PageComponent::PageComponent(PageModel* page) : pageModel(page), header(page, false), body(page)
{
    jassert(page != nullptr);
    viewport.setViewedComponent(&body, false);
    addAndMakeVisible(viewport);
    addAndMakeVisible(header);
}

PageComponent::~PageComponent()
{
    // The body is declared after the viewport, so it is destroyed first; detaching it here keeps
    // the viewport from holding a pointer to a destroyed body.
    viewport.setViewedComponent(nullptr, false);
}

void PageComponent::setNewPageModel(PageModel* page)
{
    jassert(page != nullptr);
    if (page == nullptr)
        return;
    pageModel = page;
    header.setNewPageModel(page);
    body.setPageModel(page);

    const auto patterns = page->getPatternModels();
    // Rows and patterns are paired by index up to the shorter of the two counts; any further rows
    // keep their old pattern.
    for (int i = 0; i < patterns.size() && i < body.patternRows.size(); ++i)
        body.patternRows[i]->setPatternModel(patterns[i]);

    body.setDisplayFromModel();
    viewport.setViewPosition(0, 0);
}

void PageComponent::paint(juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    auto& look = getLookAndFeel();
    g.fillAll(look.isColourSpecified(id) ? look.findColour(id) : juce::Colours::black);
}

void PageComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The bar is never taller than the view: at a height of 30 the bar gets all 30 px and the
    // viewport gets 0.
    const int headerHeight = std::min(h, PageBorderComponent::barHeight);
    header.setBounds(0, h - headerHeight, w, headerHeight);
    viewport.setBounds(0, 0, w, h - headerHeight);
    // Subtracting the scroll bar thickness keeps the body narrow enough that the viewport needs no
    // horizontal scroll bar.
    body.setBounds(0, 0, PageBodyComponent::bodyWidth - viewport.getScrollBarThickness(),
                   PageBodyComponent::bodyHeight);
}
