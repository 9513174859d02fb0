#pragma once

#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "core/InputTransformer.h"
#include "widgets/OnScreenComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The chord-transformation chain editor: a modal dialog in which the first five actions of a
    chain (and, when offered, the chord-change action) are chosen from lists of named actions,
    with "Reset", "Copy", "Paste" (a copy slot shared by the chain editors of a plug-in instance)
    and "Presets". `editInputTransformerData` shows it and answers the new chain text or "cancel"
    once it closes.

    The object is the dialog's content: the boxes and tool buttons that the window
    (InputTransformerEditorWindow) shows above its "Cancel" and "OK". A host restore while it is
    open closes it as "Cancel" when the chain it was opened on belongs to the state replaced (a
    page's or a pattern's; the instance-wide chain is not part of it), and so does the close of
    the window it was opened over, with whatever is open over the dialog (its presets menu, a
    box's list). Message thread only.
*/
class InputTransformerEditor : public juce::Component, private PluginModel::StateCopyView
{
public:
    /** What `editInputTransformerData` answers when the dialog is left with "Cancel" or Escape. */
    static constexpr const char* cancelResult = "cancel";
    /** The settings variable that holds the copy slot (in memory only). */
    static constexpr const char* copySlotKey = "copyStringInputTransformer";
    /** The window's results. */
    static constexpr int resultCancel = 0;
    static constexpr int resultOk = 2;
    /** The name shown for code 0 and taken for an empty box. */
    static constexpr const char* noActionName = "No action";

    /** Whose chain the dialog edits: one of the instance's state (a page's, a pattern's, a
        sub-project parameter's), which a host restore replaces, or the instance-wide chain, a
        setting of the user's that no restore touches. */
    enum class Chain
    {
        ofTheState,
        instanceWide
    };

    struct Preset
    {
        const char* name;
        const char* chainText;
    };
    /** The presets menu: entry i has menu id i + 1. */
    static constexpr Preset presets[] = {{"Calculated closed root", "6,0,0,0,0,0,0_"},
                                         {"Open chords", "9,20,2,0,0,0,0_"},
                                         {"Smooth player", "9,20,0,0,0,0,0_"},
                                         {"Smooth player without bass", "12,15,0,0,0,0,0_"}};

    static constexpr int contentWidth = 280;
    static constexpr int boxHeight = 21;
    static constexpr int textHeight = 20;
    static constexpr int emptyBlockHeight = 10;
    static constexpr int rowGap = 4;
    static constexpr int toolRowHeight = 30;
    static constexpr int toolButtonWidth = 67;
    static constexpr int toolButtonStep = 71;

    /** Shows the dialog for `chainText` (with the chord-change box when `showChordChange`)
        inside the plug-in window that `centreOn` (the window's container) lies in, and returns at
        once: no nested event loop runs, so a host whose thread the click came on goes on. The
        dialog holds that window alone, as every dialog of the plug-in does. `onEdited` runs once,
        when it has closed: with "cancel", or after "OK" the chain text of a transformer loaded
        from `chainText` and given the dialog's choices; "cancel" too when `centreOn` or `model`
        went, or, for a chain of the state, a host restore of `model` came while it was open: the
        dialog then closes. Without a window it answers "cancel" at once. `model` holds the copy
        slot; without one, "Copy" and "Paste" do nothing. Message thread. */
    static void editInputTransformerData(const juce::String& chainText, bool showChordChange, juce::Component* centreOn,
                                         PluginModel* model, std::function<void(const juce::String&)> onEdited,
                                         Chain chain = Chain::ofTheState);

    /** The content for `chainText`: the boxes show its actions. A chain of the state registers
        with `model`, whose host restores end the dialog. */
    InputTransformerEditor(const juce::String& chainText, bool showChordChange, PluginModel* model,
                           Chain chain = Chain::ofTheState);
    ~InputTransformerEditor() override;

    /** "Reset": every box shows "No action". */
    void reset();
    /** "Copy": the boxes' codes into the copy slot (slots 5 and 6 as 0, the chord-change code only
        when its box is shown and not "No action"); enables "Paste". */
    void copy();
    /** "Paste": the boxes show the copy slot's chain. */
    void paste();
    /** The preset with menu id `menuId` into the boxes; 0 (menu dismissed) or an unknown id does
        nothing. */
    void applyPreset(int menuId);
    /** The result of "OK": the boxes' choices applied to the chain text the dialog started from. */
    juce::String getResultOfOk();

    /** The code of an action name (0 for an empty or unknown name). */
    static int actionCodeForName(const juce::String& name);
    /** The name of an action code; empty for a code without a name. */
    static juce::String actionNameForCode(int code);

    void resized() override;

    const bool showChordChange;
    std::array<OnScreenComboBox, InputTransformer::numberOfEditorSlots> chainBoxes;
    OnScreenComboBox chordChangeBox;
    juce::TextButton resetButton{"Reset"};
    juce::TextButton copyButton{"Copy"};
    juce::TextButton pasteButton{"Paste"};
    juce::TextButton presetsButton{"Presets"};
    juce::Label titleLabel{{}, "Input Chord Transformation Chain:"};
    juce::Label chordChangeLabel{{}, "Do this on chord change:"};

private:
    /** Closes the dialog as "Cancel" when the window it was opened over goes. */
    class EndsWithTheWindow final : private juce::ComponentListener
    {
    public:
        EndsWithTheWindow(InputTransformerEditor& content, juce::Component* window);
        ~EndsWithTheWindow() override;

    private:
        void componentBeingDeleted(juce::Component& window) override;
        InputTransformerEditor& content;
        juce::Component* watched;
    };

    /** Closes the dialog as "Cancel". */
    void endForHostRestore() override;
    /** The one way the dialog ends without "OK" (a host restore, its window's close): what is
        open over it closes, then the dialog, as "Cancel"; nothing it shows is handed on. */
    void end();
    /** Fills the six boxes from `chainText` as a transformer reads it. */
    void showChain(const juce::String& chainText);
    int chordChangeCodeOfBox() const;
    static int chordChangeCodeForName(const juce::String& name);
    static juce::String chordChangeNameForCode(int code);
    static void fillBox(juce::ComboBox& box, const juce::StringArray& names);

    /** The instance whose copy slot the tool buttons use (and, for a chain of the state, whose
        host restores close the dialog); it may go while the dialog is open. */
    juce::WeakReference<PluginModel> pluginModel;
    const bool endsWithHostRestore;
    /** Set once the dialog has ended without "OK": its window's answer is no longer taken. */
    bool ended = false;
    /** What the dialog was opened for: its answer counts only while this holds. */
    LateAnswer answer;
    /** While the dialog is open. */
    std::unique_ptr<EndsWithTheWindow> ending;
    /** Loaded from the starting chain text; "OK" applies the boxes to it. */
    InputTransformer scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputTransformerEditor)
};
