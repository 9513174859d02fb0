/*
 * Checks how LoadSave derives a preset file's tags. generateTags reads a saved page file and
 * returns its stored tags first, then tags computed from the page, then a package tag taken from
 * the folder layout. The fixture builds a plain page at the scratch index, writes it under the
 * presets directory with getXmlForPageModel, and compares the result with plainPageTags. Other
 * tests check that the analysis reuses one scratch page without touching the instance or telling
 * the host, that a TagBrowserDataModel scan stores the same tags for each file, how the package
 * folder is found, and which pages the engine plays.
 */
#include "persistence/LoadSave.h"

#include "app/PluginModel.h"
#include "persistence/TagBrowserDataModel.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include "support/PlainPageTags.h"
#include "support/TestFiles.h"
#include <gtest/gtest.h>

using testing_support::home;
using testing_support::plainPageTags;

/** A plug-in model and a page preset written by its own page writer: trigger type 0, one
    active "Input" pattern of sixteenths whose steps are empty or notes of value 0 with default
    attributes, and inactive patterns of mode 1 or 2. */
class PlainPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.setPatternTriggerType(PageModel::triggerSingleNotes);
        const auto patterns = page.getPatternModels();
        for (int i = 0; i < patterns.size(); ++i)
            patterns[i]->setMode(i % 2 == 0 ? PatternModel::modeInput : PatternModel::modeFullChord);
        patterns[0]->setFromPatternString("0|-|0|-|-|0|-|-");
        patterns[0]->setActive(1, true);
        // Delivers the messages these edits posted before any test starts its own checks.
        testing_support::pumpPendingMessages();
    }

    // Writes the fixture page as XML to a path below the presets directory, making its parent
    // folders first; the returned file is what generateTags then reads.
    juce::File save(const juce::String& pathBelowPresets)
    {
        auto file = LoadSave::presetsDirectory().getChildFile(pathBelowPresets);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        const auto xml = model.loadSave->getXmlForPageModel(&page, 0, false);
        EXPECT_TRUE(file.replaceWithText(xml->toString()));
        return file;
    }

    juce::StringArray tagsOf(const juce::File& file) { return model.loadSave->generateTags(file, ""); }

    // Members are built in declaration order, so the manual clock exists before the model and is
    // destroyed after it.
    testing_support::ManualClock clock;
    PluginModel model;
    // The page sits at the scratch index, outside the twelve pages, so editing it leaves the pages
    // the instance plays alone.
    PageModel page{&model, PageModel::scratchPageIndex};
};

TEST_F(PlainPresetTest, presetFileGivesItsAutomaticTagsThenItsPackageTag)
{
    // A file directly in presets gets no package tag, while one in Alpha, or in a folder inside
    // Alpha, gets Package:Alpha last.
    EXPECT_EQ(tagsOf(save("x.pge")), plainPageTags);

    auto inPackage = plainPageTags;
    inPackage.add("Package:Alpha");
    EXPECT_EQ(tagsOf(save("Alpha/x.pge")), inPackage);
    EXPECT_EQ(tagsOf(save("Alpha/Sub/x.pge")), inPackage);
}

TEST_F(PlainPresetTest, storedTagsComeFirstAsTheyAreStored)
{
    // Stored tags split at commas outside double quotes, keep their spaces and keep empty items,
    // as the expected list shows: " Style:\"Rock, Pop\"" stays whole and "" remains.
    page.setTags("Mood:Dark, Style:\"Rock, Pop\",,Solo");
    auto expected = juce::StringArray({"Mood:Dark", " Style:\"Rock, Pop\"", "", "Solo"});
    expected.addArray(plainPageTags);
    expected.add("Package:Alpha");
    EXPECT_EQ(tagsOf(save("Alpha/x.pge")), expected);

    // Without an active top-level pattern only the stored tags remain, not even the package.
    page.getPatternModels()[0]->setActive(0, true);
    EXPECT_EQ(tagsOf(save("Alpha/y.pge")), juce::StringArray({"Mood:Dark", " Style:\"Rock, Pop\"", "", "Solo"}));
}

TEST_F(PlainPresetTest, fileThatIsNotAPageGivesNoTagsAndKeepsTheLastError)
{
    const auto folder = LoadSave::presetsDirectory().getChildFile("Alpha");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("text.pge").replaceWithText("not xml"));
    ASSERT_TRUE(folder.getChildFile("pattern.pge").replaceWithText("<pattern version=\"1.0\"/>"));
    // A prior error is planted so the loop can show that failed tag reads leave lastErrorMessage
    // as it was.
    model.loadSave->lastErrorMessage = "the user's own load failed";

    // A missing file, a file that is not XML and XML whose root is not a page each give an empty
    // list.
    for (const auto* name : {"missing.pge", "text.pge", "pattern.pge"})
    {
        EXPECT_TRUE(tagsOf(folder.getChildFile(name)).isEmpty()) << name;
        EXPECT_EQ(model.loadSave->lastErrorMessage, "the user's own load failed") << name;
    }
}

TEST_F(PlainPresetTest, analysisUsesOneQuietScratchPageAndLeavesTheInstanceAlone)
{
    page.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_");
    // The chords-sequence trigger makes the first tag differ from the fixture's, so the check
    // below shows that this file was really analysed.
    page.setPatternTriggerType(PageModel::triggerChordsSequence);
    const auto file = save("Alpha/x.pge");
    testing_support::pumpPendingMessages();                       // the messages of the edits above
    clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1000.0); // host notices would count now
    const auto pageZeroPattern = model.getPatternModelForId(model.getPage(0)->patternIDs[0])->getPatternString();
    const int changeNumber = model.internalChangeNumber.load();
    const int patternsBefore = model.getNumberOfPatternModels();

    // Three runs show that repeated analysis reuses one scratch page instead of building a new one
    // each time.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(tagsOf(file)[0], "Trigger:Chords (Sequence)");
    testing_support::pumpPendingMessages(100);

    // The pattern count grows by exactly one page's worth of patterns.
    EXPECT_EQ(model.getNumberOfPatternModels(), patternsBefore + PageModel::patternsPerPage)
        << "one scratch page, built at the first call";
    EXPECT_EQ(model.internalChangeNumber.load(), changeNumber) << "the host hears of no change";
    EXPECT_EQ(model.getPatternModelForId(model.getPage(0)->patternIDs[0])->getPatternString(), pageZeroPattern);
}

TEST_F(PlainPresetTest, scanOfThePresetsFolderStoresTheTagsOfEachPreset)
{
    save("Alpha/x.pge");
    save("y.pge");
    // The database computes tags through the model's own LoadSave, so its tags match those of
    // generateTags.
    TagBrowserDataModel database(model.loadSave.get(), LoadSave::presetsDirectory());

    database.scanBaseDirectoryNonThreaded(nullptr);

    const auto state = database.getDatabase();
    EXPECT_EQ(state->files.size(), 2);
    // Files are keyed by their path relative to the presets directory, and the package tag is
    // again the last tag.
    EXPECT_EQ(state->files["Alpha/x.pge"].tags.getLast(), TagInfo::fromString("Package:Alpha"));
    // The categories come back in alphabetical order.
    EXPECT_EQ(state->categories, juce::StringArray({"Melody", "Package", "Patterns", "Rhythm", "Trigger"}));
    EXPECT_EQ(state->categoryTags["Package"], juce::StringArray("Alpha"));
    EXPECT_EQ(state->categoryTags["Patterns"], juce::StringArray({"One pattern group", "Only melodic"}));
}

TEST(LoadSaveTags, packageTagComesFromTheFolderDirectlyInsideAFolderNamedPresets)
{
    // The lowercase "presets" folder may sit at any depth below home.
    const auto presets = home().getChildFile("somewhere").getChildFile("presets");
    ASSERT_TRUE(presets.getChildFile("Alpha").getChildFile("Sub").getChildFile("Deeper").createDirectory());
    // "Presets" with a capital letter gives no package tag in the Beta cases, so the folder name
    // is matched with case.
    ASSERT_TRUE(home().getChildFile("Presets").getChildFile("Beta").createDirectory());

    const struct
    {
        juce::File file;
        const char* tag;
    } cases[] = {
        {presets.getChildFile("Alpha/x.pge"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub/x.pge"), "Package:Alpha"},
        {presets.getChildFile("x.pge"), ""},
        {presets.getChildFile("Alpha/Sub/Deeper/x.pge"), ""},
        {presets.getChildFile("Alpha"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub"), "Package:Alpha"},
        {presets.getChildFile("Alpha/Sub/Deeper"), ""},
        {presets, ""},
        {presets.getChildFile("Gamma/missing.pge"), "Package:Gamma"},
        {presets.getChildFile("Gamma/Missing"), "Package:Gamma"}, // a missing folder counts as a file
        {home().getChildFile("Presets/Beta/x.pge"), ""},
        {home().getChildFile("Presets/Beta"), ""},
        {juce::File("/x.pge"), ""},
    };
    testing_support::ManualClock clock;
    PluginModel model;
    // Only a folder directly inside presets names the package, and only for itself, a file in it,
    // or a folder or file one level further in; deeper paths, presets itself and paths outside
    // give an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(model.loadSave->getPackageTagStringForFileOrDirectory(c.file), juce::String(c.tag))
            << c.file.getFullPathName();
}

TEST(LoadSaveTags, onlyTheTwelvePagesDriveTheEngine)
{
    testing_support::ManualClock clock;
    PluginModel model;
    for (int number = 0; number < PluginModel::numberOfPages; ++number)
        EXPECT_TRUE(model.getPage(number)->isPlayedByEngine()) << number;
    // Pages built directly at the scratch, clipboard and generator indices must report that the
    // engine does not play them.
    for (int number : {PageModel::scratchPageIndex, PageModel::clipboardPageIndex, PageModel::generatorPatchPageIndex})
        EXPECT_FALSE(PageModel(&model, number).isPlayedByEngine()) << number;
}
