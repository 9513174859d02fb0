/*
 * Drives GeneratorModel through a GeneratorFixture with a recording player and synthesizer, and
 * checks its state, its player hand-offs and its action messages. Those messages are asynchronous:
 * MessageRecorder collects them only when pumpPendingMessages delivers them. So tests pump once
 * before attaching recorders, to drop earlier messages, and again after acting. State round-trips
 * as a "Generator" element with a "general" child. stateWith starts from the model's own output,
 * so each test changes only the attributes it edits.
 */
#include "generator/GeneratorModel.h"
#include "app/PluginModel.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/RealPreviewSynth.h"
#include "tests/generator/GeneratorFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace testing_support;

namespace
{
    // A small progression data string with tpq 96, two note-ons at 0 and their note-offs at 384.
    // Tests pass it twice joined by "^". The later tests read its scale back as "A Minor", and its
    // four events and 384-tick length appear in the player summaries.
    const juce::String chordsText =
        "bpm:120;mt:4;mb:4;tpq:96;sRoot:9;sScale:1;data:N57,100:0|N60,100:0|n57:384|n60:384|;";

    // Joining with single spaces lets a whole message sequence be compared as one string.
    juce::String spaced(const juce::StringArray& texts)
    {
        return texts.joinIntoString(" ");
    }

    struct GeneratorModelTest : ::testing::Test
    {
        GeneratorModel& generator() { return *fixture.generator; }

        /** A state element as the model writes it, changed by `edit`. */
        std::unique_ptr<juce::XmlElement> stateWith(const std::function<void(juce::XmlElement&)>& edit)
        {
            // Starting from the model's own output keeps every other attribute valid, so only the
            // edited one is under test.
            auto state = generator().getXmlFromModel();
            edit(*state->getChildByName("general"));
            return state;
        }

        // The dialogs are declared before the fixture, so they are built first and destroyed last.
        FakeUserDialogs dialogs;
        GeneratorFixture fixture;
    };
}

TEST_F(GeneratorModelTest, variantTwoBuildsOneGeneratorThatDrivesTheEngineTempo)
{
    ASSERT_NE(GeneratorModel::of(fixture.pluginModel), nullptr);
    EXPECT_EQ(generator().pluginModel, &fixture.pluginModel);
    EXPECT_EQ(&generator().host, fixture.pluginModel.generatorHost.get());
    EXPECT_EQ(generator().chordProgressionModel.generatorModel, &generator());
    EXPECT_EQ(generator().chordProgressionModel.midiFile.getTimeFormat(), 96);
    EXPECT_EQ(generator().currentPageIndex, 0);
    EXPECT_EQ(generator().bpm, 120.0);

    // The plug-in's tempo follows the generator's default of 120.
    EXPECT_EQ(fixture.pluginModel.tempo, 120.0);

    // A restored tempo reaches the page engine's clock with the restore's render of the active
    // patch.
    generator().setActivePatchModel(fixture.addPatch("Playing"));
    generator().setModelFromXml(stateWith([](juce::XmlElement& general) { general.setAttribute("bpm", 90.0); }).get());
    EXPECT_EQ(fixture.pluginModel.generatorTempo.load(), 90.0);
    EXPECT_EQ(fixture.pluginModel.tempo, 90.0);
    // Ticks are 96 per quarter, so samplesPerTick is sampleRate * 60 / bpm / 96. At 48000 Hz and
    // 90 bpm that gives 333.33.
    EXPECT_DOUBLE_EQ(fixture.pluginModel.samplesPerTick, fixture.pluginModel.sampleRate * 60.0 / 90.0 / 96.0);
}

TEST_F(GeneratorModelTest, settersChangingNothingSendNothingAndTouchNoPatch)
{
    auto* patch = fixture.addPatch("Bass Line");
    // This drops the messages that addPatch caused before the recorders attach.
    pumpPendingMessages();
    MessageRecorder messages(generator());
    MessageRecorder patchMessages(*patch);

    // Each value equals the one already held, so the setters must neither notify nor invalidate
    // anything.
    generator().setSwing(0.5);
    generator().setSwingType(16);
    generator().setOctaveShift(0);
    generator().setHashCodeForChordsAndScale(0);
    generator().setSearchString({});
    generator().setCurrentPageIndex(0);
    // A swing type of 12 and a NaN swing are rejected rather than stored, so they also send
    // nothing.
    generator().setSwingType(12); // not a swing grid
    generator().setSwing(std::nan(""));

    pumpPendingMessages();
    EXPECT_TRUE(messages.messages.isEmpty()) << spaced(messages.messages);
    EXPECT_TRUE(patchMessages.messages.isEmpty());
    EXPECT_TRUE(patch->isDataGenerated.load());
    EXPECT_TRUE(patch->isShowing.load());
    EXPECT_TRUE(fixture.player->handed.empty());
}

TEST_F(GeneratorModelTest, aRenderSettingChangeInvalidatesEveryPatchAndHidesAllButTheActive)
{
    struct Case
    {
        const char* message;
        std::function<void(GeneratorModel&)> change;
        bool stopsPlayback;
    };
    // Only the chords-and-scale hash change leaves playback alone. The other three hand the player
    // an empty file, which the summary shows as "stop".
    const std::vector<Case> cases{
        {"gmSwingChange", [](GeneratorModel& g) { g.setSwing(0.6); }, true},
        {"gmSwingTypeChange", [](GeneratorModel& g) { g.setSwingType(8); }, true},
        {"gmOctShiftChange", [](GeneratorModel& g) { g.setOctaveShift(-1); }, true},
        {"gmHashCodeForChordsAndScaleChange", [](GeneratorModel& g) { g.setHashCodeForChordsAndScale(77); }, false},
    };
    for (const auto& c : cases)
    {
        // A fresh fixture per case keeps one change from leaking into the next.
        GeneratorFixture local;
        auto* active = local.addPatch("Active");
        auto* other = local.addPatch("Other");
        local.generator->setActivePatchModel(active);
        // Clears the hand-off made by setActivePatchModel so only the change's own effect is seen.
        local.player->handed.clear();
        pumpPendingMessages();

        MessageRecorder messages(*local.generator);
        MessageRecorder otherMessages(*other);
        c.change(*local.generator);

        // These flags are checked before pumping because the invalidation happens synchronously;
        // only the messages wait for delivery.
        for (auto* patch : {active, other})
            EXPECT_FALSE(patch->isDataGenerated.load()) << c.message;
        EXPECT_TRUE(active->isShowing.load()) << c.message;
        EXPECT_FALSE(other->isShowing.load()) << c.message;
        EXPECT_EQ(spaced(local.player->summary()), c.stopsPlayback ? "stop" : "") << c.message;

        pumpPendingMessages();
        EXPECT_EQ(spaced(messages.messages), c.message);
        // The other patch is both invalidated and hidden, so it reports both changes in that
        // order.
        EXPECT_EQ(spaced(otherMessages.messages), "pmGeneratedDataChanged pmShowingChanged") << c.message;
    }
}

TEST_F(GeneratorModelTest, pageSwitchesStopPlaybackFirstThenPlayWhatThePageShows)
{
    auto* patch = fixture.addPatch("Piano Chords");
    patch->soundName = "Grand Piano";
    juce::MidiMessageSequence notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100));
    notes.addEvent(juce::MidiMessage::noteOff(1, 60).withTimeStamp(96));
    patch->midiFile.addTrack(notes);
    generator().loadChordProgressionFromDataString(chordsText + "^" + chordsText, true);
    pumpPendingMessages(); // accepted: the patch page
    // Its render of the accepted progression: what the patch list plays.
    ASSERT_TRUE(generator().storeRender(*patch, {patch->getMidiFile(), 96, 96, {}}, generator().settingsGeneration));
    generator().setActivePatchModel(patch);
    // The test starts on page 0 with a cleared player. The sound name is spoiled so page 2 is seen
    // to set it again.
    generator().setCurrentPageIndex(0);
    fixture.player->handed.clear();
    fixture.synth.soundName = "something else";
    pumpPendingMessages();

    MessageRecorder messages(generator());
    generator().setCurrentPageIndex(1);
    // Page 1 first stops, then plays the four events of the chord file with loop -1.
    EXPECT_EQ(spaced(fixture.player->summary()), "stop play 4 loop -1") << "the chords, over their whole length";
    EXPECT_EQ(fixture.synth.soundName, "");

    generator().setCurrentPageIndex(2);
    // The patch file holds a note-on and a note-off, 2 events. It loops over 384 ticks, the length
    // of the progression.
    EXPECT_EQ(spaced(fixture.player->summary()), "stop play 4 loop -1 stop play 2 loop 384")
        << "the active patch, looped over the chord progression";
    EXPECT_EQ(fixture.synth.soundName, "Grand Piano");
    EXPECT_EQ(fixture.synth.loadedSounds[fixture.synth.loadedSounds.size() - 1], "Grand Piano");

    // Re-selecting page 2 hands nothing new. Pages 3 and -1 are ignored. Page 0 only stops.
    generator().setCurrentPageIndex(2);
    generator().setCurrentPageIndex(3);
    generator().setCurrentPageIndex(-1);
    generator().setCurrentPageIndex(0);
    EXPECT_EQ(spaced(fixture.player->summary()), "stop play 4 loop -1 stop play 2 loop 384 stop")
        << "the current page keeps playing; pages outside 0 to 2 are ignored";

    pumpPendingMessages();
    // Three page changes send gmPageIndex, but only pages 1 and 2 send gmSetMidiFileForDawPlay;
    // the stop on page 0 sends none.
    EXPECT_EQ(spaced(messages.messages),
              "gmSetMidiFileForDawPlay gmPageIndex gmSetMidiFileForDawPlay gmPageIndex gmPageIndex");

    // In sine mode the sound name is stored but nothing is loaded.
    fixture.synth.mode = PreviewSynthSeam::modeSine;
    fixture.synth.loadedSounds.clear();
    generator().setMidiFileForDawPlay(patch->midiFile, 0, "Nylon Guitar");
    EXPECT_EQ(fixture.synth.soundName, "Nylon Guitar");
    EXPECT_TRUE(fixture.synth.loadedSounds.isEmpty());
}

TEST_F(GeneratorModelTest, chordProgressionMessagesLeadToReviewAndPatchPages)
{
    auto* active = fixture.addPatch("Active");
    auto* other = fixture.addPatch("Other");
    generator().setActivePatchModel(active);

    // With the flag false, the loaded progression opens page 1 for review instead of going to the
    // patch page.
    generator().loadChordProgressionFromDataString(chordsText + "^" + chordsText, false);
    pumpPendingMessages();
    EXPECT_EQ(generator().currentPageIndex, 1);
    EXPECT_TRUE(other->isDataGenerated.load()) << "reviewing changes no patch";

    // Accepting the transformed progression leads to page 2. It invalidates every patch and leaves
    // only the active one showing.
    generator().chordProgressionModel.transformedChordProgressionIsOK();
    pumpPendingMessages();
    EXPECT_EQ(generator().currentPageIndex, 2);
    EXPECT_FALSE(active->isDataGenerated.load());
    EXPECT_FALSE(other->isDataGenerated.load());
    EXPECT_TRUE(active->isShowing.load());
    EXPECT_FALSE(other->isShowing.load());

    MessageRecorder messages(generator());
    // These chord progression messages are ignored by the generator: no page change and no
    // message.
    generator().chordProgressionModel.sendActionMessage("cpmInit");
    generator().chordProgressionModel.sendActionMessage("cpmSomethingElse");
    pumpPendingMessages();
    EXPECT_EQ(generator().currentPageIndex, 2);
    EXPECT_TRUE(messages.messages.isEmpty());

    generator().signalThatUiOpens();
    pumpPendingMessages();
    EXPECT_EQ(spaced(messages.messages), "gmScrollToCurrentPatchIfPossible");
}

TEST_F(GeneratorModelTest, stateRoundTripsIntoAFreshInstance)
{
    auto* patch = fixture.addPatch("Warm Pad");
    generator().loadChordProgressionFromDataString(chordsText + "^" + chordsText, true);
    pumpPendingMessages();
    generator().setActivePatchModel(patch);
    generator().setSwing(0.62);
    generator().setSwingType(8);
    generator().setOctaveShift(-2);
    generator().setSearchString("warm");
    // The output gain is read from the synthesizer when the state is saved.
    fixture.synth.gain = 0.25f;

    const auto state = generator().getXmlFromModel();
    ASSERT_EQ(state->getTagName(), "Generator");
    const auto* general = state->getChildByName("general");
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->getStringAttribute("currentPageIndex"), "2");
    EXPECT_EQ(general->getStringAttribute("scaleNoteJumpArray"), "0212212");
    EXPECT_EQ(general->getStringAttribute("activePatchModelName"), "Warm Pad");
    EXPECT_EQ(general->getDoubleAttribute("outputGain"), 0.25);
    ASSERT_NE(state->getChildByName("chordProgression"), nullptr);

    GeneratorFixture other;
    // The active patch is matched by name in the other library.
    auto* otherPatch = other.addPatch("Warm Pad");
    other.generator->setModelFromXml(state.get());
    pumpPendingMessages();
    EXPECT_EQ(other.generator->currentPageIndex, 2);
    EXPECT_EQ(other.generator->swing, 0.62);
    EXPECT_EQ(other.generator->swingType, 8);
    EXPECT_EQ(other.generator->octaveShift, -2);
    EXPECT_EQ(other.generator->searchString, "warm");
    EXPECT_EQ(other.generator->hashCodeForChordsAndScale, generator().hashCodeForChordsAndScale);
    EXPECT_EQ(other.generator->scaleModel.getScaleNameIncludingRoot(), "A Minor");
    EXPECT_EQ(other.generator->activePatchModel.load(), otherPatch);
    EXPECT_EQ(other.synth.gain, 0.25f);
    // Saving the restored model must reproduce the saved XML exactly.
    EXPECT_EQ(other.generator->getXmlFromModel()->toString(), state->toString());
}

TEST_F(GeneratorModelTest, restoringSendsItsMessagesInOrderAndNothingOfTheLoadItself)
{
    struct Case
    {
        int page;
        juce::String messagesAfterDelivery;
        int pageAfterDelivery;
    };
    // Pages 0 and 1 are set directly by the restore. Page 2 arrives only later, through the chord
    // model's acceptance message.
    const std::vector<Case> cases{
        {0, "gmSetModelFromXml", 0},
        {1, "gmSetMidiFileForDawPlay gmPageIndex gmSetModelFromXml", 1},
        // Page 2 is reached through the chord progression model's acceptance message, which
        // filters the patches first. The active patch is filtered out and plays all the same.
        {2, "gmSetModelFromXml gmFilterPatches gmSetMidiFileForDawPlay gmPageIndex", 2},
    };
    for (const auto& c : cases)
    {
        GeneratorFixture local;
        auto* patch = local.addPatch("Pad");
        // Tags of the library (no patch of this one carries them): a restore selects only those.
        local.generator->tagColours["warm"] = 0xffe9325f;
        local.generator->tagColours["dark"] = 0xfff58231;
        const auto state = stateWith(
            [&](juce::XmlElement& general)
            {
                general.setAttribute("currentPageIndex", c.page);
                general.setAttribute("activePatchModelName", "Pad");
                // This list becomes "warm dark". The unknown "gone", the repeated "warm" and the
                // empty trailing piece are dropped, and the first-seen order is kept.
                general.setAttribute("selectedTags", "warm|gone|dark|warm|");
            });
        local.generator->setModelFromXml(state.get());
        // Before delivery only page 1 is reached. Page 2 waits for the acceptance message, so
        // cases 0 and 2 read 0 here.
        EXPECT_EQ(local.generator->currentPageIndex, c.page == 1 ? 1 : 0) << c.page;
        pumpPendingMessages();

        MessageRecorder messages(*local.generator);
        MessageRecorder patchMessages(*patch);
        MessageRecorder chordMessages(local.generator->chordProgressionModel);
        // The first restore's messages are already delivered, so the recorders see only those of
        // this second restore.
        local.generator->setModelFromXml(state.get());
        pumpPendingMessages();
        EXPECT_EQ(local.generator->currentPageIndex, c.pageAfterDelivery) << c.page;
        EXPECT_EQ(spaced(messages.messages), c.messagesAfterDelivery) << c.page;
        EXPECT_EQ(spaced(patchMessages.messages), "") << c.page;
        // The restore loads the chord progression without its own restore message.
        EXPECT_FALSE(chordMessages.messages.contains("cpmSetModelFromXml")) << c.page;
        EXPECT_EQ(spaced(local.generator->selectedTags), "warm dark") << c.page;
        EXPECT_EQ(local.generator->activePatchModel.load(), patch) << c.page;
        EXPECT_TRUE(patch->isShowing.load()) << c.page;
        // The selected tags filter the untagged patch out; the restore renders it as the active
        // patch all the same.
        EXPECT_FALSE(patch->isCurrentlyAvailable.load()) << c.page;
        EXPECT_TRUE(patch->isDataGenerated.load()) << c.page;
    }
}

TEST_F(GeneratorModelTest, aForeignRootChangesNothingAndSendsNothing)
{
    generator().setSwing(0.7);
    pumpPendingMessages();
    fixture.player->handed.clear();
    const auto before = generator().getXmlFromModel()->toString();
    MessageRecorder messages(generator());

    // A root tag other than "Generator" is ignored, and so is nullptr below.
    juce::XmlElement foreign("Morvantic");
    foreign.createNewChildElement("general")->setAttribute("swing", 0.1);
    generator().setModelFromXml(&foreign);
    generator().setModelFromXml(nullptr);

    pumpPendingMessages();
    EXPECT_EQ(generator().getXmlFromModel()->toString(), before);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(fixture.player->handed.empty());

    // The tag is compared ignoring case.
    juce::XmlElement lower("generator");
    // The "general" child name is also accepted in another case.
    lower.createNewChildElement("GENERAL")->setAttribute("swing", 0.1);
    generator().setModelFromXml(&lower);
    EXPECT_EQ(generator().swing, 0.1);
}

TEST_F(GeneratorModelTest, garbageValuesRestoreBounded)
{
    struct Case
    {
        const char* attribute;
        juce::String value;
        std::function<bool(const GeneratorModel&)> holds;
    };
    // A bpm of 0, 19.9, NaN or 1e308 falls back to 120, while 999 and 87.5 are kept. Swing, octave
    // shift and output gain are clamped. A swing type of 12 becomes 16, and out-of-range pages and
    // roots become 0. Scale number 18 is rejected, leaving the 2 that earlier cases restored,
    // while "x" reads as 0 and is accepted.
    const std::vector<Case> cases{
        {"bpm", "0", [](auto& g) { return g.bpm == 120.0; }},
        {"bpm", "1e308", [](auto& g) { return g.bpm == 120.0; }},
        {"bpm", "nan", [](auto& g) { return g.bpm == 120.0; }},
        {"bpm", "19.9", [](auto& g) { return g.bpm == 120.0; }},
        {"bpm", "999", [](auto& g) { return g.bpm == 999.0; }},
        {"bpm", "87.5", [](auto& g) { return g.bpm == 87.5; }},
        {"swing", "7", [](auto& g) { return g.swing == 1.0; }},
        {"swing", "-3", [](auto& g) { return g.swing == 0.0; }},
        {"swing", "inf", [](auto& g) { return g.swing == 1.0 || g.swing == 0.5; }},
        {"swingType", "12", [](auto& g) { return g.swingType == 16; }},
        {"swingType", "8", [](auto& g) { return g.swingType == 8; }},
        {"octaveShift", "99999999999", [](auto& g) { return g.octaveShift == 10; }},
        {"octaveShift", "-11", [](auto& g) { return g.octaveShift == -10; }},
        {"currentPageIndex", "7", [](auto& g) { return g.currentPageIndex == 0; }},
        {"currentPageIndex", "-1", [](auto& g) { return g.currentPageIndex == 0; }},
        {"scaleRootNote", "12", [](auto& g) { return g.scaleModel.getRootNote() == 0; }},
        {"scaleRootNote", "-1", [](auto& g) { return g.scaleModel.getRootNote() == 0; }},
        {"scaleNumber", "18", [](auto& g) { return g.scaleModel.getScaleNumber() == 2; }},
        {"scaleNumber", "x", [](auto& g) { return g.scaleModel.getScaleNumber() == 0; }},
        {"scaleNoteJumpArray", "", [](auto& g) { return g.scaleModel.getScaleNoteJumpArray().size() == 12; }},
        {"outputGain", "3", [](auto& g) { return g.getOutputGainValue() == 1.0f; }},
        {"outputGain", "-0.5", [](auto& g) { return g.getOutputGainValue() == 0.0f; }},
        {"outputGain", "nan", [](auto& g) { return g.getOutputGainValue() == 1.0f; }},
        {"activePatchModelName", "nobody", [](auto& g) { return g.activePatchModel.load() == nullptr; }},
    };
    // With an active patch, every restore renders it and sets the engine's clock.
    generator().setActivePatchModel(fixture.addPatch("Playing"));
    for (const auto& c : cases)
    {
        generator().setModelFromXml(stateWith(
                                        [&](juce::XmlElement& general)
                                        {
                                            // Every case starts from the same scale values, which
                                            // the case's attribute may then overwrite.
                                            general.setAttribute("scaleNumber", 2);
                                            general.setAttribute("scaleNoteJumpArray", "011111111111");
                                            general.setAttribute(c.attribute, c.value);
                                        })
                                        .get());
        EXPECT_TRUE(c.holds(generator())) << c.attribute << "=" << c.value;
        // The restore rendered the active patch with the engine's clock set from the tempo.
        EXPECT_TRUE(std::isfinite(fixture.pluginModel.samplesPerTick) && fixture.pluginModel.samplesPerTick > 27.0)
            << c.attribute << "=" << c.value << ": the engine's clock stays within 999 beats per minute";
    }

    // Without a synthesizer the restored level is kept for the next save.
    generator().setPreviewSynth(nullptr);
    generator().setModelFromXml(
        stateWith([](juce::XmlElement& general) { general.setAttribute("outputGain", 0.3); }).get());
    EXPECT_NEAR(generator().getXmlFromModel()->getChildByName("general")->getDoubleAttribute("outputGain"), 0.3, 1e-6);
}

TEST_F(GeneratorModelTest, soundRulesFromPatchNames)
{
    struct Case
    {
        juce::String rules;
        juce::StringArray expected; // sound names of the patches below, in order
    };
    const juce::StringArray names{"Drum Loop 3", "Big Drums", "Bass", "loop"};
    // Rules match as case-insensitive substrings, all "+" parts required, with empty parts
    // ignored, and the first matching rule wins. A rule without "=" is skipped. An empty condition
    // matches every name. A repeated condition takes the later sound but keeps its first position,
    // so "Big Drums" gets "Third", not "Second".
    const std::vector<Case> cases{
        {"drum+loop = Kit A; drum = Kit B", {"Kit A", "Kit B", "kept", "kept"}},
        {"drum = Kit B; drum+loop = Kit A", {"Kit B", "Kit B", "kept", "kept"}},
        {"no equals sign; loop = Loops", {"Loops", "kept", "kept", "Loops"}},
        {"bass=B;\n = Everything", {"Everything", "Everything", "B", "Everything"}},
        {"DRUM + + LOOP = Kit A", {"Kit A", "kept", "kept", "kept"}},
        {"drum = First; big = Second; drum = Third", {"Third", "Third", "kept", "kept"}},
        {"", {"kept", "kept", "kept", "kept"}},
    };
    for (const auto& c : cases)
    {
        GeneratorFixture local;
        juce::Array<PatchModel*> patches;
        for (const auto& name : names)
        {
            patches.add(local.addPatch(name));
            patches.getLast()->soundName = "kept";
        }
        local.pluginModel.stringSettings.set(GeneratorModel::automaticSoundsVariable, c.rules);
        local.generator->setSoundNamesFromPatchNames();
        juce::StringArray got;
        for (auto* patch : patches)
            got.add(patch->soundName);
        EXPECT_EQ(spaced(got), spaced(c.expected)) << c.rules;
    }

    // The shipped rules: the first matching rule wins.
    GeneratorFixture shipped;
    auto* bassFocus = shipped.addPatch("Bass Focus Groove");
    auto* bass = shipped.addPatch("Walking Bass");
    auto* strings = shipped.addPatch("Strings Chords");
    shipped.generator->setSoundNamesFromPatchNames();
    EXPECT_EQ(bassFocus->soundName, "Grand Piano");
    EXPECT_EQ(bass->soundName, "Synth Bass 1f");
    EXPECT_EQ(strings->soundName, "jRhodes3a-looped_2");
}

TEST_F(GeneratorModelTest, theFirstStartExampleLoadsTheFactoryChordsForReview)
{
    FakeFirstStartDialog firstStart;
    firstStart.userAction = FakeFirstStartDialog::pressExample;
    ASSERT_TRUE(fixture.pluginModel.getExampleChordProgressionFile().existsAsFile())
        << "installed with the factory content";

    // Marking the boarding instructions pending makes the UI opening show the first-start dialog,
    // which presses "example".
    fixture.pluginModel.boardingInstructionsPending = true;
    fixture.pluginModel.theUiOpensAndIsVisibleNow();
    pumpPendingMessages();

    ASSERT_EQ(firstStart.shown.size(), 1u);
    EXPECT_TRUE(firstStart.shown[0].offerExample);
    EXPECT_EQ(generator().currentPageIndex, GeneratorModel::pageReview);
    EXPECT_EQ(generator().scaleModel.getScaleNameIncludingRoot(), "A Minor");
    // The loaded progression must equal the example file's trimmed text.
    EXPECT_EQ(generator().chordProgressionModel.getChordProgressionDataString(),
              fixture.pluginModel.getExampleChordProgressionFile().loadFileAsString().trim());
    ASSERT_FALSE(fixture.player->handed.empty());
    // The review page plays the progression over its whole length.
    EXPECT_EQ(fixture.player->handed.back().loopLength, -1);
}

TEST(GeneratorWithThePreviewSynthesizer, playsWithTheSoundOfThePatchAndKeepsTheLevelInItsState)
{
    PluginModel model(realPreviewSynth());
    auto& synth = previewSynthOf(model);
    auto* generator = GeneratorModel::of(model);
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(generator->previewSynth, &synth);
    ASSERT_EQ(synth.getMode(), PreviewSynthSeam::modeSoundFont) << "the factory content brings a SoundFont";

    // A sound without a SoundFont falls back to the installed "Grand Piano".
    generator->setMidiFileForDawPlay(juce::MidiFile(), 384, "No Such Sound");
    EXPECT_EQ(synth.getMode(), PreviewSynthSeam::modeSoundFont);
    EXPECT_EQ(synth.getSoundName(), "Grand Piano");

    auto state = generator->getXmlFromModel();
    state->getChildByName("general")->setAttribute("outputGain", 0.4);
    // A restored output gain reaches the real synthesizer and is read back from it on the next
    // save.
    generator->setModelFromXml(state.get());
    EXPECT_FLOAT_EQ(synth.getOutputGain(), 0.4f);
    EXPECT_NEAR(generator->getXmlFromModel()->getChildByName("general")->getDoubleAttribute("outputGain"), 0.4, 1e-6);
}
