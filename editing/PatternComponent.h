#pragma once

#include "editing/StepSequencerComponent.h"
#include "widgets/LabelComponent.h"
#include "widgets/OnScreenComboBox.h"
#include "widgets/RasterSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class PatternModel;
class PluginModel;

/** One pattern row of the page view: the active, start-here and chain ("CFX") toggles; mode, step
    size, weight, octave and run mode; the child link that makes the pattern a child of the group
    above; the pattern's 16-step sequencer; and a column of "Reset", "Copy", "Paste", "Load",
    "Save", "Import" with the pattern length. An inactive row shows only its active toggle.

    Every control writes into the pattern (not owned) or calls the plug-in model's pattern flows;
    the row re-reads the pattern on its messages and on those of the plug-in model that change what
    it shows. Message thread only.
*/
class PatternComponent : public juce::Component, public juce::ActionListener
{
public:
    //==============================================================================================
    // Fixed values

    /** Accent colours, picked by the pattern id modulo 4. */
    static constexpr juce::uint32 accentColours[4] = {0xff6cba7a, 0xffd0635f, 0xffba6cac, 0xff4db9be};
    static constexpr juce::uint32 activeBackground = 0xff353535;
    static constexpr juce::uint32 inactiveBackground = 0xff303030;
    static constexpr juce::uint32 outlineColour = 0xff3d3d3d;
    /** The strip along the left edge of an active child pattern. */
    static constexpr juce::uint32 childStripColour = 0xff1d1d1d;
    static constexpr juce::uint32 sliderColour = 0xff5c87c5;
    static constexpr juce::uint32 iconGrey = 0xff959595;
    /** Where the row's painted area starts, at most. */
    static constexpr int leftMargin = 75;
    /** How far a child pattern's marker line moves right. */
    static constexpr int childMarkerShift = 10;
    static constexpr int runModeRadioGroup = 22489;
    static constexpr int minOctave = -4;
    static constexpr int maxOctave = 4;
    static constexpr int maxWeight = 50;
    /** What a double-click (or Alt-click) on the weight slider sets. */
    static constexpr int defaultWeight = 10;
    static constexpr int maxLength = 512;
    /** Step grouping of the step views: triplet step sizes group by 3, the others by 4. */
    static constexpr int tripletStepsPerBeat = 3;
    static constexpr int straightStepsPerBeat = 4;

    /** The step size box: text and note length in ticks (the item id). */
    struct StepSize
    {
        const char* text;
        int ticks;
    };
    static constexpr StepSize stepSizes[] = {{"1", 384},   {"1/2", 192},  {"1/4", 96},  {"1/4 T", 64},
                                             {"1/8", 48},  {"1/8 T", 32}, {"1/16", 24}, {"1/16 T", 16},
                                             {"1/32", 12}, {"1/32 T", 8}, {"1/64", 6},  {"1/64 T", 4}};

    //==============================================================================================
    // Construction

    /** Builds the row for `pattern` (not owned, not null); `firstRow` for the page's first
        pattern, which never shows the child link. */
    PatternComponent(PatternModel* pattern, bool firstRow, PluginModel* model);
    ~PatternComponent() override;

    /** Shows the pattern's values and decides which controls are visible. */
    void setDisplayFromModel();

    /** Shows `pattern` (not null) instead, after a page change: the listener and the step
        sequencer move to it and the row refreshes (and repaints when the active state or the input
        source differ). The accent colour stays that of the first pattern. */
    void setPatternModel(PatternModel* pattern);

    void paint(juce::Graphics&) override;
    void resized() override;
    /** The pattern's messages: the row shows the pattern again ("displayStepOffsetChange" moves
        the step views over its steps; a mode or chain change also goes on to the current page). */
    void actionListenerCallback(const juce::String& message) override;

    /** Opens the chain editor on the pattern's chain and keeps its answer unless it was cancelled. */
    void clickOnChain();

    //==============================================================================================
    // Rules, without a view

    /** The accent colour of the pattern with that id (a negative remainder counts as 3). */
    static juce::Colour accentColourFor(int patternId);

    /** The mode box's items (id, text) for a page of that trigger type. */
    static std::vector<std::pair<int, juce::String>> modeItemsFor(int triggerType);

    /** The mode id the box shows for a stored mode: on a page of single notes 2 shows as 1, 7 as 5
        and 8 as 6; otherwise the stored mode. */
    static int shownModeFor(int storedMode, int triggerType);

    /** True for the note lengths of the triplet grid. */
    static bool isTripletLength(int ticks);

    //==============================================================================================
    // The pattern and the controls (public for the views and tests that drive them)

    PatternModel* patternModel;
    PluginModel* pluginModel;
    juce::Colour accentColour;
    juce::DrawableButton activeButton{"activeButton", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton startHereButton{"startHereButton", juce::DrawableButton::ImageOnButtonBackground};
    juce::TextButton chainButton{"CFX"};
    juce::TextButton resetButton{"Reset"};
    juce::ImageButton childButton{"childButton"};
    OnScreenComboBox modeBox;
    OnScreenComboBox noteLengthBox;
    juce::TextButton copyButton{"Copy"};
    juce::TextButton pasteButton{"Paste"};
    juce::TextButton saveButton{"Save"};
    juce::TextButton loadButton{"Load"};
    juce::TextButton importButton{"Import"};
    RasterSliderLookAndFeel sliderLookAndFeel;
    juce::Slider octaveSlider;
    juce::ImageButton repeat0Button{"repeat0Button"};
    juce::ImageButton repeatMinus1Button{"repeatMinus1Button"};
    juce::ImageButton repeatMinus2Button{"repeatMinus2Button"};
    juce::Slider lengthSlider;
    juce::Slider weightSlider;
    StepSequencerComponent stepSequencer;
    LabelComponent weightLabel{"Weight", true};
    LabelComponent octaveLabel{"Octave", true};
    LabelComponent modeLabel{"Mode", false};
    LabelComponent stepSizeLabel{"Step size", false};
    LabelComponent runModeLabel{"Run mode", false};
    LabelComponent runModeBox{"", false};
    LabelComponent childButtonBox{"", false};
    bool isFirstRow;

private:
    /** The plug-in model's messages that change what a row shows: a pattern copied ("Paste"
        enabled), a page switch (the current page's trigger type decides the mode items) and the
        page replaced without messages of its own ("repaintEverything": a host restore, the page
        the pattern editor held put back), after which the row binds its step views again and
        shows everything anew. The model's other messages (the change notice to the host
        above all, sent with every edit and save) leave the row as it is: a page's thirty rows
        would show everything again for each. */
    class InstanceMessages : public juce::ActionListener
    {
    public:
        explicit InstanceMessages(PatternComponent& owner) : row(owner) {}
        void actionListenerCallback(const juce::String& message) override;

    private:
        PatternComponent& row;
    };

    /** The trigger type of the plug-in model's current page (1 without one). */
    int currentPageTriggerType() const;
    /** Passes a pattern message on through the current page, with a host notice. */
    void forwardToCurrentPage(const juce::String& message);

    InstanceMessages instanceMessages{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternComponent)
};
