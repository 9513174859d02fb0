#pragma once

#include "editing/StepOptionTable.h"
#include "widgets/OnScreenComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class PluginModel;
class StepData;

/** The step option panel: one row per step option (a probability slider, and for five options an
    effect box) for the options of one step, with "Reset", "Copy", "Paste", "Cancel" and "OK".

    Every change is written into the step at once; "Cancel" (or Escape) puts back the options the
    step had when the panel was opened or re-pointed. One panel exists per plug-in instance, as a
    hidden child of the open editor's full-window container, which deletes it; without an open
    editor there is no panel. The views reach it through `instance`. Message thread only.
*/
class PatternExtraDataComponent : public juce::Component, public juce::ActionListener
{
public:
    /** Where the panel is first placed in the full-window container, and its size. */
    static constexpr int initialX = 100;
    static constexpr int initialY = 200;
    static constexpr int panelWidth = 484;
    static constexpr int panelHeight = 273;
    /** The rows with an effect box, in table order ("n", "v", "o", "s", "m"). */
    static constexpr int numberOfEffectBoxes = 5;
    /** The first row with an effect box. */
    static constexpr int firstEffectRow = 3;
    /** Eight row labels, then the headings "Probability:", "Effect:", "If step is a note:". */
    static constexpr int numberOfLabels = StepOptionTable::numberOfRows + 3;

    /** Makes the panel of `model` when it has none yet and the model's full-window container
        exists (an open editor): at initialX, initialY, panelWidth x panelHeight, hidden, in front
        of the container's other children. Without a container nothing is made. */
    static void createInstanceIfNeeded(PluginModel* model);

    /** The panel of `model`, made first when it is missing; null for a null model and while no
        editor is open. */
    static PatternExtraDataComponent* instance(PluginModel* model);

    /** Hides the panel of `model` when there is one (it is made first when missing, as
        `instance` does); the edited step stays. */
    static void hideInstance(PluginModel* model);

    /** Deletes the panel of `model` and forgets it; called by the full-window container that
        holds it before the container goes. */
    static void deleteInstance(PluginModel* model);

    /** `model`: the instance the panel belongs to (not owned). Builds the controls; the panel
        stays hidden. */
    explicit PatternExtraDataComponent(PluginModel* model);
    ~PatternExtraDataComponent() override;

    /** Shows the options of `editedStep` without running the row handlers; nothing without a
        step or in variant "2". */
    void setDisplayFromModel();

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** An effect list open over the panel goes with it, however the panel is hidden. */
    void visibilityChanged() override;
    /** The panel answers no message. */
    void actionListenerCallback(const juce::String& message) override;

    /** The panel of each plug-in instance that has an open editor; the map deletes nothing. */
    static juce::HashMap<PluginModel*, PatternExtraDataComponent*> _instances;
    /** The option colours of the step option table. */
    static constexpr const juce::Colour* distinctColors = StepOptionTable::distinctColors;
    /** The copy buffer of "Copy" and "Paste", shared by every panel of the process. */
    static juce::String copyString;

    PluginModel* pluginModel;
    /** The step whose options are edited; null when none. Not owned; set by the views that open
        or re-point the panel. */
    StepData* editedStep = nullptr;
    /** The step's extra-data text when the panel was opened or re-pointed; "Cancel" restores it. */
    juce::String extraDataOnOpen;

    std::array<juce::Slider, StepOptionTable::numberOfRows> probabilitySliders;
    std::array<juce::Label, numberOfLabels> optionLabels;
    std::array<OnScreenComboBox, numberOfEffectBoxes> effectBoxes;
    juce::TextButton resetButton{"Reset"};
    juce::TextButton copyButton{"Copy"};
    juce::TextButton pasteButton{"Paste"};
    juce::TextButton okButton{"OK"};
    juce::TextButton cancelButton{"Cancel"};

private:
    /** Writes row `row`'s slider value and effect into the edited step. */
    void rowChanged(int row);
    void resetOptions();
    void pasteOptions();
    void cancelEditing();
    /** The effect box of row `row`, or null for rows without one. */
    juce::ComboBox* effectBoxOfRow(int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternExtraDataComponent)
};
