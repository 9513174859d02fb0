#pragma once

#include "editing/PatternPageComponent.h"
#include "ui/PlaceholderScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiConverterComponent;
class PluginModel;

/** The editor's full-window container: it holds every screen of every product flavour, each
    given the whole window, and shows the one the flavour uses. In the generator flavour it paints
    the settings-folder error in place of the generator view when the folder is not writable.

    The screens built by later parts of the product are placeholders for now (PlaceholderScreen).
    While the main screen is one, the container itself turns its own "calledByFullscreenPaint"
    into `PluginModel::theUiOpensAndIsVisibleNow`, as the main screen does in every flavour.
    It also holds the step option panel of its plug-in instance (PatternExtraDataComponent), made
    at its first paint and deleted with it. Message thread only.
*/
class FullScreenComponent : public juce::Component, public juce::ActionListener
{
public:
    /** Sent through the plug-in model after every layout; the main screen answers it by telling the
        model that the window is visible. */
    static constexpr const char* calledByFullscreenPaintMessage = "calledByFullscreenPaint";
    /** The error text's font height. */
    static constexpr float errorFontHeight = 14.0f;

    /** Builds the screens for `model` (not owned; outlives the container) and decides which of them
        are visible for the build's variant. */
    explicit FullScreenComponent(PluginModel& model);
    ~FullScreenComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** The plug-in model's messages: "calledByFullscreenPaint" tells the model that the window is
        visible (the generator then scrolls to its patch, the first-start dialog may show). */
    void actionListenerCallback(const juce::String& message) override;

    /** Shows the MIDI converter's window over the other screens. */
    void showMidiConverterView();

    /** The generator view (variant "2": a GeneratorViewWrapperComponent), else an empty component
        that is never shown. */
    std::unique_ptr<juce::Component> generatorView;
    PluginModel* pluginModel;
    /** The main screen of the page-engine flavours; hidden in variants "2" and "3". */
    PlaceholderScreen mainScreen{"mainScreen (placeholder)"};
    /** The full-window pattern editor; hidden until a control opens it. */
    PatternPageComponent patternPage;
    /** The MIDI converter: the main view in variant "3", else an overlay hidden until opened. */
    std::unique_ptr<MidiConverterComponent> midiConverterComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FullScreenComponent)
};
