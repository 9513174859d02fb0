#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PageModel;
class PluginModel;

/** The sequencer screen of the main screen (screen 0): the page view (`PageComponent`) of the
    current page, given the whole area. The page view is built once and follows page switches
    ("pageChange") by being re-pointed to the new page, not rebuilt. While the model's current
    number names no page, the screen holds an empty component named "pageComponent (placeholder)".

    Message thread only.
*/
class MainScreenPagesComponent : public juce::Component, public juce::ActionListener
{
public:
    /** The name of the empty page view that holds the place of the real one. */
    static constexpr const char* placeholderName = "pageComponent (placeholder)";

    /** Builds the page view for the model's current page and listens to the model (not owned;
        outlives the screen). */
    explicit MainScreenPagesComponent(PluginModel* model);
    ~MainScreenPagesComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    /** "pageChange": re-binds the page view to the current page and scrolls it to the top (and
        moves a sub-project to that page); "scrollSequencerPageToTop": scrolls the page view to the
        top; "repaintEverything": repaints the pattern rows. Other messages are ignored. */
    void actionListenerCallback(const juce::String& message) override;

    /** The page view (exactly one; owned). */
    juce::Component* getPageView() const { return pageComponents.getFirst(); }

    PluginModel* pluginModel;
    juce::OwnedArray<juce::Component> pageComponents;
    /** The number of the page the page view shows. */
    int currentPageIndex = 0;

private:
    //==============================================================================================
    // Page view

    /** The page view for `page`; the placeholder when `page` is null. */
    static std::unique_ptr<juce::Component> createPageView(PluginModel& model, PageModel* page);
    /** Points `view` at `page`: header, body and every pattern row. */
    static void bindPageView(juce::Component& view, PageModel* page);
    static void scrollPageViewToTop(juce::Component& view);
    static void repaintPatternRows(juce::Component& view);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainScreenPagesComponent)
};
