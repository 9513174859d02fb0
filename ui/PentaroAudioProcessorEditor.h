#pragma once

#include "app/MidiConverterViewHost.h"
#include "ui/FullScreenComponent.h"
#include "widgets/PluginLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PentaroAudioProcessor;
class PluginModel;

/** The plug-in window. The processor builds one each time the host opens the window; the host
    deletes it when the window closes, while the models live on in the processor.

    It owns the look and feel it and everything inside it are drawn with (while any plug-in window
    is open, a look of the plug-in's is the process-wide default, the same one from the first
    window's opening to the last one's close), the full-window container with every screen and a
    tooltip window; it sizes the window, marks the product's first opening and tells the plug-in
    model that the window opens. Message thread only.
*/
class PentaroAudioProcessorEditor : public juce::AudioProcessorEditor, public MidiConverterViewHost
{
public:
    /** The window size when the size variables are missing or unusable. */
    static constexpr int defaultWidth = 1100;
    static constexpr int defaultHeight = 660;
    /** Size variables of this value or less count as missing. */
    static constexpr int smallestUsableSize = 10;
    /** Resize limits of the converter flavour (variant "3"). */
    static constexpr int minimumResizableWidth = 550;
    static constexpr int minimumResizableHeight = 400;
    static constexpr int maximumResizableSize = 1000000;
    /** The file in the settings folder that marks that the window was shown once. */
    static constexpr const char* firstRunMarkerFileName = "wasShownAtLeastOnce.dat";
    /** The main screen's page shown at the first opening: help. */
    static constexpr int firstRunMainScreenPage = 2;

    /** Builds the window of a plug-in instance: the processor and its model. */
    explicit PentaroAudioProcessorEditor(PentaroAudioProcessor& processor);

    /** Builds the window for `processor`, whose model is `model` (not owned; outlives the window).
        Views can be tried out with any processor this way. */
    PentaroAudioProcessorEditor(juce::AudioProcessor& processor, PluginModel& model);
    ~PentaroAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Makes the MIDI converter's window visible. */
    void showMidiConverterView() override;

    /** The window size for the size variables and, with a sub-project, its preferred size. */
    static juce::Point<int> windowSizeFor(bool hasSubProject, int preferredWidth, int preferredHeight, int uiWidth,
                                          int uiHeight);

    PluginLookAndFeel& getPluginLookAndFeel() { return pluginLookAndFeel; }
    FullScreenComponent& getFullScreenComponent() { return fullScreenComponent; }

private:
    /** Writes the first-run marker when it is missing and puts the model in its first-start state. */
    void markFirstRun();

    PluginLookAndFeel pluginLookAndFeel;
    FullScreenComponent fullScreenComponent;
    juce::TooltipWindow tooltipWindow;
    PluginModel& pluginModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PentaroAudioProcessorEditor)
};
