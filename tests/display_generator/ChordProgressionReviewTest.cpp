// The chord progression review view: the display's note range and bars, accepting with the chord
// hash and the filing into the recent folder, going back, and the suggested scales menu.

#include "GeneratorScreensFixture.h"
#include "generator/ChordProgressionFiles.h"
#include "ui/ChordProgressionEditComponent.h"

using namespace testing_support;

namespace
{
    // The 900 by 510 size fixes the layout checked later: the display is 870 wide, leaving 15
    // pixels at each side.
    struct ReviewFixture : GeneratorScreensFixture
    {
        ReviewFixture()
        {
            review = std::make_unique<ChordProgressionEditComponent>(model);
            review->setSize(900, 510);
        }

        void loadForReview(const std::vector<std::vector<int>>& chordNotes, int root = 2, int scale = 1)
        {
            // Unlike the display fixture, nothing sets the display's range or bars here; the
            // review component is expected to derive them from the loaded progression.
            chords().loadChordProgressionFromDataString(cpsText(chordNotes, root, scale), false);
            pumpPendingMessages();
        }

        juce::File recentFolder() const { return LoadSave::lastChordProgressionsDirectoryShared(); }

        std::unique_ptr<ChordProgressionEditComponent> review;
    };

    // A plain copy of a popup item's id, text, separator flag and enabled flag, so a whole menu
    // can be compared in one expectation.
    struct MenuItem
    {
        int id;
        juce::String text;
        bool separator, enabled;
        bool operator==(const MenuItem& o) const
        {
            return id == o.id && text == o.text && separator == o.separator && enabled == o.enabled;
        }
    };

    std::vector<MenuItem> itemsOf(const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;
        // The iterator is not recursive, so submenu contents are not included.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back({item.itemID, item.text, item.isSeparator, item.isEnabled});
        }
        return items;
    }
}

TEST(ChordProgressionReview, noteRangeIsWholeOctavesAroundTheNotes)
{
    const struct
    {
        const char* name;
        int lowest, highest;
        int from, to;
    } cases[] = {
        {"no notes", 127, 0, 36, 60}, {"only the note 127", 127, 127, 36, 60},
        {"40 to 67", 40, 67, 36, 72}, {"48 to 59", 48, 59, 48, 60},
        {"only 48", 48, 48, 48, 60},  {"on octave bounds", 36, 72, 36, 72},
        {"0 to 11", 0, 11, 0, 12},
    };
    for (const auto& c : cases)
    {
        const auto range = ChordProgressionEditComponent::noteRangeFor(c.lowest, c.highest);
        EXPECT_EQ(range.getStart(), c.from) << c.name;
        EXPECT_EQ(range.getEnd(), c.to) << c.name;
    }
}

TEST(ChordProgressionReview, barsCoverTheLastEvent)
{
    const struct
    {
        double lastTick;
        int numerator, denominator, bars;
    } cases[] = {
        {0, 4, 4, 1},    {384, 4, 4, 1}, {385, 4, 4, 2}, {1536, 4, 4, 4},
        {1537, 4, 4, 5}, {576, 3, 4, 2}, {288, 3, 4, 1}, {1152, 6, 8, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChordProgressionEditComponent::numberOfBarsFor(c.lastTick, c.numerator, c.denominator), c.bars)
            << c.lastTick << " in " << c.numerator << "/" << c.denominator;
}

TEST_F(ReviewFixture, theDisplayGetsTheProgressionsBarsRangeAndCursor)
{
    loadForReview({{40, 52, 55}, {45, 57, 67}, {43, 50, 55}, {41, 48, 57}});
    auto& display = review->chordProgressionDisplay;
    EXPECT_EQ(display.numberOfBars, 4);
    EXPECT_EQ(display.lowestNote, ChordProgressionEditComponent::noteRangeFor(chords().midiFileSequence).getStart());
    EXPECT_EQ(display.highestNote, ChordProgressionEditComponent::noteRangeFor(chords().midiFileSequence).getEnd());
    // The display polls the player on a 75 ms timer while the review is shown.
    EXPECT_TRUE(display.isTimerRunning());
    EXPECT_EQ(display.getTimerInterval(), 75);

    EXPECT_EQ(review->chordProgressionDisplay.getBounds(), juce::Rectangle<int>(15, 20, 870, 422));
    EXPECT_EQ(review->okButton.getBounds(), juce::Rectangle<int>(780, 460, 105, 30));
    EXPECT_EQ(review->loadOtherChordsButton.getBounds(), juce::Rectangle<int>(628, 460, 145, 30));
    EXPECT_EQ(review->scaleChooser.getBounds(), juce::Rectangle<int>(235, 460, 200, 30));

    // Only a new progression takes the cursor away.
    display.cursorPosition = 0.5;
    // A partial update keeps the cursor; only a full update resets it to -1.
    chords().sendActionMessage(ChordProgressionModel::updatePartialMessage);
    pumpPendingMessages();
    EXPECT_EQ(display.cursorPosition, 0.5);
    chords().sendActionMessage(ChordProgressionModel::updateMessage);
    pumpPendingMessages();
    EXPECT_EQ(display.cursorPosition, -1.0);

    // The scale boxes follow the generator's scale.
    generator->scaleModel.setFromScaleString("E Dorian");
    review->setDisplayFromModel({});
    EXPECT_EQ(review->scaleChooser.rootNoteBox.getText(), "E");
    EXPECT_EQ(review->scaleChooser.scaleBox.getText(), "Dorian");
}

TEST_F(ReviewFixture, acceptingSetsTheHashShowsThePatchesAndFilesOnce)
{
    loadForReview({{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}});
    generator->scaleModel.setFromScaleString("D Minor");
    const auto text = chords().getChordProgressionDataString();
    // In a juce::Time the month counts from zero, so month 4 is May, which is why the file names
    // begin with 2021-05-23.
    const juce::Time at(2021, 4, 23, 14, 5, 0, 0, true);

    review->chordProgressionDisplay.cursorPosition = 0.5;
    // Accepting stops the display timer and clears the cursor at once. The hash, the page change
    // and the filing are checked after the pending messages have been delivered.
    review->acceptChordProgression(at);
    EXPECT_FALSE(review->chordProgressionDisplay.isTimerRunning());
    EXPECT_EQ(review->chordProgressionDisplay.cursorPosition, -1.0);
    pumpPendingMessages();
    EXPECT_EQ(generator->hashCodeForChordsAndScale.load(), ChordProgressionFiles::getChordHash(text));
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pagePatches);
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions(),
              juce::StringArray("2021-05-23 14##05 D Minor (4 chords).cps"));
    EXPECT_EQ(recentFolder().getChildFile("2021-05-23 14##05 D Minor (4 chords).cps").loadFileAsString(), text);

    // The same progression again a minute later: already the newest file.
    generator->setCurrentPageIndex(GeneratorModel::pageReview);
    review->acceptChordProgression(at + juce::RelativeTime::minutes(1));
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions().size(), 1);

    // One chord.
    loadForReview({{50, 53, 57}});
    // Two minutes later, with a single chord, the file name uses 07 for the minute and the
    // singular "chord".
    review->acceptChordProgression(at + juce::RelativeTime::minutes(2));
    EXPECT_TRUE(recentFolder().getChildFile("2021-05-23 14##07 D Minor (1 chord).cps").existsAsFile());

    // Without the recent folder accepting still works.
    recentFolder().deleteRecursively();
    loadForReview({{48, 52, 55}});
    review->acceptChordProgression(at);
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pagePatches);
}

TEST_F(ReviewFixture, anUnchangedProgressionFromThePatchPageOnlyReturns)
{
    loadForReview({{50, 53, 57}, {46, 50, 53}});
    review->acceptChordProgression(juce::Time(2021, 4, 23, 14, 5, 0, 0, true));
    pumpPendingMessages();
    const auto hash = generator->hashCodeForChordsAndScale.load();
    const auto filed = ChordProgressionModel::getListOfLastChordProgressions();

    // "Edit chords" on the patch page keeps the text and opens the review page.
    chords().dataStringBeforeEditing = chords().getChordProgressionDataString();
    generator->setHashCodeForChordsAndScale(12345);
    generator->setCurrentPageIndex(GeneratorModel::pageReview);
    MessageRecorder messages(chords());
    review->acceptChordProgression(juce::Time(2021, 4, 23, 15, 0, 0, 0, true));
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pagePatches);
    EXPECT_EQ(generator->hashCodeForChordsAndScale.load(), 12345) << "no new hash";
    EXPECT_EQ(messages.count(ChordProgressionModel::acceptedMessage), 0) << "no regeneration";
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions(), filed) << "nothing filed";
    EXPECT_TRUE(chords().dataStringBeforeEditing.isEmpty());
    juce::ignoreUnused(hash);

    // "Load other chords" forgets the text and returns to the chooser.
    chords().dataStringBeforeEditing = "something";
    review->loadOtherChords();
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose);
    EXPECT_TRUE(chords().dataStringBeforeEditing.isEmpty());
}

TEST_F(ReviewFixture, suggestedScalesMenuCountsSeparatorsInItsIds)
{
    juce::PopupMenu menu;
    // Ids are one-based positions in the entry list, separators included: F Major is the third
    // entry, so its id is 3, and the separator takes up id 2 while carrying id 0 itself. An empty
    // list gives one disabled placeholder with id 1.
    ChordProgressionEditComponent::fillSuggestedScalesMenu(menu, {"D Minor", "---", "F Major"});
    EXPECT_EQ(itemsOf(menu),
              (std::vector<MenuItem>{{1, "D Minor", false, true}, {0, "", true, true}, {3, "F Major", false, true}}));

    juce::PopupMenu empty;
    ChordProgressionEditComponent::fillSuggestedScalesMenu(empty, {});
    EXPECT_EQ(itemsOf(empty), (std::vector<MenuItem>{{1, "No suggestions available.", false, false}}));

    const juce::StringArray entries{"D Minor", "---", "F Major"};
    // Id 3 selects entries[2]. The ids 0, 2 (the separator), 4 (past the end) and -1 select
    // nothing, so the scale stays F Major.
    review->applySuggestedScale(entries, 3);
    EXPECT_EQ(generator->scaleModel.getScaleNameIncludingRoot(), "F Major");
    for (int ignored : {0, 2, 4, -1})
    {
        review->applySuggestedScale(entries, ignored);
        EXPECT_EQ(generator->scaleModel.getScaleNameIncludingRoot(), "F Major") << ignored;
    }

    // The model's own suggestions for a D minor progression reach the menu in its order.
    loadForReview({{50, 53, 57}, {46, 50, 53}, {45, 49, 52}});
    // The model's own suggestions reach the menu in their order, so the first menu text is the
    // first suggestion.
    const auto suggestions = chords().getSuggestedScaleNamesForChordProgression(nullptr);
    ASSERT_FALSE(suggestions.isEmpty());
    juce::PopupMenu real;
    ChordProgressionEditComponent::fillSuggestedScalesMenu(real, suggestions);
    EXPECT_EQ(itemsOf(real).front().text, suggestions[0]);
}
