#pragma once

#include "app/PluginModel.h"
#include "editing/StepSequencerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CallBackReceiver;
class PatternModel;

/** The full-window pattern editor: edits one pattern of the current page with a step sequencer,
    a length slider and "Reset", "Copy", "Paste", "Load", "Save", "Import" (developer mode),
    "Cancel" and "OK", over a dimmed window.

    It edits the live pattern, but the page is put back as it was when the editor closes: the only
    result of an edit is the pattern string that "OK" hands to the `CallBackReceiver` that opened
    it. While it is open the plug-in model switches no page and a host save gets the state taken
    at opening. A host restore ends it at once, without putting the page back and without a
    result: the restored state stays. Built hidden by the editor window's full-window container.
    Message thread only.
*/
class PatternPageComponent : public juce::Component, public juce::ActionListener, private PluginModel::StateCopyView
{
public:
    /** Length slider range, in steps. */
    static constexpr int minLength = 1;
    static constexpr int maxLength = 512;
    /** Note lengths in ticks that are triplets: the step numbers are grouped by three. */
    static constexpr int tripletNoteLengths[] = {2, 4, 8, 16, 32, 64};
    /** The dimming over the window behind the editor. */
    static constexpr juce::uint32 dimColour = 0x99000000;
    static constexpr juce::uint32 frameColour = 0x7f808080;
    /** The editor's box as a share of the window. */
    static constexpr float boxWidthShare = 0.7f;
    static constexpr float boxHeightShare = 0.65f;
    /** Height share of the window at which "Cancel" and "OK" sit. */
    static constexpr float okRowShare = 0.7f;

    /** `model`: the plug-in instance (not owned). Builds the editor hidden and without a
        pattern; listens to the model. */
    explicit PatternPageComponent(PluginModel* model);
    ~PatternPageComponent() override;

    /** The pattern editor of the open editor window of `model` (a child of its full-window
        container), or null while no editor window is open. How an opener outside the window's own
        views reaches it. */
    static PatternPageComponent* forModel(PluginModel* model);

    /** The first half of opening: stops page changes, takes the state snapshot that host saves
        get while the editor is open, and keeps the current page in the second page clipboard
        slot, from which leaving puts it back. The opener then prepares its pattern in the page
        and calls `showForPattern`. */
    void holdPageForEditing();

    /** The second half of opening: `receiver` (not owned; may be null) gets the result of "OK";
        `unchangedPatternString` is what "Reset" goes back to and what counts as no edit. Binds
        the editor and its step sequencer to `pattern`, refreshes and shows the editor. */
    void showForPattern(PatternModel* pattern, CallBackReceiver* receiver, const juce::String& unchangedPatternString);

    /** Refreshes the step sequencer, the length and the step grouping from the pattern; nothing
        in variant "2". */
    void setDisplayFromModel();
    /** Leaves without a result: drops a length typed and not yet returned, closes what is open
        over the editor (its choosers, menus and the step option panel), puts the page back and
        hides the editor. */
    void doCancel();
    /** Undoes `holdPageForEditing`: puts the page back from the second clipboard slot (unless a
        host restore came meanwhile), forgets the receiver, drops the state snapshot and allows
        page changes again. */
    void prepareToLeave();

    /** Hides the step option panel. */
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Messages of the plug-in model and the edited pattern. */
    void actionListenerCallback(const juce::String& message) override;

    PluginModel* pluginModel;
    /** The pattern edited; null until the first opening. Not owned; the editor listens to it. */
    PatternModel* patternModel = nullptr;
    StepSequencerComponent stepSequencer{nullptr};
    /** Gets the result of "OK"; null when none. Not owned. */
    CallBackReceiver* callBackReceiver = nullptr;
    /** The pattern string that counts as unchanged. */
    juce::String patternStringOnEntry;
    juce::Slider lengthSlider;
    juce::TextButton resetButton{"Reset"};
    juce::TextButton copyButton{"Copy"};
    juce::TextButton pasteButton{"Paste"};
    juce::TextButton loadButton{"Load"};
    juce::TextButton saveButton{"Save"};
    juce::TextButton okButton{"OK"};
    juce::TextButton cancelButton{"Cancel"};
    juce::TextButton importButton{"Import"};

private:
    /** A host restore: leaves as "Cancel" does, but without putting the page back. */
    void endForHostRestore() override;
    /** The one way out ("OK", "Cancel", the window's close, a host restore): nothing of the editor
        writes into the page afterwards, and what is open over it closes with it; with
        `putPageBack` (all but a host restore, which let go of the page itself) the page held at
        opening is put back. */
    void end(bool putPageBack);
    /** From `showForPattern` until the editor ends. */
    bool open = false;
    void hideStepOptionPanel();
    void pressOk();
    void copyPattern();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternPageComponent)
};
