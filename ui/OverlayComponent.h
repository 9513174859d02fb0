#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible click area with a pointing-hand cursor, laid over a picture; the owner sets
    `onClick`. With an opacity above 0 it darkens what lies below. Message thread only.
*/
class OverlayComponent : public juce::Button
{
public:
    explicit OverlayComponent(float opacity);
    ~OverlayComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    void paintButton(juce::Graphics&, bool, bool) override {}

    /** The alpha (0 to 255) of the black fill for an opacity. Any thread. */
    static juce::uint8 fillAlpha(float opacity);

    float overlayAlpha;
};
