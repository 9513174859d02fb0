#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a panel of the generator's side panel shows inside its titled frame (ModificatorPanel):
    it lays itself out for a width it is given, re-reads its models on every generator message and
    tells the frame how tall it needs to be. Message thread only.
*/
class ModificatorPanelContent : public juce::Component
{
public:
    ~ModificatorPanelContent() override = default;

    /** The width the content must lay itself out for. */
    virtual void setWidthForCalculation(int width) = 0;
    /** Re-reads the models; `message` is the generator message that caused it, empty on the
        first call. */
    virtual void setDisplayFromModel(const juce::String& message) = 0;
    /** The height the content needs at its width for calculation. */
    virtual int getHeightCalculated() = 0;
};
