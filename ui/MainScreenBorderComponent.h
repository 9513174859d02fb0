#pragma once

#include "ui/MidiDragDropComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginModel;
class PreviewSynthServices;
class SynthAudioSource;

/** The main screen's top bar: one button per page, the preview sound switch with its SoundFont
    menu ("..."), the MIDI drag source, the screen buttons "Sequencer", "Presets" and "More" and
    the version label, which opens the About box.

    It listens to the plug-in model ("pageChange", "mainScreenPageChange") and to the preview
    synthesizer ("synthChange") and changes them by direct calls. Message thread only.
*/
class MainScreenBorderComponent : public juce::Component, public juce::ActionListener
{
public:
    /** Radio groups of the page buttons and of the screen buttons. */
    static constexpr int pageButtonRadioGroup = 34567;
    static constexpr int screenButtonRadioGroup = 98765;

    /** Layout, in pixels. */
    static constexpr int buttonHeight = 26;
    static constexpr int pageButtonsLeft = 22;
    static constexpr int pageButtonWidth = 28;
    static constexpr int rightMargin = 22;
    static constexpr int moreButtonWidth = 65;
    static constexpr int presetsButtonWidth = 82;
    static constexpr int sequencerButtonWidth = 90;
    static constexpr int versionLabelX = 425;
    static constexpr int versionLabelWidth = 120;
    static constexpr int versionLabelHeight = 20;
    static constexpr int soundButtonX = 617;
    static constexpr int soundButtonWidthWithMenu = 35;
    static constexpr int soundButtonWidthAlone = 50;
    static constexpr int soundMenuButtonX = 648;
    static constexpr int soundMenuButtonWidth = 24;
    static constexpr int midiDragX = 710;
    static constexpr int midiDragWidth = 89;
    /** Room kept between the MIDI drag source and the screen buttons. */
    static constexpr int middleGroupGap = 10;

    /** Colours of the bar. */
    static constexpr juce::uint32 barColour = 0xff3b3f40;
    static constexpr juce::uint32 lineColour = 0xff101010;

    /** The product version shown on the label and the build date shown in the About box. */
    static constexpr const char* productVersion = "1.0.0";
    static constexpr const char* buildDate = "2021-05-23";
    /** The maker's line of the About box; the lines after it name the help folder and the
        flavour's quick start (when it is installed). */
    static constexpr const char* makerNotice = "Made by Ondrevox.";
    static constexpr const char* versionLabelName = "versionInformationLabel";

    /** Builds the bar for `model` (not owned; outlives the bar). */
    explicit MainScreenBorderComponent(PluginModel* model);
    ~MainScreenBorderComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** The About box, for a click on the version label. */
    void mouseUp(const juce::MouseEvent&) override;
    /** "pageChange", "mainScreenPageChange", "soundFontsInstalled" and "synthChange" show the
        models again. */
    void actionListenerCallback(const juce::String& message) override;

    /** Shows the current page, the current screen and the preview sound, with the SoundFont
        menu button while any SoundFont is installed. */
    void setDisplayFromModel();

    /** The click on the sound button: switches the preview sound off when it is on, otherwise on
        (the SoundFont sound when any SoundFont is installed, else the sine sound), and tells the
        host. */
    void toggleSound();

    /** The SoundFont menu: one item per name (id = index + 1), the current sound ticked. */
    juce::PopupMenu createSoundFontMenu(const juce::StringArray& names) const;
    /** A choice of the SoundFont menu (0: none): the chosen name becomes the sound name, loaded at
        once only while a SoundFont plays. */
    void soundFontChosen(const juce::StringArray& names, int itemId);

    /** "About " and the version label's text. */
    juce::String getAboutTitle() const;
    /** The About box's text: the build date, the maker, the help folder and the
        flavour's quick start. */
    static juce::String getAboutMessage();

    PluginModel* pluginModel;
    juce::OwnedArray<juce::TextButton> pageButtons;
    juce::DrawableButton soundButton{"soundButton", juce::DrawableButton::ImageOnButtonBackground};
    juce::TextButton soundMenuButton{"..."};
    /** The drag handle of the model's MIDI recorder. */
    std::unique_ptr<MidiDragDropComponent> midiDragDropComponent;
    juce::TextButton sequencerButton{"Sequencer"};
    juce::TextButton presetsButton{"Presets"};
    juce::TextButton moreButton{"More"};
    juce::Label versionLabel;

private:
    void showSoundFontMenu();
    PreviewSynthServices* previewSynth() const;
    SynthAudioSource* synthBroadcaster() const;
    int barHeight() const { return juce::jmax(getHeight() - 1, 0); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainScreenBorderComponent)
};
