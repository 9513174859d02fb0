#pragma once

#include "editing/CallBackReceiver.h"
#include "subprojects/SubProjectStateComponent.h"

class SubProjectParameterString;
class SubProjectZantiphon;

/** A "CFX" button of the chord-transforming sub-project (one per row, and "Page CFX"): opens the
    chord-transformation chain editor on its hidden data parameter and keeps the chain it returns.
    Its per-page value is always "clickable". Message thread only.
*/
class InputTransformButton : public SubProjectStateComponent, public CallBackReceiver
{
public:
    static constexpr const char* clickableState = "clickable";
    static constexpr const char* cancelResult = "cancel";
    static constexpr juce::uint32 usedColour = 0xFF43506D;
    static constexpr juce::uint32 unusedColour = 0xFF4E4E4E;

    InputTransformButton(SubProjectZantiphon* owner, SubProjectParameterString* dataParameter, const juce::String& key,
                         const juce::String& shownName, int controlWidth, int controlHeight, int controlX, int controlY,
                         const juce::String& defaultValueToUse);

    void calculateDataString(int page) override;
    /** Runs the chain editor; any result but "cancel" becomes the chain. */
    void performAction() override;
    /** Enabled; coloured when a chain is set. */
    void triggerDrawing() override;

    /** The chain editor's result: the new chain text. */
    void callback(juce::String text) override;
    void finalize(juce::String text) override;

private:
    SubProjectParameterString* const data;
    SubProjectZantiphon* const zantiphon;
};
