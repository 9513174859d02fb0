#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SubProjectZantiphon;

/** The chord-transforming sub-project's view: the parameter controls and the page header bar
    (placed by the sub-project), the "Generate new variation" button (enabled by the sub-project's
    randomize conditions) and a progress bar that shows while a page is generated. A change the
    sub-project's change check reports regenerates the page with its seed; the button draws a new
    seed first. Message thread only.
*/
class SubProjectZantiphonComponent : public juce::Component, public juce::ActionListener, public juce::Timer
{
public:
    static constexpr juce::uint32 generateButtonColour = 0xFF5187AD;
    /** The progress bar shows at least this long after a generation, then looks again this often. */
    static constexpr int firstProgressCheckMs = 700;
    static constexpr int progressCheckMs = 100;
    /** A progress value outside 0..1: the bar's endless busy animation. */
    static constexpr double busyProgress = 2.0;

    explicit SubProjectZantiphonComponent(SubProjectZantiphon& owner);
    ~SubProjectZantiphonComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    /** Regenerates on a report of changed parameters; after every message the chords Repeat
        button follows the chords effects. */
    void actionListenerCallback(const juce::String& message) override;

    SubProjectZantiphon& subProject;
    juce::TextButton generateButton{"Generate new variation"};
    /** The value the progress bar shows. */
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};

private:
    void generateWithProgress();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectZantiphonComponent)
};
