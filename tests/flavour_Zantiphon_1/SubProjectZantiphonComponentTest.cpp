// The chord-transforming sub-project's view: the generate button, the progress display and the
// regeneration after a change of the parameters.

#include "ZantiphonFixture.h"

#include "subprojects/SubProjectZantiphonComponent.h"

using testing_support::ZantiphonFixture;

TEST_F(ZantiphonFixture, theButtonDrawsASeedAndShowsProgressForAWhile)
{
    auto& view = *zantiphon->view;
    view.setSize(zantiphon->preferredWidth, zantiphon->preferredHeight);
    EXPECT_EQ(view.generateButton.getBounds(), juce::Rectangle<int>(676, 345, 198, 31));
    EXPECT_EQ(view.progressBar.getBounds(), juce::Rectangle<int>(676, 376, 198, 7));
    EXPECT_EQ(zantiphon->chords.pattern.control->getBounds(), juce::Rectangle<int>(184, 31, 240, 25));
    EXPECT_EQ(zantiphon->fx2.displayLabel.getBounds(), juce::Rectangle<int>(378, 363, 33, 21));
    EXPECT_FALSE(view.progressBar.isVisible());
    EXPECT_FALSE(view.generateButton.isEnabled());

    // A "Random" concept enables the button (its choice regenerates the page at once).
    choose(zantiphon->chords.pattern, "Random chords");
    ASSERT_TRUE(view.generateButton.isEnabled());
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return !view.progressBar.isVisible(); }));

    const int seed = zantiphon->getSeedForPage(0);
    const auto started = juce::Time::getMillisecondCounter();
    view.generateButton.triggerClick();
    testing_support::pumpMessagesUntil([&] { return view.progressBar.isVisible(); });
    EXPECT_TRUE(view.progressBar.isVisible());
    EXPECT_EQ(view.progress, SubProjectZantiphonComponent::busyProgress);
    EXPECT_NE(zantiphon->getSeedForPage(0), seed);

    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return !view.progressBar.isVisible(); }));
    // JUCE's timers may fire a millisecond or two before the millisecond counter says they are due.
    constexpr int timerResolutionMs = 10;
    EXPECT_GE(juce::Time::getMillisecondCounter() - started,
              (juce::uint32)(SubProjectZantiphonComponent::firstProgressCheckMs - timerResolutionMs));
    EXPECT_EQ(view.progress, 0.0);
}

TEST_F(ZantiphonFixture, aChangedParameterRegeneratesWithThePagesSeed)
{
    choose(zantiphon->chords.pattern, "Whole notes");
    ASSERT_EQ(activePatternStrings(), juce::StringArray("0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-"));
    const int seed = zantiphon->getSeedForPage(0);

    zantiphon->chords.octave.setValue("-2", -1, true);
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [&]
        { return model->getPatternModelForId(currentPage().getActiveToplevelPatternIDs(false)[0])->octShift == -2; }));
    EXPECT_EQ(zantiphon->getSeedForPage(0), seed);
    EXPECT_EQ(zantiphon->getChecksumForPage(0), zantiphon->getChecksumForParameters(0));
}
