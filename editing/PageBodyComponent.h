#pragma once

#include "editing/PatternComponent.h"
#include "widgets/OnScreenComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PageModel;
class PluginModel;

/** The scrolling body of the page view: a top strip with the page's pattern trigger type and its
    chord-transform chain button ("Page CFX"), then one pattern row per pattern of the page, 187 px
    apart. It listens to its page and to the page's plug-in model; the rows listen to their own
    patterns. Message thread only.
*/
class PageBodyComponent : public juce::Component, public juce::ActionListener
{
public:
    /** The body's fixed height: the top strip and 30 rows. */
    static constexpr int topStripHeight = 50;
    static constexpr int rowHeight = 187;
    static constexpr int bodyWidth = 1100;
    static constexpr int bodyHeight = topStripHeight + 30 * rowHeight;
    static constexpr juce::uint32 backgroundColour = 0xff1c1c1c;
    /** Trigger type box item ids are the trigger type + 1. */
    static constexpr int triggerTypeIdOffset = 1;

    /** Builds the strip and a row for each pattern of `page` (not owned, not null). */
    explicit PageBodyComponent(PageModel* page);
    ~PageBodyComponent() override;

    /** Shows the page's trigger type and whether its chain is in use. */
    void setDisplayFromModel();

    /** Points the body at `page` (not null): its page listener moves there. The rows are
        re-pointed by `PageComponent::setNewPageModel`. */
    void setPageModel(PageModel* page);

    void paint(juce::Graphics&) override;
    void resized() override;
    /** The page's trigger type (passed on to its patterns) and chain messages and the header
        bar's refresh, and the model's "repaintEverything" (the page replaced without messages of
        its own): the strip shows the page again. */
    void actionListenerCallback(const juce::String& message) override;

    /** Opens the chain editor on the page's chain and keeps its answer unless it was cancelled. */
    void clickOnPageChain();

    PageModel* pageModel;
    OnScreenComboBox triggerTypeBox;
    juce::TextButton pageChainButton{"Page CFX"};
    juce::OwnedArray<PatternComponent> patternRows;

private:
    PluginModel* pluginModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageBodyComponent)
};
