// The chord-transforming sub-project in its own product: parameters, generation over the
// authored concept files, effects selection, hooks and the welcome window.

#include "ZantiphonFixture.h"

#include "core/PatternTransformer.h"
#include "core/Tools.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectZantiphonComponent.h"
#include "support/SubProjectPageInput.h"

#include <juce_cryptography/juce_cryptography.h>

using testing_support::ZantiphonFixture;

// The list is checked by position: four rows of fourteen fields each fill indices 0 to 55 in the
// order top, chords, bottom, extra, and seven page-wide parameters fill 56 to 62. Together they
// give the 63 asserted below.
TEST_F(ZantiphonFixture, parametersFollowTheTablesInTheirOrder)
{
    const auto& list = zantiphon->parameters;
    // The size is asserted rather than expected, so the indexed loops below stop here instead of
    // reading past the end when the count differs.
    ASSERT_EQ(list.size(), 63);
    const juce::StringArray rowFields{"Pattern",
                                      "Velocity",
                                      "Octave",
                                      "Repeat",
                                      "Speed",
                                      "Solo",
                                      "Mute",
                                      "Channel",
                                      "Fx1",
                                      "Fx2",
                                      "OwnPattern",
                                      "Edit",
                                      "InputTransformData",
                                      "InputTransform"};
    // One counter runs through both loops, so the page-wide names must follow the last row field
    // directly.
    int i = 0;
    // Each name is built from a row prefix and a field, e.g. "top" + "Pattern" gives "topPattern"
    // at index 0 and "extra" + "InputTransform" gives "extraInputTransform" at index 55.
    for (const auto* prefix : {"top", "chords", "bottom", "extra"})
        for (const auto& field : rowFields)
            EXPECT_EQ(list[i++]->name, prefix + field);
    for (const auto* name :
         {"operationMode", "arpMode", "tripletize", "globalInputTransformData", "globalInputTransform", "fx1", "fx2"})
        EXPECT_EQ(list[i++]->name, juce::String(name));

    EXPECT_EQ(zantiphon->preferredWidth, 900);
    EXPECT_EQ(zantiphon->preferredHeight, 510);
    EXPECT_TRUE(zantiphon->showOctave && zantiphon->showHeader && zantiphon->showSwing);
    EXPECT_EQ(zantiphon->tonicLayout, 1);
    EXPECT_EQ(zantiphon->getProjectName(), "Zantiphon");
    EXPECT_EQ(zantiphon->chords.pattern.getValue(0), "04s beat");
    EXPECT_EQ(zantiphon->top.pattern.getValue(0), "Nothing");
    EXPECT_EQ(zantiphon->randomizeConditions.size(), 14u);

    // Only the Pattern parameters draw a new seed; the flags "if changed" and "excluded".
    for (auto* parameter : list)
    {
        // Both topPattern and topOwnPattern end in "Pattern", so the second test is what leaves
        // OwnPattern without a new seed. The name is streamed to label any failing parameter.
        EXPECT_EQ(parameter->newSeedOnChange,
                  parameter->name.endsWith("Pattern") && !parameter->name.endsWith("OwnPattern"))
            << parameter->name;
        // Only the Edit and InputTransform suffixes exclude a parameter. For example,
        // "topInputTransformData" ends in "Data", so it stays in the checksum while
        // "topInputTransform" does not.
        const bool excluded = parameter->name.endsWith("Edit") || parameter->name.endsWith("InputTransform");
        EXPECT_EQ(parameter->excludedFromChecksum, excluded) << parameter->name;
    }

    // A fresh page's checksum holds only the parameters counted always.
    juce::String text;
    // The expected checksum text is built in a fixed order: for each row, pattern, velocity,
    // octave, repeat and speed, then operationMode and tripletize. A different order would give a
    // different MD5 even with the same values.
    for (const auto* prefix : {"top", "chords", "bottom", "extra"})
    {
        auto* row = zantiphon->getRow(prefix);
        for (SubProjectParameter* p : std::initializer_list<SubProjectParameter*>{
                 &row->pattern, &row->velocity, &row->octave, &row->repeat, &row->speed})
            text += p->getString(-1);
    }
    text += zantiphon->operationMode.getString(-1) + zantiphon->tripletize.getString(-1);
    // The hash is taken over the UTF-8 bytes of the joined strings and compared as a hex string.
    EXPECT_EQ(zantiphon->getChecksumForParameters(-1), juce::MD5(text.toUTF8()).toHexString());

    // Changing a counted-if-changed parameter changes the checksum; back at its default it does not.
    const auto fresh = zantiphon->getChecksumForParameters(-1);
    // Moving the top row's channel to "5" must enter the checksum text.
    zantiphon->top.channel.setValue("5", -1, false);
    EXPECT_NE(zantiphon->getChecksumForParameters(-1), fresh);
    // Setting it back to "1" must give the fresh checksum again, so "1" acts as the value that
    // leaves the channel out.
    zantiphon->top.channel.setValue("1", -1, false);
    EXPECT_EQ(zantiphon->getChecksumForParameters(-1), fresh);
}

// Each row's combo box must list exactly the concept names found in its data folder, after a
// leading "Nothing".
TEST_F(ZantiphonFixture, patternChoicesListTheConceptFolders)
{
    const auto data = LoadSave::dataDirectory();
    for (const auto& [prefix, folder] : {std::pair{"chords", "chords"}, std::pair{"top", "merged"},
                                         std::pair{"bottom", "merged"}, std::pair{"extra", "merged"}})
    {
        // The chords row reads the "chords" folder, while top, bottom and extra all read "merged".
        auto expected = Tools::getAllConceptNamesForDirectory(data.getChildFile(folder));
        // Requiring more than five names keeps an empty or missing folder from passing, since the
        // box would then hold "Nothing" alone and still match.
        ASSERT_GT(expected.size(), 5) << folder;
        // "Nothing" takes index 0, so the box holds one item more than the folder and every
        // concept sits one place later.
        expected.insert(0, "Nothing");
        auto* box = zantiphon->getRow(prefix)->pattern.comboBox;
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->getNumItems(), expected.size()) << prefix;
        for (int i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(box->getItemText(i), expected[i]);
            // Item ids start at 1, so "Nothing" has id 1 and the concept at index i has id i + 1;
            // JUCE combo boxes do not take id 0.
            EXPECT_EQ(box->getItemId(i), i + 1);
        }
    }
    // The default chords concept and a "Random" concept of every row are among the authored ones.
    EXPECT_TRUE(Tools::getAllConceptNamesForDirectory(data.getChildFile("chords")).contains("04s beat"));
    // Later tests choose "Random" concepts to enable the generate button, so each folder must
    // contain at least one.
    for (const auto* folder : {"chords", "merged"})
    {
        bool hasRandom = false;
        for (const auto& name : Tools::getAllConceptNamesForDirectory(data.getChildFile(folder)))
            hasRandom = hasRandom || name.contains("Random");
        EXPECT_TRUE(hasRandom) << folder;
    }
}

// The octave shift is read per row name, and the generate button's enabled state follows the
// chosen concepts and effects.
TEST_F(ZantiphonFixture, octaveShiftPerRowAndTheGenerateButtonRule)
{
    const struct
    {
        const char* row;
        const char* value;
        int shift;
    } cases[] = {{"chords", "-2", -2}, {"chords", "0", 0},  {"top", "+3", 3}, {"bottom", "-1", -1},
                 {"extra", "+1", 1},   {"extra", "-3", -3}, {"top", "x", 0},  {"Chords", "+2", 0}};
    for (const auto& c : cases)
    {
        // The row is looked up by the lower-cased name, so the "Chords" case still sets the chords
        // row to "+2"; only the query below gets the name as written.
        if (auto* row = zantiphon->getRow(juce::String(c.row).toLowerCase()))
            row->octave.setValue(c.value, -1, false);
        // After the "Chords" case the chords row holds "+2", yet the query by "Chords" returns 0.
        // The top row's "x" also reads as 0.
        EXPECT_EQ(zantiphon->getOctaveShiftForRow(c.row), c.shift) << c.row << " " << c.value;
    }

    auto& button = zantiphon->view->generateButton;
    // The state is recomputed by an explicit call after each change, so the test does not depend
    // on setValue triggering it.
    zantiphon->calculateGenerateButtonActiveState();
    EXPECT_FALSE(button.isEnabled());
    // A "Random" concept on any row is enough to enable the button.
    zantiphon->bottom.pattern.setValue("Bass Random", -1, false);
    zantiphon->calculateGenerateButtonActiveState();
    EXPECT_TRUE(button.isEnabled());
    // The bottom row returns to a non-random concept first, so the enabled state that follows
    // comes from the extra row's effect alone.
    zantiphon->bottom.pattern.setValue("Bass roots", -1, false);
    zantiphon->extra.fx2.setValue("Remove notes (S)", -1, false);
    zantiphon->calculateGenerateButtonActiveState();
    EXPECT_TRUE(button.isEnabled());
    // With every row back to non-random concepts and no effect, the button is disabled again.
    zantiphon->extra.fx2.setValue("Nothing", -1, false);
    zantiphon->calculateGenerateButtonActiveState();
    EXPECT_FALSE(button.isEnabled());
}

// Building the fixture must have generated all pages and left page 0 shown.
TEST_F(ZantiphonFixture, constructionGeneratesEveryPageFromTheAuthoredConcepts)
{
    for (int page = 0; page < PluginModel::numberOfPages; ++page)
        EXPECT_TRUE(model->getPage(page)->subProjectGeneratedDataBefore) << page;
    EXPECT_EQ(model->getCurrentPageNumber(), 0);
    // The default "04s beat" concept: one full-chord pattern on the page.
    const auto patterns = activePatternStrings();
    ASSERT_EQ(patterns.size(), 1);
    // Every variant plays the chord on each beat of one bar.
    const auto steps = juce::StringArray::fromTokens(patterns[0], "|", "");
    ASSERT_EQ(steps.size(), 16);
    // Steps 0, 4, 8 and 12 are the beats, and each must start a note ("0").
    for (int beat = 0; beat < 16; beat += 4)
        EXPECT_TRUE(steps[beat].startsWith("0")) << patterns[0];
    // A page whose stored checksum equals the one computed from its parameters is up to date with
    // them.
    EXPECT_EQ(zantiphon->getChecksumForPage(0), zantiphon->getChecksumForParameters(0));
}

TEST_F(ZantiphonFixture, theSameSeedGivesIdenticalPagesAndANewVariationDiffers)
{
    // Random concepts and a randomizing page effect make the result depend on the seed.
    choose(zantiphon->chords.pattern, "Random chords");
    choose(zantiphon->top.pattern, "Melody Random");
    choose(zantiphon->bottom.pattern, "Bass Random");
    choose(zantiphon->fx1, "Non-chords: Randomize velocity (M)");
    zantiphon->generate();
    const auto first = activePatternStrings();
    const int seed = zantiphon->getSeedForPage(0);

    // A second generate with the stored seed must reproduce the patterns exactly and leave rndSeed
    // on the page's seed.
    zantiphon->generate();
    EXPECT_EQ(activePatternStrings(), first);
    EXPECT_EQ(zantiphon->rndSeed, seed);

    // The button draws new seeds; over a few presses the page changes.
    bool changed = false;
    // Up to five presses are allowed, stopping at the first that changes the page, so a new seed
    // that happens to give the same patterns does not fail the test.
    for (int press = 0; press < 5 && !changed; ++press)
    {
        zantiphon->view->generateButton.triggerClick();
        // Runs the click's queued work before the patterns are read.
        testing_support::pumpPendingMessages();
        changed = activePatternStrings() != first;
    }
    EXPECT_TRUE(changed);
    EXPECT_NE(zantiphon->getSeedForPage(0), seed);
}

// Each case passes an effect number, a label and a row-or-page flag, and checks whether "Remove
// note stops" reached the pattern.
TEST_F(ZantiphonFixture, applyFxReadsTheRowOrThePageEffect)
{
    zantiphon->top.fx1.setValue("Remove note stops", -1, false);
    zantiphon->bottom.fx2.setValue("Remove note stops", -1, false);
    // The page's fx1 carries a "Non-chords:" prefix while its fx2 has none. The cases with
    // rowEffect false depend on this difference.
    zantiphon->fx1.setValue("Non-chords: Remove note stops", -1, false);
    zantiphon->fx2.setValue("Remove note stops", -1, false);

    const struct
    {
        int effect;
        const char* label;
        bool rowEffect;
        bool removesStops;
    } cases[] = {
        {1, "Top", true, true},     {2, "Top", true, false},      {3, "Bottom", true, true},
        {0, "Bass", true, true},    {1, "Bass", true, false},     {1, "Chords", true, false},
        {1, "Melody", true, false}, {1, "Chords", false, false},  {1, "Extra", false, true},
        {2, "Chords", false, true}, {7, "Anything", false, true},
    };
    for (const auto& c : cases)
    {
        // A fresh pattern per case keeps effects from accumulating. Removing stops turns each "#"
        // into "-", so "0|#|1|#" becomes "0|-|1|-".
        PatternModel pattern("0|#|1|#", model.get());
        pattern.setActive(1, true);
        PatternTransformer transformer(model.get(), &pattern, 3);
        zantiphon->applyFx(c.effect, c.label, &transformer, c.rowEffect);
        EXPECT_EQ(pattern.getPatternString(), c.removesStops ? "0|-|1|-" : "0|#|1|#")
            << c.effect << " " << c.label << " " << c.rowEffect;
    }
}

// Announcing a preset load keeps the current channels only when the loaded state leaves every row
// on channel 1. Host restores and failed loads take the channels as stored.
TEST_F(ZantiphonFixture, channelsSurviveAPresetThatLeavesEveryRowOnChannelOne)
{
    const auto setChannels = [this](const juce::StringArray& channels)
    {
        int i = 0;
        for (auto* prefix : {"top", "chords", "bottom", "extra"})
            zantiphon->getRow(prefix)->channel.setValue(channels[i++], -1, false);
    };
    const auto channels = [this]
    {
        juce::StringArray result;
        for (auto* prefix : {"top", "chords", "bottom", "extra"})
            result.add(zantiphon->getRow(prefix)->channel.getValue(-1));
        return result;
    };

    setChannels({"1", "1", "1", "1"});
    // Each snapshot records the shown page with the channels set just before it.
    const auto allOnOne = model->loadSave->getXmlForPageModel(&currentPage(), 0, true);
    setChannels({"1", "1", "1", "4"});
    const auto extraOnFour = model->loadSave->getXmlForPageModel(&currentPage(), 0, true);

    setChannels({"3", "1", "2", "10"});
    // Once a preset load is announced, the all-ones state keeps the current channels 3, 1, 2 and
    // 10.
    zantiphon->callBeforePresetLoad();
    ASSERT_TRUE(model->loadSave->setPageModelFromXml(&currentPage(), *allOnOne, false, true));
    EXPECT_EQ(channels(), juce::StringArray({"3", "1", "2", "10"}));

    // The flag is announced again because the state with extra on 4 has a non-default channel, so
    // all four channels come from the state.
    zantiphon->callBeforePresetLoad();
    ASSERT_TRUE(model->loadSave->setPageModelFromXml(&currentPage(), *extraOnFour, false, true));
    EXPECT_EQ(channels(), juce::StringArray({"1", "1", "1", "4"}));

    // A host restore (no preset load announced) takes the channels as stored.
    setChannels({"3", "1", "2", "10"});
    // Without callBeforePresetLoad, the same all-ones state overwrites the channels.
    ASSERT_TRUE(model->loadSave->setPageModelFromXml(&currentPage(), *allOnOne, false, true));
    EXPECT_EQ(channels(), juce::StringArray({"1", "1", "1", "1"}));

    // A preset load that fails before the sub-project's state is read does not leave the flag
    // set for the next restore.
    setChannels({"3", "1", "2", "10"});
    zantiphon->callBeforePresetLoad();
    // An element not named as a page fails to load, so the sub-project's state is never read.
    juce::XmlElement foreign("notAPage");
    EXPECT_FALSE(model->loadSave->setPageModelFromXml(&currentPage(), foreign, false, true));
    // The flag is checked only after pending messages have run.
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(zantiphon->presetLoadUnderway);
    // Had the flag stayed set, this restore would have kept 3, 1, 2 and 10 instead of the stored
    // ones.
    ASSERT_TRUE(model->loadSave->setPageModelFromXml(&currentPage(), *allOnOne, false, true));
    EXPECT_EQ(channels(), juce::StringArray({"1", "1", "1", "1"}));
}

// The MultiPlay effect on the chords row hides only that row's repeat control, and choosing
// "Nothing" shows it again.
TEST_F(ZantiphonFixture, multiPlayHidesTheChordsRepeatButton)
{
    auto* repeat = zantiphon->chords.repeat.control;
    ASSERT_NE(repeat, nullptr);
    EXPECT_TRUE(repeat->isVisible());
    choose(zantiphon->chords.fx2, "Make it MultiPlay (no repeat)");
    // The visibility change arrives through the message loop, so the test pumps until it appears.
    testing_support::pumpMessagesUntil([&] { return !repeat->isVisible(); });
    EXPECT_FALSE(repeat->isVisible());
    EXPECT_TRUE(zantiphon->top.repeat.control->isVisible());
    choose(zantiphon->chords.fx2, "Nothing");
    testing_support::pumpMessagesUntil([&] { return repeat->isVisible(); });
    EXPECT_TRUE(repeat->isVisible());
}

// Each text is loaded into every parameter, and an empty fault report is required. "1e999"
// overflows a double to infinity, so it joins "inf" and "-inf" as a non-finite case.
TEST_F(ZantiphonFixture, numbersThatAreNotFiniteReadAsTheirDefaults)
{
    for (const char* text : {"nan", "inf", "-inf", "1e999"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(testing_support::faultsAfterLoadingEveryParameterAs(*model, *zantiphon, text), "");
    }
}

TEST_F(ZantiphonFixture, theWelcomeWindowShowsOncePerUser)
{
    juce::Array<juce::URL> opened;
    // Opened URLs are recorded instead of passed on, so the test can inspect the page without a
    // browser.
    zantiphon->openWebPage = [&](const juce::URL& url) { opened.add(url); };
    const auto marker = LoadSave::settingsDirectory().getChildFile("instructionsShown.dat");
    // The marker must be absent at the start, or the dialog would be suppressed and the test would
    // not be measuring the first showing.
    ASSERT_FALSE(marker.exists());

    zantiphon->showBoardingInstructions();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, "Welcome!");
    EXPECT_EQ(dialogs.questions[0].buttons, juce::StringArray("Watch quickstart tutorial", "Cancel"));
    EXPECT_TRUE(dialogs.questions[0].message.startsWith("Zantiphon is a flexible and powerful songwriting engine.\n"));
    EXPECT_TRUE(dialogs.questions[0].message.endsWith("create your own chord transformers."));
    // The quick-start page that came with the factory content, opened from the product folder.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].getScheme(), "file");
    const auto page = opened[0].getLocalFile();
    EXPECT_EQ(page, LoadSave::baseDirectory().getChildFile("help/quickstart.html"));
    EXPECT_TRUE(page.existsAsFile());
    EXPECT_TRUE(page.loadFileAsString().contains("<title>Zantiphon: quick start</title>"));
    // The page must contain no "://", so it refers to no web address.
    EXPECT_FALSE(page.loadFileAsString().contains("://")) << "a web address";
    EXPECT_TRUE(marker.existsAsFile());

    // Not again in this instance, nor in a new one once the marker exists.
    zantiphon->showBoardingInstructions();
    // Clearing the in-instance flag behaves like a new instance, so the marker file alone must now
    // suppress the dialog.
    zantiphon->boardingInstructionsShown = false;
    zantiphon->showBoardingInstructions();
    EXPECT_EQ(dialogs.questions.size(), 1u);

    // "Cancel" opens nothing.
    ASSERT_TRUE(marker.deleteFile());
    zantiphon->boardingInstructionsShown = false;
    // Answer 1 is the index of "Cancel" in the dialog's buttons.
    dialogs.answers.push_back(1);
    zantiphon->showBoardingInstructions();
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ZantiphonFixture, aStateSavedRightAfterAConceptChangeRestoresAsThePageTheInstanceShows)
{
    // The shown page filled by hand, then the chords row's concept changed just before the host
    // saves, no window open: the page the state holds, the page the saving instance shows once
    // its messages have arrived and the page a new instance restores are one and the same.
    const auto patternsOf = [](PluginModel& instance)
    {
        juce::StringArray patterns;
        for (auto* pattern : instance.getCurrentPage()->getPatternModels())
            patterns.add(juce::String(pattern->active) + ":" + pattern->getPatternString());
        return patterns;
    };
    // Messages are pumped, then pumped until the sub-project's timer stops, then pumped again, so
    // work queued by the timer also runs.
    const auto settle = [](SubProjectZantiphon& sub)
    {
        testing_support::pumpPendingMessages();
        EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return !sub.isTimerRunning(); }));
        testing_support::pumpPendingMessages();
    };

    PentaroAudioProcessor saving;
    auto& savingSub = dynamic_cast<SubProjectZantiphon&>(*saving.pluginModel.subProject);
    constexpr int shownPage = 3;
    saving.pluginModel.setCurrentPageNumber(shownPage, true);
    // Settling after the page switch keeps generation queued by the switch from overwriting the
    // hand-filled patterns.
    settle(savingSub);
    for (auto* pattern : saving.pluginModel.getCurrentPage()->getPatternModels())
    {
        pattern->setActive(1, true);
        // Each pattern gets 255 copies of "1|-|" plus "2|#", which is 512 steps. This content no
        // generated concept is likely to produce, so a later regeneration would show.
        pattern->setFromPatternString(juce::String::repeatedString("1|-|", 255) + "2|#");
    }
    // The concept change is made with true and the state is saved before any message runs, so the
    // saved page may predate the regeneration the change queues.
    savingSub.chords.pattern.setValue("Random chords", -1, true);

    juce::MemoryBlock chunk;
    saving.getStateInformation(chunk);
    // Settling after the save lets the saving instance finish the queued work. shownBySaving is
    // the page it ends up showing.
    settle(savingSub);
    const auto shownBySaving = patternsOf(saving.pluginModel);

    PentaroAudioProcessor restored;
    auto& restoredSub = dynamic_cast<SubProjectZantiphon&>(*restored.pluginModel.subProject);
    // The new instance settles before the restore, so generation queued by its own construction
    // cannot land on the restored page.
    settle(restoredSub);
    restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ(restored.pluginModel.getCurrentPageNumber(), shownPage);
    // held is the page exactly as the restore left it, before any message runs.
    const auto held = patternsOf(restored.pluginModel);
    EXPECT_EQ(restoredSub.chords.pattern.getValue(-1), "Random chords");
    settle(restoredSub);

    EXPECT_EQ(patternsOf(restored.pluginModel), held) << "the restore keeps the page the state holds";
    EXPECT_EQ(patternsOf(restored.pluginModel), shownBySaving) << "the page the saving instance shows";
    // The restored page's stored checksum must match the current parameters, so nothing is pending
    // to regenerate it.
    EXPECT_EQ(restoredSub.getChecksumForPage(shownPage), restoredSub.getChecksumForParameters(-1));
}
