// The full-window pattern editor in the page-engine flavour, opened by a fake receiver as the
// sub-project's edit button opens it: the result of "OK", "Cancel", the page put back, page
// changes and the host's state while it is open, and its display.

#include "editing/CallBackReceiver.h"
#include "editing/PatternPageComponent.h"
#include "flavour_Larkmoor_0/EditingFixture.h"
#include "persistence/LoadSave.h"
#include "support/FakeTextClipboard.h"
#include "ui/FullScreenComponent.h"

using testing_support::press;
using testing_support::pumpPendingMessages;

namespace
{
    /** Records the calls it gets; `onCallback` looks at the model while `callback` runs. */
    struct FakeReceiver : CallBackReceiver
    {
        // Records the text with a prefix so that an empty result still shows as "callback:". It
        // then runs onCallback, which lets a test read the page at the very moment the receiver
        // gets the result, before the editor returns from OK.
        void callback(juce::String text) override
        {
            calls.add("callback:" + text);
            if (onCallback)
                onCallback();
        }
        // finalize is recorded after callback. The tests expect the two entries in that order,
        // which checks that the result arrives before the closing notice.
        void finalize(juce::String text) override { calls.add("finalize:" + text); }

        // Cleared by hand in looping tests, because one fixture, and so one receiver, lives across
        // all their cases.
        juce::StringArray calls;
        std::function<void()> onCallback;
    };

    // The string the editor is opened on and handed as its entry text. It has eight fields, which
    // is why the length slider reads 8 after opening. In developer mode the copy button puts
    // exactly this text on the clipboard.
    constexpr const char* onEntry = "0|-|1|-|2|-|-|-";

    struct PatternEditor : testing_support::EditingFixture
    {
        // Built on the fixture's model and added hidden as a child of the window; showForPattern
        // is what makes it visible.
        PatternPageComponent editor{&model};
        FakeReceiver receiver;
        juce::String pageBefore;
        juce::String stateAtOpening;

        PatternEditor()
        {
            // The bounds are set before the editor is added, so its step components are laid out
            // at the window's size.
            editor.setBounds(window.getLocalBounds());
            window.addChildComponent(editor);
        }

        // Serialises page 0 through LoadSave. Two equal strings mean the page is unchanged, which
        // is how the tests check that the page was put back.
        juce::String pageText() { return model.loadSave->getXmlForPageModel(model.pages[0], 0, true)->toString(); }

        /** Opens the editor on pattern 0 of page 0 as the sub-project does: hold the page, prepare
            the pattern (its own work), then show. */
        void open()
        {
            // Sets a known pattern and pumps queued messages before taking pageBefore, so that
            // pending notices cannot change the page after the reference copy is taken.
            pattern().setFromPatternString("0|-|-|-");
            pumpPendingMessages();
            pageBefore = pageText();
            // The host's state before the hold. While the editor is open, getXml must keep
            // returning exactly this.
            stateAtOpening = model.loadSave->getXml().toString();
            // The hold comes before the pattern is changed to onEntry, so the page held is the one
            // from before the editor. OK and Cancel must both restore that page.
            editor.holdPageForEditing();
            pattern().setFromPatternString(onEntry);
            editor.showForPattern(&pattern(), &receiver, onEntry);
        }

        // i counts the views on the shown sequencer page, not the stored steps. After paging
        // forward, view(0) shows stored step 16.
        StepComponent& view(int i) { return *editor.stepSequencer.stepComponents[i]; }
    };
}

TEST_F(PatternEditor, okWithoutAnEditHandsBackAnEmptyText)
{
    struct Case
    {
        const char* name;
        std::function<void(PatternEditor&)> edit;
    };
    // An edit followed by reset counts as no edit: both cases expect an empty callback text.
    const Case cases[] = {
        {"no edit", [](PatternEditor&) {}},
        {"edit, then reset",
         [](PatternEditor& t)
         {
             press(t.view(1).mainButton);
             press(t.editor.resetButton);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case clears the receiver and opens the editor afresh on the same fixture.
        receiver.calls.clear();
        open();
        c.edit(*this);
        press(editor.okButton);
        EXPECT_EQ(receiver.calls, juce::StringArray("callback:", "finalize:OK"));
        EXPECT_FALSE(editor.isVisible());
    }
}

TEST_F(PatternEditor, okAfterAnEditHandsBackTheNewStringAndPutsThePageBack)
{
    open();
    ASSERT_TRUE(editor.isVisible());
    press(view(1).mainButton);
    // A synchronous notification lets the slider's listener change the pattern length before the
    // next line reads it.
    editor.lengthSlider.setValue(6, juce::sendNotificationSync);
    EXPECT_EQ(pattern().length, 6);

    juce::String pageDuringCallback;
    // Runs inside callback and captures by reference, so pageDuringCallback holds the page as the
    // receiver saw it.
    receiver.onCallback = [&] { pageDuringCallback = pageText(); };
    press(editor.okButton);

    // Pressing step 1 and setting length 6 turn onEntry into "0|0|1|-|2|-", which is handed back
    // before "finalize:OK".
    EXPECT_EQ(receiver.calls, juce::StringArray("callback:0|0|1|-|2|-", "finalize:OK"));
    EXPECT_EQ(pageDuringCallback, pageBefore) << "the receiver sees the page as before the editor";
    EXPECT_EQ(pageText(), pageBefore);
    EXPECT_TRUE(model.pageChangeAllowed.load());
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
    EXPECT_EQ(editor.callBackReceiver, nullptr);
}

TEST_F(PatternEditor, cancelAndDestroyingTheWindowLeaveWithoutAResult)
{
    // Escape is bound to the cancel button, so the key leaves the editor the same way the button
    // does.
    EXPECT_TRUE(editor.cancelButton.isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));

    open();
    press(view(0).mainButton);
    press(editor.cancelButton);
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_EQ(pageText(), pageBefore);
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
    EXPECT_TRUE(model.pageChangeAllowed.load());
    EXPECT_FALSE(editor.isVisible());

    open();
    press(view(0).mainButton);
    // The second way out. It is checked only for giving no result and for putting the page back.
    editor.doCancel();
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_EQ(pageText(), pageBefore);
}

TEST_F(PatternEditor, whileOpenThePageStaysAndTheHostGetsTheStateFromBeforeOpening)
{
    open();
    EXPECT_TRUE(model.loadSave->hasStateSnapshot());
    press(view(2).mainButton);
    press(view(3).mainButton);

    // While the editor is open a page change is dropped, so the current page stays 0.
    model.setCurrentPageNumber(3, false);
    EXPECT_EQ(model.currentPageNumber.load(), 0) << "page changes are ignored while the editor is open";
    EXPECT_FALSE(model.pageChangeAllowed.load());
    EXPECT_NE(pageText(), pageBefore) << "the live page holds the edit";
    // The host still gets the state from opening, although the live page differs from it.
    EXPECT_EQ(model.loadSave->getXml().toString(), stateAtOpening);

    press(editor.okButton);
    // After OK the same call goes through, and the host's state follows the live model again.
    model.setCurrentPageNumber(3, false);
    EXPECT_EQ(model.currentPageNumber.load(), 3);
    EXPECT_NE(model.loadSave->getXml().toString(), stateAtOpening) << "the live state again";
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
}

TEST_F(PatternEditor, okWithoutAPatternLeavesWithoutAResult)
{
    // No showForPattern call is made, so there is no pattern. OK still releases the hold and hides
    // the editor, without a result. The presses that follow run with no pattern, and the test
    // passes as long as they return.
    editor.holdPageForEditing();
    editor.callBackReceiver = &receiver;
    editor.setVisible(true);
    press(editor.okButton);
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(model.pageChangeAllowed.load());
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
    for (auto* button : {&editor.resetButton, &editor.copyButton, &editor.pasteButton})
        press(*button);
    editor.lengthSlider.setValue(9, juce::sendNotificationSync);
}

TEST_F(PatternEditor, displayGroupsTripletsByThreeAndShowsStrumForFullChordsOfChordPages)
{
    struct Case
    {
        int noteLength;
        int mode;
        int triggerType;
        int stepsPerBeat;
        bool strum;
    };
    // Note lengths of 24 and 12 group steps by 4, while 16 and 32 group them by 3. Strum shows
    // only for modeFullChord on a chord trigger type, never for single notes.
    const Case cases[] = {
        {24, PatternModel::modeInput, PageModel::triggerChordsRestart, 4, false},
        {12, PatternModel::modeFullChord, PageModel::triggerChordsRestart, 4, true},
        {16, PatternModel::modeFullChord, PageModel::triggerSingleNotes, 3, false},
        {32, PatternModel::modeFullChord, PageModel::triggerChordsSequence, 3, true},
    };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.noteLength) + " ticks, mode " + juce::String(c.mode));
        model.pages[0]->setPatternTriggerType(c.triggerType);
        pattern().setNoteLength(c.noteLength);
        pattern().setMode(c.mode);
        // Queued notices are handled before setDisplayFromModel reads the model.
        pumpPendingMessages();
        editor.setDisplayFromModel();
        for (auto* v : editor.stepSequencer.stepComponents)
        {
            EXPECT_EQ(v->stepsPerBeat, c.stepsPerBeat);
            EXPECT_EQ(v->showStrum, c.strum);
        }
        EXPECT_EQ(view(0).strumSlider.isVisible(), c.strum);
    }
    EXPECT_EQ(editor.lengthSlider.getValue(), 8.0);
}

TEST_F(PatternEditor, pagingRebindsTheViewsAndAPasteNoticeDoesNotRefresh)
{
    open();
    // A 32-step pattern with step 16 set: the second sequencer page starts at stored step 16, so
    // after paging forward view(0) must be bound to it.
    pattern().setLength(32);
    pattern().getStoredStep(16)->setFromString("5");
    pumpPendingMessages();
    press(editor.stepSequencer.nextButton);
    pumpPendingMessages();
    EXPECT_EQ(view(0).stepData, pattern().getStoredStep(16));
    EXPECT_EQ(view(0).mainButton.getButtonText(), "5");

    // The slider is set quietly to 1, so any refresh would show up as 32. The paste notice leaves
    // it at 1; a lengthChange notice restores 32.
    editor.lengthSlider.setValue(1, juce::dontSendNotification);
    editor.actionListenerCallback("pastePatternIsPossibleNow");
    EXPECT_EQ(editor.lengthSlider.getValue(), 1.0);
    editor.actionListenerCallback("lengthChange");
    EXPECT_EQ(editor.lengthSlider.getValue(), 32.0);
}

TEST_F(PatternEditor, importAndTheClipboardCopyBelongToDeveloperMode)
{
    // Captures what the copy button writes to the text clipboard.
    testing_support::FakeTextClipboard clipboard;
    EXPECT_FALSE(editor.importButton.isVisible());
    open();
    press(editor.copyButton);
    // Outside developer mode, copy fills only the model's pattern clipboard.
    EXPECT_EQ(clipboard.text, "");
    EXPECT_TRUE(model.patternClipboard.isNotEmpty());
    press(editor.okButton);

    // A second editor is built after devMode is set, and its import button is visible from
    // construction.
    model.devMode = true;
    PatternPageComponent developerEditor(&model);
    EXPECT_TRUE(developerEditor.importButton.isVisible());
    developerEditor.holdPageForEditing();
    pattern().setFromPatternString(onEntry);
    developerEditor.showForPattern(&pattern(), &receiver, onEntry);
    press(developerEditor.copyButton);
    EXPECT_EQ(clipboard.text, onEntry);
    developerEditor.doCancel();
}

TEST_F(PatternEditor, openersFindTheWindowsEditorAndClosingTheWindowWithItOpenPutsThePageBack)
{
    pattern().setFromPatternString("0|-|-|-");
    pumpPendingMessages();
    pageBefore = pageText();
    {
        // The container is destroyed at the end of this block while its editor is still open.
        FullScreenComponent container(model);
        container.setSize(900, 600);
        // Before the model points at the container, forModel finds the fixture's editor.
        EXPECT_EQ(PatternPageComponent::forModel(&model), &editor) << "the container the model knows";
        model.fullScreenComponent = &container;
        auto& page = *PatternPageComponent::forModel(&model);
        EXPECT_EQ(&page, &container.patternPage);
        page.holdPageForEditing();
        pattern().setFromPatternString(onEntry);
        page.showForPattern(&pattern(), &receiver, onEntry);
        press(page.stepSequencer.stepComponents[1]->mainButton);
        // Pointed back at the window so that the model does not refer to the container after the
        // block ends.
        model.fullScreenComponent = &window;
    }
    // Closing the window with the editor open gives no result, puts the page back, and releases
    // both the hold and the snapshot.
    EXPECT_TRUE(receiver.calls.isEmpty());
    EXPECT_EQ(pageText(), pageBefore);
    EXPECT_TRUE(model.pageChangeAllowed.load());
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
}

TEST(PatternEditorWithoutWindow, openersFindNoEditorWithoutAnOpenWindow)
{
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStartDialog;
    PluginModel model;
    // A model with no full-screen component yields no editor, and so does a null model.
    EXPECT_EQ(PatternPageComponent::forModel(&model), nullptr);
    EXPECT_EQ(PatternPageComponent::forModel(nullptr), nullptr);
}
