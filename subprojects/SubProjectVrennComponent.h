#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SubProjectVrenn;

/** The rhythm sub-project's view: the parameter controls and the page header bar (placed by the
    sub-project), a "Generate" button and a progress bar that shows while a page is generated.
    Every change the sub-project's change check reports regenerates the page, as the button does.
    Message thread only. */
class SubProjectVrennComponent : public juce::Component, public juce::ActionListener, public juce::Timer
{
public:
    static constexpr juce::uint32 generateButtonColour = 0xFF5187AD;
    /** The progress bar shows at least this long after a generation, then looks again this often. */
    static constexpr int firstProgressCheckMs = 700;
    static constexpr int progressCheckMs = 100;
    /** A progress value outside 0..1: the bar's endless busy animation. */
    static constexpr double busyProgress = 2.0;

    explicit SubProjectVrennComponent(SubProjectVrenn& owner);
    ~SubProjectVrennComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    /** Regenerates the page when the change check reports changed parameters. */
    void actionListenerCallback(const juce::String& message) override;

    /** What the "Generate" button does: show the progress bar, then generate. */
    void generateWithProgress();

    SubProjectVrenn& subProject;
    juce::TextButton generateButton{"Generate"};
    /** The value the progress bar shows. */
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectVrennComponent)
};
