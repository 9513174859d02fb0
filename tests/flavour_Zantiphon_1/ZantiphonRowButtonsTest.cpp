// The Edit and CFX buttons of the chord-transforming sub-project's rows, with the pattern editor
// and the chain editor replaced by a recording fake.

#include "ZantiphonFixture.h"

#include "persistence/LoadSave.h"
#include "ui/FullScreenComponent.h"

using testing_support::ZantiphonFixture;

namespace
{
    juce::String buttonText(SubProjectStateComponent& parameter)
    {
        return parameter.button->getButtonText();
    }

    /** A click as the user makes it (delivered through the message loop). */
    void click(SubProjectStateComponent& parameter)
    {
        // Pumping after the click lets the messages the click posts arrive before the test checks
        // their effects.
        parameter.button->triggerClick();
        testing_support::pumpPendingMessages();
    }

    juce::uint32 buttonColour(SubProjectStateComponent& parameter)
    {
        // As a packed ARGB value, the button's colour can be compared directly with the colour
        // constants of EditButton and InputTransformButton.
        return parameter.button->findColour(juce::TextButton::buttonColourId).getARGB();
    }
}

struct RowButtonsTest : ZantiphonFixture
{
    /** What the pattern editor does when it closes: the page back from the second slot, the
        snapshot dropped, page changes allowed again; with "OK" the receiver gets the result. */
    void closeEditor(bool ok, const juce::String& editedPatternString)
    {
        // Closing reverses what opening did, which the tests check: while the editor is open, page
        // changes are blocked and a state snapshot is held.
        model->pasteToPage(&currentPage(), true);
        model->loadSave->clearStateSnapshot();
        model->pageChangeAllowed = true;
        if (ok)
        {
            // An unchanged pattern reaches the receiver as an empty string. For example, closing
            // with "0|-|-|-…", the string on entry, makes the callback get "", which clears the
            // row's own pattern.
            editors.lastReceiver->callback(editedPatternString == editors.patternStringOnEntry ? juce::String()
                                                                                               : editedPatternString);
            // The result goes to the receiver before "OK" finalizes it. Without the "ok" branch,
            // no callback runs at all, which is how Cancel is modelled.
            editors.lastReceiver->finalize("OK");
        }
        // Delivers the change check and the regeneration that the callback may start.
        testing_support::pumpPendingMessages();
    }
};

TEST_F(RowButtonsTest, anEditableConceptOpensTheEditorAndOkStoresTheEdit)
{
    auto& row = zantiphon->chords;
    choose(row.pattern, "Whole notes");
    // The edit parameter's value is the concept name joined with whether its pattern can be
    // edited.
    EXPECT_EQ(row.edit.getValue(-1), "Whole notes|editable");
    EXPECT_TRUE(row.edit.button->isEnabled());
    EXPECT_EQ(buttonText(row.edit), "Edit");
    EXPECT_EQ(buttonColour(row.edit), EditButton::editableColour);

    const auto generated = activePatternStrings();
    // The concept yields a single active pattern of 16 steps, a note on the first and rests after
    // it.
    ASSERT_EQ(generated, juce::StringArray("0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-"));
    // The channel is set on the row so that the pattern handed to the editor can be checked for it
    // (channel 5).
    row.channel.setValue("5", -1, false);
    click(row.edit);
    ASSERT_EQ(editors.patternEditorOpenings, 1);
    EXPECT_FALSE(model->pageChangeAllowed.load());
    EXPECT_TRUE(model->loadSave->hasStateSnapshot());
    EXPECT_EQ(editors.patternStringOnEntry, "0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-");
    ASSERT_NE(editors.shownPattern, nullptr);
    EXPECT_EQ(editors.shownPattern->channel, 5);
    // The editor works on a pattern of the live page, not on a detached copy.
    EXPECT_TRUE(currentPage().getPatternModels().contains(editors.shownPattern));

    closeEditor(true, "0|-|0|-|0|-|0|-");
    EXPECT_EQ(row.ownPattern.getValue(-1), "0|-|0|-|0|-|0|-");
    // The starred label marks a row that holds its own pattern.
    EXPECT_EQ(buttonText(row.edit), "* Edit *");
    EXPECT_TRUE(model->pageChangeAllowed.load());
    EXPECT_FALSE(model->loadSave->hasStateSnapshot());
    // The change check reports the edit and the view regenerates the page with it.
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [&] { return activePatternStrings() == juce::StringArray("0|-|0|-|0|-|0|-"); }));

    // Opening the edited row shows the edit; going back to the concept pattern clears it.
    click(row.edit);
    EXPECT_EQ(editors.shownPatternString, "0|-|0|-|0|-|0|-");
    // The entry string stays the concept's generated pattern even when the row is edited, so
    // comparing with it detects a return to the concept.
    EXPECT_EQ(editors.patternStringOnEntry, "0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-");
    closeEditor(true, editors.patternStringOnEntry);
    EXPECT_EQ(row.ownPattern.getValue(-1), "");
    EXPECT_EQ(buttonText(row.edit), "Edit");
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return activePatternStrings() == generated; }));
}

TEST_F(RowButtonsTest, cancelChangesNothing)
{
    auto& row = zantiphon->chords;
    choose(row.pattern, "Whole notes");
    // Set without notification and then generated by hand, so that `before` and the checksum
    // already include the edit.
    row.ownPattern.setValue("0|0", -1, false);
    zantiphon->generate();
    const auto before = activePatternStrings();
    const auto checksum = zantiphon->getChecksumForPage(0);

    click(row.edit);
    ASSERT_EQ(editors.patternEditorOpenings, 1);
    closeEditor(false, {});
    // A longer pump gives any late regeneration time to arrive, so its absence below means
    // something.
    testing_support::pumpPendingMessages(100);
    EXPECT_EQ(row.ownPattern.getValue(-1), "0|0");
    EXPECT_EQ(activePatternStrings(), before);
    EXPECT_EQ(zantiphon->getChecksumForPage(0), checksum);
}

TEST_F(RowButtonsTest, aRowThatCannotBeEditedOpensNothingAndKeepsThePage)
{
    auto& row = zantiphon->chords;
    // "04s beat" has several files; "Random chords" files hold several patterns; a missing
    // concept has none.
    for (const auto* concept : {"04s beat", "Random chords", "Gone for good"})
    {
        choose(row.pattern, concept);
        // Each of these concepts cannot be edited: several files, several patterns in a file, or
        // no file.
        EXPECT_EQ(row.edit.getValue(-1), juce::String(concept) + "|noneditable");
        EXPECT_FALSE(row.edit.button->isEnabled()) << concept;
        EXPECT_EQ(buttonText(row.edit), "Edit");

        zantiphon->generate();
        const auto before = activePatternStrings();
        // Calling the action directly bypasses the disabled button, so this shows the action
        // itself refuses and leaves the page, the page-change flag and the snapshot untouched.
        row.edit.performAction();
        EXPECT_EQ(editors.patternEditorOpenings, 0) << concept;
        EXPECT_EQ(activePatternStrings(), before) << concept;
        EXPECT_TRUE(model->pageChangeAllowed.load());
        EXPECT_FALSE(model->loadSave->hasStateSnapshot());
    }
}

TEST_F(RowButtonsTest, aNewConceptClearsTheEditButAStateFromOlderFilesDoesNot)
{
    auto& row = zantiphon->bottom;
    choose(row.pattern, "Bass hold");
    ASSERT_EQ(row.edit.getValue(-1), "Bass hold|editable");
    row.ownPattern.setValue("0|#", -1, true);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(buttonText(row.edit), "* Edit *");

    // Choosing another concept drops the row's own pattern; "Bass Random" is not editable.
    choose(row.pattern, "Bass Random");
    EXPECT_EQ(row.ownPattern.getValue(-1), "");
    EXPECT_FALSE(row.edit.button->isEnabled());

    // A page written before the buttons kept their state: the row's edit is loaded as it is.
    choose(row.pattern, "Bass hold");
    row.ownPattern.setValue("0|0|#", -1, false);
    auto xml = model->loadSave->getXmlForPageModel(&currentPage(), 0, true);
    auto* state = xml->getChildByName("subProject");
    ASSERT_NE(state, nullptr);
    // Removing the Edit and InputTransform attributes of all four rows makes the XML look like a
    // page written before those buttons stored their state.
    for (auto* prefix : {"top", "chords", "bottom", "extra"})
    {
        state->removeAttribute(juce::String(prefix) + "Edit");
        state->removeAttribute(juce::String(prefix) + "InputTransform");
    }
    // Clearing the pattern first means the expected "0|0|#" can only come from the loaded XML.
    row.ownPattern.setValue("", -1, false);
    ASSERT_TRUE(model->loadSave->setPageModelFromXml(&currentPage(), *xml, true, true));
    testing_support::pumpPendingMessages();
    EXPECT_EQ(row.ownPattern.getValue(-1), "0|0|#");
    EXPECT_EQ(row.edit.getValue(-1), "Bass hold|editable");
    EXPECT_EQ(buttonText(row.edit), "* Edit *");
}

TEST_F(RowButtonsTest, chainButtonsKeepTheChainTheEditorReturns)
{
    auto& cfx = zantiphon->top.inputTransform;
    // "clickable" is the CFX button's state before any chain is set.
    EXPECT_EQ(cfx.getValue(-1), "clickable");
    EXPECT_EQ(buttonColour(cfx), InputTransformButton::unusedColour);
    EXPECT_EQ(buttonText(cfx), "CFX");
    EXPECT_EQ(buttonText(zantiphon->globalInputTransform), "Page CFX");

    // The fake answers synchronously inside the click, so the chain is stored by the time click()
    // returns.
    editors.chainAnswer = "9,20,0,0,0,0,0_";
    click(cfx);
    EXPECT_EQ(zantiphon->top.inputTransformData.getValue(-1), "9,20,0,0,0,0,0_");
    EXPECT_EQ(buttonColour(cfx), InputTransformButton::usedColour);
    EXPECT_FALSE(editors.chordChangeOffered);

    // A "cancel" answer keeps the stored chain, and the editor was still handed that chain on
    // entry.
    editors.chainAnswer = "cancel";
    click(cfx);
    EXPECT_EQ(editors.chainOnEntry, "9,20,0,0,0,0,0_");
    EXPECT_EQ(zantiphon->top.inputTransformData.getValue(-1), "9,20,0,0,0,0,0_");
    EXPECT_EQ(buttonColour(cfx), InputTransformButton::usedColour);

    // A page in sequence mode also offers the chord-change setting.
    choose(zantiphon->operationMode, "Keep on running");
    // Generating in this mode gives the page the chord-sequence trigger type, and only then is the
    // chord-change setting offered.
    zantiphon->generate();
    ASSERT_EQ(currentPage().patternTriggerType, PageModel::triggerChordsSequence);
    click(zantiphon->globalInputTransform);
    EXPECT_TRUE(editors.chordChangeOffered);
    // The count is the two row CFX clicks plus the page CFX click.
    EXPECT_EQ(editors.chainEditorOpenings, 3);
}

// The buttons with the editors of a real full-window container (no desktop window needed).
TEST_F(RowButtonsTest, theWindowsPatternEditorEditsTheRow)
{
    // This test uses the sub-project's own editors, which open the window's pattern page.
    zantiphon->rowEditors = &zantiphon->windowEditors;
    auto& row = zantiphon->chords;
    choose(row.pattern, "Whole notes");
    ASSERT_TRUE(row.edit.button->isEnabled());

    // No window: nothing opens and the page stays.
    zantiphon->generate();
    const auto before = activePatternStrings();
    // With no full-screen component set, the action opens nothing and keeps page changes allowed.
    row.edit.performAction();
    EXPECT_TRUE(model->pageChangeAllowed.load());
    EXPECT_EQ(activePatternStrings(), before);

    FullScreenComponent window(*model);
    model->fullScreenComponent = &window;
    // A size is given so the window and its pattern page can lay out without a desktop window.
    window.setSize(900, 510);
    click(row.edit);
    auto& editor = window.patternPage;
    ASSERT_TRUE(editor.isVisible());
    ASSERT_NE(editor.patternModel, nullptr);
    EXPECT_EQ(editor.patternStringOnEntry, "0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-");
    EXPECT_FALSE(model->pageChangeAllowed.load());

    // The edit is made on the editor's pattern model, as the user's edits would be, before OK.
    editor.patternModel->setFromPatternString("0|#|0|#");
    editor.okButton.triggerClick();
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(model->pageChangeAllowed.load());
    EXPECT_EQ(row.ownPattern.getValue(-1), "0|#|0|#");
    EXPECT_EQ(buttonText(row.edit), "* Edit *");
    EXPECT_TRUE(
        testing_support::pumpMessagesUntil([&] { return activePatternStrings() == juce::StringArray("0|#|0|#"); }));

    // "Cancel" leaves the edit as it was.
    click(row.edit);
    ASSERT_TRUE(editor.isVisible());
    editor.patternModel->setFromPatternString("0|0|0|0");
    editor.cancelButton.triggerClick();
    testing_support::pumpPendingMessages(100);
    EXPECT_EQ(row.ownPattern.getValue(-1), "0|#|0|#");
    EXPECT_EQ(activePatternStrings(), juce::StringArray("0|#|0|#"));
    // The window is a local that dies at the end of the test while the model lives on until
    // TearDown, so the pointer is cleared first.
    model->fullScreenComponent = nullptr;
}
