/*
 * Exercises importing datastring containers from text through DatastringImportFlow and LoadSave. A
 * single container loads into a page; several are saved as preset files after questions about
 * saving and overwriting; long texts run behind a progress window that can cancel or quit. Each
 * test builds its input with the helpers below, calls handleOdxString,
 * pasteSystemClipboardIntoPage or the saving step, and then answers any open chooser on the fake
 * file dialogs. It then compares the recorded questions, notices and chooser requests, and the
 * files under the home folder. Answers queued in the fake dialogs are consumed by the questions in
 * the order they are asked.
 */
#include "app/ApplicationQuit.h"
#include "app/DatastringImportFlow.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/ThreadedProgressDialogs.h"

#include "support/TestFiles.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testing_support::rawBytes;

namespace
{
    using testing_support::FakeUserDialogs;

    // Exact texts of the saving question, the overwrite question and the success notice. Recorded
    // dialogs are compared against them character for character, so any change of wording in the
    // import flow must be repeated here.
    constexpr const char* savingTitle = "Saving files";
    constexpr const char* savingMessage =
        "Several files were found inside the container. Save all these files to disc?";
    constexpr const char* overwriteTitle = "Overwriting files";
    constexpr const char* overwriteMessage = "At least one file was found that already exists. What should we do?";
    constexpr const char* successMessage = "You can find the new files in the preset list now.";

    /** Every file under HOME, as full paths. */
    juce::StringArray allFilesUnderHome()
    {
        juce::StringArray paths;
        // Recurses without following symbolic links, so files reached only through a link are not
        // listed under the link's path. A link planted inside the presets folder therefore cannot
        // hide or add entries.
        for (const auto& file : juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                    .findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add(file.getFullPathName());
        // Sorting gives two snapshots a fixed order, so before and after listings can be compared
        // with EXPECT_EQ whatever order the file system reports.
        paths.sort(false);
        return paths;
    }

    /** A payload text with two lines, so the written line ends can be checked. */
    juce::String payload(const juce::String& name)
    {
        // Two line feeds inside and one at the end, so the "\r\n" conversion the tests expect in
        // written files is checked on more than a single line end.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<page name=\"" + name + "\"/>\n";
    }

    /** Container text as the clipboard copy makes it: groups of 16 joined by blanks. */
    juce::String container(const juce::String& text, const juce::String& typeId = "mvp1")
    {
        // The type id defaults to "mvp1"; the tests also treat "ztp1" as accepted and "abcd" and
        // "theType" as refused. Tests strip the group blanks with removeCharacters(" ") to get the
        // form findDatastringsInText reports.
        return LoadSave::convertStringToDatastring(text, typeId);
    }

    /** Breaks `text` into lines of `width` characters with `lineEnd`. */
    juce::String brokenOverLines(const juce::String& text, int width, const juce::String& lineEnd = "\n")
    {
        juce::String result;
        // The last piece may be shorter, because substring clamps to the text's end. For example,
        // a length of 90 and a width of 40 gives pieces of 40, 40 and 10, each followed by
        // lineEnd, so the result always ends with a line end.
        for (int i = 0; i < text.length(); i += width)
            result << text.substring(i, i + width) << lineEnd;
        return result;
    }

    /** The same container with its first check digit changed. */
    juce::String withEditedCheck(const juce::String& datastring)
    {
        // The position just after the first underscore is taken as the first check digit. With no
        // underscore, indexOfChar gives -1, so check becomes 0 and the first character is changed
        // instead.
        const int check = datastring.indexOfChar('_') + 1;
        // A '0' becomes '1' and any other character becomes '0', so the digit always differs from
        // the original and the check can no longer match.
        const auto digit = datastring[check] == '0' ? juce::String("1") : juce::String("0");
        return datastring.substring(0, check) + digit + datastring.substring(check + 1);
    }
}

// A fresh fixture is made for each test. The fakes are declared before model, so they are
// constructed before the PluginModel and destroyed after it.
class LoadSaveDatastringImportTest : public ::testing::Test
{
protected:
    // Creates the folder tree first, so presetsDirectory exists before any test writes or lists
    // files in it.
    LoadSaveDatastringImportTest() { LoadSave::createFolderTree(); }

    PatternModel& patternAt(PageModel& page, int position)
    {
        // Indexes patternIDs without a bounds check and dereferences the lookup, so position must
        // name an existing pattern of the page.
        return *model.getPatternModelForId(page.patternIDs[position]);
    }

    /** A page container of `source` after giving it settings other than the defaults. */
    juce::String pageContainer(PageModel& source, const juce::String& typeId = "mvp1")
    {
        // Every setting checked by the first test gets a value other than its default. An import
        // that copied nothing, or copied everything, would then fail one of the expectations.
        source.setPatternTriggerType(PageModel::triggerChordsSequence);
        source.setArpType(1);
        source.setTags("Trigger:Chords");
        source.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_1001");
        source.setSwing(0.7);
        source.setPresetName("Source");
        source.scaleModel.setRootNote(5);
        auto& pattern = patternAt(source, 0);
        pattern.setActive(1, true);
        pattern.setFromPatternString("0|1|2|-|3");
        pattern.setChannel(3);
        // Serialises the page to XML, then wraps that XML text in a container of the given type,
        // exactly as a clipboard copy would.
        return container(model.loadSave->getXmlForPageModel(&source, source.index, true)->toString(), typeId);
    }

    juce::File preset(const juce::String& relativePath) const
    {
        // relativePath may hold '/' to reach subfolders, for example "Sub/Deeper" or
        // "Pack/one.pge".
        return LoadSave::presetsDirectory().getChildFile(relativePath);
    }

    /** Saves `records` as the import's saving step does; `written` holds the number of files
        written once it has ended (it goes on from each answer the fakes give). */
    void save(const juce::Array<FilenameAndDatastring>& records, PluginModel* pluginModel)
    {
        // Resetting first lets a test tell "the callback never ran" (no value) from "ran and wrote
        // zero files" (0).
        written.reset();
        // The callback may run only after the fake dialogs are answered, so written can still be
        // empty when save returns.
        DatastringImportFlow::saveDatastringsAsFiles(records, pluginModel, [this](int count) { written = count; });
    }

    /** The choosers "Overwrite file" the import asked for. */
    size_t overwriteChoosers() const
    {
        // Counts only requests titled "Overwrite file", so the chooser that picks a container file
        // in the loading path is not counted.
        return (size_t) std::count_if(fileDialogs.requests.begin(), fileDialogs.requests.end(),
                                      [](const FileDialogs::Request& r) { return r.title == "Overwrite file"; });
    }

    int noticesTitled(const juce::String& title) const
    {
        int n = 0;
        for (const auto& notice : dialogs.notices)
            n += notice.title == title ? 1 : 0;
        return n;
    }

    testing_support::ManualClock clock;
    FakeUserDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    PluginModel model;
    // Stays std::nullopt until the saving step reports its count through the callback given in
    // save.
    std::optional<int> written;
};

//==================================================================================================
// One container: loaded into the page

TEST_F(LoadSaveDatastringImportTest, oneContainerPastedWithGroupBlanksAndLineBreaksLoadsThePatternsButKeepsPageSettings)
{
    // The target gets its own values for exactly the settings the import must keep, so each kept
    // value is distinct from the source's.
    auto& target = *model.getPage(1);
    target.setSwing(0.6);
    target.setPresetName("Target");
    target.scaleModel.setRootNote(2);
    patternAt(target, 0).setChannel(9);
    // Lines of 40 characters on top of the group blanks; the assertion below makes sure both kinds
    // of whitespace are really in the pasted text.
    const auto text = brokenOverLines(pageContainer(*model.getPage(0)), 40);
    ASSERT_TRUE(text.contains(" ") && text.contains("\n"));

    // An empty returned string is the success result, even with alerts switched on.
    EXPECT_EQ(DatastringImportFlow::handleOdxString(&target, text, true), "");

    // These come from the container: trigger type, arp type, tags, input transformer, pattern
    // string and active flag.
    EXPECT_EQ(target.patternTriggerType, PageModel::triggerChordsSequence);
    EXPECT_EQ(target.arpType, 1);
    EXPECT_EQ(target.tags, "Trigger:Chords");
    EXPECT_EQ(target.inputTransformer.getDataString(), "9,20,0,0,0,0,0_1001");
    EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|1|2|-|3");
    EXPECT_EQ(patternAt(target, 0).active, 1);

    // These stay as the target had them: swing, preset name, root note and the pattern's channel.
    EXPECT_DOUBLE_EQ(target.swing, 0.6);
    EXPECT_EQ(target.presetName, "Target");
    EXPECT_EQ(target.scaleModel.getRootNote(), 2);
    EXPECT_EQ(patternAt(target, 0).channel, 9) << "the patterns keep their channels";

    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(LoadSaveDatastringImportTest, textWithoutAnAcceptedValidContainerGivesNoDataAndChangesNothing)
{
    // Blanks removed so that brokenOverLines gives a container split only by the line ends under
    // test.
    const auto good = pageContainer(*model.getPage(0)).removeCharacters(" ");
    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        {"empty text", ""},
        {"plain words", "hello world"},
        {"broken with carriage return and line feed", brokenOverLines(good, 40, "\r\n")},
        {"type id of no accepted kind", container(payload("x"), "abcd")},
        {"type id of other products", container(payload("x"), "theType")},
        {"edited check digits", withEditedCheck(good)},
        {"a text beyond the import limit", good + juce::String::repeatedString(" ", LoadSave::maxImportTextLength)},
    };

    auto& target = *model.getPage(2);
    // Snapshot of the page before any case, compared after the loop to show that no case changed
    // it.
    const auto before = model.loadSave->getXmlForPageModel(&target, 2, true)->toString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dialogs.notices.clear();
        // With alerts on, each case must give exactly one "No Data" notice with a single OK
        // button.
        DatastringImportFlow::handleOdxString(&target, c.text, true);
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, "No Data");
        EXPECT_EQ(dialogs.notices[0].message, "Sorry, no compatible data was found.");
        EXPECT_EQ(dialogs.notices[0].buttons, juce::StringArray("OK"));

        dialogs.notices.clear();
        // The same input with alerts off must show nothing at all.
        DatastringImportFlow::handleOdxString(&target, c.text, false);
        EXPECT_TRUE(dialogs.notices.empty()) << "no alerts when they are off";
    }
    EXPECT_EQ(model.loadSave->getXmlForPageModel(&target, 2, true)->toString(), before);
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(LoadSaveDatastringImportTest, aRefusedPageLoadShowsTheReasonAndAPayloadThatIsNoXmlShowsNothing)
{
    auto& target = *model.getPage(0);
    // A pattern XML offered to a page load is refused, and the refusal reason is shown after
    // "Reason:\n".
    DatastringImportFlow::handleOdxString(&target, container("<pattern versionCode=\"1.0\"/>"), true);
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Error");
    EXPECT_EQ(dialogs.notices[0].message, "Couldn't load the data. Reason:\nFile format not compatible.");

    dialogs.notices.clear();
    // The same refusal with alerts off, then a payload that is not XML with alerts on: neither
    // shows a notice.
    DatastringImportFlow::handleOdxString(&target, container("<pattern versionCode=\"1.0\"/>"), false);
    DatastringImportFlow::handleOdxString(&target, container("just words, no XML"), true);
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(LoadSaveDatastringImportTest, theSystemClipboardIsPastedIntoThePage)
{
    testing_support::FakeTextClipboard clipboard;
    // A text line before the container does not stop it from being found.
    clipboard.text = "Tags: x\n\n" + pageContainer(*model.getPage(0));

    auto& target = *model.getPage(4);
    DatastringImportFlow::pasteSystemClipboardIntoPage(&target);
    EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|1|2|-|3");

    clipboard.text = "";
    // An empty clipboard goes the same way as text without a container: one "No Data" notice.
    DatastringImportFlow::pasteSystemClipboardIntoPage(&target);
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "No Data");
}

//==================================================================================================
// Several containers: saved as files

TEST_F(LoadSaveDatastringImportTest, severalContainersWithFileLinesAreSavedAfterOneQuestion)
{
    // Two containers of different accepted types. The first is split over lines of 30 characters
    // and named with an extension; the second is named without one.
    const auto text = "File: Bass.pge\n" + brokenOverLines(container(payload("bass"), "ztp1"), 30) +
                      "\nFile: Chords\n" + container(payload("chords"), "mvp1") + "\n";
    // Records the messages the current page receives, to see the preset-list change announced
    // after saving.
    testing_support::MessageRecorder pageMessages(*model.getCurrentPage());

    DatastringImportFlow::handleOdxString(model.getPage(5), text, true);

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, savingTitle);
    EXPECT_EQ(dialogs.questions[0].message, savingMessage);
    EXPECT_EQ(dialogs.questions[0].buttons, juce::StringArray({"Yes", "No"}));
    EXPECT_EQ(dialogs.questions[0].icon, UserDialogs::Icon::none);

    // Each file holds only its payload, with every line feed written as "\r\n".
    EXPECT_EQ(rawBytes(preset("Bass.pge")), payload("bass").replace("\n", "\r\n"));
    EXPECT_EQ(rawBytes(preset("Chords")), payload("chords").replace("\n", "\r\n")) << "no extension is added";
    EXPECT_FALSE(rawBytes(preset("Bass.pge")).startsWith("\xef\xbb\xbf"));

    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Success!");
    EXPECT_EQ(dialogs.notices[0].message, successMessage);
    // The preset-list message arrives asynchronously, so messages are pumped until it has been
    // seen exactly once.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return pageMessages.count("thePresetListHasChanged") == 1; }));
}

TEST_F(LoadSaveDatastringImportTest, decliningTheQuestionWritesNothing)
{
    // Index 1 is "No" among the buttons {"Yes", "No"}.
    dialogs.answers = {1};
    const auto before = allFilesUnderHome();
    DatastringImportFlow::handleOdxString(
        model.getPage(0), "File: a.pge\n" + container(payload("a")) + "File: b.pge\n" + container(payload("b")), true);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.notices.empty());
    // A home listing identical to the snapshot shows that no file was written anywhere.
    EXPECT_EQ(allFilesUnderHome(), before);
}

TEST_F(LoadSaveDatastringImportTest, containersWithoutFileLinesGetRandomHexNames)
{
    // Three containers with no File lines: the first two touch with nothing between them, and the
    // third follows a line end. All three must be found.
    DatastringImportFlow::handleOdxString(model.getPage(0),
                                          container(payload("1"), "mvp1") + container(payload("2"), "ztp1") + "\n" +
                                              container(payload("3"), "mvp1"),
                                          true);

    const auto files = LoadSave::presetsDirectory().findChildFiles(juce::File::findFiles, false, "*");
    ASSERT_EQ(files.size(), 3);
    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        EXPECT_EQ(file.getFileExtension(), ".pge");
        // Each generated name must be one to eight lowercase hex digits with no leading zero; the
        // extension ".pge" is added.
        EXPECT_TRUE(name.isNotEmpty() && name.length() <= 8 && name.containsOnly("0123456789abcdef")) << name;
        EXPECT_FALSE(name.length() > 1 && name.startsWithChar('0')) << "no leading zeros: " << name;
    }
}

TEST_F(LoadSaveDatastringImportTest, folderHeadersPlaceTheFollowingContainers)
{
    // A Folder header applies to every following container until the next header, and "Folder:"
    // with nothing after it returns to the presets folder. "c.pge" is followed by two blanks and
    // "\r\n".
    DatastringImportFlow::handleOdxString(
        model.getPage(0),
        "Folder: Sub/Deeper\nFile: a.pge\n" + container(payload("a")) + "File: b.pge\n" + container(payload("b")) +
            "File: c.pge  \r\n" + container(payload("c")) + "Folder:\nFile: top.pge\n" + container(payload("top")),
        true);

    for (const char* name : {"a.pge", "b.pge", "c.pge"})
        EXPECT_TRUE(preset("Sub/Deeper").getChildFile(name).existsAsFile()) << name;
    EXPECT_TRUE(preset("top.pge").existsAsFile()) << "an empty folder header means the presets folder itself";
    // Exactly three files shows that the trailing blanks and carriage return did not produce a
    // second, differently named file.
    EXPECT_EQ(preset("Sub/Deeper").findChildFiles(juce::File::findFiles, false).size(), 3)
        << "blanks and a carriage return after a name never reach the file name";
}

TEST_F(LoadSaveDatastringImportTest, targetsOutsideThePresetsFolderAreDropped)
{
    // A folder beside the presets folder, and inside the presets folder a link named "link" that
    // points to it.
    const auto outsideFolder = LoadSave::baseDirectory().getChildFile("outside");
    ASSERT_TRUE(outsideFolder.createDirectory());
    ASSERT_TRUE(outsideFolder.createSymbolicLink(preset("link"), true));
    const auto presetsPath = LoadSave::presetsDirectory().getFullPathName();

    // Each row gives an escaping Folder header or an escaping File name; the other field is empty.
    const struct
    {
        const char* what;
        juce::String folder, name;
    } cases[] = {
        {"climbing two levels", "Folder: ../../\n", ""},
        {"a sibling folder whose name starts like the presets folder", "Folder: ../presets_new/\n", ""},
        {"a dot component", "Folder: ./\n", ""},
        {"an absolute folder", "Folder: " + presetsPath + "/\n", ""},
        {"a home folder", "Folder: ~/\n", ""},
        {"backslash climbing", "Folder: Sub\\..\\..\\\n", ""},
        {"a link inside the presets folder that leads out", "Folder: link/\n", ""},
        {"a name that climbs", "", "File: ../escaped.pge\n"},
        {"an absolute name holding the presets path", "", "File: /tmp" + presetsPath + "/x.pge\n"},
        {"an absolute name inside the presets folder", "", "File: " + presetsPath + "/x.pge\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dialogs.notices.clear();
        dialogs.questions.clear();
        const auto before = allFilesUnderHome();

        // Two escaping containers: neither counts, so there is nothing to save.
        DatastringImportFlow::handleOdxString(
            model.getPage(0), c.folder + c.name + container(payload("1")) + c.name + container(payload("2")), true);
        EXPECT_TRUE(dialogs.questions.empty());
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, "No Data");
        EXPECT_EQ(allFilesUnderHome(), before);

        // Beside two good ones, only the good ones are written.
        DatastringImportFlow::handleOdxString(
            model.getPage(0),
            "File: good1.pge\n" + container(payload("g1")) + "File: good2.pge\n" + container(payload("g2")) + c.folder +
                (c.name.isEmpty() ? juce::String("File: bad.pge\n") : c.name) + container(payload("bad")),
            true);
        EXPECT_EQ(dialogs.questions.size(), 1u);
        // After the two good files are taken out, the listing must equal the snapshot, so the bad
        // container was written nowhere under home.
        auto after = allFilesUnderHome();
        EXPECT_TRUE(after.contains(preset("good1.pge").getFullPathName()));
        after.removeString(preset("good1.pge").getFullPathName());
        after.removeString(preset("good2.pge").getFullPathName());
        EXPECT_EQ(after, before);
        // Deleting the good files keeps the next row free of existing files. Otherwise that row
        // would also meet the overwrite question and its question count would change.
        preset("good1.pge").deleteFile();
        preset("good2.pge").deleteFile();
    }
    // Nothing reached the outside folder, either through the link or by climbing.
    EXPECT_TRUE(outsideFolder.findChildFiles(juce::File::findFiles, true).isEmpty());
}

TEST_F(LoadSaveDatastringImportTest, existingFilesAreTreatedAsTheOverwriteAnswerSays)
{
    // one.pge and two.pge exist before each row and new.pge does not, so only two of the three
    // files meet the overwrite question.
    const auto text = "File: one.pge\n" + container(payload("new one")) + "File: new.pge\n" +
                      container(payload("new")) + "File: two.pge\n" + container(payload("new two"));
    // Expected bytes of a freshly written file: the payload with "\r\n" line ends.
    const auto written = [](const char* name) { return payload(name).replace("\n", "\r\n"); };

    // answer is the index into the three overwrite buttons; -1 stands for a dismissed question,
    // which the test expects to behave like asking for each file.
    const struct
    {
        const char* what;
        int answer;
        juce::String one, two;
        size_t choosersOpened;
    } cases[] = {
        {"Always overwrite", 0, written("new one"), written("new two"), 0},
        {"Never overwrite", 1, "old one", "old two", 0},
        {"dismissed: ask for each file, and each chooser is cancelled", -1, "old one", "old two", 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(preset("one.pge").replaceWithText("old one"));
        ASSERT_TRUE(preset("two.pge").replaceWithText("old two"));
        preset("new.pge").deleteFile();
        dialogs.questions.clear();
        dialogs.notices.clear();
        fileDialogs.requests.clear();
        // The first answer is "Yes" to saving; the second goes to the overwrite question.
        dialogs.answers = {0, c.answer};

        DatastringImportFlow::handleOdxString(model.getPage(0), text, true);
        // Each opened chooser is cancelled; the next row's expectations require that none is still
        // open afterwards.
        for (size_t i = 0; i < c.choosersOpened; ++i)
            ASSERT_TRUE(fileDialogs.cancel()) << "chooser " << i;
        EXPECT_FALSE(fileDialogs.isOpen());

        ASSERT_EQ(dialogs.questions.size(), 2u) << "the overwrite question is asked once";
        EXPECT_EQ(dialogs.questions[1].title, overwriteTitle);
        EXPECT_EQ(dialogs.questions[1].message, overwriteMessage);
        EXPECT_EQ(dialogs.questions[1].buttons,
                  juce::StringArray({"Always overwrite", "Never overwrite", "Ask me for each file"}));
        EXPECT_EQ(rawBytes(preset("one.pge")), c.one);
        EXPECT_EQ(rawBytes(preset("two.pge")), c.two);
        EXPECT_EQ(rawBytes(preset("new.pge")), written("new"));
        EXPECT_EQ(overwriteChoosers(), c.choosersOpened);
        // new.pge did not exist, so in every row exactly one file is written and one success
        // notice is shown.
        EXPECT_EQ(noticesTitled("Success!"), 1) << "one file was written";
        EXPECT_EQ(noticesTitled("Error"), 0) << "files the user chose to keep are no failure";
    }
}

TEST_F(LoadSaveDatastringImportTest, askingForEachFileOpensAChooserAndKeepsTheOriginalExtension)
{
    ASSERT_TRUE(preset("one.pge").replaceWithText("old one"));
    ASSERT_TRUE(preset("two.pge").replaceWithText("old two"));
    // "Yes" to saving, then index 2, "Ask me for each file".
    dialogs.answers = {0, 2};

    DatastringImportFlow::handleOdxString(
        model.getPage(0), "File: one.pge\n" + container(payload("one")) + "File: two.pge\n" + container(payload("two")),
        true);
    // The first chooser gets a name ending ".txt". The test expects the write to use the original
    // ".pge" extension instead.
    ASSERT_TRUE(fileDialogs.chooseFile(preset("renamed.txt")));
    // The first file is held until the second chooser is answered too.
    EXPECT_FALSE(preset("renamed.pge").exists()) << "nothing is written before every file has its answer";
    // The second chooser returns a URL that is not a local file, which the test expects to count
    // as a cancel for two.pge.
    ASSERT_TRUE(fileDialogs.chooseUrl(juce::URL("https://example.com/two.pge")));

    EXPECT_EQ(dialogs.questions.size(), 2u) << "after the first answer each file is asked with a chooser";
    ASSERT_EQ(fileDialogs.requests.size(), 2u);
    const auto& request = fileDialogs.requests[0];
    EXPECT_EQ(request.title, "Overwrite file");
    EXPECT_EQ(request.startingPoint, preset("one.pge"));
    EXPECT_EQ(request.filePatterns, "*.pge");
    EXPECT_EQ(request.mode, FileDialogs::Mode::save);
    EXPECT_FALSE(request.useNativeDialog);
    EXPECT_TRUE(request.warnAboutOverwriting);

    EXPECT_EQ(rawBytes(preset("renamed.pge")), payload("one").replace("\n", "\r\n"));
    EXPECT_FALSE(preset("renamed.txt").exists());
    EXPECT_EQ(rawBytes(preset("one.pge")), "old one");
    EXPECT_EQ(rawBytes(preset("two.pge")), "old two") << "a location that is not a local file is a cancel";
}

TEST_F(LoadSaveDatastringImportTest, aQuitWhileTheImportAsksStopsItThereAndWritesNothing)
{
    // One new page and three that exist, pasted from the clipboard or loaded from a container file.
    const auto text = "File: one.pge\n" + container(payload("new one")) + "File: new.pge\n" +
                      container(payload("new")) + "File: two.pge\n" + container(payload("new two")) +
                      "File: three.pge\n" + container(payload("new three"));
    testing_support::FakeTextClipboard clipboard;
    clipboard.text = text;
    // The same text as a container file, for the path that loads the page from disc.
    ASSERT_TRUE(preset("pages.odx").replaceWithText(text));
    const struct
    {
        const char* how;
        std::function<void()> import;
    } entries[] = {
        {"pasted", [&] { DatastringImportFlow::pasteSystemClipboardIntoPage(model.getPage(0)); }},
        {"loaded",
         [&]
         {
             // The test expects loadPage to open a file chooser, which the fake answers with
             // pages.odx.
             model.loadPage(model.getPage(0), 0);
             EXPECT_TRUE(fileDialogs.chooseFile(preset("pages.odx")));
         }},
    };

    // An answer value that makes a fake dialog report that it was closed by a quit; the test then
    // expects ApplicationQuit::hasBegun().
    constexpr int quit = UserDialogs::closedByQuit;
    const struct
    {
        const char* what;
        std::deque<int> answers;
        /** The choosers "Overwrite file" answered before the quit closes the next one. */
        std::vector<juce::File> chosen;
        bool quitClosesAChooser;
        size_t questions, choosers;
    } cases[] = {
        {"the quit closes \"Saving files\"", {quit}, {}, false, 1, 0},
        {"the quit closes \"Overwriting files\"", {0, quit}, {}, false, 2, 0},
        {"asked for each file, a new name chosen for the first; the quit closes the second chooser",
         {0, 2},
         {preset("renamed.pge")},
         true,
         2,
         2},
    };

    for (const auto& entry : entries)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(entry.how) + ": " + c.what);
            // Ends any quit left by the previous combination, so each combination starts with no
            // quit under way.
            ApplicationQuit::endForTesting();
            for (const auto* name : {"one", "two", "three"})
                ASSERT_TRUE(preset(juce::String(name) + ".pge").replaceWithText(juce::String("old ") + name));
            for (const auto* name : {"new.pge", "renamed.pge"})
                ASSERT_TRUE(preset(name).deleteFile());
            dialogs.questions.clear();
            dialogs.notices.clear();
            dialogs.shownWhileQuitting.clear();
            dialogs.answers = c.answers;
            fileDialogs.requests.clear();
            fileDialogs.requestsWhileQuitting.clear();
            const auto before = allFilesUnderHome();

            entry.import();
            for (const auto& file : c.chosen)
                ASSERT_TRUE(fileDialogs.chooseFile(file));
            if (c.quitClosesAChooser)
            {
                // Closes the pending chooser as a quit would, which must stop the import before
                // anything is written.
                ASSERT_TRUE(fileDialogs.closeByQuit());
            }

            EXPECT_TRUE(ApplicationQuit::hasBegun());
            EXPECT_EQ(dialogs.questions.size(), c.questions);
            EXPECT_EQ(overwriteChoosers(), c.choosers);
            // Once quitting, neither a question nor a notice may be shown.
            EXPECT_TRUE(dialogs.shownWhileQuitting.isEmpty()) << dialogs.shownWhileQuitting.joinIntoString(", ");
            EXPECT_TRUE(fileDialogs.requestsWhileQuitting.empty()) << "no chooser is asked for after the quit";
            EXPECT_TRUE(dialogs.notices.empty());
            EXPECT_EQ(allFilesUnderHome(), before) << "neither the new page nor the chosen name is written";
            for (const auto* name : {"one", "two", "three"})
                EXPECT_EQ(rawBytes(preset(juce::String(name) + ".pge")), juce::String("old ") + name);
        }
}

TEST_F(LoadSaveDatastringImportTest, aSaveThatWritesNothingShowsNoSuccessAndNamesWhatFailed)
{
    ASSERT_TRUE(preset("one.pge").replaceWithText("old one"));
    ASSERT_TRUE(preset("two.pge").replaceWithText("old two"));
    // "Yes" to saving, then "Never overwrite": both files are kept by choice, which counts as
    // neither success nor error.
    dialogs.answers = {0, 1};
    testing_support::MessageRecorder pageMessages(*model.getCurrentPage());

    DatastringImportFlow::handleOdxString(
        model.getPage(0), "File: one.pge\n" + container(payload("1")) + "File: two.pge\n" + container(payload("2")),
        true);
    EXPECT_TRUE(dialogs.notices.empty()) << "everything kept by choice: nothing to confirm";

    // A body that passes its check but does not inflate, and a target whose folder cannot exist.
    const juce::String body = "AAAAAAAAAAAAAAAAAAAA";
    // A hand-built container: start marker with type id, a two-character check of the body, the
    // body, then end marker. The assertion below confirms that LoadSave accepts its form.
    const auto broken = "odxsmvp1_" + LoadSave::create2charCheckstringFromString(body) + body + "_mvp1odxe";
    ASSERT_TRUE(LoadSave::isValidDatastring(broken));
    // A plain file named "blocked", so that "blocked/inner.pge" cannot get its folder.
    ASSERT_TRUE(preset("blocked").replaceWithText("a file where a folder is needed"));

    dialogs.notices.clear();
    juce::Array<FilenameAndDatastring> records;
    // One record marked valid and one of unknown validity. Both must fail and be named, each by
    // its path relative to the presets folder.
    records.add({preset("broken.pge").getFullPathName(), broken, "mvp1", FilenameAndDatastring::validityValid});
    records.add({preset("blocked/inner.pge").getFullPathName(), container(payload("x")).removeCharacters(" "), "mvp1",
                 FilenameAndDatastring::validityUnknown});
    // Calls the saving step directly, skipping the search and its questions.
    save(records, &model);
    EXPECT_EQ(written, std::optional<int>(0));

    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Error");
    EXPECT_EQ(dialogs.notices[0].message, "These files could not be written:\nbroken.pge\nblocked/inner.pge");
    EXPECT_FALSE(preset("broken.pge").exists());
    // Pending messages are pumped first, so a missing preset-list message is really absent and not
    // merely late.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pageMessages.count("thePresetListHasChanged"), 0);
}

TEST_F(LoadSaveDatastringImportTest, recordsFromOtherCallersAreHeldToThePresetsFolder)
{
    const auto outside = LoadSave::baseDirectory().getChildFile("outside.pge");
    juce::Array<FilenameAndDatastring> records;
    // A record whose path lies outside the presets folder, with an empty type id and validity 0;
    // it must be refused while the inside record is written.
    records.add({outside.getFullPathName(), container(payload("x")).removeCharacters(" "), "", 0});
    records.add({preset("inside.pge").getFullPathName(), container(payload("y")).removeCharacters(" "), "", 0});
    // Passing no model still saves, but the test expects no success notice.
    save(records, nullptr);
    EXPECT_EQ(written, std::optional<int>(1));
    EXPECT_FALSE(outside.exists());
    EXPECT_TRUE(preset("inside.pge").existsAsFile());
    EXPECT_EQ(noticesTitled("Error"), 1);
    EXPECT_EQ(noticesTitled("Success!"), 0) << "without a model there is no preset list to point to";
}

TEST_F(LoadSaveDatastringImportTest, piecesAndHeadersAreFoundAmongCharactersBeyondAscii)
{
    const auto first = container(payload("1"));
    const auto second = container(payload("2"));
    // Prose, headers and names containing characters beyond ASCII. The headers are written
    // "FOLDER:" and "file:", and the first container is split over lines of 21 characters.
    const auto text = juce::String::fromUTF8("Pr\xc3\xa9"
                                             "face \xe2\x98\x83\n"
                                             "FOLDER: P\xc3\xa4"
                                             "ck/\n"
                                             "file: \xc3\x91"
                                             "ame \xe2\x98\x83.pge\n") +
                      brokenOverLines(first, 21) +
                      juce::String::fromUTF8("t\xc3\xab"
                                             "xt \xf0\x9f\x8e\xb9\n") +
                      "File: zwei.pge\n" + second + juce::String::fromUTF8("\xe2\x98\x83 trailing");

    // Pieces come back in text order, each with its full target path and its datastring.
    const auto found = LoadSave::findDatastringsInText(text);
    ASSERT_EQ(found.size(), 2);
    // The Folder header applies to both files, and a name with blanks and characters beyond ASCII
    // is kept whole.
    EXPECT_EQ(found[0].filename, preset(juce::String::fromUTF8("P\xc3\xa4"
                                                               "ck/\xc3\x91"
                                                               "ame \xe2\x98\x83.pge"))
                                     .getFullPathName());
    // The datastring is reported with its blanks and line ends removed.
    EXPECT_EQ(found[0].datastring, first.removeCharacters(" "));
    EXPECT_EQ(found[1].filename, preset(juce::String::fromUTF8("P\xc3\xa4"
                                                               "ck/zwei.pge"))
                                     .getFullPathName());
    EXPECT_EQ(found[1].datastring, second.removeCharacters(" "));
}

TEST_F(LoadSaveDatastringImportTest, aContainerOfRepeatedMarkersAtTheBoundIsPassedOverInOnePass)
{
    // A container of the longest length whose start marker repeats, alone before its type id and
    // with it after: each marker is taken off in one pass over the container (a replacement per
    // occurrence took many minutes), the check then refuses it, and the container after it is found.
    const std::string start = LoadSave::datastringStartMarker;
    // maxDatastringLength is the longest container the search will consider.
    const auto bound = (size_t) LoadSave::maxDatastringLength;
    std::string hostile;
    hostile.reserve(bound);
    // The first half is bare start markers.
    while (hostile.size() + start.size() <= bound / 2)
        hostile += start;
    hostile += "mvp1_";
    // Pairs of start marker and type id fill the rest, leaving room for the end piece.
    while (hostile.size() + 2 * start.size() + 16 <= bound)
        hostile += start + "mvp1_";
    // A short closing piece with the end marker. The two assertions below keep the total between
    // the bound minus 32 and the bound, so the container sits at the longest accepted length.
    hostile += "dd_mvp1" + std::string(LoadSave::datastringEndMarker);
    ASSERT_LE(hostile.size(), bound);
    ASSERT_GT(hostile.size(), bound - 32);

    const auto after = container(payload("after"));
    // The hostile container must be refused, and only the one after it found, with its File
    // header.
    const auto found = LoadSave::findDatastringsInText(juce::String(hostile) + "\nFile: after.pge\n" + after);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].filename, preset("after.pge").getFullPathName());
    EXPECT_EQ(found[0].datastring, after.removeCharacters(" "));
}

TEST_F(LoadSaveDatastringImportTest, aFolderSwappedForALinkWhileTheUserIsAskedIsNotWrittenThrough)
{
    // The container names two files of a package; while the user is asked whether to overwrite
    // the first, the package's folder is moved away and a link to a folder of the user's, holding
    // files of those names, takes its name. The folder was checked before the question.
    const auto usersFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("mine");
    ASSERT_TRUE(usersFolder.createDirectory());
    for (const auto* name : {"one.pge", "two.pge"})
        ASSERT_TRUE(usersFolder.getChildFile(name).replaceWithText(juce::String("the user's ") + name));
    ASSERT_TRUE(preset("Pack").createDirectory());
    ASSERT_TRUE(preset("Pack/one.pge").replaceWithText("old one"));

    // A fake that runs its hook once, just before the overwrite question is recorded.
    // std::exchange clears the hook, so later questions pass straight through.
    struct SwappingDialogs : FakeUserDialogs
    {
        std::function<void()> beforeOverwriteQuestion;
        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component* component) override
        {
            if (title == overwriteTitle && beforeOverwriteQuestion)
                std::exchange(beforeOverwriteQuestion, nullptr)();
            return FakeUserDialogs::askQuestion(icon, title, message, buttons, component);
        }
    } swapping;
    // "Yes" to saving, then "Always overwrite".
    swapping.answers = {0, 0};
    swapping.beforeOverwriteQuestion = [&]
    {
        // The real package folder is moved aside, and a link to the user's folder takes its name.
        ASSERT_TRUE(preset("Pack").moveFileTo(preset("Pack moved")));
        ASSERT_TRUE(usersFolder.createSymbolicLink(preset("Pack"), true));
    };

    DatastringImportFlow::handleOdxString(model.getPage(0),
                                          "Folder: Pack/\nFile: one.pge\n" + container(payload("one")) +
                                              "File: two.pge\n" + container(payload("two")),
                                          true);

    ASSERT_EQ(swapping.questions.size(), 2u);
    EXPECT_EQ(swapping.questions[1].title, overwriteTitle);
    for (const auto* name : {"one.pge", "two.pge"})
        EXPECT_EQ(rawBytes(usersFolder.getChildFile(name)), juce::String("the user's ") + name) << name;
    // Exactly the two original files: nothing was written or created in the user's folder.
    EXPECT_EQ(usersFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2)
        << "nothing made in the user's folder";
    EXPECT_EQ(rawBytes(preset("Pack moved/one.pge")), "old one");
    ASSERT_EQ(swapping.notices.size(), 1u);
    // Both files of the package are named as not written, the new two.pge as well as the existing
    // one.pge.
    EXPECT_EQ(swapping.notices[0].message, "These files could not be written:\nPack/one.pge\nPack/two.pge");
}

TEST_F(LoadSaveDatastringImportTest, theTagDatabaseIsNeverReplacedByAnImport)
{
    // The tag database file inside the presets folder, filled with a known text so that any
    // replacement shows.
    const auto database = preset("fileData.xml");
    ASSERT_TRUE(database.replaceWithText("<files/>"));
    // A container whose payload looks like a database file.
    const auto hostile = container("<files><file fileName=\"x.pge\" hashData=\"\" tags=\"\"/></files>");

    // Named by a piece, in any letter case: the piece is dropped.
    for (const auto* header :
         {"File: fileData.xml\n", "File: FILEDATA.XML\n", "Folder: Pack/../\nFile: fileData.xml\n"})
    {
        SCOPED_TRACE(header);
        dialogs.notices.clear();
        DatastringImportFlow::handleOdxString(model.getPage(0),
                                              juce::String(header) + hostile + "File: b.pge\n" + hostile, true);
        EXPECT_EQ(rawBytes(database), "<files/>");
    }
    // A package's file of that name is no database.
    const auto found = LoadSave::findDatastringsInText("Folder: Pack/\nFile: fileData.xml\n" + hostile);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].filename, preset("Pack/fileData.xml").getFullPathName());

    // Named by a record of another caller, or chosen in the overwrite chooser: not written.
    juce::Array<FilenameAndDatastring> records;
    // A direct record for the database path must write nothing.
    records.add({database.getFullPathName(), hostile.removeCharacters(" "), "", 0});
    save(records, nullptr);
    EXPECT_EQ(written, std::optional<int>(0));
    ASSERT_TRUE(preset("one.xml").replaceWithText("old one"));
    dialogs.answers = {0, 2};
    records.clearQuick();
    // one.xml exists, so it meets the overwrite chooser, which is answered with the database file.
    records.add({preset("one.xml").getFullPathName(), hostile.removeCharacters(" "), "", 0});
    save(records, nullptr);
    ASSERT_TRUE(fileDialogs.chooseFile(database));
    EXPECT_EQ(written, std::optional<int>(0));
    // The database and one.xml both keep their earlier contents.
    EXPECT_EQ(rawBytes(database), "<files/>");
    EXPECT_EQ(rawBytes(preset("one.xml")), "old one");
}

//==================================================================================================
// Large imports: behind the progress window, which can cancel them

namespace
{
    /** Opening and closing markers with nothing between them: the most pieces a text can hold,
        none of them a container. */
    juce::String emptyMarkerPairs(int characters)
    {
        // Each pair is eight characters, so characters / 8 pairs are made; for example, 4096 gives
        // 512 pairs.
        return juce::String::repeatedString("odxsodxe", characters / 8);
    }

    juce::String numberedPresetsText(int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << "File: p" << i << ".pge\n" << container(payload(juce::String(i))) << "\n";
        return text;
    }
}

class DatastringImportProgressTest : public ::testing::Test
{
protected:
    DatastringImportProgressTest() { LoadSave::createFolderTree(); }

    juce::File preset(const juce::String& relativePath) const
    {
        return LoadSave::presetsDirectory().getChildFile(relativePath);
    }

    // Expected title of the progress window, derived from the product name.
    const juce::String progressTitle = BuildFlavour::productName() + ": Importing data...";
    testing_support::ThreadedProgressDialogs dialogs;
    PluginModel model;
};

TEST_F(DatastringImportProgressTest, aLongTextIsSearchedBehindTheProgressWindowAndItsContainersAreSaved)
{
    // Half a million characters of empty marker pairs between the two containers make the search
    // long enough to need the window.
    const auto text = "File: a.pge\n" + container(payload("a")) + emptyMarkerPairs(512 * 1024) + "File: b.pge\n" +
                      container(payload("b"));

    DatastringImportFlow::handleOdxString(model.getPage(0), text, true);

    // Only the search opens a window; saving just two files shows none.
    ASSERT_EQ(dialogs.titles, juce::StringArray(progressTitle)) << "two files are saved without a window";
    EXPECT_EQ(dialogs.cancelButtons, std::vector<bool>{true});
    // At least eight progress reports, never decreasing, and ending at 1.0.
    ASSERT_GE(dialogs.progressReported.size(), 8u);
    EXPECT_TRUE(std::is_sorted(dialogs.progressReported.begin(), dialogs.progressReported.end()));
    EXPECT_DOUBLE_EQ(dialogs.progressReported.back(), 1.0);
    EXPECT_EQ(rawBytes(preset("a.pge")), payload("a").replace("\n", "\r\n"));
    EXPECT_EQ(rawBytes(preset("b.pge")), payload("b").replace("\n", "\r\n"));
    EXPECT_EQ(dialogs.notices, juce::StringArray(successMessage));

    // A page pasted from the clipboard shows no window.
    dialogs.titles.clear();
    // A single container with a short tail is loaded straight into the page, with no window.
    DatastringImportFlow::handleOdxString(model.getPage(1), container(payload("c")) + emptyMarkerPairs(4096), true);
    EXPECT_TRUE(dialogs.titles.isEmpty());
}

TEST_F(DatastringImportProgressTest, cancellingTheSearchWritesNothingAndShowsNothing)
{
    const auto before = allFilesUnderHome();
    // Makes the fake progress window cancel early in the search.
    dialogs.cancelAfterLooks = 2;

    DatastringImportFlow::handleOdxString(
        model.getPage(0), numberedPresetsText(2) + emptyMarkerPairs(1024 * 1024) + numberedPresetsText(3), true);

    EXPECT_EQ(dialogs.titles.size(), 1);
    // A last progress report below one half shows that the search stopped soon after the cancel.
    EXPECT_LT(dialogs.progressReported.back(), 0.5) << "the search stopped soon after Cancel";
    EXPECT_TRUE(dialogs.notices.isEmpty());
    // A cancelled search saves no files and shows no notices.
    EXPECT_EQ(allFilesUnderHome(), before);
}

TEST_F(DatastringImportProgressTest, aQuitWhileManyFilesAreWrittenWritesNoFurtherBatchAndSaysNothing)
{
    // The quit begins while the first batch is written, before it has closed the progress window.
    dialogs.quitAtProgressReport = 1;

    DatastringImportFlow::handleOdxString(model.getPage(0), numberedPresetsText(300), true);

    const auto written =
        LoadSave::presetsDirectory().findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    // 300 files but only 256 written: the test expects the batch under way to be finished and no
    // later batch started.
    EXPECT_EQ(written.size(), 256) << "the batch under way is written whole, no further one";
    for (const auto& file : written)
        EXPECT_EQ(rawBytes(file), payload(file.getFileNameWithoutExtension().substring(1)).replace("\n", "\r\n"))
            << file.getFileName();
    EXPECT_TRUE(dialogs.notices.isEmpty()) << "no \"Success!\" while the application quits";
}

TEST_F(DatastringImportProgressTest, manyFilesAreWrittenBehindTheProgressWindowAndCancelKeepsWholeFiles)
{
    constexpr int files = 300;
    const auto text = numberedPresetsText(files);
    const struct
    {
        const char* what;
        int cancelAfterLooks;
        int written;
        juce::StringArray notices;
    } cases[] = {
        {"not cancelled", 0, files, juce::StringArray(successMessage)},
        {"cancelled while the first files are written", 1, 256, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the presets folder before each row, so the count below covers only this import.
        LoadSave::presetsDirectory().deleteRecursively();
        LoadSave::createFolderTree();
        testing_support::ThreadedProgressDialogs progressDialogs;
        progressDialogs.cancelAfterLooks = c.cancelAfterLooks;
        testing_support::MessageRecorder pageMessages(*model.getCurrentPage());

        DatastringImportFlow::handleOdxString(model.getPage(0), text, true);

        EXPECT_EQ(progressDialogs.titles, juce::StringArray(progressTitle)) << "the short text is searched at once";
        const auto written = LoadSave::presetsDirectory().findChildFiles(juce::File::findFiles, true, "*",
                                                                         juce::File::FollowSymlinks::no);
        // An exact count also shows that no temporary file was left beside the written ones.
        EXPECT_EQ(written.size(), c.written) << "no temporary file is left";
        for (const auto& file : written)
            EXPECT_EQ(rawBytes(file), payload(file.getFileNameWithoutExtension().substring(1)).replace("\n", "\r\n"))
                << file.getFileName();
        EXPECT_EQ(progressDialogs.notices, c.notices);
        // Even after a cancel, the preset list is told once that it changed.
        EXPECT_TRUE(
            testing_support::pumpMessagesUntil([&] { return pageMessages.count("thePresetListHasChanged") == 1; }))
            << "the preset list shows what was written";
    }
}
