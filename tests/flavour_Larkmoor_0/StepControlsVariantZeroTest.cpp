// The step views of a step sequencer in the page-engine flavour: the buttons and sliders of a step,
// the step numbers, moving steps and options by drag and drop, and opening the step option panel.

#include "editing/StepSequencerComponent.h"
#include "flavour_Larkmoor_0/EditingFixture.h"

using testing_support::press;
using testing_support::pumpPendingMessages;

namespace
{
    // Before each test, shows a sixteen-step pattern in a step sequencer placed in the fixture's
    // window: note 0 on the first step and the rest empty. Tests then reach steps through view and
    // step.
    struct StepControls : testing_support::EditingFixture
    {
        StepSequencerComponent sequencer{nullptr};

        void SetUp() override
        {
            // Sixteen fields: 0 is note 0 on step 0 and each - is an empty step, which is why
            // view(1) starts as -.
            pattern().setFromPatternString("0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-");
            sequencer.patternModel = &pattern();
            // Runs after patternModel is set, so it has a pattern to create step data for.
            sequencer.createStepDataIfPossibleAndNeeded();
            sequencer.setBounds(0, 0, 550, 167);
            window.addAndMakeVisible(sequencer);
            sequencer.setDisplayFromModel();
        }

        // Both index from 0: the views by position in the sequencer, the steps as stored in the
        // pattern.
        StepComponent& view(int i) { return *sequencer.stepComponents[i]; }
        StepData& step(int i) { return *pattern().getStoredStep(i); }

        /** Drops the button `source` onto `target` as the step sequencer would. */
        static void drop(juce::DragAndDropTarget& target, juce::Component& source, const juce::String& description)
        {
            // The drop position is left at its default of (0, 0).
            target.itemDropped({description, &source, {}});
        }
    };
}

TEST_F(StepControls, mainButtonCyclesEmptyNoteStopAndBackStartingAgainAtNoteZero)
{
    auto& v = view(1);
    ASSERT_EQ(v.mainButton.getButtonText(), "-");
    EXPECT_FALSE(v.plusButton.isVisible());

    // From empty, one press makes a note of value 0 with velocity 100 and shows its plus, minus,
    // octave and velocity controls.
    press(v.mainButton);
    pumpPendingMessages();
    EXPECT_TRUE(step(1).isNote);
    EXPECT_EQ(v.mainButton.getButtonText(), "0");
    EXPECT_EQ(v.velocitySlider.getValue(), 100.0);
    for (auto* control : {(juce::Component*) &v.plusButton, (juce::Component*) &v.minusButton,
                          (juce::Component*) &v.octButton, (juce::Component*) &v.velocitySlider})
        EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(v.strumSlider.isVisible()) << "strum is shown only in full-chord editors";

    // Note 7 is set before the press so the stop can be seen keeping the note value.
    step(1).setNoteValue(7);
    press(v.mainButton);
    pumpPendingMessages();
    EXPECT_TRUE(step(1).isStop);
    EXPECT_EQ(step(1).noteValue, 7) << "the stop step keeps the note value";
    EXPECT_EQ(v.mainButton.getButtonText(), "#");
    for (auto* control :
         {(juce::Component*) &v.plusButton, (juce::Component*) &v.minusButton, (juce::Component*) &v.octButton,
          (juce::Component*) &v.velocitySlider, (juce::Component*) &v.strumSlider})
        EXPECT_FALSE(control->isVisible());

    press(v.mainButton);
    pumpPendingMessages();
    EXPECT_TRUE(step(1).isEmpty);
    EXPECT_EQ(v.mainButton.getButtonText(), "-");

    // Back from empty, the note starts again at 0, not at the 7 the stop kept.
    press(v.mainButton);
    pumpPendingMessages();
    EXPECT_EQ(v.mainButton.getButtonText(), "0");
    EXPECT_EQ(step(1).noteValue, 0);
}

TEST_F(StepControls, plusAndMinusChangeTheNoteValueWithoutBounds)
{
    struct Case
    {
        int start;
        bool plus;
        int expected;
    };
    // 7 goes to 8, -12 to -13 and 0 to -1: there is no limit at 0 or at an octave below.
    for (const auto& c : {Case{7, true, 8}, Case{-12, false, -13}, Case{0, false, -1}})
    {
        step(0).setNoteValue(c.start);
        press(c.plus ? view(0).plusButton : view(0).minusButton);
        pumpPendingMessages();
        EXPECT_EQ(step(0).noteValue, c.expected);
        EXPECT_EQ(view(0).mainButton.getButtonText(), juce::String(c.expected));
    }
}

TEST_F(StepControls, octaveButtonCyclesUpOnLeftAndDownOnRightPresses)
{
    struct Case
    {
        int start;
        bool right;
        int expected;
        const char* text;
    };
    // Left presses go up and right presses go down through -2..2 with wrap, so 2 left gives 0 and
    // -2 right gives 0. 0 shows as Oct, the others as O followed by the shift.
    const Case cases[] = {
        {0, false, 1, "O1"},  {1, false, 2, "O2"}, {2, false, 0, "Oct"},   {0, true, -1, "O-1"},  {-1, true, -2, "O-2"},
        {-2, true, 0, "Oct"}, {2, true, 1, "O1"},  {-2, false, -1, "O-1"}, {-1, false, 0, "Oct"}, {1, true, 0, "Oct"},
    };
    auto& octave = view(0).octButton;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start) + (c.right ? " right" : " left"));
        step(0).setOctaveShift(c.start);
        pumpPendingMessages();
        octave.mouseDown(testing_support::mouseOn(octave, c.right));
        // mouseUp is called through juce::Component, as JUCE dispatches it, after a mouseDown on
        // the same side.
        static_cast<juce::Component&>(octave).mouseUp(testing_support::mouseOn(octave, c.right));
        pumpPendingMessages();
        EXPECT_EQ(step(0).octaveShift, c.expected);
        EXPECT_EQ(octave.getButtonText(), c.text);
    }
}

TEST_F(StepControls, velocitySliderShowsAndStoresWholePercents)
{
    // 0.555 shows as 55, so the fraction of a percent is not shown.
    step(0).setVelocityD(0.555);
    pumpPendingMessages();
    EXPECT_EQ(view(0).velocitySlider.getValue(), 55.0);

    // The slider shows 55 already: moving it away and back stores the whole percent.
    testing_support::MessageRecorder messages(step(0));
    // Setting 55 straight away would change nothing, as the slider already shows it; going to 30
    // first makes the return store 0.55 in place of 0.555.
    view(0).velocitySlider.setValue(30.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(step(0).velocity, 0.30);
    view(0).velocitySlider.setValue(55.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(step(0).velocity, 0.55);
    pumpPendingMessages();
    // One velocityChange for each stored value, 30 then 55.
    EXPECT_EQ(messages.count("velocityChange"), 2);
}

TEST_F(StepControls, strumSliderStoresTheStrumAndSitsBesideTheVelocitySliderWhenShown)
{
    auto& v = view(0);
    const int w = v.getWidth();
    EXPECT_EQ(v.velocitySlider.getWidth(), (int) (0.45 * w));
    // Without strum the velocity slider is 45% of the view and centred: for a width of 40 it is
    // (int)(0.45*40)=18 wide at x=(40-18)/2=11.
    EXPECT_EQ(v.velocitySlider.getX(), (w - (int) (0.45 * w)) / 2);

    sequencer.setShowStrum(true);
    v.setDisplayFromModel();
    EXPECT_TRUE(v.strumSlider.isVisible());
    EXPECT_EQ(v.strumSlider.getWidth(), (int) (0.33 * w));
    // With strum shown, the velocity slider's right edge is at or left of the strum slider's
    // start, so the two do not overlap.
    EXPECT_LT(v.velocitySlider.getRight(), v.strumSlider.getX() + 1);

    v.strumSlider.setValue(-4.0, juce::sendNotificationSync);
    EXPECT_EQ(step(0).strum, -4);
}

TEST_F(StepControls, stepNumbersAreBoldAndOpaqueOnBeatStarts)
{
    for (int stepsPerBeat : {4, 3})
    {
        for (int i = 0; i < 16; ++i)
        {
            view(i).stepsPerBeat = stepsPerBeat;
            view(i).displayStepLabel();
            // With 4 steps per beat, steps 1, 5, 9 and 13 are beat starts; with 3, steps 1, 4, 7,
            // 10, 13 and 16 are.
            const bool beat = i % stepsPerBeat == 0;
            SCOPED_TRACE("step " + juce::String(i + 1) + " of beats of " + juce::String(stepsPerBeat));
            EXPECT_EQ(view(i).stepLabel.getText(), juce::String(i + 1));
            EXPECT_EQ(view(i).stepLabel.getFont().isBold(), beat);
            // Allows one step of an 8-bit alpha.
            EXPECT_NEAR(view(i).stepLabel.getAlpha(), beat ? 1.0f : StepComponent::offBeatLabelAlpha, 1.0 / 255.0);
        }
    }
}

TEST_F(StepControls, aPlayingStepIsLitOnlyWhileInputNotesAreHeld)
{
    auto& label = view(2).stepLabel;
    // The activity light alone is not enough: with no input note held, the label stays plain.
    step(2).activityLight = 1;
    view(2).displayStepLabel();
    EXPECT_FALSE(label.getFont().isBold()) << "no input note is held";

    // The engine holds the note after a block that brings it (the view reads what the engine
    // published, never the engine's own map).
    juce::MidiBuffer input;
    input.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    // A 64-sample block with no audio buffer is enough for the model to take note 60 as held.
    model.processBlock(64, input, nullptr);
    view(2).displayStepLabel();
    EXPECT_TRUE(label.getFont().isBold());
    EXPECT_FLOAT_EQ(label.getAlpha(), 1.0f);
    EXPECT_EQ(label.findColour(juce::Label::backgroundColourId).getAlpha(), StepComponent::litLabelAlpha);

    // Clearing the light unlights the label even though no note off was sent.
    step(2).activityLight = 0;
    view(2).displayStepLabel();
    EXPECT_FALSE(label.getFont().isBold());
    EXPECT_EQ(label.findColour(juce::Label::backgroundColourId).getAlpha(), 0);
}

TEST_F(StepControls, droppingAMainButtonMovesTheWholeStepWithItsOptions)
{
    step(2).setFromString("5BV(50)S(3){r(100)n(40,-3)}");
    step(4).setFromString("2{v(30,101)}");
    pumpPendingMessages();

    // View 2's main button is dropped on view 4's.
    drop(view(4).mainButton, view(2).mainButton, MainButton::dragDescription);
    pumpPendingMessages();

    // Step 4 takes step 2's whole string, options included, and its own option {v(30,101)} is
    // gone.
    EXPECT_EQ(step(4).getString(), "5BV(50)S(3){r(100)n(40,-3)}");
    EXPECT_TRUE(step(2).isEmpty);
    EXPECT_FALSE(step(2).hasExtraData());
    EXPECT_EQ(view(4).mainButton.getButtonText(), "5");
    EXPECT_EQ(view(2).mainButton.getButtonText(), "-");
    EXPECT_EQ(panel().editedStep, &step(4)) << "the panel follows the moved options";
    EXPECT_EQ(panel().extraDataOnOpen, step(4).getExtraDataString());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(view(4).mainButton.dragOver);
}

TEST_F(StepControls, droppingOptionsReplacesTheTargetsOptionsAndEmptiesTheSource)
{
    step(1).setFromString("-{r(100)}");
    step(3).setFromString("4{n(40,-3)v(30,101)}");
    pumpPendingMessages();

    drop(view(3).extraDataButton, view(1).extraDataButton, ExtraDataButton::dragDescription);
    pumpPendingMessages();

    // Only the options move: step 3 keeps its note 4 while its two options give way to r(100), and
    // step 1 keeps its empty note but loses its option.
    EXPECT_EQ(step(3).getString(), "4{r(100)}");
    EXPECT_EQ(step(1).getString(), "-");
    EXPECT_EQ(view(3).extraDataButton.shownExtraData, "{r(100)}");
    EXPECT_EQ(view(1).extraDataButton.shownExtraData, "");
    EXPECT_EQ(panel().editedStep, &step(3));
}

TEST_F(StepControls, eachButtonAcceptsOnlyItsOwnKindOfDragAndADropOnItselfChangesNothing)
{
    using Details = juce::DragAndDropTarget::SourceDetails;
    auto& v = view(0);
    EXPECT_TRUE(v.mainButton.isInterestedInDragSource(Details{MainButton::dragDescription, &view(1).mainButton, {}}));
    EXPECT_FALSE(
        v.mainButton.isInterestedInDragSource(Details{ExtraDataButton::dragDescription, &view(1).extraDataButton, {}}));
    EXPECT_TRUE(v.extraDataButton.isInterestedInDragSource(
        Details{ExtraDataButton::dragDescription, &view(1).extraDataButton, {}}));
    EXPECT_FALSE(
        v.extraDataButton.isInterestedInDragSource(Details{MainButton::dragDescription, &view(1).mainButton, {}}));

    // Each self-drop is made on a step with a note and an option, so any change would show in its
    // string.
    step(0).setFromString("3{r(50)}");
    drop(v.mainButton, v.mainButton, MainButton::dragDescription);
    drop(v.extraDataButton, v.extraDataButton, ExtraDataButton::dragDescription);
    EXPECT_EQ(step(0).getString(), "3{r(50)}");
}

TEST_F(StepControls, theOptionButtonOpensThePanelUnderTheStepInsideTheWindow)
{
    struct Case
    {
        int viewX;
        int expectedPanelX;
    };
    // The furthest right a panel can start while staying panelMargin inside the window's right
    // edge.
    const int rightmost = windowWidth - StepComponent::panelMargin - PatternExtraDataComponent::panelWidth;
    // A view at 40 keeps its x; at 2 the panel is pushed to 5; 20 past rightmost it is held at
    // rightmost.
    for (const auto& c : {Case{40, 40}, Case{2, 5}, Case{rightmost + 20, rightmost}, Case{rightmost, rightmost}})
    {
        view(0).setTopLeftPosition(c.viewX, 7);
        step(0).setFromString("0{n(40,-3)}");
        view(0).clickExtraDataButton();
        EXPECT_TRUE(panel().isVisible());
        EXPECT_EQ(panel().getX(), c.expectedPanelX) << "view at " << c.viewX;
        // Vertically the panel sits panelOffsetY below the view's top of 7, whatever its x.
        EXPECT_EQ(panel().getY(), 7 + StepComponent::panelOffsetY);
        EXPECT_EQ(panel().getWidth(), PatternExtraDataComponent::panelWidth);
    }
    EXPECT_EQ(panel().editedStep, &step(0));
    EXPECT_EQ(panel().extraDataOnOpen, "{n(40,-3)}");
}

TEST_F(StepControls, onlyOptionAndLightMessagesLeaveAnOpenPanelOpen)
{
    view(5).clickExtraDataButton();
    ASSERT_TRUE(panel().isVisible());

    // An option value change and an activity light change leave the panel open; the note value
    // change below closes it.
    step(5).setExtraDataValue("r", {60});
    step(5).setActivityLight(1);
    pumpPendingMessages();
    EXPECT_TRUE(panel().isVisible());

    step(5).setNoteValue(3);
    pumpPendingMessages();
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(panel().editedStep, &step(5)) << "hiding keeps the step";
}

TEST_F(StepControls, aReleaseWithoutADragClicksEitherStepButton)
{
    auto& v = view(6);
    // A release with no drag before it works as a click: on the empty step 6, the main button
    // makes a note.
    static_cast<juce::Component&>(v.mainButton).mouseUp(testing_support::mouseOn(v.mainButton, false));
    pumpPendingMessages();
    EXPECT_TRUE(step(6).isNote);

    // The option button, released the same way, opens the panel for that step.
    static_cast<juce::Component&>(v.extraDataButton).mouseUp(testing_support::mouseOn(v.extraDataButton, false));
    pumpPendingMessages();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().editedStep, &step(6));
}
