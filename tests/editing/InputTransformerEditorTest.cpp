// The chord-transformation chain editor's logic through its window seam: what the boxes show,
// what "OK" returns, "Reset", "Copy" and "Paste" through the instance's copy slot, the presets and
// "Cancel".

#include "editing/InputTransformerEditor.h"
#include "app/PluginModel.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeInputTransformerEditorWindow.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    // Seven comma-separated action codes, "_" and a chord-change code. An empty code after "_"
    // shows "No action".
    const juce::String smooth = "9,20,0,0,0,0,0_";
    const juce::String invertName = "Invert everything to sit above tonic (4th oct.)";
    const juce::String addBassName = "Add original or calculated bass if needed, then move bass close to tonic (3rd "
                                     "oct.) or previous bass";
    const juce::String noAction = "No action";

    // Closes the dialog with OK and changes nothing.
    int ok(InputTransformerEditor&)
    {
        return InputTransformerEditor::resultOk;
    }

    // The fake window runs userAction on the editor and returns its result as the dialog's
    // outcome.
    struct ChainEditor : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        testing_support::FakeInputTransformerEditorWindow window;
        PluginModel model;

        juce::String edit(const juce::String& chainText, bool showChordChange,
                          std::function<int(InputTransformerEditor&)> action)
        {
            // Whatever the fake window does for this dialog is set before the dialog opens.
            window.userAction = std::move(action);
            // The answer starts as "(no answer)", so a callback that never runs shows up. The
            // lambda captures it by reference, so the result is only read if the callback runs
            // before edit returns.
            juce::String answer = "(no answer)";
            InputTransformerEditor::editInputTransformerData(chainText, showChordChange, nullptr, &model,
                                                             [&answer](const juce::String& edited)
                                                             { answer = edited; });
            return answer;
        }

        // Messages posted by a dialog are handled before the fixture and its model are destroyed.
        void TearDown() override { testing_support::pumpPendingMessages(); }
    };
}

TEST_F(ChainEditor, boxesShowTheNamesOfTheChainsFirstFiveActions)
{
    struct Case
    {
        const char* chainText;
        juce::StringArray boxes;
        const char* chordChange;
    };
    // Only the first five of the seven codes have boxes. Code 7 shows an empty box, and "1001"
    // shows as "Trigger a '0'". A text with no "_", or an empty one, shows "No action" in every
    // box.
    const Case cases[] = {
        {"9,20,0,0,0,0,0_", {invertName, addBassName, noAction, noAction, noAction}, "No action"},
        {"2,7,0,0,0,0,0_1001", {"Open chord", "", noAction, noAction, noAction}, "Trigger a '0'"},
        {"0,0,0,0,8,6,6_1000",
         {noAction, noAction, noAction, noAction, "Add calculated root bass"},
         "Stop all playing notes"},
        {"", {noAction, noAction, noAction, noAction, noAction}, "No action"},
        {"9,20,0", {noAction, noAction, noAction, noAction, noAction}, "No action"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chainText);
        edit(c.chainText, true, ok);
        EXPECT_EQ(window.boxesAtOpening, c.boxes);
        EXPECT_TRUE(window.chordChangeShown);
        EXPECT_EQ(window.chordChangeAtOpening, c.chordChange);
    }
    // With showChordChange false, the chord-change box is hidden.
    edit("0,0,0,0,0,0,0_1000", false, ok);
    EXPECT_FALSE(window.chordChangeShown);
}

TEST_F(ChainEditor, okReturnsTheStartingChainAppliedWithTheBoxes)
{
    struct Case
    {
        const char* name;
        const char* chainText;
        bool showChordChange;
        std::function<int(InputTransformerEditor&)> action;
        const char* expected;
    };
    // Blanks around codes are dropped. A text without "_" comes back as "". Codes 5 and 6 survive
    // OK. An unnamed code 7 becomes 0, and an all-zero chain is then written as nothing before
    // "_", which gives "_1001". Reset, with the chord change shown, gives "". A hidden chord
    // change ("1002") is kept when box 2 changes. Cancel answers "cancel", even after Reset.
    const Case cases[] = {
        {"unchanged, blanks removed", "9, 20,0,0,0,0,0_", true, ok, "9,20,0,0,0,0,0_"},
        {"unchanged empty", "", true, ok, ""},
        {"unchanged without separator", "9,20", true, ok, ""},
        {"slots 5 and 6 are kept", "0,0,0,0,1,6,6_", false, ok, "0,0,0,0,1,6,6_"},
        {"an unnamed code becomes 0", "7,0,0,0,0,0,0_1001", false, ok, "_1001"},
        {"reset", "9,20,0,0,0,0,0_", true,
         [](InputTransformerEditor& e)
         {
             e.resetButton.onClick();
             return InputTransformerEditor::resultOk;
         },
         ""},
        {"a chord change", "9,20,0,0,0,0,0_", true,
         [](InputTransformerEditor& e)
         {
             e.chordChangeBox.setText("Stop all playing notes", juce::sendNotificationSync);
             return InputTransformerEditor::resultOk;
         },
         "9,20,0,0,0,0,0_1000"},
        {"a hidden chord change stays", "9,0,0,0,0,0,0_1002", false,
         [](InputTransformerEditor& e)
         {
             e.chainBoxes[1].setText("Open chord", juce::sendNotificationSync);
             return InputTransformerEditor::resultOk;
         },
         "9,2,0,0,0,0,0_1002"},
        {"cancel after a change", "9,20,0,0,0,0,0_", true,
         [](InputTransformerEditor& e)
         {
             e.resetButton.onClick();
             return InputTransformerEditor::resultCancel;
         },
         "cancel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit(c.chainText, c.showChordChange, c.action), c.expected) << c.name;
}

TEST_F(ChainEditor, copyFillsTheInstancesSlotThatPasteReadsInTheNextDialog)
{
    edit("", false, ok);
    // The paste button is disabled when nothing has been copied yet.
    EXPECT_FALSE(window.pasteEnabledAtOpening) << "nothing copied yet";

    const auto copied = edit("20,11,0,0,0,0,6_1000", false,
                             [](InputTransformerEditor& e)
                             {
                                 e.copyButton.onClick();
                                 // A copy enables Paste in the same dialog.
                                 EXPECT_TRUE(e.pasteButton.isEnabled());
                                 return InputTransformerEditor::resultCancel;
                             });
    EXPECT_EQ(copied, "cancel");
    // The copy runs from the boxes, so codes 5 and 6 become 0 and the hidden chord change is left
    // out. "20,11,0,0,0,0,6_1000" is copied as "20,11,0,0,0,0,0_".
    EXPECT_EQ(model.stringSettings[InputTransformerEditor::copySlotKey], "20,11,0,0,0,0,0_")
        << "slots 5 and 6 are written as 0, the hidden chord change not at all";

    juce::StringArray pasted;
    const auto result = edit("", true,
                             [&pasted](InputTransformerEditor& e)
                             {
                                 e.pasteButton.onClick();
                                 for (auto& box : e.chainBoxes)
                                     pasted.add(box.getText());
                                 // The chord change is set and copied again, so the copy slot now
                                 // also carries "_1002".
                                 e.chordChangeBox.setText("Repeat last note trigger", juce::sendNotificationSync);
                                 e.copyButton.onClick();
                                 return InputTransformerEditor::resultOk;
                             });
    EXPECT_TRUE(window.pasteEnabledAtOpening);
    // Codes 20 and 11 come back as their names; the rest show "No action".
    EXPECT_EQ(pasted, juce::StringArray(addBassName, "Add original bass", noAction, noAction, noAction));
    EXPECT_EQ(result, "20,11,0,0,0,0,0_1002");
    EXPECT_EQ(model.stringSettings[InputTransformerEditor::copySlotKey], "20,11,0,0,0,0,0_1002");
}

TEST_F(ChainEditor, aDamagedCopySlotPastesAsAnEmptyChain)
{
    // A copy slot that does not parse pastes as an empty chain, so OK gives "" even though the
    // dialog opened with the smooth chain.
    model.stringSettings.set(InputTransformerEditor::copySlotKey, "garbage");
    const auto result = edit(smooth, true,
                             [](InputTransformerEditor& e)
                             {
                                 e.pasteButton.onClick();
                                 return InputTransformerEditor::resultOk;
                             });
    EXPECT_EQ(result, "");
}

TEST_F(ChainEditor, aPresetFillsTheBoxesAndADismissedMenuChangesNothing)
{
    juce::StringArray afterPreset;
    juce::String chordChangeAfterPreset;
    // presetChoice picks the menu item the fake window returns.
    window.presetChoice = 2;
    const auto result = edit("0,0,0,0,0,0,0_1000", true,
                             [&](InputTransformerEditor& e)
                             {
                                 e.presetsButton.onClick();
                                 for (auto& box : e.chainBoxes)
                                     afterPreset.add(box.getText());
                                 chordChangeAfterPreset = e.chordChangeBox.getText();
                                 return InputTransformerEditor::resultOk;
                             });
    EXPECT_EQ(window.presetMenuItems, juce::StringArray({"1 Calculated closed root", "2 Open chords", "3 Smooth player",
                                                         "4 Smooth player without bass"}));
    EXPECT_EQ(afterPreset, juce::StringArray(invertName, addBassName, "Open chord", noAction, noAction));
    // The preset also resets the chord change from "1000" to "No action", so the result ends in a
    // bare "_".
    EXPECT_EQ(chordChangeAfterPreset, noAction);
    EXPECT_EQ(result, "9,20,2,0,0,0,0_");

    // A choice of 0 dismisses the menu, and the smooth chain comes back unchanged.
    window.presetChoice = 0;
    EXPECT_EQ(edit(smooth, true,
                   [](InputTransformerEditor& e)
                   {
                       e.presetsButton.onClick();
                       return InputTransformerEditor::resultOk;
                   }),
              smooth);
}

TEST_F(ChainEditor, theDialogIsCentredOnTheGivenComponent)
{
    juce::Component owner;
    window.userAction = ok;
    // No result callback is given; only the centring and the number of showings are checked.
    InputTransformerEditor::editInputTransformerData(smooth, false, &owner, &model, nullptr);
    EXPECT_EQ(window.lastCentreOn, &owner);
    EXPECT_EQ(window.timesShown, 1);
}
