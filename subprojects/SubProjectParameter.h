#pragma once

#include "subprojects/ResetClickLabel.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SubProject;

/** A named parameter of a sub-project with one value per page (0 to 11), a control in the
    sub-project's view that shows the shown page's value, and a name label below or beside it.

    A parameter tells itself about changes through its own messages ("valueChange" after a change
    by the user, "valueChangeWithoutNewRndGenerate" after a reset or load, "changePageNumber" when
    the shown page moves); on receipt it shows the value, draws a new page seed when the user
    changed it and `newSeedOnChange` is set, and starts the sub-project's change check.

    In every operation that takes a page, -1 means the parameter's own `pageNumber`. Pages outside
    0 to 11 read as 0 or an empty text and are never written. Message thread only.
*/
class SubProjectParameter : public juce::ActionBroadcaster
{
public:
    static constexpr const char* valueChangeMessage = "valueChange";
    static constexpr const char* valueChangeWithoutNewRndGenerateMessage = "valueChangeWithoutNewRndGenerate";
    static constexpr const char* changePageNumberMessage = "changePageNumber";

    /** Pages with a value of their own. */
    static constexpr int numberOfPages = 12;

    /** The common part; the concrete kind then builds its control and calls `finishConstruction`. */
    SubProjectParameter(SubProject* owner, const juce::String& key, const juce::String& shownName, int controlWidth,
                        int controlHeight, int controlX, int controlY);
    ~SubProjectParameter() override;

    /** Sets the page's value to the default (pages 0 to 11), then always sends
        "valueChangeWithoutNewRndGenerate". */
    virtual void init(int page) = 0;
    /** "double", "int", "string" or "stateComponent". */
    virtual juce::String getValueType() const = 0;
    /** The checksum piece: name, ": ", the value text, "; ". */
    virtual juce::String getString(int page) const = 0;
    /** The page's value equals the default (exactly). */
    virtual bool isDefaultValue(int page) const = 0;
    /** Whether the name label is shown. */
    virtual bool showsDisplayName() const { return showDisplayName; }

    /** Places the name label directly below the control, `gap` pixels apart, `labelHeightPx`
        high and as wide as the control. */
    void placeLabelBelowControl(int gap, int labelHeightPx);

    /** Never enters the checksum. */
    bool excludedFromChecksum = false;
    /** Enters the checksum also at its default value. */
    bool alwaysCounted = true;
    /** A change by the user draws a new seed for the shown page. */
    bool newSeedOnChange = true;
    /** The view shows the control. */
    bool controlVisible = true;
    /** The key: attribute name in the page XML and first word of the checksum piece. */
    const juce::String name;
    const juce::String displayName;
    /** The control's bounds in the view. */
    int width;
    int height;
    int x;
    int y;
    /** The page whose value the control shows; follows the sub-project's shown page. */
    int pageNumber = 0;
    bool showDisplayName = false;
    int labelWidth = 0;
    int labelHeight = 0;
    int labelX = 0;
    int labelY = 0;
    ResetClickLabel displayLabel;
    /** The control (owned by the concrete kind); null for a kind or type without one. */
    juce::Component* control = nullptr;
    SubProject* const subProject;

protected:
    /** The page an operation means: -1 is `pageNumber`. */
    int resolvePage(int page) const noexcept { return page == -1 ? pageNumber : page; }
    /** True for the pages that hold a value of their own. */
    static bool isStoredPage(int page) noexcept { return juce::isPositiveAndBelow(page, numberOfPages); }

    /** Last step of every kind's constructor: appends the parameter to the sub-project's list and
        sends "valueChangeWithoutNewRndGenerate". */
    void finishConstruction();

    /** What the numeric and text kinds do with their own messages: `showValue`, a new page seed
        after a change by the user (when `newSeedOnChange`), and the change check (`delayMs`)
        while the sub-project has a view. */
    void reactToOwnMessage(const juce::String& message, int delayMs);

private:
    /** Shows the shown page's value in the control without notifying anyone. */
    virtual void showValue() {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectParameter)
};
