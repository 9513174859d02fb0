#pragma once

#include "subprojects/SubProjectTextParameter.h"

#include <memory>

/** A parameter whose per-page text is computed from other state (`calculateDataString`) and
    whose control, for `controlType` "button", is a plain button that runs `performAction`. The
    concrete buttons implement the three operations. It draws no seed and starts no change check.
    Message thread only. */
class SubProjectStateComponent : public SubProjectTextParameter, public juce::ActionListener
{
public:
    static constexpr juce::uint32 buttonOnColour = 0xFF4A7082;

    SubProjectStateComponent(SubProject* owner, const juce::String& key, const juce::String& shownName,
                             int controlWidth, int controlHeight, int controlX, int controlY,
                             const juce::String& defaultValueToUse, const juce::String& type);
    ~SubProjectStateComponent() override;

    juce::String getValueType() const override { return "stateComponent"; }
    /** No name label beside the button (it carries the name itself). */
    bool showsDisplayName() const override;

    /** Recomputes the value text of `page` (-1: shown page). */
    virtual void calculateDataString(int page) = 0;
    /** What a click on the button does. */
    virtual void performAction() = 0;
    virtual void triggerDrawing() = 0;

    /** Recomputes the shown page's text on every message while the button exists. */
    void actionListenerCallback(const juce::String& message) override;

    std::unique_ptr<juce::TextButton> button;
    const juce::String controlType;
};
