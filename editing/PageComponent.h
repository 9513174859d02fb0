#pragma once

#include "editing/PageBodyComponent.h"
#include "editing/PageBorderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PageModel;

/** The page view of the main screen: the page body in a vertical viewport, with the page header
    bar along the bottom edge. Its owner builds it once for the current page and re-points it on
    every page change (`setNewPageModel`); it is not rebuilt. Message thread only.
*/
class PageComponent : public juce::Component
{
public:
    /** Builds the header bar (without preset list), the viewport and the body for `page` (not
        owned, not null). */
    explicit PageComponent(PageModel* page);
    ~PageComponent() override;

    /** Shows `page` (not null): the header bar, the body and each row follow it (a row to the
        pattern of the same index), the rows and the body refresh and the body scrolls back to
        the top. */
    void setNewPageModel(PageModel* page);

    void paint(juce::Graphics&) override;
    void resized() override;

    PageModel* pageModel;
    PageBorderComponent header;
    juce::Viewport viewport;
    PageBodyComponent body;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageComponent)
};
