/*
 * Drives PluginModel's file flows the way the user does and checks what reaches disk, the pages
 * and the user. Copying a page or pattern fills a string clipboard that pasting reads back.
 * Loading and saving open a dialog whose request fileDialogs records; nothing happens until the
 * test answers with chooseFile, chooseUrl or cancel. Results are read from the written bytes, from
 * a page's XML text, from internalChangeNumber, which moves whenever the host is told, from the
 * notices collected by dialogs and from messages counted by MessageRecorder after the queue is
 * pumped. Members are built in declaration order, so clock, dialogs and fileDialogs exist before
 * model.
 */
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/FullestPage.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include "support/TestFiles.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::rawBytes;

namespace
{
    // The title every open dialog must carry, for page and pattern loads alike.
    constexpr const char* openTitle = "Choose a file to open...";
    // The full alert for a pattern file whose versionCode is newer than the reader accepts.
    constexpr const char* newerVersionAlert = "Couldn't load file. Reason:\nThe file was saved with a newer version. "
                                              "Please do an update to be able to load the file.";

    /** The text with every line end as "\r\n", as the system writes its files. */
    juce::String withWindowsLineEnds(const juce::String& text)
    {
        // \r\n is first collapsed to \n so existing pairs do not become \r\r\n: "a\r\nb\nc" gives
        // "a\nb\nc" and then "a\r\nb\r\nc".
        return text.replace("\r\n", "\n").replace("\n", "\r\n");
    }

    juce::File home()
    {
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    }
}

class PluginModelFileFlowsTest : public ::testing::Test
{
protected:
    // Runs after model is built; one millisecond past the quiet period, changes made by the tests
    // raise internalChangeNumber.
    PluginModelFileFlowsTest()
    {
        // Past the quiet period after construction, so host notices count.
        clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0);
    }

    // Resolves the page's pattern ID at that position through the model and dereferences it
    // unchecked, so the position must be a valid slot.
    PatternModel& patternAt(PageModel& page, int position)
    {
        return *model.getPatternModelForId(page.patternIDs[position]);
    }

    /** Gives the page values other than the defaults, page-wide ones included. */
    void fill(PageModel& page, const juce::String& patternString)
    {
        // Trigger type, swing, preset name and tags are page-wide; setting them lets each load or
        // paste test tell which fields it takes over.
        page.setPatternTriggerType(PageModel::triggerChordsSequence);
        page.setSwing(0.7);
        page.setPresetName("Filled");
        page.setTags("Trigger:Chords");
        auto& pattern = patternAt(page, 0);
        pattern.setActive(1, true);
        pattern.setFromPatternString(patternString);
        pattern.setChannel(4);
    }

    juce::String pageText(PageModel& page, int index, bool withPresetName)
    {
        // The page's XML as text, used as a snapshot to compare a page before and after an
        // operation; the index and preset name go into the text.
        return model.loadSave->getXmlForPageModel(&page, index, withPresetName)->toString();
    }

    juce::File preset(const juce::String& relativePath) const
    {
        return LoadSave::presetsDirectory().getChildFile(relativePath);
    }

    void expectOneNotice(const juce::String& title, const juce::String& message)
    {
        // Exactly one notice, with no icon and a single OK button; clearing it lets the next check
        // start from none.
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, title);
        EXPECT_EQ(dialogs.notices[0].message, message);
        EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::none);
        EXPECT_EQ(dialogs.notices[0].buttons, juce::StringArray("OK"));
        dialogs.notices.clear();
    }

    testing_support::ManualClock clock;
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    PluginModel model;
};

//==================================================================================================
// Page clipboard slots

TEST_F(PluginModelFileFlowsTest, pageCopiesGoIntoTwoSlotsAndOnlyTheFirstAnnouncesIt)
{
    testing_support::MessageRecorder messages(model);
    auto& source = *model.getPage(2);
    fill(source, "0|1|2");
    // Page 5 becomes current so that -1 below stands for page 5.
    model.setCurrentPageNumber(5, true);

    // The third argument picks the slot: true fills pageBackupClipboard, false fills
    // pageClipboard.
    model.copyPage(&source, -1, true);
    EXPECT_EQ(model.pageBackupClipboard, pageText(source, 5, true)) << "-1 is the current page number";
    EXPECT_TRUE(model.pageClipboard.isEmpty());

    // Copying twice into the same slot shows that a repeat overwrites it and announces again.
    model.copyPage(&source, 2, false);
    model.copyPage(&source, 2, false);
    EXPECT_EQ(model.pageClipboard, pageText(source, 2, true));
    EXPECT_TRUE(model.pageClipboard.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    testing_support::pumpPendingMessages();
    // The two copies into pageClipboard each announce; the copy into the backup slot announces
    // nothing.
    EXPECT_EQ(messages.count("pastePageIsPossibleNow"), 2);
}

TEST_F(PluginModelFileFlowsTest, pastingTakesEverythingFromTheSlotAndCanBeRepeated)
{
    auto& source = *model.getPage(0);
    fill(source, "0|1|2");
    // The first slot keeps "0|1|2" and the backup slot "5|5", so each paste shows which slot it
    // read.
    model.copyPage(&source, 0, false);
    fill(source, "5|5");
    model.copyPage(&source, 0, true);

    // Pasting the same slot onto two pages proves the slot is not emptied by a paste.
    for (int pageNumber : {3, 4})
    {
        auto& target = *model.getPage(pageNumber);
        const int changeBefore = model.internalChangeNumber.load();
        model.pasteToPage(&target, false);
        EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|1|2");
        EXPECT_EQ(target.presetName, "Filled") << "a copy carries its preset name";
        EXPECT_DOUBLE_EQ(target.swing, 0.7);
        EXPECT_EQ(patternAt(target, 0).channel, 4);
        EXPECT_NE(model.internalChangeNumber.load(), changeBefore) << "the host is told";
    }

    // true reads the backup slot.
    model.pasteToPage(model.getPage(6), true);
    EXPECT_EQ(patternAt(*model.getPage(6), 0).getPatternString(), "5|5");
}

TEST_F(PluginModelFileFlowsTest, pastingFromAnEmptyOrBrokenSlotDoesNothing)
{
    auto& target = *model.getPage(1);
    fill(target, "3|3");
    const auto before = pageText(target, 1, true);

    // pageClipboard was never filled here, and the backup slot holds unclosed XML; both pastes
    // must leave the page and the notices as they were.
    model.pasteToPage(&target, false);
    model.pageBackupClipboard = "<page unclosed";
    model.pasteToPage(&target, true);

    EXPECT_EQ(pageText(target, 1, true), before);
    EXPECT_TRUE(dialogs.notices.empty());
}

//==================================================================================================
// Page load

TEST_F(PluginModelFileFlowsTest, loadingAPageFileKeepsThePageWideSettings)
{
    auto& source = *model.getPage(0);
    fill(source, "0|1|2|3");
    ASSERT_TRUE(preset("page.pge").replaceWithText(pageText(source, 0, true)));

    auto& target = *model.getPage(7);
    target.setSwing(0.55);
    target.setPresetName("Mine");
    const int changeBefore = model.internalChangeNumber.load();

    // -1 selects the current page number, but the dialog is opened for target.
    model.loadPage(&target, -1);
    ASSERT_EQ(fileDialogs.requests.size(), 1u);
    const auto& request = fileDialogs.requests[0];
    EXPECT_EQ(request.title, openTitle);
    EXPECT_EQ(request.startingPoint, LoadSave::presetsDirectory());
    EXPECT_EQ(request.filePatterns, "*.pge; *.odx");
    EXPECT_EQ(request.mode, FileDialogs::Mode::open);
    EXPECT_TRUE(request.useNativeDialog);
    // "0|-|-|-" is an untouched pattern's string, so the page must not change while the dialog is
    // open.
    EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|-|-|-") << "nothing happens before the dialog closes";

    ASSERT_TRUE(fileDialogs.chooseFile(preset("page.pge")));
    EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|1|2|3");
    // The pattern and trigger type come from the file, while swing and preset name stay the
    // target's own.
    EXPECT_EQ(target.patternTriggerType, PageModel::triggerChordsSequence);
    EXPECT_DOUBLE_EQ(target.swing, 0.55);
    EXPECT_EQ(target.presetName, "Mine");
    EXPECT_NE(model.internalChangeNumber.load(), changeBefore);
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(PluginModelFileFlowsTest, aFileThatIsNoPageShowsTheReasonAndUnreadableFilesAreIgnored)
{
    auto& target = *model.getPage(0);
    fill(target, "1|1");
    const auto before = pageText(target, 0, true);

    // A pattern root inside a .pge file is valid XML of the wrong kind and is the only case here
    // that shows a notice.
    ASSERT_TRUE(preset("pattern.pge").replaceWithText("<?xml version=\"1.0\"?>\n<pattern versionCode=\"1.0\"/>"));
    EXPECT_FALSE(model.loadPageFromFilename(&target, preset("pattern.pge").getFullPathName()));
    expectOneNotice("Attention", "Couldn't load file. Reason:\nFile format not compatible.");

    ASSERT_TRUE(preset("words.pge").replaceWithText("no XML at all"));
    // Non-XML text, a missing file, a folder and an empty path each return false without a notice.
    for (const auto& path : {preset("words.pge").getFullPathName(), preset("missing.pge").getFullPathName(),
                             LoadSave::presetsDirectory().getFullPathName(), juce::String()})
        EXPECT_FALSE(model.loadPageFromFilename(&target, path)) << path;
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_EQ(pageText(target, 0, true), before);
}

TEST_F(PluginModelFileFlowsTest, containerFilesAreImportedWhateverTheCaseOfTheirEnding)
{
    auto& source = *model.getPage(0);
    fill(source, "0|2|4");
    // The container text is built by LoadSave from the page XML; the surrounding newlines show
    // that whitespace around it is accepted, and the capital ending that the ending's case does
    // not matter.
    const auto container = LoadSave::convertStringToDatastring(pageText(source, 0, true), "mvp1");
    ASSERT_TRUE(preset("page.ODX").replaceWithText("\n" + container + "\n"));
    ASSERT_TRUE(preset("empty.odx").replaceWithText(""));
    ASSERT_TRUE(preset("junk.odx").replaceWithText("no container here"));

    auto& target = *model.getPage(1);
    model.loadPage(&target, -1);
    ASSERT_TRUE(fileDialogs.chooseFile(preset("page.ODX")));
    EXPECT_EQ(patternAt(target, 0).getPatternString(), "0|2|4");
    EXPECT_TRUE(dialogs.notices.empty());

    model.loadPage(&target, -1);
    // An empty container returns silently, while text with no container in it gives the "No Data"
    // notice.
    ASSERT_TRUE(fileDialogs.chooseFile(preset("empty.odx")));
    EXPECT_TRUE(dialogs.notices.empty()) << "an empty container file does nothing";

    model.loadPage(&target, -1);
    ASSERT_TRUE(fileDialogs.chooseFile(preset("junk.odx")));
    expectOneNotice("No Data", "Sorry, no compatible data was found.");
}

TEST_F(PluginModelFileFlowsTest, aContainerFileBeyondTheLimitIsNotRead)
{
    const auto big = preset("big.odx");
    {
        juce::FileOutputStream out(big);
        ASSERT_TRUE(out.openedOk());
        const juce::String line = juce::String::repeatedString("x", 1023) + "\n";
        // Writes 1024-byte lines while the count is at most the limit, so the file always ends
        // past it: a limit of 2048 gives lines at 0, 1024 and 2048, 3072 bytes.
        for (juce::int64 written = 0; written <= PluginModel::maxOdxFileBytes; written += 1024)
            out << line;
    }
    model.loadPage(model.getPage(0), -1);
    ASSERT_TRUE(fileDialogs.chooseFile(big));
    expectOneNotice("Attention", "Couldn't load file. Reason:\nThe file is too large.");
}

//==================================================================================================
// Page save

TEST_F(PluginModelFileFlowsTest, savingAPageWritesTheFileRemembersTheFolderAndNamesThePage)
{
    const auto elsewhere = home().getChildFile("elsewhere");
    ASSERT_TRUE(preset("Pack").createDirectory());
    ASSERT_TRUE(elsewhere.createDirectory());

    const struct
    {
        const char* what;
        // chosen is the dialog's answer, written the file that must appear, nextStart the
        // remembered folder afterwards and presetName the page's name after saving.
        juce::File chosen, written, nextStart;
        juce::String presetName;
    } cases[] = {
        {"in a package folder", preset("Pack/Bass"), preset("Pack/Bass.pge"), preset("Pack"), "Pack/Bass"},
        {"extension in capitals", preset("Bass.PGE"), preset("Bass.PGE"), LoadSave::presetsDirectory(), "Bass.PGE"},
        {"outside the presets folder", elsewhere.getChildFile("Out.pge"), elsewhere.getChildFile("Out.pge"),
         LoadSave::presetsDirectory(), elsewhere.getChildFile("Out").getFullPathName().substring(1)},
        {"only the name is made legal", preset("Pack/Ba?s:s"), preset("Pack/Bass.pge"), preset("Pack"), "Pack/Bass"},
    };

    auto& page = *model.getPage(3);
    fill(page, "0|1");
    model.setCurrentPageNumber(3, true);
    testing_support::MessageRecorder pageMessages(page);

    int saves = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        page.setPresetName("Before");
        // The dialog starts in the remembered folder with "preset.pge", and each case checks that
        // folder before and after.
        const auto startFolder = LoadSave::lastPresetsDirectory();
        // Captured before the dialog opens: the file must hold the page as it was when savePage
        // was called, without preset name.
        const auto expectedText = pageText(page, 3, false);
        const int changeBefore = model.internalChangeNumber.load();

        model.savePage(&page, -1);
        ASSERT_FALSE(fileDialogs.requests.empty());
        const auto request = fileDialogs.requests.back();
        EXPECT_EQ(request.title, "Save as...");
        EXPECT_EQ(request.startingPoint, startFolder.getChildFile("preset.pge"));
        EXPECT_EQ(request.filePatterns, "*.pge");
        EXPECT_EQ(request.mode, FileDialogs::Mode::save);

        // Changed while the dialog is open, to prove the text saved was taken before the dialog.
        patternAt(page, 0).setFromPatternString("7|7|7"); // while the dialog is open
        ASSERT_TRUE(fileDialogs.chooseFile(c.chosen));
        ++saves;

        EXPECT_EQ(rawBytes(c.written), withWindowsLineEnds(expectedText));
        EXPECT_TRUE(expectedText.contains("presetName=\"\"")) << "no preset name in the file";
        EXPECT_EQ(LoadSave::lastPresetsDirectory(), c.nextStart);
        EXPECT_EQ(page.presetName, c.presetName);
        EXPECT_NE(model.internalChangeNumber.load(), changeBefore);
        // Each save announces thePresetListHasChanged once on the page, so the count follows the
        // number of saves.
        EXPECT_TRUE(
            testing_support::pumpMessagesUntil([&] { return pageMessages.count("thePresetListHasChanged") == saves; }));
        // Restores the pattern so the next case captures the same text.
        patternAt(page, 0).setFromPatternString("0|1");
    }
    EXPECT_FALSE(preset("Pack/Ba?s:s.pge").exists());
    EXPECT_TRUE(dialogs.notices.empty());
    // A save leaves the tag browser unscanned.
    EXPECT_FALSE(model.tagBrowserDataModel->getHasBeenScanned()) << "only variant \"0\" rescans after a save";
}

TEST_F(PluginModelFileFlowsTest, theFullestPageIsSavedAndReadBackAndLongerStepOptionsNeverEnter)
{
    // The largest page the models hold is written within what the page reader takes, and read
    // back as it was saved. Options longer than a step holds are refused where they enter: a page
    // or pattern file from elsewhere that carries them (copies of its patterns within the page
    // would otherwise write a file the reader refuses) is reported and changes nothing.
    auto& page = *model.getPage(3);
    testing_support::fillFullestPage(page);
    model.setCurrentPageNumber(3, true);
    model.savePage(&page, -1);
    const auto fullest = preset("Fullest.pge");
    ASSERT_TRUE(fileDialogs.chooseFile(fullest));
    EXPECT_TRUE(dialogs.notices.empty());
    const auto fileBytes = (size_t) fullest.getSize();
    // The file size must lie in a window around maxFullestPageStepBytes and stay within the XML
    // reader's maxXmlDocumentBytes, or the read below would fail.
    EXPECT_LE(fileBytes, LoadSave::maxFullestPageStepBytes + 20 * 1024) << "the steps and what surrounds them";
    EXPECT_GT(fileBytes, LoadSave::maxFullestPageStepBytes - 15360 * 4) << "each step within a few bytes of its bound";
    EXPECT_LE(fileBytes, LoadSave::maxXmlDocumentBytes);

    auto& other = *model.getPage(4);
    ASSERT_TRUE(model.loadPageFromFilename(&other, fullest.getFullPathName()));
    EXPECT_TRUE(dialogs.notices.empty());
    // Compared with the same index and without preset name, so only the page content is compared.
    EXPECT_EQ(pageText(other, 3, false), pageText(page, 3, false));

    // Options one byte longer than a step may hold, placed in a step's extraData.
    const auto tooLong = testing_support::optionsOfWrittenBytes(StepData::maxExtraDataBytes + 1);
    const auto patternWithTooLong = "<pattern index=\"0\" active=\"1\" hasBeenTouched=\"1\" length=\"4\">"
                                    "<patternsteps length=\"4\"><step index=\"2\" stepType=\"1\" extraData=\"" +
                                    tooLong + "\"/></patternsteps></pattern>";
    const auto outsidePage = home().getChildFile("outside.pge");
    ASSERT_TRUE(outsidePage.replaceWithText("<page>" + patternWithTooLong + "</page>"));
    const auto pageBefore = pageText(other, 4, true);
    // A page file carrying them is refused with a notice and the page stays as it was.
    EXPECT_FALSE(model.loadPageFromFilename(&other, outsidePage.getFullPathName()));
    expectOneNotice("Attention", "Couldn't load file. Reason:\nFile format not compatible.");
    EXPECT_EQ(pageText(other, 4, true), pageBefore);

    const auto outsidePattern = home().getChildFile("outside.ptn");
    ASSERT_TRUE(outsidePattern.replaceWithText(patternWithTooLong));
    auto& target = patternAt(other, 0);
    const auto patternBefore = target.getPatternString();
    // The same pattern as a pattern file is refused the same way through the pattern dialog.
    model.loadPattern(&target);
    ASSERT_TRUE(fileDialogs.chooseFile(outsidePattern));
    expectOneNotice("Attention", "Couldn't load file. Reason:\nFile format not compatible.");
    EXPECT_EQ(target.getPatternString(), patternBefore);
}

TEST_F(PluginModelFileFlowsTest, aPageSaveThatDoesNotHappenChangesNothing)
{
    // A plain file named "blocker" makes any path below it impossible to write.
    ASSERT_TRUE(preset("blocker").replaceWithText("a file where a folder is needed"));
    auto& page = *model.getCurrentPage();
    page.setPresetName("Kept");
    testing_support::MessageRecorder pageMessages(page);
    const auto filesBefore = LoadSave::presetsDirectory().findChildFiles(juce::File::findFiles, true);
    // The last folder is the process's own: an earlier save in this process may have moved it.
    const auto lastFolderBefore = LoadSave::lastPresetsDirectory();

    model.savePage(&page, -1);
    // A cancel and a web URL are both answered without a notice.
    ASSERT_TRUE(fileDialogs.cancel());
    model.savePage(&page, -1);
    ASSERT_TRUE(fileDialogs.chooseUrl(juce::URL("https://example.com/presets/remote.pge")));
    EXPECT_TRUE(dialogs.notices.empty()) << "a location that is no local file is a cancel";

    model.savePage(&page, -1);
    ASSERT_TRUE(fileDialogs.chooseFile(preset("blocker/Bass.pge")));
    // Writing below a plain file fails with an "Error" notice naming the full path.
    expectOneNotice("Error", "Couldn't save file:\n" + preset("blocker/Bass.pge").getFullPathName());

    // None of the three saves wrote a file, moved the remembered folder, renamed the page or
    // announced a list change.
    EXPECT_EQ(LoadSave::presetsDirectory().findChildFiles(juce::File::findFiles, true), filesBefore);
    EXPECT_EQ(LoadSave::lastPresetsDirectory(), lastFolderBefore);
    EXPECT_EQ(page.presetName, "Kept");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pageMessages.count("thePresetListHasChanged"), 0);
}

TEST_F(PluginModelFileFlowsTest, aQuietCurrentPageAnnouncesNothingAfterASave)
{
    auto& current = *model.getCurrentPage();
    testing_support::MessageRecorder pageMessages(current);
    // quiet on the current page suppresses the preset-list message even though page 8 is saved.
    current.quiet = true;
    model.savePage(model.getPage(8), 8);
    ASSERT_TRUE(fileDialogs.chooseFile(preset("Quiet.pge")));
    current.quiet = false;

    EXPECT_TRUE(preset("Quiet.pge").existsAsFile());
    // The preset name is the file name without its ending.
    EXPECT_EQ(model.getPage(8)->presetName, "Quiet");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pageMessages.count("thePresetListHasChanged"), 0);
}

TEST_F(PluginModelFileFlowsTest, aNewDialogClosesThePreviousOne)
{
    auto& page = *model.getPage(0);
    // The save dialog opened second must close the load dialog opened first.
    model.loadPage(&page, -1);
    model.savePage(&page, -1);
    EXPECT_FALSE(fileDialogs.isOpenAt(0));
    EXPECT_TRUE(fileDialogs.isOpenAt(1));
}

//==================================================================================================
// Patterns

TEST_F(PluginModelFileFlowsTest, patternCopiesCarryLengthAndStepsOnly)
{
    testing_support::MessageRecorder messages(model);
    auto& page = *model.getPage(0);
    auto& source = patternAt(page, 3);
    source.setActive(1, true);
    source.setFromPatternString("0|1|-|2|3");
    source.setNoteLength(48);
    source.setChannel(2);

    auto& target = patternAt(page, 4);
    target.setActive(1, true);
    target.setNoteLength(12);
    target.setChannel(6);

    // Two copies show that a repeat overwrites the clipboard and announces again.
    model.copyPattern(&source);
    model.copyPattern(&source);
    model.pasteToPattern(&target);
    EXPECT_EQ(target.getPatternString(), "0|1|-|2|3");
    EXPECT_EQ(target.length, source.length);
    EXPECT_EQ(target.active, 1);
    // Steps and length come from the clipboard; active, note length and the other settings stay
    // the target's.
    EXPECT_EQ(target.noteLength, 12) << "the target keeps its own settings";

    // A pattern never active nor touched copies as an empty pattern, and pasting it resets the
    // steps while the target stays active.
    model.copyPattern(&patternAt(page, 20)); // never active nor touched
    model.pasteToPattern(&target);
    EXPECT_EQ(target.getPatternString(), "0|-|-|-");
    EXPECT_EQ(target.active, 1);

    // Text that is not XML is ignored on paste, and setting the clipboard directly announces
    // nothing.
    model.patternClipboard = "not XML";
    model.pasteToPattern(&target);
    EXPECT_EQ(target.getPatternString(), "0|-|-|-");

    testing_support::pumpPendingMessages();
    // Three announcements, one for each copyPattern call.
    EXPECT_EQ(messages.count("pastePatternIsPossibleNow"), 3);
}

TEST_F(PluginModelFileFlowsTest, patternsAreSavedToExactlyTheChosenPathAndLoadedBack)
{
    auto& page = *model.getPage(0);
    auto& source = patternAt(page, 0);
    source.setActive(1, true);
    source.setFromPatternString("0|-|3|3");

    model.savePattern(&source);
    const auto request = fileDialogs.requests.back();
    EXPECT_EQ(request.title, "Save as...");
    EXPECT_EQ(request.startingPoint, LoadSave::patternsDirectory().getChildFile("pattern.ptn"));
    EXPECT_EQ(request.filePatterns, "*.ptn");
    EXPECT_EQ(request.mode, FileDialogs::Mode::save);
    // Captured before the pattern changes while the dialog is open; the file must hold this text.
    const auto expectedText = model.loadSave->getXmlForPatternModel(&source, 0)->toString();
    source.setFromPatternString("1|1"); // while the dialog is open
    const auto file = LoadSave::patternsDirectory().getChildFile("name without extension");
    // Unlike a page save, no ending is added: the file is written at exactly the chosen path.
    ASSERT_TRUE(fileDialogs.chooseFile(file));
    EXPECT_EQ(rawBytes(file), withWindowsLineEnds(expectedText));

    auto& target = patternAt(page, 9);
    model.loadPattern(&target);
    const auto openRequest = fileDialogs.requests.back();
    EXPECT_EQ(openRequest.title, openTitle);
    EXPECT_EQ(openRequest.startingPoint, LoadSave::patternsDirectory());
    EXPECT_EQ(openRequest.filePatterns, "*.ptn");
    EXPECT_EQ(openRequest.mode, FileDialogs::Mode::open);
    ASSERT_TRUE(fileDialogs.chooseFile(file));
    EXPECT_EQ(target.getPatternString(), "0|-|3|3");
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(PluginModelFileFlowsTest, patternFilesThatCannotBeUsedAreReportedOrIgnored)
{
    auto& target = patternAt(*model.getPage(0), 2);
    target.setActive(1, true);
    target.setFromPatternString("4|4");
    const auto& folder = LoadSave::patternsDirectory();
    ASSERT_TRUE(folder.getChildFile("newer.ptn").replaceWithText("<pattern versionCode=\"9.0\" index=\"0\"/>"));
    ASSERT_TRUE(folder.getChildFile("page.ptn").replaceWithText("<page versionCode=\"3.0\"/>"));
    ASSERT_TRUE(folder.getChildFile("words.ptn").replaceWithText("no XML"));

    const struct
    {
        juce::File chosen;
        juce::String alert;
    } cases[] = {
        {folder.getChildFile("newer.ptn"), newerVersionAlert},
        {folder.getChildFile("page.ptn"), "Couldn't load file. Reason:\nFile format not compatible."},
        {folder.getChildFile("words.ptn"), ""},
        {folder.getChildFile("missing.ptn"), ""},
        {juce::File(), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen.getFullPathName());
        model.loadPattern(&target);
        ASSERT_TRUE(fileDialogs.chooseFile(c.chosen));
        if (c.alert.isEmpty())
            EXPECT_TRUE(dialogs.notices.empty());
        else
            expectOneNotice("Attention", c.alert);
        EXPECT_EQ(target.getPatternString(), "4|4");
    }

    // A plain file in the home folder blocks the path below it, so the save fails with an "Error"
    // notice, and a web URL is treated as a cancel.
    ASSERT_TRUE(home().getChildFile("blocker").replaceWithText("x"));
    model.savePattern(&target);
    ASSERT_TRUE(fileDialogs.chooseFile(home().getChildFile("blocker/p.ptn")));
    expectOneNotice("Error", "Couldn't save file:\n" + home().getChildFile("blocker/p.ptn").getFullPathName());
    model.savePattern(&target);
    ASSERT_TRUE(fileDialogs.chooseUrl(juce::URL("https://example.com/p.ptn")));
    EXPECT_TRUE(dialogs.notices.empty());
}

//==================================================================================================
// Files that are no page files

TEST_F(PluginModelFileFlowsTest, pipesDevicesAndEndlessFilesUnderAFileNameAreRefusedWithoutWaiting)
{
    // A named pipe would block the reading, a device or a file of /proc (which claims a size of
    // 0) would feed bytes without end; each is refused with its reason, through every way a user
    // reaches a file: a click in the preset list, the page load dialog (page and container files)
    // and the pattern load dialog.
    auto& page = *model.getPage(0);
    fill(page, "1|1");
    auto& pattern = patternAt(page, 3);
    pattern.setActive(1, true);
    pattern.setFromPatternString("4|4");
    const auto pageBefore = pageText(page, 0, true);

    // Both alerts end with texts the model publishes, so each case compares the whole message.
    const juce::String notAFile = juce::String("Couldn't load file. Reason:\n") + PluginModel::notAFileMessage;
    const juce::String tooLarge = juce::String("Couldn't load file. Reason:\n") + PluginModel::fileTooLargeMessage;
    const struct
    {
        const char* name;
        const char* target; // a link's target; none for the named pipe
        juce::String alert;
    } files[] = {
        {"pipe", nullptr, notAFile},
        {"zero", "/dev/zero", notAFile},
        {"random", "/dev/urandom", notAFile},
        {"pagemap", "/proc/self/pagemap", tooLarge},
    };
    const auto* database = model.tagBrowserDataModel.get();
    ASSERT_NE(database, nullptr);
    for (const auto& f : files)
    {
        for (const char* extension : {".pge", ".odx", ".ptn"})
        {
            // Pattern files go to the patterns folder and page and container files to the presets
            // folder, each name made once per extension.
            const auto folder =
                juce::String(extension) == ".ptn" ? LoadSave::patternsDirectory() : LoadSave::presetsDirectory();
            const auto path = folder.getChildFile(juce::String(f.name) + extension).getFullPathName();
            ASSERT_EQ(f.target != nullptr ? symlink(f.target, path.toRawUTF8()) : mkfifo(path.toRawUTF8(), 0644), 0)
                << path;
        }
        const auto presetFile = preset(juce::String(f.name) + ".pge");
        const auto containerFile = preset(juce::String(f.name) + ".odx");
        const auto patternFile = LoadSave::patternsDirectory().getChildFile(juce::String(f.name) + ".ptn");

        SCOPED_TRACE(f.name);
        {
            // What the preset browser does on a click: it notes the file and tells the model.
            SCOPED_TRACE("a click in the preset list");
            // Notes the file and passes the selection message to the model, as the preset browser
            // does.
            model.tagBrowserDataModel->setSelectedFile(presetFile.getFullPathName());
            model.actionListenerCallback(database->getSelectionMessage());
            expectOneNotice("Attention", f.alert);
        }
        for (const auto& chosen : {presetFile, containerFile})
        {
            SCOPED_TRACE(chosen.getFileName() + " in the page load dialog");
            model.loadPage(&page, -1);
            ASSERT_TRUE(fileDialogs.chooseFile(chosen));
            expectOneNotice("Attention", f.alert);
        }
        {
            SCOPED_TRACE("the pattern load dialog");
            model.loadPattern(&pattern);
            ASSERT_TRUE(fileDialogs.chooseFile(patternFile));
            expectOneNotice("Attention", f.alert);
        }
        // No refused file, reached any way, may change the page.
        EXPECT_EQ(pageText(page, 0, true), pageBefore);
    }

    // The preset list offers none of the pipes and devices; the link into /proc looks like a
    // regular file there, and a click on it is the refusal above.
    model.tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
    const auto listed = model.tagBrowserDataModel->getDatabase();
    // pagemap is listed because its link looks like a regular file; the pipe and the device links
    // are not.
    EXPECT_TRUE(listed->files.contains("pagemap.pge"));
    for (const char* name : {"pipe.pge", "zero.pge", "random.pge"})
        EXPECT_FALSE(listed->files.contains(name)) << name;

    // Later tests of the same process scan these folders.
    for (const auto& f : files)
        for (const auto& folder : {LoadSave::presetsDirectory(), LoadSave::patternsDirectory()})
            for (const char* extension : {".pge", ".odx", ".ptn"})
                folder.getChildFile(juce::String(f.name) + extension).deleteFile();
}
