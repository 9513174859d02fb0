// The step sequencer in the page-engine flavour: which views and paging buttons show for a
// pattern's length and display offset, and paging by sixteen steps.

#include "editing/StepSequencerComponent.h"
#include "flavour_Larkmoor_0/EditingFixture.h"

using testing_support::press;
using testing_support::pumpPendingMessages;

namespace
{
    // Built with no pattern; bind() attaches one later, and the last test uses the sequencer
    // unbound.
    struct StepSequencer : testing_support::EditingFixture
    {
        StepSequencerComponent sequencer{nullptr};

        // Order matters: the pattern is set first, step data is created so every view has a stored
        // step, pageHasChanged re-binds the views, and setBounds lays them out in 550 by 167.
        void bind(PatternModel& p)
        {
            sequencer.patternModel = &p;
            sequencer.createStepDataIfPossibleAndNeeded();
            sequencer.pageHasChanged();
            sequencer.setBounds(0, 0, 550, 167);
        }

        // Views past the pattern's length are hidden, so this counts the steps actually shown on
        // the page.
        int visibleViews() const
        {
            int n = 0;
            for (auto* view : sequencer.stepComponents)
                n += view->isVisible() ? 1 : 0;
            return n;
        }
    };
}

TEST_F(StepSequencer, pagingButtonsAndViewsFollowLengthAndOffset)
{
    // firstNumber is view 0's label, the offset plus one, even when no view is shown ("497" on a
    // 40-step pattern at offset 496).
    struct Case
    {
        const char* name;
        int length;
        int offset;
        bool previous;
        bool next;
        int views;
        const char* firstNumber;
    };
    const Case cases[] = {
        {"one page", 16, 0, false, false, 16, "1"},
        {"short pattern", 4, 0, false, false, 4, "1"},
        {"one step over a page", 17, 0, false, true, 16, "1"},
        {"second page of 17", 17, 16, true, false, 1, "17"},
        {"middle page", 64, 16, true, true, 16, "17"},
        {"last page of 512", 512, 496, true, false, 16, "497"},
        {"last offset of a shorter pattern", 40, 496, true, false, 0, "497"},
    };
    auto& p = pattern();
    bind(p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Setting length and offset does not refresh the views; pageHasChanged must follow.
        p.setLength(c.length);
        p.setDisplayStepOffset(c.offset);
        sequencer.pageHasChanged();
        EXPECT_EQ(sequencer.previousButton.isVisible(), c.previous);
        EXPECT_EQ(sequencer.nextButton.isVisible(), c.next);
        EXPECT_EQ(visibleViews(), c.views);
        EXPECT_EQ(sequencer.stepComponents[0]->stepLabel.getText(), c.firstNumber);
        // Each view is bound to stored step offset + i, hidden ones included.
        for (int i = 0; i < StepSequencerComponent::numberOfViews; ++i)
            EXPECT_EQ(sequencer.stepComponents[i]->stepData, p.getStoredStep(c.offset + i));
        // Each case starts again from page 0.
        p.setDisplayStepOffset(0);
    }
}

TEST_F(StepSequencer, pagingMovesTheOffsetBySixteenWithinItsRangeAndGrowsTheStepsButNotTheLength)
{
    auto& p = pattern();
    // Four steps, so four views show, yet creating step data stores sixteen steps.
    p.setFromPatternString("0|-|1|-");
    bind(p);
    EXPECT_EQ(p.getNumberOfStoredSteps(), 16) << "a short pattern gets a step for every view";
    EXPECT_EQ(visibleViews(), 4);

    // Previous at offset 0 does nothing: the offset never goes below zero.
    press(sequencer.previousButton);
    EXPECT_EQ(p.displayStepOffset, 0);

    p.setLength(20);
    press(sequencer.nextButton);
    EXPECT_EQ(p.displayStepOffset, 16);
    // The press only moves the offset; the views re-bind when pageHasChanged runs, so view 0 still
    // holds step 0.
    EXPECT_EQ(sequencer.stepComponents[0]->stepData, p.getStoredStep(0)) << "the owner re-binds on the message";
    sequencer.pageHasChanged();
    // Paging to 16 grows the stored steps to 16 + 16 = 32 while length stays 20, and view 3 holds
    // step 16 + 3 = 19.
    EXPECT_EQ(p.getNumberOfStoredSteps(), 32);
    EXPECT_EQ(p.length, 20);
    EXPECT_EQ(sequencer.stepComponents[3]->stepData, p.getStoredStep(19));

    // 496 = 512 - 16 is the highest offset: Next leaves it there, and Previous goes back sixteen
    // to 480.
    p.setDisplayStepOffset(496);
    press(sequencer.nextButton);
    EXPECT_EQ(p.displayStepOffset, 496);
    press(sequencer.previousButton);
    EXPECT_EQ(p.displayStepOffset, 480);
}

// After paging to 16, view 0 must stop listening to step 0: a change there leaves its text alone,
// while step 16's note value shows, and the octave button is re-bound as well.
TEST_F(StepSequencer, reBoundViewsFollowTheirNewStepsOnly)
{
    auto& p = pattern();
    p.setLength(32);
    bind(p);
    auto* firstPageStep = p.getStoredStep(0);
    p.setDisplayStepOffset(16);
    sequencer.pageHasChanged();
    pumpPendingMessages();

    firstPageStep->setNoteValue(9);
    pumpPendingMessages();
    EXPECT_NE(sequencer.stepComponents[0]->mainButton.getButtonText(), "9");

    p.getStoredStep(16)->setNote();
    p.getStoredStep(16)->setNoteValue(5);
    pumpPendingMessages();
    EXPECT_EQ(sequencer.stepComponents[0]->mainButton.getButtonText(), "5");
    EXPECT_EQ(sequencer.stepComponents[0]->octButton.stepData, p.getStoredStep(16));
}

// With no pattern every call does nothing: no views are made and both paging buttons keep their
// starting visible state.
TEST_F(StepSequencer, withoutAPatternNothingIsMadeOrChanged)
{
    sequencer.createStepDataIfPossibleAndNeeded();
    sequencer.pageHasChanged();
    sequencer.setDisplayFromModel();
    sequencer.setShowStrum(true);
    press(sequencer.nextButton);
    press(sequencer.previousButton);
    EXPECT_TRUE(sequencer.stepComponents.isEmpty());
    EXPECT_TRUE(sequencer.nextButton.isVisible());
    EXPECT_TRUE(sequencer.previousButton.isVisible());
}

// Views start at x 35, one every 30 px and 29 wide, so the last ends at 35 + 15 * 30 + 29 = 514;
// Next takes the last 25 px of the 550 width.
TEST_F(StepSequencer, viewsFillTheCellsBetweenThePagingButtons)
{
    bind(pattern());
    sequencer.resized();
    for (int i = 0; i < StepSequencerComponent::numberOfViews; ++i)
        EXPECT_EQ(sequencer.stepComponents[i]->getBounds(), juce::Rectangle<int>(35 + i * 30, 7, 29, 153));
    EXPECT_EQ(sequencer.nextButton.getBounds(), juce::Rectangle<int>(525, 0, 25, 167));
}
