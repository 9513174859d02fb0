/*
 * Tests TagBrowserDataModel, which walks a presets folder, has a fake generator tag each matching
 * preset, and publishes the result as a Database snapshot that getDatabase hands out. It also
 * writes the snapshot to fileData.xml in the folder and reads it back at the first scan. The
 * fixture makes the folder under the home directory. addPreset writes a minimal page with a fixed
 * modification time, because an entry's hashData is that time as text. scan() runs a scan with no
 * job and returns the messages it posted. StoppingJob and StopAtLook are progress jobs that stop a
 * scan after a given number of progress reports or stop checks. The tests cover rescans, removals,
 * the file's exact bytes, size limits, damaged files, a second scan during a running one, key
 * checks, search tags and the plug-in model's own instance.
 */
#include "persistence/TagBrowserDataModel.h"

#include "app/PluginModel.h"
#include "core/FolderWalk.h"
#include "core/ProgressTask.h"
#include "persistence/LoadSave.h"
#include "support/ManualClock.h"

#include "support/FakeTagGenerator.h"
#include "support/LeftTemporaries.h"
#include "support/MessagePump.h"
#include "support/PresetLibrary.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::rawBytes;

using testing_support::FakeTagGenerator;
using testing_support::MessageRecorder;
using testing_support::sortedKeys;

namespace
{
    /** 5 Mar 2021 14:07:09 local time, a whole second. */
    const juce::Time presetTime(2021, 2, 5, 14, 7, 9, 0, true);
    // This is the text formatModificationTime gives for presetTime, as the time test checks. It is
    // therefore the hashData of every preset written with the default time.
    const juce::String presetTimeText = "5 Mar 2021 14:07:09";

    // Turns each TagInfo back into text with toString, so that tags compare as plain strings, for
    // example "Kind:Default".
    juce::StringArray tagTexts(const FileInfo& info)
    {
        juce::StringArray texts;
        for (const auto& tag : info.tags)
            texts.add(tag.toString());
        return texts;
    }

    /** The document the framework writes for `database` as one tree, its elements in the order
        of `keys`. */
    std::string frameworkDocument(const TagBrowserDataModel::Database& database, const juce::StringArray& keys)
    {
        // Builds the expected file with the framework's own XML writer. It uses the same attribute
        // order (fileName, hashData, tags joined by commas), UTF-8 and the model's line wrap
        // length, so a byte comparison shows whether the model writes exactly this document. The
        // element order comes from the caller, normally keysInFile, because the database itself
        // does not fix an order.
        juce::XmlElement root("files");
        for (const auto& key : keys)
        {
            auto* element = root.createNewChildElement("file");
            element->setAttribute("fileName", key);
            element->setAttribute("hashData", database.files[key].hashData);
            element->setAttribute("tags", tagTexts(database.files[key]).joinIntoString(","));
        }
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = TagBrowserDataModel::databaseLineWrapLength;
        return root.toString(format).toStdString();
    }

    // Returns the file's exact bytes, with no text decoding, so that line ends and escapes are
    // compared as written.
    std::string fileText(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(file.loadFileAsData(bytes));
        // An empty block gives an empty string without its data pointer being used.
        return bytes.isEmpty() ? std::string()
                               : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }

    /** The keys of the database file, in its order. */
    juce::StringArray keysInFile(const juce::File& file)
    {
        // Returns an empty list when the file is missing or does not parse. Otherwise it returns
        // the keys in document order, which frameworkDocument needs in order to rebuild the same
        // text.
        juce::StringArray keys;
        if (const auto xml = juce::parseXML(file))
            for (const auto* element : xml->getChildIterator())
                keys.add(element->getStringAttribute("fileName"));
        return keys;
    }

    /** A scan's job that asks to stop once it has let `steps` presets through (the scan reports
        its progress for each preset it goes on to). */
    class StoppingJob : public ProgressTask
    {
    public:
        // The scan calls setProgress once for each preset it goes on to, so the count of calls is
        // the number of presets let through. With steps = 1, shouldExit is false until the first
        // report and true after it, so the scan stops before the second preset.
        explicit StoppingJob(int stepsToAllow) : steps(stepsToAllow) {}
        void setProgress(double) override { ++letThrough; }
        void setStatusMessage(const juce::String&) override {}
        // Checked against the reports so far. A negative step count would stop the scan from its
        // first look, which is why the cases with -1 pass no job at all.
        bool shouldExit() const override { return letThrough >= steps; }

    private:
        const int steps;
        int letThrough = 0;
    };

    /** A scan's job that asks to stop from its `look`-th look at the stop on (counted from 1). */
    class StopAtLook : public ProgressTask
    {
    public:
        explicit StopAtLook(int lookToStopAt) : look(lookToStopAt) {}
        void setProgress(double) override {}
        void setStatusMessage(const juce::String&) override {}
        // Counts the stop checks themselves rather than presets. With look = 2, the first call
        // gives false and every later call gives true. This lets a test stop a scan at a chosen
        // point in reading the database file.
        bool shouldExit() const override { return ++asked >= look; }

    private:
        const int look;
        // mutable because shouldExit is const and still has to count its calls.
        mutable int asked = 0;
    };
}

class TagBrowserDataModelTest : public ::testing::Test
{
protected:
    // Only the empty folder is made here. Each test plants its own presets, so the database starts
    // with nothing to find.
    void SetUp() override { ASSERT_TRUE(base.createDirectory()); }

    // Writes a minimal page and sets its modification time, by default presetTime. That makes the
    // stored hashData predictable: presetTimeText unless another time is given.
    juce::File addPreset(const juce::String& relativePath, juce::Time modified = presetTime)
    {
        auto file = base.getChildFile(relativePath);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText("<page/>"));
        EXPECT_TRUE(file.setLastModificationTime(modified));
        return file;
    }

    std::unique_ptr<TagBrowserDataModel> makeDatabase()
    {
        // Builds a database of the fixture's folder with the fixture's generator. It reads nothing
        // until its first scan or an explicit initFilesFromDatabase.
        return std::make_unique<TagBrowserDataModel>(&generator, base);
    }

    /** A new database that has read the database file (a database reads it at its first scan). */
    std::unique_ptr<TagBrowserDataModel> readDatabase()
    {
        auto database = makeDatabase();
        // Reads the file explicitly, so the result shows what the file holds without any scan.
        database->initFilesFromDatabase();
        return database;
    }

    /** Scans without a window and returns the messages the scan sent. */
    juce::StringArray scan(TagBrowserDataModel& database)
    {
        // The recorder is attached before the scan so that it catches every message posted during
        // it.
        MessageRecorder recorder(database);
        database.scanBaseDirectoryNonThreaded(nullptr);
        // The model posts its messages asynchronously. Pumping them before returning makes the
        // list complete, so an empty list really means nothing was sent.
        testing_support::pumpPendingMessages();
        return recorder.messages;
    }

    // fileData.xml lies in the presets folder itself, which is why the folder listings below count
    // it beside the presets.
    juce::File databaseFile() const { return base.getChildFile("fileData.xml"); }

    const juce::File base = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("presets");
    FakeTagGenerator generator;
};

TEST_F(TagBrowserDataModelTest, firstScanTagsEveryPresetWritesTheDatabaseAndSendsOneMessage)
{
    addPreset("a.pge");
    addPreset("Alpha/b.pge");
    addPreset("Alpha/Sub/c.pge");
    addPreset("Bass.PGE"); // the extension is matched ignoring case
    addPreset("readme.txt");
    // The spaces around the second tag are dropped when stored, as the tag texts checked below
    // show.
    generator.tagsByFileName["a.pge"] = {"Trigger:Single notes", " Patterns:Many pattern groups "};
    auto database = makeDatabase();

    // One "tagDataChange" for the whole scan, not one for each of the four tagged presets.
    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));

    const auto state = database->getDatabase();
    // readme.txt is left out because it does not match the pattern. Keys are paths below the
    // folder with slashes, and in the expected order capitals come before lower case.
    EXPECT_EQ(sortedKeys(*state), juce::StringArray({"Alpha/Sub/c.pge", "Alpha/b.pge", "Bass.PGE", "a.pge"}));
    EXPECT_EQ(generator.calls.load(), 4);
    // The generator receives the model's selection message for every preset it tags.
    EXPECT_EQ(generator.texts,
              juce::StringArray({"newPresetSelected", "newPresetSelected", "newPresetSelected", "newPresetSelected"}));
    const auto a = state->files["a.pge"];
    // hashData holds the preset's modification time as text, not a hash of its contents.
    EXPECT_EQ(a.hashData, presetTimeText);
    EXPECT_EQ(tagTexts(a), juce::StringArray({"Trigger:Single notes", "Patterns:Many pattern groups"}));

    const auto xml = juce::parseXML(databaseFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "files");
    EXPECT_EQ(xml->getNumChildElements(), 4);
    EXPECT_FALSE(database->isScanning());
}

TEST_F(TagBrowserDataModelTest, aScanRemovesTheTemporaryFilesKilledWritesLeftInTheFolderAndNothingElse)
{
    namespace left = testing_support::left_temporaries;
    // Leftovers are planted both at the top and two folders down, to show that removal reaches
    // nested folders.
    left::plant(base);
    left::plant(base.getChildFile("Pack/Sub"));
    addPreset("Pack/Sub/a.pge");
    auto database = makeDatabase();

    scan(*database);

    // At the top, apart from the Pack folder, only what the helper counts as kept remains, plus
    // the database the scan wrote. The helper decides which planted names count as the product's
    // own.
    EXPECT_EQ(left::namesIn(base, {"Pack"}), left::keptAnd({"fileData.xml"}));
    EXPECT_EQ(left::namesIn(base.getChildFile("Pack/Sub")), left::keptAnd({"a.pge"}));
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray({"Pack/Sub/a.pge"}));
}

TEST_F(TagBrowserDataModelTest, aScanRemovesNothingThatALinkLeadsToAndEndsWithLinksToTheWholeMachine)
{
    // A link to another folder of the user's, whose files are named as many programs name their
    // temporary files and were changed an hour ago; links to the whole machine and to its
    // processes (which lead to every folder again).
    namespace left = testing_support::left_temporaries;
    // A folder beside the presets folder, reached only through the "Linked" link. Its files look
    // like leftovers and are an hour old, yet none of them may be removed.
    const auto documents = base.getSiblingFile("documents");
    const juce::StringArray theUsersOwn{".notes.txt.0123456789abcdef.tmp", ".draft.deadbeef.tmp",
                                        "sub/.x.1234567890.tmp", "Shared.pge"};
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    for (const auto& name : theUsersOwn)
    {
        const auto file = documents.getChildFile(name);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("the user's own"));
        ASSERT_TRUE(file.setLastModificationTime(anHourAgo));
    }
    const auto link = [this](const char* name, const juce::String& target)
    { ASSERT_EQ(symlink(target.toRawUTF8(), base.getChildFile(name).getFullPathName().toRawUTF8()), 0); };
    link("Linked", documents.getFullPathName());
    addPreset("Pack/a.pge");
    auto database = makeDatabase();
    // Drains whatever an earlier walk recorded, so the check at the end of each pass sees only
    // that pass's scan.
    FolderWalk::takeFoldersListedInPart();

    // First the link to the user's folder alone, then with the links to the machine beside it.
    for (const bool machine : {false, true})
    {
        SCOPED_TRACE(machine ? "with links to the machine" : "a link to the user's folder");
        if (machine)
        {
            // Links to the root and to /proc give the walk a tree far larger than it will finish.
            // The walk has to stop listing rather than run on or follow them without end.
            link("Machine", "/");
            link("Processes", "/proc");
            // The leftovers again, as an hour ago.
            for (const auto& folder : {base, base.getChildFile("Pack")})
                for (const auto& name : left::leftBehind)
                {
                    // The first pass removed the leftovers, so they are written again with an
                    // hour-old time. Otherwise the second pass would have nothing of the product's
                    // own to remove.
                    ASSERT_TRUE(folder.getChildFile(name).replaceWithText("half a preset"));
                    ASSERT_TRUE(folder.getChildFile(name).setLastModificationTime(anHourAgo));
                }
        }
        else
        {
            left::plant(base);
            left::plant(base.getChildFile("Pack"));
        }

        // Runs the scan on another thread with a two-minute bound, so a walk that never ends fails
        // the test instead of hanging it.
        auto scanned = std::async(std::launch::async, [&] { database->scanBaseDirectoryNonThreaded(nullptr); });
        ASSERT_EQ(scanned.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the scan walked on";

        for (const auto& name : theUsersOwn)
            EXPECT_TRUE(documents.getChildFile(name).existsAsFile()) << name << " was removed";
        EXPECT_EQ(left::namesIn(base, {"Pack", "Linked", "Machine", "Processes"}), left::keptAnd({"fileData.xml"}))
            << "the product's own leftovers go";
        EXPECT_EQ(left::namesIn(base.getChildFile("Pack")), left::keptAnd({"a.pge"}));
        const auto keys = sortedKeys(*database->getDatabase());
        EXPECT_TRUE(keys.contains("Pack/a.pge"));
        if (!machine)
        {
            // Checked only in the first pass, because with the machine links the walk lists the
            // folder only in part.
            EXPECT_EQ(keys, juce::StringArray({"Linked/Shared.pge", "Pack/a.pge"}))
                << "presets are listed through links";
        }
        // Nothing may be listed through /proc, in either pass.
        for (const auto& key : keys)
            EXPECT_FALSE(key.startsWith("Processes/")) << key;
        // "/" holds more than a walk takes on any machine that runs this.
        EXPECT_EQ(FolderWalk::takeFoldersListedInPart(),
                  machine ? juce::StringArray(base.getFullPathName()) : juce::StringArray());
    }
}

TEST_F(TagBrowserDataModelTest, scanOfAnUnchangedFolderReadsNoPresetWritesNothingAndSendsNothing)
{
    addPreset("a.pge");
    addPreset("Alpha/b.pge");
    auto database = makeDatabase();
    scan(*database);
    const auto before = database->getDatabase();
    // Anything written now would replace this marker.
    ASSERT_TRUE(databaseFile().replaceWithText("marker"));

    // An empty list: nothing changed, so no message goes to listeners.
    EXPECT_TRUE(scan(*database).isEmpty());

    // Still two calls: the second scan compared the stored times and tagged nothing.
    EXPECT_EQ(generator.calls.load(), 2);
    EXPECT_EQ(databaseFile().loadFileAsString(), "marker");
    EXPECT_EQ(database->getDatabase(), before) << "nothing new is published";
}

TEST_F(TagBrowserDataModelTest, theFirstScanReadsTheDatabaseFileAndTagsNoUnchangedPresetNorWritesTheFile)
{
    addPreset("a.pge");
    addPreset("Alpha/b.pge");
    scan(*makeDatabase());
    ASSERT_EQ(generator.calls.load(), 2);
    const auto written = fileText(databaseFile());
    // Gives the file a known time, so that a rewrite with equal bytes would still show.
    ASSERT_TRUE(databaseFile().setLastModificationTime(presetTime));

    // Built, the database has not read the file yet: its first scan does.
    auto reopened = makeDatabase();
    // Building the database reads nothing; the file is read at its first scan.
    EXPECT_EQ(reopened->getDatabase()->files.size(), 0);

    // The categories are rebuilt, which counts as a change; no preset is read again, and the
    // file, which holds no categories, stays as it was.
    EXPECT_EQ(scan(*reopened), juce::StringArray("tagDataChange"));
    // No tagging: both entries came from the file with times that match the presets.
    EXPECT_EQ(generator.calls.load(), 2);
    EXPECT_EQ(sortedKeys(*reopened->getDatabase()), juce::StringArray({"Alpha/b.pge", "a.pge"}));
    // "Kind" is the category of the generator's default tag. Categories are rebuilt from the
    // entries' tags at each scan and are not stored in the file.
    EXPECT_EQ(reopened->getDatabase()->categories, juce::StringArray("Kind"));
    EXPECT_EQ(fileText(databaseFile()), written);
    EXPECT_EQ(databaseFile().getLastModificationTime(), presetTime) << "the file was not written again";

    // The file read explicitly: its entries, without categories.
    auto read = makeDatabase();
    EXPECT_TRUE(read->initFilesFromDatabase());
    EXPECT_EQ(sortedKeys(*read->getDatabase()), juce::StringArray({"Alpha/b.pge", "a.pge"}));
    // initFilesFromDatabase alone fills the entries and no categories.
    EXPECT_TRUE(read->getDatabase()->categories.isEmpty()) << "categories come from a scan";
}

TEST_F(TagBrowserDataModelTest, changedPresetIsTaggedAgainAloneAndOneSecondEitherWayCountsAsUnchanged)
{
    struct Case
    {
        const char* file;
        juce::int64 shiftMs;
        bool taggedAgain;
    };
    // Times within one second of the stored one either way count as unchanged. Two seconds later
    // or a minute earlier counts as changed.
    const Case cases[] = {
        {"untouched.pge", 0, false},        {"plusOneSecond.pge", 1000, false},   {"minusOneSecond.pge", -1000, false},
        {"plusTwoSeconds.pge", 2000, true}, {"aMinuteEarlier.pge", -60000, true},
    };
    for (const auto& c : cases)
        addPreset(c.file);
    auto database = makeDatabase();
    scan(*database);
    // Only presets that should be tagged again get a new tag, so a "Kind:Changed" shows which ones
    // were.
    generator.tagsByFileName["plusTwoSeconds.pge"] = {"Kind:Changed"};
    generator.tagsByFileName["aMinuteEarlier.pge"] = {"Kind:Changed"};

    // Moves every preset's time by its shift after the first scan stored presetTime for all of
    // them.
    for (const auto& c : cases)
        ASSERT_TRUE(base.getChildFile(c.file).setLastModificationTime(presetTime +
                                                                      juce::RelativeTime::milliseconds(c.shiftMs)));
    const int callsBefore = generator.calls.load();

    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));

    // Exactly the two changed presets are tagged again.
    EXPECT_EQ(generator.calls.load() - callsBefore, 2);
    const auto state = database->getDatabase();
    for (const auto& c : cases)
    {
        const auto info = state->files[c.file];
        // An unchanged preset keeps its stored time: plusOneSecond still reads presetTime. A
        // retagged one stores its new time: plusTwoSeconds reads presetTime plus 2000 ms.
        const auto expectedTime = c.taggedAgain ? presetTime + juce::RelativeTime::milliseconds(c.shiftMs) : presetTime;
        EXPECT_EQ(info.hashData, TagBrowserDataModel::formatModificationTime(expectedTime.toMilliseconds())) << c.file;
        EXPECT_EQ(tagTexts(info), juce::StringArray(c.taggedAgain ? "Kind:Changed" : "Kind:Default")) << c.file;
    }
    // The tags of one category are listed sorted, "Changed" before "Default".
    EXPECT_EQ(state->categoryTags["Kind"], juce::StringArray({"Changed", "Default"}));
}

TEST_F(TagBrowserDataModelTest, deletedPresetLeavesTheDatabaseAtTheNextScan)
{
    addPreset("a.pge");
    const auto gone = addPreset("Alpha/b.pge");
    // The generator is keyed by file name, not by the path below the folder.
    generator.tagsByFileName["b.pge"] = {"Package:Alpha"};
    auto database = makeDatabase();
    scan(*database);
    ASSERT_TRUE(gone.deleteFile());

    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));

    const auto state = database->getDatabase();
    // The entry of the removed file goes at the next scan even though the generator is never
    // called.
    EXPECT_EQ(sortedKeys(*state), juce::StringArray("a.pge"));
    EXPECT_EQ(state->categories, juce::StringArray("Kind")) << "the category of the deleted preset goes with it";
    EXPECT_FALSE(state->categoryTags.contains("Package"));
    const auto xml = juce::parseXML(databaseFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 1);
    // Two calls: both came from the first scan, and the removal causes no tagging.
    EXPECT_EQ(generator.calls.load(), 2);
}

TEST_F(TagBrowserDataModelTest, theDatabaseFileIsTheFrameworksDocumentOfItsEntriesAndReadsBackAsTheSameDatabase)
{
    // Names and tags the writer escapes, a name long enough to put attributes on a second line,
    // several tags and none, and a name that is no path to resolve ("~" alone means a home).
    const auto greetings = juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f"
                                                  "e <1>.pge");
    const juce::StringArray names{"Pack & Co/" + greetings, "Pack & Co/\"quoted\".pge", "~tilde.pge",
                                  "A package whose name is long enough/to put the attributes of its presets on two "
                                  "lines.pge",
                                  "plain.pge"};
    for (const auto& name : names)
    {
        // The path is joined as text rather than through getChildFile, so every name, "~tilde.pge"
        // among them, is used as it stands.
        const juce::File file(base.getFullPathName() + "/" + name);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("<page/>"));
    }
    generator.tagsByFileName[greetings] = {"Mood:Calm & <Warm>", "Package:Pack & Co"};
    generator.tagsByFileName["plain.pge"] = {};
    juce::StringArray generatedFor;
    // Keeps every path the generator is given, to check below that each lies inside the folder and
    // exists.
    generator.onGenerate = [&](const juce::File& file) { generatedFor.add(file.getFullPathName()); };
    auto database = makeDatabase();
    scan(*database);

    ASSERT_EQ(generatedFor.size(), names.size());
    for (const auto& path : generatedFor)
        EXPECT_TRUE(path.startsWith(base.getFullPathName() + "/") && juce::File(path).existsAsFile()) << path;
    auto state = database->getDatabase();
    auto written = fileText(databaseFile());
    // The whole file must equal the framework's document of the same entries, in the file's own
    // order.
    EXPECT_EQ(written, frameworkDocument(*state, keysInFile(databaseFile())));
    // Counts the line ends. Five single-line entries plus the declaration, the blank line and the
    // two files tags come to about names.size() + 4. More than that shows an element wrapped over
    // two lines.
    const auto lineEnds = juce::StringArray::fromTokens(juce::String(written), "\n", "").size() - 1;
    EXPECT_GT(lineEnds, names.size() + 4) << "an element on two lines:\n" << written;

    // Read by a new instance: the same entries. The reader refuses a key that starts with "~", as
    // it refuses absolute paths: that preset goes first.
    ASSERT_TRUE(juce::File(base.getFullPathName() + "/~tilde.pge").deleteFile());
    auto reopened = makeDatabase();
    ASSERT_TRUE(reopened->initFilesFromDatabase());
    auto kept = sortedKeys(*state);
    // The removed "~tilde.pge" is dropped from what the new instance is expected to read.
    kept.removeString("~tilde.pge");
    ASSERT_EQ(sortedKeys(*reopened->getDatabase()), kept);
    for (const auto& key : kept)
    {
        EXPECT_EQ(reopened->getDatabase()->files[key].hashData, state->files[key].hashData) << key;
        EXPECT_EQ(reopened->getDatabase()->files[key].tags, state->files[key].tags) << key;
    }
    // Deleting the file makes the next scan write it again. It still tags nothing, because the
    // reopened database already holds the read entries.
    ASSERT_TRUE(databaseFile().deleteFile());
    EXPECT_EQ(scan(*reopened), juce::StringArray("tagDataChange"));
    // The count is unchanged from the first scan: five calls for the five names.
    EXPECT_EQ(generator.calls.load(), names.size());
    state = reopened->getDatabase();
    // The categories rebuilt from the kept entries, in sorted order.
    EXPECT_EQ(state->categories, juce::StringArray({"Kind", "Mood", "Package"}));
    EXPECT_EQ(fileText(databaseFile()), frameworkDocument(*state, keysInFile(databaseFile())));
    EXPECT_EQ(keysInFile(databaseFile()).size(), kept.size());

    // Every preset gone: the document of no entries.
    ASSERT_TRUE(base.deleteRecursively() && base.createDirectory());
    EXPECT_EQ(scan(*reopened), juce::StringArray("tagDataChange"));
    // With no preset left, the file is the framework's document of an empty "files" element.
    EXPECT_EQ(fileText(databaseFile()), frameworkDocument(TagBrowserDataModel::Database(), {}));
}

TEST_F(TagBrowserDataModelTest, eachPresetIsStoredWithTheTimeOfItsOwnFileWhereverItLies)
{
    // Presets that share a second, apart and together again in the walk, one in a package, one
    // reached through a link to it (whose own time is another) and one in a linked folder.
    const auto outside = base.getSiblingFile("outside");
    // Gives times whole hours apart from presetTime, so that presets sharing a second can be told
    // apart from those that do not.
    const auto hour = [](int hours) { return presetTime + juce::RelativeTime::hours(hours); };
    const struct
    {
        const char* key;
        juce::Time time;
    } presets[] = {{"a.pge", hour(0)},      {"b.pge", hour(0)}, {"c.pge", hour(1)},      {"d.pge", hour(0)},
                   {"Pack/e.pge", hour(2)}, {"f.pge", hour(1)}, {"linked.pge", hour(3)}, {"LinkedPack/g.pge", hour(4)}};
    for (const auto& preset : presets)
    {
        const juce::String key(preset.key);
        // The file reached through "linked.pge" and the one in the linked folder live outside the
        // presets folder. Their own times are the ones expected.
        if (key == "linked.pge" || key.startsWith("LinkedPack/"))
        {
            const auto file = outside.getChildFile(key == "linked.pge" ? "far.pge" : "pack/g.pge");
            ASSERT_TRUE(file.getParentDirectory().createDirectory() && file.replaceWithText("<page/>"));
            ASSERT_TRUE(file.setLastModificationTime(preset.time));
        }
        else
        {
            addPreset(key, preset.time);
        }
    }
    const auto link = [this, &hour](const char* name, const juce::File& target)
    {
        const auto path = base.getChildFile(name).getFullPathName();
        ASSERT_EQ(symlink(target.getFullPathName().toRawUTF8(), path.toRawUTF8()), 0);
        // UTIME_OMIT leaves the access time alone. The second entry sets the link's own
        // modification time to hour 9. Because of AT_SYMLINK_NOFOLLOW the link changes and its
        // target does not. The stored time must then be the target's, for example hour 3 for
        // linked.pge, and never hour 9.
        const struct timespec linkTimes[2] = {{0, UTIME_OMIT}, {(time_t) hour(9).toMilliseconds() / 1000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.toRawUTF8(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    };
    link("linked.pge", outside.getChildFile("far.pge"));
    link("LinkedPack", outside.getChildFile("pack"));
    auto database = makeDatabase();

    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));

    const auto state = database->getDatabase();
    // Every preset, including both reached through links, has its own entry.
    ASSERT_EQ(state->files.size(), (int) std::size(presets));
    for (const auto& preset : presets)
        EXPECT_EQ(state->files[preset.key].hashData,
                  TagBrowserDataModel::formatModificationTime(preset.time.toMilliseconds()))
            << preset.key;
    EXPECT_EQ(generator.calls.load(), (int) std::size(presets));

    // The times stored are the ones the next scans find: nothing is tagged again.
    EXPECT_TRUE(scan(*database).isEmpty());
    EXPECT_EQ(scan(*makeDatabase()), juce::StringArray("tagDataChange")) << "the categories, read with no file";
    // The new database read the file at its scan, so the count stays at one call per preset.
    EXPECT_EQ(generator.calls.load(), (int) std::size(presets));
}

TEST_F(TagBrowserDataModelTest, entriesOfFilesNotListedStayWithTheirTagsWhileTheFilesExist)
{
    const struct
    {
        const char* name;
        /** Makes the folder and returns the database, ready for the scan that is checked. */
        std::function<std::unique_ptr<TagBrowserDataModel>()> arrange;
        // Each case builds a database, then runs one scan that is either whole or stopped by a
        // StoppingJob.
        int allowedSteps; // -1: the scan runs to its end
        juce::StringArray keys;
        std::map<juce::String, juce::StringArray> categoryTags;
    } cases[] = {
        {"a preset deleted and another added before the same scan",
         [this]
         {
             addPreset("a.pge");
             const auto gone = addPreset("b.pge");
             generator.tagsByFileName["b.pge"] = {"Package:B"};
             generator.tagsByFileName["c.pge"] = {"Package:C"};
             auto database = makeDatabase();
             scan(*database);
             // b.pge goes and c.pge arrives between the two scans. Only c.pge should be tagged,
             // and b.pge's "Package:B" should be gone from the categories.
             EXPECT_TRUE(gone.deleteFile());
             addPreset("c.pge");
             return database;
         },
         -1,
         {"a.pge", "c.pge"},
         {{"Kind", {"Default"}}, {"Package", {"C"}}}},
        {"an entry whose file no longer matches the pattern, read from the database file",
         [this]
         {
             addPreset("a.pge");
             EXPECT_TRUE(base.getChildFile("old.txt").replaceWithText("notes"));
             // The "old.txt" entry names a file that exists but does not match the pattern. It
             // stays with its tag because its file is still there.
             EXPECT_TRUE(databaseFile().replaceWithText(
                 "<files><file fileName=\"a.pge\" hashData=\"" + presetTimeText +
                 "\" tags=\"Kind:Default\"/><file fileName=\"old.txt\" hashData=\"1 Jan 2020 0:00:00\" "
                 "tags=\"Mood:Calm\"/></files>"));
             return makeDatabase();
         },
         -1,
         {"a.pge", "old.txt"},
         {{"Kind", {"Default"}}, {"Mood", {"Calm"}}}},
        {"a scan stopped after its first preset, by a database read from its file",
         [this]
         {
             for (const char* name : {"a.pge", "b.pge", "c.pge"})
             {
                 addPreset(name);
                 generator.tagsByFileName[name] = {"Package:" + juce::String(name).dropLastCharacters(4)};
             }
             // A whole first scan writes the file. The returned database is fresh and reads it at
             // the stopped scan.
             scan(*makeDatabase());
             return makeDatabase();
         },
         1,
         {"a.pge", "b.pge", "c.pge"},
         {{"Package", {"a", "b", "c"}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder and fresh tags for each case, so that no earlier case's presets or file
        // carry over.
        ASSERT_TRUE(base.deleteRecursively() && base.createDirectory());
        generator.tagsByFileName.clear();
        auto database = c.arrange();
        const int callsBefore = generator.calls.load();

        StoppingJob job(c.allowedSteps);
        MessageRecorder recorder(*database);
        // With -1 the scan gets no job and runs to its end.
        database->scanBaseDirectoryNonThreaded(c.allowedSteps < 0 ? nullptr : &job);
        testing_support::pumpPendingMessages();

        EXPECT_EQ(recorder.messages, juce::StringArray("tagDataChange"));
        const auto state = database->getDatabase();
        EXPECT_EQ(sortedKeys(*state), c.keys);
        juce::StringArray categories;
        for (const auto& [category, tagNames] : c.categoryTags)
        {
            categories.add(category);
            EXPECT_EQ(state->categoryTags[category], tagNames) << category;
        }
        EXPECT_EQ(state->categories, categories);
        // For the stopped case, the file holds the three entries of the whole scan before it.
        EXPECT_EQ(keysInFile(databaseFile()).size(), c.keys.size())
            << "the file holds what the database does (a stopped scan: the whole scan before it)";
        // At most one call: c.pge in the first case, none in the others.
        EXPECT_LE(generator.calls.load() - callsBefore, 1) << "only a new preset is tagged";
    }
}

TEST_F(TagBrowserDataModelTest, aStoppedScanLeavesTheDatabaseFileAsItWasAndTheNextWholeScanWritesIt)
{
    // A scan stops when the application quits. An opening that finds the file scans without a
    // panel, expecting little to do: the file holds what a whole scan found, or is missing.
    for (const char* name : {"a.pge", "b.pge", "c.pge"})
        addPreset(name);
    auto database = makeDatabase();
    StoppingJob first(1);
    database->scanBaseDirectoryNonThreaded(&first);
    // The first scan was stopped, so no file was written at all.
    EXPECT_FALSE(databaseFile().exists()) << "the first scan, stopped";

    scan(*database);
    ASSERT_EQ(keysInFile(databaseFile()).size(), 3);
    const auto whole = fileText(databaseFile());

    addPreset("d.pge");
    addPreset("e.pge");
    StoppingJob later(1);
    database->scanBaseDirectoryNonThreaded(&later);
    // A later stopped scan leaves the file exactly as the last whole scan wrote it, even though it
    // tagged one of the new presets.
    EXPECT_EQ(fileText(databaseFile()), whole) << "a later scan, stopped";

    scan(*database);
    // The next whole scan writes all five.
    EXPECT_EQ(keysInFile(databaseFile()).size(), 5);
}

TEST_F(TagBrowserDataModelTest, writtenDatabaseHoldsTagsWithoutBlanksAndSortedCategories)
{
    addPreset("a.pge");
    addPreset("b.pge");
    addPreset("c.pge");
    // "not a tag" has no colon, and the file stores it as ":", as checked below.
    generator.tagsByFileName["a.pge"] = {"Trigger:Single notes", " Patterns:Many pattern groups ", "not a tag"};
    generator.tagsByFileName["b.pge"] = {};
    generator.tagsByFileName["c.pge"] = {
        "zeta:x", "Zeta:y", "alpha:z", "Trigger:Chords (Restart)", "Trigger:Single notes", "Empty:"};
    auto database = makeDatabase();
    scan(*database);

    const auto text = databaseFile().loadFileAsString();
    // The declaration, an empty line, then the root, each line ending in CR LF.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<files>")) << text;
    // After every CR LF pair is taken out, no lone CR or LF may remain.
    EXPECT_FALSE(text.replace("\r\n", "").containsAnyOf("\r\n")) << "every line ends with CR LF";
    juce::MemoryBlock bytes;
    ASSERT_TRUE(databaseFile().loadFileAsData(bytes));
    // The first byte is '<', so no byte-order mark is written.
    EXPECT_EQ(bytes[0], '<') << "no byte-order mark";

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    std::map<juce::String, juce::String> tagsByName;
    for (const auto* element : xml->getChildIterator())
    {
        // Each element's attributes appear in this order: fileName, hashData, tags.
        EXPECT_EQ(element->getAttributeName(0), "fileName");
        EXPECT_EQ(element->getAttributeName(1), "hashData");
        EXPECT_EQ(element->getAttributeName(2), "tags");
        tagsByName[element->getStringAttribute("fileName")] = element->getStringAttribute("tags");
    }
    EXPECT_EQ(tagsByName["a.pge"], "Trigger:Single notes,Patterns:Many pattern groups,:");
    // A preset with no tags is written with an empty tags attribute.
    EXPECT_EQ(tagsByName["b.pge"], "");
    EXPECT_EQ(tagsByName["c.pge"], "zeta:x,Zeta:y,alpha:z,Trigger:Chords (Restart),Trigger:Single notes,Empty:");

    const auto state = database->getDatabase();
    // Categories are sorted with capitals first, and "Zeta" and "zeta" stay apart. The empty-named
    // category of the ":" tag is not listed.
    EXPECT_EQ(state->categories, juce::StringArray({"Empty", "Patterns", "Trigger", "Zeta", "alpha", "zeta"}));
    EXPECT_EQ(state->categoryTags["Trigger"], juce::StringArray({"Chords (Restart)", "Single notes"}));
    // A tag with a category and an empty name gives a list with one empty name.
    EXPECT_EQ(state->categoryTags["Empty"], juce::StringArray(""));
    EXPECT_EQ(tagTexts(state->files["a.pge"]).size(), 3) << "a text that is no tag stays with its file";

    // Read back by another instance: the same files and tags.
    auto reopened = makeDatabase();
    ASSERT_TRUE(reopened->initFilesFromDatabase());
    const auto read = reopened->getDatabase();
    EXPECT_EQ(sortedKeys(*read), sortedKeys(*state));
    for (const auto& key : sortedKeys(*state))
    {
        EXPECT_EQ(read->files[key].hashData, state->files[key].hashData);
        EXPECT_EQ(read->files[key].tags, state->files[key].tags) << key;
    }
    // Four files: the three presets and the database.
    EXPECT_EQ(base.findChildFiles(juce::File::findFiles, false).size(), 4) << "no temporary file is left behind";
}

TEST_F(TagBrowserDataModelTest, readingAcceptsBackslashKeysAndAnyLetterCaseAndSkipsUnsafeOrIncompleteEntries)
{
    // The document mixes accepted entries (any letter case in element names, a backslash path, an
    // empty tags attribute, quoted tags) with entries to skip. Those lack tags or a name, have an
    // empty or absolute name, start with "~", climb above the folder, or are not file elements.
    ASSERT_TRUE(databaseFile().replaceWithText(R"(<?xml version="1.0" encoding="UTF-8"?>
<FILES>
  <File fileName="Alpha\b.pge" hashData="5 Mar 2021 14:07:09" tags="Trigger:Single notes,Package:Alpha"/>
  <file fileName="empty.pge" hashData="1 Jan 2020 0:00:00" tags=""/>
  <file fileName="quoted.pge" hashData="x" tags='Package:"Rock, Pop",no tag'/>
  <file fileName="noTags.pge" hashData="x"/>
  <file hashData="x" tags=""/>
  <file fileName="" hashData="x" tags=""/>
  <file fileName="/etc/passwd" hashData="x" tags=""/>
  <file fileName="~/x.pge" hashData="x" tags=""/>
  <file fileName="..\outside.pge" hashData="x" tags=""/>
  <file fileName="Alpha/../../outside.pge" hashData="x" tags=""/>
  <folder fileName="f.pge" hashData="x" tags=""/>
</FILES>
)"));
    auto database = makeDatabase();
    ASSERT_TRUE(database->initFilesFromDatabase());

    const auto state = database->getDatabase();
    // Only these three survive. "noTags.pge" is skipped because it has no tags attribute at all.
    EXPECT_EQ(sortedKeys(*state), juce::StringArray({"Alpha/b.pge", "empty.pge", "quoted.pge"}));
    EXPECT_EQ(tagTexts(state->files["Alpha/b.pge"]), juce::StringArray({"Trigger:Single notes", "Package:Alpha"}));
    EXPECT_TRUE(state->files["empty.pge"].tags.isEmpty());
    // The comma inside the quotes does not split the tag, and "no tag" is kept as ":".
    EXPECT_EQ(tagTexts(state->files["quoted.pge"]), juce::StringArray({"Package:\"Rock, Pop\"", ":"}));

    // The entry read with a backslash matches the preset at the same relative path.
    addPreset("Alpha/b.pge");
    scan(*database);
    // No call: the backslash key became "Alpha/b.pge", and its stored time equals the preset's.
    EXPECT_EQ(generator.calls.load(), 0);
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray("Alpha/b.pge"));
}

TEST_F(TagBrowserDataModelTest, missingOrMalformedDatabaseFileLeavesTheFilesAsTheyWere)
{
    addPreset("a.pge");
    auto database = makeDatabase();
    scan(*database);
    const auto good = databaseFile().loadFileAsString();

    // Empty, not XML, cut short, another root element, and a files element that is never closed:
    // each must be refused.
    const char* badContents[] = {"", "not xml at all", "<files><file fileName=\"x.pge\"", "<presets/>",
                                 "<?xml version=\"1.0\"?><files><file fileName=\"x.pge\" hashData=\"x\" tags=\"\"/>"};
    for (const auto* content : badContents)
    {
        ASSERT_TRUE(databaseFile().replaceWithText(content));
        // A refused read returns false and leaves the entries the database already held.
        EXPECT_FALSE(database->initFilesFromDatabase()) << content;
        EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray("a.pge")) << content;
    }

    ASSERT_TRUE(databaseFile().deleteFile());
    EXPECT_FALSE(database->initFilesFromDatabase());
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray("a.pge"));

    ASSERT_TRUE(databaseFile().replaceWithText(good));
    EXPECT_TRUE(database->initFilesFromDatabase());
    // A read that succeeds replaces the entries and keeps the categories of the last scan.
    EXPECT_EQ(database->getDatabase()->categories, juce::StringArray("Kind")) << "reading keeps the categories";
}

TEST_F(TagBrowserDataModelTest, failedWriteIsRetriedByTheNextScan)
{
    addPreset("a.pge");
    // A folder where the database file belongs cannot be replaced by a file.
    ASSERT_TRUE(databaseFile().getChildFile("in the way").createDirectory());
    auto database = makeDatabase();

    // The new state is published even though the write failed.
    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));
    EXPECT_TRUE(databaseFile().isDirectory());
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray("a.pge"));

    ASSERT_TRUE(databaseFile().deleteRecursively());
    EXPECT_TRUE(scan(*database).isEmpty()) << "nothing changed for the listeners";
    const auto xml = juce::parseXML(databaseFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 1);
    // One call: the retried write needed no tagging.
    EXPECT_EQ(generator.calls.load(), 1);
}

TEST_F(TagBrowserDataModelTest, aWriteCutShortByAFileSizeLimitKeepsTheOldDatabase)
{
    addPreset("a.pge");
    auto database = makeDatabase();
    scan(*database);
    const auto good = rawBytes(databaseFile());
    ASSERT_TRUE(good.contains("a.pge"));

    // The next database is larger than the limit allows, as on a full disk.
    addPreset("b.pge");
    generator.tagsByFileName["b.pge"] = {"Style:" + juce::String::repeatedString("long tag ", 50)};
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    // The limit is the old file's length, so the larger new file cannot be written in full.
    limited.rlim_cur = (rlim_t) good.getNumBytesAsUTF8();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto messages = scan(*database);
    // The limit and the handler are restored before any check, so that later writes in the test
    // run normally.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(messages, juce::StringArray("tagDataChange")) << "the new state is published all the same";
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray({"a.pge", "b.pge"}));
    EXPECT_EQ(rawBytes(databaseFile()), good) << "the old database is whole";
    // Three visible files: the two presets and the old database.
    EXPECT_EQ(base.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*").size(), 3);
    // No hidden file stays, so the cut-short write left no temporary file behind.
    EXPECT_EQ(base.findChildFiles(juce::File::findFiles, false, ".*").size(), 0) << "no temporary file stays";

    // With room again, the next scan writes what the failed one could not.
    EXPECT_TRUE(scan(*database).isEmpty());
    // A new reader finds both presets in the file the later scan wrote.
    EXPECT_EQ(sortedKeys(*readDatabase()->getDatabase()), juce::StringArray({"a.pge", "b.pge"}));
}

TEST_F(TagBrowserDataModelTest, aDamagedDatabaseIsRewrittenByTheNextScan)
{
    addPreset("a.pge");
    scan(*makeDatabase());
    const auto good = rawBytes(databaseFile());
    ASSERT_TRUE(databaseFile().deleteFile());
    // Removing the only preset leaves a folder with nothing to tag, so each damaged file below
    // meets an empty scan.
    ASSERT_TRUE(base.getChildFile("a.pge").deleteFile());

    const struct
    {
        const char* name;
        juce::String contents;
    } damaged[] = {
        {"cut short", good.substring(0, good.length() / 2)},
        {"not XML", "\x01\x02 binary"},
        {"nested far too deep", "<files>" + juce::String::repeatedString("<a>", 100000) +
                                    juce::String::repeatedString("</a>", 100000) + "</files>"},
        {"ends inside a reference", "<files><file fileName=\"&#x"},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(databaseFile().replaceWithText(c.contents));
        auto database = makeDatabase();
        // The damaged file is not read when the database is built.
        EXPECT_EQ(database->getDatabase()->files.size(), 0);

        // No preset changed, and still the file is replaced by a readable, empty database.
        EXPECT_TRUE(scan(*database).isEmpty());
        juce::String error;
        // Parsed with LoadSave's parser, which fills `error` when it refuses the text.
        const auto xml = LoadSave::parseXmlDocument(databaseFile().loadFileAsString(), error);
        ASSERT_NE(xml, nullptr) << error;
        EXPECT_EQ(xml->getTagName(), "files");
        EXPECT_EQ(xml->getNumChildElements(), 0);
        // The rewritten file reads back without error.
        EXPECT_TRUE(makeDatabase()->initFilesFromDatabase());
    }

    // With presets, the scan tags them all again and writes them.
    ASSERT_TRUE(databaseFile().replaceWithText(good.substring(0, good.length() / 2)));
    addPreset("a.pge");
    auto database = makeDatabase();
    EXPECT_EQ(scan(*database), juce::StringArray("tagDataChange"));
    EXPECT_EQ(sortedKeys(*readDatabase()->getDatabase()), juce::StringArray("a.pge"));
}

TEST_F(TagBrowserDataModelTest, theFileHoldsNoMoreThanItsLimitsAndIsReadBackWholeByTheSameLimits)
{
    // Two presets the walk meets first: one whose tag the writer escapes to six times its length,
    // more than the whole file may take, one whose tag of characters beyond ASCII, written as
    // references, costs the parser more to read than the file may. Then, in a folder, seven of
    // short entries with one reference each, more than the file may hold. Limits of six entries,
    // a kilobyte, and what the parser may copy.
    constexpr TagBrowserDataModel::FileLimits limits{6, 1000, 2000};
    addPreset("quoted.pge");
    // Each of the 200 quotes is written as a six-byte reference, about 1200 bytes, which is more
    // than the whole file may hold.
    generator.tagsByFileName["quoted.pge"] = {"Kind:" + juce::String::repeatedString("\"", 200)};
    addPreset("umlauts.pge");
    generator.tagsByFileName["umlauts.pge"] = {"Kind:" +
                                               juce::String::repeatedString(juce::String::fromUTF8("\xc3\xbc"), 30)};
    // Every preset in "later" gets this tag with one character beyond ASCII, so each of the seven
    // entries costs one reference.
    generator.defaultTag = juce::String::fromUTF8("Kind:M\xc3\xbc"
                                                  "de");
    for (int i = 0; i < 7; ++i)
        addPreset("later/p" + juce::String(i) + ".pge");
    TagBrowserDataModel database(&generator, base, limits);
    EXPECT_EQ(scan(database), juce::StringArray("tagDataChange"));
    // Nine presets: two with long tags and seven in "later". The limits affect only the file.
    ASSERT_EQ(database.getDatabase()->files.size(), 9) << "the database itself holds every preset";

    // The file: what the limits let in, and every entry of it read back.
    const auto inFile = keysInFile(databaseFile());
    // Six entries from "later"; neither long entry fits.
    EXPECT_EQ(inFile.size(), limits.entries);
    EXPECT_FALSE(inFile.contains("quoted.pge"));
    EXPECT_FALSE(inFile.contains("umlauts.pge"));
    // The written file stays within the byte limit.
    EXPECT_LE(databaseFile().getSize(), (juce::int64) limits.bytes);
    TagBrowserDataModel reader(&generator, base, limits);
    ASSERT_TRUE(reader.initFilesFromDatabase());
    auto sortedInFile = inFile;
    sortedInFile.sort(false);
    EXPECT_EQ(sortedKeys(*reader.getDatabase()), sortedInFile);
    for (const auto& key : inFile)
        EXPECT_EQ(reader.getDatabase()->files[key].tags, database.getDatabase()->files[key].tags) << key;

    // A new database tags again only the presets the file left out.
    const int callsBefore = generator.calls.load();
    TagBrowserDataModel next(&generator, base, limits);
    scan(next);
    // Three calls: the nine presets less the six read from the file. They are the two long ones
    // and the seventh in "later".
    EXPECT_EQ(generator.calls.load() - callsBefore, 3);

    // A file beyond the limits is refused: one entry, one byte or a little of copying more than
    // they allow.
    const TagBrowserDataModel::FileLimits fewer[] = {
        {limits.entries - 1, limits.bytes, limits.copiedBytes},
        {limits.entries, (size_t) databaseFile().getSize() - 1, limits.copiedBytes},
        {limits.entries, limits.bytes, 40}};
    for (const auto& smaller : fewer)
        EXPECT_FALSE(TagBrowserDataModel(&generator, base, smaller).initFilesFromDatabase())
            << smaller.entries << " " << smaller.bytes << " " << smaller.copiedBytes;
}

TEST_F(TagBrowserDataModelTest, aScanStoppedWhileItReadsALargeDatabaseFileReadsNoMoreOfIt)
{
    // The file of a large library is tens of megabytes: a quit during its read waits for no more
    // than a piece of it. What the process has read is counted by the system (rchar).
    const auto bytesReadSoFar = []
    {
        juce::StringArray lines;
        // rchar in /proc/self/io counts the bytes the process has read through read calls, files
        // among them.
        juce::File("/proc/self/io").readLines(lines);
        for (const auto& line : lines)
            if (line.startsWith("rchar:"))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        ADD_FAILURE() << "no count of the bytes read in /proc/self/io";
        return (juce::int64) 0;
    };
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<files>\n";
    // 30,000 entries spread over 300 packages give a file of several megabytes, checked to be over
    // 4 MB.
    for (int i = 0; i < 30000; ++i)
        document +=
            "  <file fileName=\"Package " + std::to_string(i / 100) + "/Preset " + std::to_string(i) +
            ".pge\" hashData=\"" + presetTimeText.toStdString() +
            "\"\n        tags=\"Style:Tag 0,Style:Tag 1,Style:Tag 2,Style:Tag 3,Package:" + std::to_string(i / 100) +
            "\"/>\n";
    document += "</files>\n";
    ASSERT_TRUE(databaseFile().replaceWithData(document.data(), document.size()));
    const auto fileBytes = databaseFile().getSize();
    ASSERT_GT(fileBytes, (juce::int64) 4 << 20);

    constexpr juce::int64 megabyte = 1 << 20;
    for (const int stopAtLook : {1, 2, 3})
    {
        SCOPED_TRACE("stopped at look " + juce::String(stopAtLook));
        auto database = makeDatabase();
        StopAtLook job(stopAtLook);
        const auto before = bytesReadSoFar();
        // The job stops the scan at its chosen check while the file is still being read. Stopping
        // at check 2 lets at most 2 MB be read.
        database->scanBaseDirectoryNonThreaded(&job);
        const auto read = bytesReadSoFar() - before;
        std::cout << "a scan stopped at its look " << stopAtLook << " read " << read << " bytes of a file of "
                  << fileBytes << "\n";
        EXPECT_LE(read, stopAtLook * megabyte) << "a megabyte between two looks";
        // A read cut short publishes no entries.
        EXPECT_EQ(database->getDatabase()->files.size(), 0) << "nothing read is published";
        // The file is left exactly as it was.
        EXPECT_EQ(databaseFile().getSize(), fileBytes) << "the file stays as it was";
    }
}

TEST_F(TagBrowserDataModelTest, aScanUnseenLeavesManyPresetsToTagToAnotherScanAndChangesNothing)
{
    for (const char* name : {"a.pge", "b.pge", "c.pge"})
        addPreset(name);
    scan(*makeDatabase());
    // Two presets are added after the file was written, so a new database has two to tag.
    addPreset("d.pge");
    addPreset("e.pge");
    const auto written = rawBytes(databaseFile());
    const int callsBefore = generator.calls.load();

    // Two presets to tag, one allowed: nothing tagged, published, written or told, the file read.
    auto database = makeDatabase();
    // A thousand steps, so the job never stops the scan itself.
    StoppingJob job(1000);
    MessageRecorder recorder(*database);
    // With only one tag allowed and two needed, the call returns false without tagging,
    // publishing, writing or sending. The entries read from the file are still kept.
    EXPECT_FALSE(database->scanUnlessManyToTag(&job, 1));
    testing_support::pumpPendingMessages();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(generator.calls.load(), callsBefore);
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray({"a.pge", "b.pge", "c.pge"}));
    EXPECT_EQ(rawBytes(databaseFile()), written);

    // Two allowed: the scan.
    EXPECT_TRUE(database->scanUnlessManyToTag(&job, 2));
    EXPECT_EQ(generator.calls.load(), callsBefore + 2);
    EXPECT_EQ(sortedKeys(*database->getDatabase()), juce::StringArray({"a.pge", "b.pge", "c.pge", "d.pge", "e.pge"}));
    EXPECT_EQ(keysInFile(databaseFile()).size(), 5);
}

TEST_F(TagBrowserDataModelTest, readersSeeNoHalfDoneScanAndAScanAskedForWhileOneRunsIsMadeByIt)
{
    constexpr int presetCount = 20;
    for (int i = 0; i < presetCount; ++i)
        addPreset("p" + juce::String(i) + ".pge");
    juce::WaitableEvent halfwayReached, goOn;
    // Blocks the worker at the tenth tag until the test lets it go on, so the checks below see a
    // scan that is half done.
    generator.onGenerate = [&](const juce::File&)
    {
        if (generator.calls.load() == presetCount / 2)
        {
            halfwayReached.signal();
            // Bounded at a minute, so a failed signal cannot hang the test.
            goOn.wait(60000);
        }
    };
    auto database = makeDatabase();

    std::thread worker([&] { database->scanBaseDirectoryNonThreaded(nullptr); });
    ASSERT_TRUE(halfwayReached.wait(60000));

    EXPECT_TRUE(database->isScanning());
    // The half-done scan has published nothing, so readers still see the empty state.
    EXPECT_EQ(database->getDatabase()->files.size(), 0) << "half a scan is never visible";
    // A preset saved after the running scan listed the folder, and the scan that follows the save.
    addPreset("saved.pge");
    // Asked for while another scan runs, this call returns without tagging. The running scan is
    // then expected to cover the new preset.
    database->scanBaseDirectoryNonThreaded(nullptr);
    EXPECT_EQ(generator.calls.load(), presetCount / 2) << "the second scan returned at once";
    // Reading the file is refused while a scan runs.
    EXPECT_FALSE(database->initFilesFromDatabase()) << "the file is not read while a scan runs";

    goOn.signal();
    worker.join();

    // The running scan went over the folder again once it was done.
    EXPECT_FALSE(database->isScanning());
    // Twenty-one entries: the running scan went over the folder again and found saved.pge.
    EXPECT_EQ(database->getDatabase()->files.size(), presetCount + 1);
    EXPECT_TRUE(database->getDatabase()->files.contains("saved.pge"));
    // One call for each preset, so no preset was tagged twice.
    EXPECT_EQ(generator.calls.load(), presetCount + 1);
    EXPECT_EQ(readDatabase()->getDatabase()->files.size(), presetCount + 1);
}

TEST_F(TagBrowserDataModelTest, keyIsThePathBelowTheFolderWithSlashes)
{
    auto database = makeDatabase();
    const auto basePath = base.getFullPathName();
    // The folder prefix and its slash are removed, and the rest keeps its slashes.
    EXPECT_EQ(database->getStringWithoutBaseDirectory(basePath + "/x.pge"), "x.pge");
    EXPECT_EQ(database->getStringWithoutBaseDirectory(basePath + "/Alpha/Sub/x.pge"), "Alpha/Sub/x.pge");
    EXPECT_EQ(database->getStringWithoutBaseDirectory(basePath + "2/x.pge"), basePath + "2/x.pge")
        << "a sibling folder with a longer name is not inside";
    // A path outside the folder comes back whole.
    EXPECT_EQ(database->getStringWithoutBaseDirectory("/elsewhere/x.pge"), "/elsewhere/x.pge");
}

TEST(TagBrowserDataModelKeys, keysFromTheDatabaseFileMustStayInsideTheFolder)
{
    struct Case
    {
        const char* key;
        bool safe;
    };
    // A key is accepted only as a relative path with a file part that stays inside the folder.
    // Dots inside a name or a leading "./" are accepted. Empty keys, absolute keys, keys starting
    // with "~", climbing out, and keys that name only the folder are refused, with backslash
    // counted as a separator.
    const Case cases[] = {
        {"x.pge", true},
        {"Alpha/x.pge", true},
        {"a..b.pge", true},
        {"./x.pge", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\x.pge", false},
        {"~/x.pge", false},
        {"../x.pge", false},
        {"Alpha/../../x", false},
        {"Alpha\\..\\x", false},
        {"..", false},
        {".", false},
        {"./", false},
        {".\\.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagBrowserDataModel::isSafeKey(c.key), c.safe) << c.key;
}

TEST(TagBrowserDataModelTime, modificationTimeTextIsLocalDayMonthYearAnd24HourTime)
{
    EXPECT_EQ(TagBrowserDataModel::formatModificationTime(presetTime.toMilliseconds()), presetTimeText);
    // juce::Time counts months from zero, so the month index given here is one less than the month
    // the text shows. The hour is written without a leading zero.
    const juce::Time morning(2020, 11, 24, 9, 5, 3, 0, true);
    EXPECT_EQ(TagBrowserDataModel::formatModificationTime(morning.toMilliseconds()), "24 Dec 2020 9:05:03");
}

TEST_F(TagBrowserDataModelTest, searchTagsSwitchOnAndOffAndAreListedByCategory)
{
    auto database = makeDatabase();
    MessageRecorder recorder(*database);
    // Parsed from "Category:Name", as the generator's tags are.
    const auto single = TagInfo::fromString("Trigger:Single notes");
    const auto strum = TagInfo::fromString("Rhythm:Contains strum");
    const auto chords = TagInfo::fromString("Trigger:Chords (Restart)");

    database->addOrRemoveSearchTag(single);
    database->addOrRemoveSearchTag(strum);
    database->addOrRemoveSearchTag(chords);
    // Only the tags of the asked category, in the order they were added.
    EXPECT_EQ(database->getActiveSearchTagsForCategory("Trigger"), juce::Array<TagInfo>({single, chords}));
    // Category names are matched with letter case.
    EXPECT_TRUE(database->getActiveSearchTagsForCategory("trigger").isEmpty());
    EXPECT_TRUE(database->getActiveSearchTagsForCategory("Melody").isEmpty());

    database->addOrRemoveSearchTag(strum);
    // Adding an active tag again removes it. Adding it once more puts it back at the end, after
    // "chords".
    database->addOrRemoveSearchTag(strum);
    EXPECT_EQ(database->getActiveSearchTags(), juce::Array<TagInfo>({single, chords, strum}));
    database->addOrRemoveSearchTag(single);
    EXPECT_EQ(database->getActiveSearchTags(), juce::Array<TagInfo>({chords, strum}));

    // Six toggles give six messages, one for each change.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return recorder.messages.size() == 6; }));
    EXPECT_EQ(recorder.count("searchTagChange"), 6);
}

TEST(TagBrowserDataModelOfThePluginModel, coversThePresetsFolderAndReadsItsDatabaseAtItsFirstScan)
{
    ASSERT_TRUE(LoadSave::presetsDirectory().createDirectory());
    ASSERT_TRUE(
        LoadSave::presetsDirectory()
            .getChildFile("fileData.xml")
            .replaceWithText("<files><file fileName=\"Alpha/x.pge\" hashData=\"x\" tags=\"Package:Alpha\"/></files>"));
    testing_support::ManualClock clock;
    // The model's own database is built here without any scan.
    PluginModel model;

    auto& database = *model.tagBrowserDataModel;
    EXPECT_EQ(database.getBaseDirectory(), LoadSave::presetsDirectory());
    EXPECT_EQ(database.getFilePattern(), "*.pge");
    EXPECT_EQ(database.getSelectionMessage(), "newPresetSelected");
    // Building the model reads no file: the entry written above is not there yet.
    EXPECT_EQ(database.getDatabase()->files.size(), 0) << "nothing read as the model is built";
    EXPECT_FALSE(database.getHasBeenScanned());

    // The preset of the entry read is there with its time: it is not tagged again.
    const auto preset = LoadSave::presetsDirectory().getChildFile("Alpha/x.pge");
    ASSERT_TRUE(preset.getParentDirectory().createDirectory() && preset.replaceWithText("<page/>"));
    // The entry's time is taken from the preset's real modification time, so the scan treats it as
    // unchanged and keeps its tags rather than calling the generator.
    const auto time = TagBrowserDataModel::formatModificationTime(preset.getLastModificationTime().toMilliseconds());
    ASSERT_TRUE(LoadSave::presetsDirectory()
                    .getChildFile("fileData.xml")
                    .replaceWithText("<files><file fileName=\"Alpha/x.pge\" hashData=\"" + time +
                                     "\" tags=\"Package:Alpha\"/></files>"));
    database.scanBaseDirectoryNonThreaded(nullptr);
    EXPECT_EQ(sortedKeys(*database.getDatabase()), juce::StringArray("Alpha/x.pge"));
    // The tag read from the file, "Package:Alpha", not a generated one.
    EXPECT_EQ(database.getDatabase()->files["Alpha/x.pge"].tags, juce::Array<TagInfo>(TagInfo{"Package", "Alpha"}));
}

TEST(TagBrowserDataModelOfThePluginModel, scanListsEachRegularFileOnceAndNeverWaitsOnASpecialFile)
{
    const auto& presets = LoadSave::presetsDirectory();
    const auto elsewhere = presets.getSiblingFile("elsewhere");
    ASSERT_TRUE(presets.getChildFile("Alpha").createDirectory());
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(presets.getChildFile("Alpha/x.pge").replaceWithText("<page/>"));
    ASSERT_TRUE(elsewhere.getChildFile("y.pge").replaceWithText("<page/>"));
    const auto path = [&](const char* relative) { return presets.getChildFile(relative).getFullPathName(); };
    // A pipe blocks whoever opens it for reading until a writer comes; /dev/zero never ends.
    ASSERT_EQ(mkfifo(path("x.pge").toRawUTF8(), 0644), 0);
    // A link to /dev/zero, which a reader would read without end.
    ASSERT_EQ(symlink("/dev/zero", path("zero.pge").toRawUTF8()), 0);
    // Two hops back to the folder itself, a second name of a preset, and a preset from elsewhere.
    ASSERT_EQ(symlink(path("hop2").toRawUTF8(), path("hop1").toRawUTF8()), 0);
    ASSERT_EQ(symlink(presets.getFullPathName().toRawUTF8(), path("hop2").toRawUTF8()), 0);
    // A relative link inside Alpha, so again.pge is a second name of Alpha/x.pge and must not
    // become a second entry.
    ASSERT_EQ(symlink("x.pge", path("Alpha/again.pge").toRawUTF8()), 0);
    ASSERT_EQ(symlink(elsewhere.getChildFile("y.pge").getFullPathName().toRawUTF8(), path("linked.pge").toRawUTF8()),
              0);

    testing_support::ManualClock clock;
    PluginModel model;
    auto& database = *model.tagBrowserDataModel;
    auto scan = std::async(std::launch::async, [&] { database.scanBaseDirectoryNonThreaded(nullptr); });
    if (scan.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        // Lets a scan stuck in opening the pipe go on, so that the test can report it.
        const int writer = open(path("x.pge").toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
        scan.wait();
        FAIL() << "the scan waited on the pipe or read without end";
    }
    // Only Alpha/x.pge and linked.pge are listed. The pipe, the /dev/zero link, the loop and the
    // second name are not.
    EXPECT_EQ(sortedKeys(*database.getDatabase()), juce::StringArray("Alpha/x.pge", "linked.pge"));
    // The preset list gives the same two presets, without their extension.
    EXPECT_EQ(LoadSave::getPresetsList(nullptr), juce::StringArray("Alpha/x", "linked"));
}
