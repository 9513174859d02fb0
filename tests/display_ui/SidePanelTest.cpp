// The generator's side panel: the stacking of its panels, the page switches, the gain knob, the
// playback position bar, and the swing and octave panel.

#include "PatchListFixture.h"
#include "RenderedWidgets.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "ui/ModificatorComponentsHolder.h"
#include "ui/SwingAndOctavePanel.h"
#include "ui/TagSearchPanel.h"

#include <gtest/gtest.h>

#include <deque>

using testing_support::near;
using testing_support::PatchListFixture;
using testing_support::render;

namespace
{
    struct SidePanel : PatchListFixture
    {
        // Each test or table case builds its own fixture, so model variables set for one case
        // never reach the next; the two patches and their tags are in place before any panel is
        // built.
        SidePanel()
        {
            addPatches({{"bass"}, {"keys"}});
            prepareTags();
        }
    };

    /** A synthesizer that counts how often its level is set. */
    struct CountingSynth : testing_support::RecordingSynth
    {
        // Counts the write and then forwards it, so the recorded gain still changes; the gain test
        // compares this count to tell a real level change from a display refresh that only reads.
        void setOutputGain(float newGain) override
        {
            ++gainWrites;
            RecordingSynth::setOutputGain(newGain);
        }
        // Stays 0 while the holder is built, which proves construction only reads the level.
        int gainWrites = 0;
    };

    /** A position bar fed with scripted player states. */
    struct ScriptedPlaybackDisplay : PlaybackDisplayComponent
    {
        // No generator is given, so nothing real is polled; readPlayer is overridden to hand back
        // the scripted state instead.
        ScriptedPlaybackDisplay() : PlaybackDisplayComponent(nullptr) {}
        // Lets a test set a state and then run timerCallback, one tick at a time.
        PlayerState readPlayer() const override { return state; }
        PlayerState state;
    };
}

TEST(SidePanelLayout, panelsStackFromTheTopWithThePositionBarUnderThemAndTheBottomRow)
{
    const struct
    {
        const char* name;
        // Integer flags written into the model's intVariables; the cases expect the search panel
        // for 1 and not for 0, and the swing panel only for exactly 1, so 2 hides it.
        int showSearch, showSwing;
        juce::StringArray titles;
    } cases[] = {
        {"both panels", 1, 1, {"Search", "Swing settings and shift"}},
        {"search panel switched off", 0, 1, {"Swing settings and shift"}},
        {"swing panel not exactly 1", 1, 2, {"Search"}},
        {"neither", 0, 0, {}},
    };
    // Every case builds a fresh fixture and holder, because the flags are read when the holder is
    // constructed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SidePanel f;
        f.pluginModel.intVariables.set("showTagSearchField", c.showSearch);
        f.pluginModel.intVariables.set("showSwingAndOctaveField", c.showSwing);
        ModificatorComponentsHolder holder(&f.pluginModel);
        // The fixed bottom-row rectangles checked below are those for a 350 by 483 holder.
        holder.setSize(350, 483);

        juce::StringArray titles;
        int y = 0;
        // Panels stack from y 0, each as high as its content plus 38 of frame, with 5 pixels
        // between them; a 20-high swing panel is 58 high, so the next y is 63.
        for (auto* panel : holder.panels)
        {
            titles.add(panel->title);
            EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, y, 350, panel->contentHeight + 38));
            y += panel->contentHeight + 38 + 5;
        }
        EXPECT_EQ(titles, c.titles);
        // The 3-high position bar sits at the y left after the last panel and its gap, or at 0
        // when no panel is shown.
        EXPECT_EQ(holder.playbackDisplay.getBounds(), juce::Rectangle<int>(0, y, 350, 3));
        // The bottom row does not move with the panels: buttons at y 443, 30 high; the knob starts
        // 6 higher at 437 so that its caption (469 to 480) still fits inside 483.
        EXPECT_EQ(holder.exportButton.getBounds(), juce::Rectangle<int>(0, 443, 74, 30));
        EXPECT_EQ(holder.loadButton.getBounds(), juce::Rectangle<int>(82, 443, 127, 30));
        EXPECT_EQ(holder.editButton.getBounds(), juce::Rectangle<int>(217, 443, 90, 30));
        EXPECT_EQ(holder.gainKnob.getBounds(), juce::Rectangle<int>(318, 437, 33, 33));
        EXPECT_EQ(holder.gainCaption.getBounds(), juce::Rectangle<int>(318, 469, 33, 11));
    }
}

TEST(SidePanelLayout, theSwingPanelIsTwentyHighInAFrameOfFiftyEightAndTagsAreLaidOutForTheShownWidth)
{
    SidePanel f;
    ModificatorComponentsHolder holder(&f.pluginModel);
    ASSERT_EQ(holder.panels.size(), 2);
    // The first panel's content must be the tag search panel, or the width checks below mean
    // nothing.
    auto* search = dynamic_cast<TagSearchPanel*>(holder.panels[0]->content.get());
    ASSERT_NE(search, nullptr);
    // The configured width holds until the column is laid out, then the width it is shown at.
    EXPECT_EQ(search->widthForCalculation, 379 - 16);
    holder.setSize(350, 483);
    // 20 of content plus 38 of frame.
    EXPECT_EQ(holder.panels[1]->getHeight(), 58);
    // The content is inset 8 on each side (350 - 16 = 334) and starts 30 down, leaving 8 below it:
    // 30 + 20 + 8 = 58.
    EXPECT_EQ(holder.panels[1]->content->getBounds(), juce::Rectangle<int>(8, 30, 334, 20));
    // After layout, the tag layout width follows the shown width instead of the configured one.
    EXPECT_EQ(search->widthForCalculation, 334);
    EXPECT_EQ(search->getWidth(), 334);
}

TEST(SidePanelButtons, editChordsKeepsTheTextBeforeEditingAndLoadOtherChordsOnlySwitches)
{
    SidePanel f;
    ModificatorComponentsHolder holder(&f.pluginModel);
    auto& chords = f.generator->chordProgressionModel;
    f.generator->setCurrentPageIndex(GeneratorModel::pagePatches);

    // A marker that shows whether a button rewrote the saved text.
    chords.dataStringBeforeEditing = "stale";
    // Loading only switches to the choose page; the marker survives.
    holder.loadButton.onClick();
    EXPECT_EQ(f.generator->currentPageIndex, GeneratorModel::pageChoose);
    EXPECT_EQ(chords.dataStringBeforeEditing, "stale");

    // Editing switches to the review page and copies the current progression string over the
    // marker.
    holder.editButton.onClick();
    EXPECT_EQ(f.generator->currentPageIndex, GeneratorModel::pageReview);
    EXPECT_EQ(chords.dataStringBeforeEditing, chords.getChordProgressionDataString());
    EXPECT_NE(chords.dataStringBeforeEditing, "stale");
}

TEST(SidePanelGain, turningTheKnobSetsTheLevelAndARefreshOnlyShowsIt)
{
    SidePanel f;
    CountingSynth synth;
    // The synth is attached and its level set before the holder exists, so construction reads 0.7
    // into the knob.
    f.generator->setPreviewSynth(&synth);
    synth.gain = 0.7f;
    ModificatorComponentsHolder holder(&f.pluginModel);
    EXPECT_DOUBLE_EQ(holder.gainKnob.getValue(), 0.7);
    EXPECT_EQ(synth.gainWrites, 0);

    // sendNotificationSync runs the knob's listener at once, so the write can be checked right
    // after.
    holder.gainKnob.setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(synth.gain, 0.25f);
    EXPECT_FLOAT_EQ(f.generator->getOutputGainValue(), 0.25f);
    EXPECT_EQ(synth.gainWrites, 1);

    synth.gain = 0.5f;
    // A refresh from the model reads the synth's new 0.5 into the knob without writing it back;
    // the count stays at 1.
    holder.setDisplayFromModel(GeneratorModel::setModelFromXmlMessage);
    EXPECT_DOUBLE_EQ(holder.gainKnob.getValue(), 0.5);
    EXPECT_EQ(synth.gainWrites, 1);

    // Written with the state even without a synthesizer.
    f.generator->setPreviewSynth(nullptr);
    // With no synth the level still reaches the generator, and the XML state stores it as
    // outputGain under "general".
    holder.gainKnob.setValue(0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(f.generator->getOutputGainValue(), 0.4f);
    EXPECT_NEAR(f.generator->getXmlFromModel()->getChildByName("general")->getDoubleAttribute("outputGain"), 0.4, 1e-6);
}

TEST(PlaybackDisplay, followsThePlayerAndClearsOnlyAfterAStopThatLasts)
{
    ScriptedPlaybackDisplay bar;
    // Before the first tick the poll interval is the class's initial value.
    EXPECT_EQ(bar.getPollInterval(), PlaybackDisplayComponent::initialIntervalMs);

    // Each step sets what the player reports, runs one tick, and checks the shown fraction (-1 for
    // a cleared bar) and the next poll interval.
    const struct
    {
        const char* name;
        PlaybackDisplayComponent::PlayerState state;
        double fraction;
        int interval;
    } steps[] = {
        {"nothing plays yet", {false, 0, 0}, -1.0, 75},
        {"playback starts", {true, 96, 384}, 0.25, 35},
        {"playing on", {true, 192, 384}, 0.5, 35},
        {"a stop is seen: the bar stays for now", {false, 192, 384}, 0.5, 100},
        {"a loop jump was all it was", {true, 0, 384}, 0.0, 35},
        {"stopped", {false, 0, 384}, 0.0, 100},
        {"still stopped: the bar goes", {false, 0, 384}, -1.0, 150},
        {"stays cleared", {false, 0, 384}, -1.0, 150},
        {"playing without a file shows nothing", {true, 0, 0}, -1.0, 35},
    };
    // Steps share one bar, so each step depends on the ones before it. A first stopped tick keeps
    // the bar and slows polling to 100; a second clears it to -1 at 150; playing polls at 35 and
    // shows position over length (96 of 384 gives 0.25). A length of 0 shows nothing.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        bar.state = step.state;
        bar.timerCallback();
        EXPECT_DOUBLE_EQ(bar.fractionPlayed, step.fraction);
        EXPECT_EQ(bar.getPollInterval(), step.interval);
    }
}

TEST(PlaybackDisplay, paintsThePlayedPartOnlyForAPositiveFraction)
{
    ScriptedPlaybackDisplay bar;
    // 200 by 3 gives 600 pixels.
    bar.setSize(200, 3);
    // near allows small colour deviations in the rendered bar colour.
    const auto green = [](juce::Colour c) { return near(c, juce::Colour(PlaybackDisplayComponent::barColour)); };
    const auto anything = [](juce::Colour c) { return c.getAlpha() > 0; };
    const struct
    {
        double fraction;
        int greenPixels;
        int paintedPixels;
    } cases[] = {{-1.0, 0, 0}, {0.0, 0, 0}, {0.5, 300, 600}, {1.0, 600, 600}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        bar.fractionPlayed = c.fraction;
        const auto image = render(bar);
        EXPECT_EQ(testing_support::countPixels(image, image.getBounds(), green), c.greenPixels);
        EXPECT_EQ(testing_support::countPixels(image, image.getBounds(), anything), c.paintedPixels);
    }
}

TEST(PlaybackDisplay, readsTheGeneratorsHostSyncedPlayer)
{
    SidePanel f;
    auto player = std::make_unique<DawSyncedMidiFilePlayer>();
    // The raw pointer is kept because ownership moves into the generator on the next line.
    auto* raw = player.get();
    f.generator->setDawSyncedMidiFilePlayer(std::move(player));
    juce::MidiMessageSequence track;
    // One note from tick 0 to 96 at 96 ticks per quarter, in a file given a length of 384.
    track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(track);
    raw->setMidiFileForDawPlay(file, 384);

    TickMessages messages;
    // 96 ticks are played, so the bar should read about 96/384 = 0.25; the bounds leave room
    // either side.
    for (juce::int64 tick = 0; tick < 96; ++tick)
        raw->newTickHasHappened(tick, tick, true, nullptr, 0.0, 0, messages);

    // A real bar built on the generator, so timerCallback reads its host-synced player.
    PlaybackDisplayComponent bar(f.generator);
    bar.timerCallback();
    EXPECT_GT(bar.fractionPlayed, 0.2);
    EXPECT_LT(bar.fractionPlayed, 0.3);
}

TEST(SwingAndOctavePanel, swingIsSetWhenTheDragEndsAndTheCaptionFollowsTheDrag)
{
    SidePanel f;
    SwingAndOctavePanel panel(&f.pluginModel);
    // An empty refresh message; the swing slider starts at 0.5.
    panel.setDisplayFromModel({});
    EXPECT_DOUBLE_EQ(panel.swingSlider.getValue(), 0.5);

    // While dragging, each value shows in the caption but the model keeps 0.5.
    panel.swingSlider.onDragStart();
    panel.swingSlider.setValue(0.63, juce::sendNotificationSync);
    // Compared with juce::String(0.63) so the expectation uses the same double formatting as the
    // caption.
    EXPECT_EQ(panel.swingCaption.labelText, juce::String(0.63));
    EXPECT_DOUBLE_EQ(f.generator->swing, 0.5);
    panel.swingSlider.setValue(0.7, juce::sendNotificationSync);
    EXPECT_EQ(panel.swingCaption.labelText, "0.7");
    EXPECT_DOUBLE_EQ(f.generator->swing, 0.5);

    // Only the drag end writes the value, and the caption returns to "Swing".
    panel.swingSlider.onDragEnd();
    EXPECT_DOUBLE_EQ(f.generator->swing, 0.7);
    EXPECT_EQ(panel.swingCaption.labelText, "Swing");
}

TEST(SwingAndOctavePanel, theOctaveIsSetAtEveryStepAndARefreshCallsNothingBack)
{
    SidePanel f;
    SwingAndOctavePanel panel(&f.pluginModel);
    // The octave is written on every change, including negative values and zero.
    for (int octave : {1, 2, -2, 0})
    {
        panel.octaveSlider.setValue(octave, juce::sendNotificationSync);
        EXPECT_EQ(f.generator->octaveShift, octave);
    }
    // The model is changed directly so a refresh has something to show.
    f.generator->octaveShift = -1;
    f.generator->swing = 0.66;
    testing_support::MessageRecorder messages(*f.generator);
    // The refresh moves both sliders; the recorder checks that this sends nothing back through the
    // generator.
    panel.setDisplayFromModel("x");
    EXPECT_DOUBLE_EQ(panel.octaveSlider.getValue(), -1.0);
    EXPECT_DOUBLE_EQ(panel.swingSlider.getValue(), 0.66);
    // Delivers any queued asynchronous messages before the recorder is checked.
    testing_support::pumpPendingMessages();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(f.generator->octaveShift, -1);
}

TEST(SwingAndOctavePanel, theGridButtonsShowTheModelsSwingTypeWithEighthsAsTheFallback)
{
    const struct
    {
        int swingType;
        bool sixteen, eight;
    } cases[] = {{16, true, false}, {8, false, true}, {12, false, true}, {0, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.swingType);
        SidePanel f;
        SwingAndOctavePanel panel(&f.pluginModel);
        // Set after the panel is built, so only the refresh below can show it.
        f.generator->swingType = c.swingType;
        panel.setDisplayFromModel({});
        EXPECT_EQ(panel.sixteenButton.getToggleState(), c.sixteen);
        EXPECT_EQ(panel.eightButton.getToggleState(), c.eight);
    }

    SidePanel f;
    SwingAndOctavePanel panel(&f.pluginModel);
    panel.setDisplayFromModel({});
    // Turning on the eighth button writes 8 and turns the sixteenth off.
    panel.eightButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(f.generator->swingType, 8);
    EXPECT_FALSE(panel.sixteenButton.getToggleState());
    panel.sixteenButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(f.generator->swingType, 16);
}

TEST(SwingAndOctavePanel, oneRowOfControls)
{
    SidePanel f;
    SwingAndOctavePanel panel(&f.pluginModel);
    // The size the swing panel's content gets inside the holder.
    panel.setSize(334, 20);
    // All controls sit in one row at y 4, with a 5 gap after each caption, 15 after the octave
    // slider, 3 before the buttons, and the two 16-wide buttons touching.
    EXPECT_EQ(panel.octaveCaption.getBounds(), juce::Rectangle<int>(0, 4, 49, 12));
    EXPECT_EQ(panel.octaveSlider.getBounds(), juce::Rectangle<int>(54, 4, 57, 13));
    EXPECT_EQ(panel.swingCaption.getBounds(), juce::Rectangle<int>(126, 4, 42, 12));
    EXPECT_EQ(panel.swingSlider.getBounds(), juce::Rectangle<int>(173, 4, 66, 13));
    EXPECT_EQ(panel.eightButton.getBounds(), juce::Rectangle<int>(242, 4, 16, 13));
    EXPECT_EQ(panel.sixteenButton.getBounds(), juce::Rectangle<int>(258, 4, 16, 13));
}
