/*
 * Exercises the PluginModel hooks that run around its editor window: opening and showing the UI,
 * the first-start dialog, notices that wait for a window, main screen pages and the preset
 * browser, settings shared between instances, and the MIDI converter view. Services the model
 * calls are replaced by small recording classes, placed in the model's owning pointers or raw
 * pointers. User-facing windows go to FakeUserDialogs and FakeFirstStartDialog, which record
 * titles, messages and buttons instead of blocking. Tests that point model.editor or
 * model.lookAndFeel at a local object clear the pointer before that object is destroyed.
 * Message-thread work is delivered with pumpPendingMessages or pumpMessagesUntil before results
 * are checked.
 */
#include "app/MidiConverterModel.h"
#include "app/MidiConverterViewHost.h"
#include "app/PluginModel.h"
#include "app/ScanTask.h"
#include "app/SettingsHelper.h"
#include "core/FolderWalk.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
    //==============================================================================================
    // Stand-ins for the parts the hooks call that live outside the core.

    struct FakeGenerator : GeneratorServices
    {
        // Counts every UI-open signal, so a hook called each time can be told from one that runs
        // once.
        void signalThatUiOpens() override { ++uiOpenSignals; }
        // Records each loaded text and its flag in call order; an empty list means no example
        // chords were loaded.
        void loadChordProgressionFromDataString(const juce::String& text, bool flag) override
        {
            loadedTexts.add(text);
            loadFlags.push_back(flag);
        }

        int uiOpenSignals = 0;
        juce::StringArray loadedTexts;
        std::vector<bool> loadFlags;
    };

    struct FakeSubProject : SubProjectServices
    {
        void showBoardingInstructions() override { ++instructionsShown; }
        // Lets a test choose whether this sub-project draws the theme picture, which decides
        // whether a theme picture notice may be shown.
        bool drawsThemePicture() const override { return drawsTheme; }
        int instructionsShown = 0;
        bool drawsTheme = false;
    };

    struct FakeLookAndFeel : ThemedLookAndFeel
    {
        // Counts theme reads and reports success, so tests can count how often settings were
        // applied to the look and feel.
        bool setThemeFromSettings() override
        {
            ++themeReads;
            return true;
        }
        // Hands out the pending notice and leaves it empty, so each notice can be taken only once.
        juce::String takeThemePictureNotice() override { return std::exchange(notice, {}); }
        int themeReads = 0;
        juce::String notice;
    };

    /** Counts what the converter is told, in order. */
    struct FakeConverter : MidiConverterServices
    {
        // Logs each call as text, in order, so the test can check that the target is set before
        // the step size and the conversion.
        void setTargetPattern(PatternModel* pattern, const juce::String& patternString) override
        {
            calls.add("target " + patternString);
            target = pattern;
        }
        void setTicksPerStep(int ticks) override { calls.add("ticks " + juce::String(ticks)); }
        void setPatternModelToCurrentState() override { calls.add("convert"); }

        juce::StringArray calls;
        PatternModel* target = nullptr;
    };

    /** Counts repaints: a visible component hands every repaint to its cached image first. */
    struct RepaintCounter : juce::CachedComponentImage
    {
        explicit RepaintCounter(int& counter) : count(counter) {}
        void paint(juce::Graphics&) override {}
        // The comma expression raises the counter and then returns true.
        bool invalidateAll() override { return ++count, true; }
        bool invalidate(const juce::Rectangle<int>&) override { return ++count, true; }
        void releaseResources() override {}
        int& count;
    };

    struct FakeEditor : juce::Component
    {
        FakeEditor()
        {
            setSize(900, 600);
            setVisible(true);
            // The component takes ownership of the cached image and deletes it; being sized and
            // visible, the editor passes each repaint to this image's invalidate methods.
            setCachedComponentImage(new RepaintCounter(repaints));
        }
        int repaints = 0;
    };

    struct FakeEditorWithConverterView : FakeEditor, MidiConverterViewHost
    {
        // The model shows the converter only on an editor that is also a MidiConverterViewHost;
        // this counts how often it did.
        void showMidiConverterView() override { ++converterViewShown; }
        int converterViewShown = 0;
    };

    //==============================================================================================

    juce::File firstStartPicture()
    {
        // The picture of the first-start dialog lives in the data directory; tests write, replace
        // or delete it to steer the dialog.
        return LoadSave::dataDirectory().getChildFile(PluginModel::firstStartPictureFileName);
    }

    void writePicture(int width, int height)
    {
        // A blank RGB picture of the given size, saved as PNG, lets the dialog layout be checked
        // against known dimensions; an ASSERT inside this void helper returns only from the
        // helper.
        juce::Image image(juce::Image::RGB, width, height, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        ASSERT_TRUE(firstStartPicture().replaceWithData(png.getData(), png.getDataSize()));
    }

    /** A model of this build (factory content installed while it was built), with a fake
        generator and the fake windows. */
    struct WindowHooksFixture : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        // Declared after the dialogs, so it is destroyed before them and never outlives what it
        // reports to.
        PluginModel model;
        // Allocated here and handed to the model's generatorModel in SetUp; the model then owns
        // it, and the raw pointer is used only for reading what it recorded.
        FakeGenerator* generator = new FakeGenerator;

        void SetUp() override
        {
            model.generatorModel.reset(generator);
            testing_support::pumpPendingMessages();
        }
        // Delivers messages posted during the test while the model and the dialogs still exist.
        void TearDown() override { testing_support::pumpPendingMessages(); }
    };
}

//==================================================================================================
// Opening the window

TEST_F(WindowHooksFixture, theUiOpensTwiceInstallsDueContentOnce)
{
    // Deleting the marker and the chord progressions folder makes the factory content due again,
    // so the first theUiOpens call must extract it behind a progress window.
    const auto marker = model.versionManager->getMarkerFile();
    ASSERT_TRUE(marker.existsAsFile()) << "this flavour installs while the model is built";
    ASSERT_TRUE(marker.deleteFile());
    ASSERT_TRUE(LoadSave::dataDirectory().getChildFile("chord progressions").deleteRecursively());

    model.theUiOpens();

    EXPECT_TRUE(model.uiOpened);
    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Extracting new content..."));
    EXPECT_TRUE(marker.existsAsFile());
    EXPECT_TRUE(model.getExampleChordProgressionFile().existsAsFile()) << "the content came back";

    // A second editor of the same instance: no window, even though the content is due again.
    ASSERT_TRUE(marker.deleteFile());
    // uiOpened is already set, so the content is not installed again: no second progress window,
    // and the deleted marker stays gone.
    model.theUiOpens();
    EXPECT_EQ(dialogs.progressTitles.size(), 1);
    EXPECT_FALSE(marker.existsAsFile());
}

TEST_F(WindowHooksFixture, theUiOpensWithoutDueContentShowsNoWindow)
{
    // The content was installed while the model was built and its marker exists, so opening shows
    // no progress window and leaves the preset database unscanned.
    model.theUiOpens();

    EXPECT_TRUE(model.uiOpened);
    EXPECT_TRUE(dialogs.progressTitles.isEmpty()) << "no content due, and no preset scan in this flavour";
    EXPECT_FALSE(model.tagBrowserDataModel->getHasBeenScanned());
}

TEST_F(WindowHooksFixture, visibleWindowSignalsTheGeneratorEveryTimeAndTheSubProjectOnce)
{
    auto* subProject = new FakeSubProject;
    // The model owns the sub-project from here; the raw pointer is kept only to read its count.
    model.subProject.reset(subProject);

    for (int i = 0; i < 3; ++i)
        model.theUiOpensAndIsVisibleNow();

    // The generator is signalled on each of the three calls, but the boarding instructions are
    // shown only on the first.
    EXPECT_EQ(generator->uiOpenSignals, 3);
    EXPECT_EQ(subProject->instructionsShown, 1);
    EXPECT_TRUE(model.uiVisible);
    EXPECT_TRUE(firstStartDialog.shown.empty()) << "the editor did not ask for the first-start dialog";

    // Without the seams' objects the hooks still run.
    model.generatorModel.reset();
    model.subProject.reset();
    model.theUiOpensAndIsVisibleNow();
}

TEST_F(WindowHooksFixture, aThemePictureNotShownIsToldInsideTheWindowWhenItOpensAndWhenTheThemeChanges)
{
    FakeLookAndFeel lookAndFeel;
    lookAndFeel.notice =
        "The picture of the theme \"Big\" is not shown: it has more pixels than a picture of 3840 x 2160.";
    // Held by the model as a raw pointer and cleared at the end, before the local object is
    // destroyed.
    model.lookAndFeel = &lookAndFeel;

    // Without a window nothing is taken: the notice waits for it.
    model.theUiOpensAndIsVisibleNow();
    EXPECT_TRUE(dialogs.questions.empty());

    // Nor in a flavour whose views never draw the theme's picture.
    FakeEditor editor;
    model.editor = &editor;
    // There is a window now, but the sub-project does not draw theme pictures, so the notice is
    // still not taken.
    model.theUiOpensAndIsVisibleNow();
    EXPECT_TRUE(dialogs.questions.empty());
    auto* subProject = new FakeSubProject;
    subProject->drawsTheme = true;
    model.subProject.reset(subProject);

    // With a window and a sub-project that draws the picture, the notice is taken and shown with a
    // single OK button.
    model.theUiOpensAndIsVisibleNow();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, "Theme picture not shown");
    EXPECT_EQ(dialogs.questions[0].message,
              "The picture of the theme \"Big\" is not shown: it has more pixels than a picture of 3840 x 2160.");
    EXPECT_EQ(dialogs.questions[0].buttons, juce::StringArray("OK"));
    // The notice was taken with std::exchange, so the second call finds it empty and shows
    // nothing.
    model.theUiOpensAndIsVisibleNow();
    EXPECT_EQ(dialogs.questions.size(), 1u) << "told once";

    // A theme chosen in another window (or this one) is applied here through the settings.
    lookAndFeel.notice = "The picture of the theme \"Pipe\" is not shown: the file cannot be read.";
    // The settings-update message makes the model apply the theme again, which takes the new
    // notice and shows it at once because the window is open.
    model.actionListenerCallback(SettingsHelper::updateSettingsMessage);
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[1].message, "The picture of the theme \"Pipe\" is not shown: the file cannot be read.");

    model.editor = nullptr;
    model.lookAndFeel = nullptr;
    model.subProject.reset();
}

TEST_F(WindowHooksFixture, aFolderListedInPartIsToldOnceInsideTheOpenWindow)
{
    // Folders with a link to the whole machine: each walk stops at its bound (a small one here).
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::File folders[] = {home.getChildFile("linked sounds"), home.getChildFile("linked presets"),
                                  home.getChildFile("linked themes")};
    for (const auto& folder : folders)
    {
        ASSERT_TRUE(folder.createDirectory());
        // Each folder holds a symbolic link to the root, so a walk that follows links finds far
        // more than its bound.
        ASSERT_EQ(symlink("/", folder.getChildFile("everything").getFullPathName().toRawUTF8()), 0);
    }
    FolderWalk::Options small;
    // Lowering the bound to 1000 entries cuts the walk short, so the folder is recorded as listed
    // in part.
    small.entries = 1000;
    // Empties the record of folders listed in part left by earlier walks, so only this test's
    // folders are reported.
    FolderWalk::takeFoldersListedInPart();
    FolderWalk::find(folders[0], small);

    // Without a window nothing is taken: the note waits for one.
    model.tellFoldersListedInPart();
    EXPECT_TRUE(dialogs.questions.empty());

    // The model's timer tells it in the open window.
    FakeEditor editor;
    model.editor = &editor;
    // The model's timer shows the note once an editor is set; messages are pumped until the dialog
    // has been recorded.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return !dialogs.questions.empty(); }, 30000));
    EXPECT_EQ(dialogs.questions[0].title, "Folder listed in part");
    EXPECT_EQ(dialogs.questions[0].message, "Only part of the folder \"" + folders[0].getFullPathName() +
                                                "\" is listed: together with what its links lead to, it holds "
                                                "more than 100,000 entries or 10,000 folders.");
    EXPECT_EQ(dialogs.questions[0].buttons, juce::StringArray("OK"));

    // Walked again it is not told again; two other folders are told together.
    for (const auto& folder : folders)
        FolderWalk::find(folder, small);
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return dialogs.questions.size() == 2; }, 30000));
    EXPECT_EQ(dialogs.questions[1].message,
              "Only part of these folders is listed: together with what their links lead to, each holds more "
              "than 100,000 entries or 10,000 folders.\n\n" +
                  folders[1].getFullPathName() + "\n" + folders[2].getFullPathName());
    // A further pump shows that no third dialog follows.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(dialogs.questions.size(), 2u);
    model.editor = nullptr;
}

//==================================================================================================
// First-start dialog

TEST_F(WindowHooksFixture, firstStartDialogIsShownOnceWithThePictureAndBothButtons)
{
    writePicture(300, 200);
    FakeEditor editor;
    model.editor = &editor;
    // The first visible call shows the dialog and clears the flag, so the second call shows
    // nothing.
    model.boardingInstructionsPending = true;

    model.theUiOpensAndIsVisibleNow();
    model.theUiOpensAndIsVisibleNow();

    EXPECT_FALSE(model.boardingInstructionsPending);
    ASSERT_EQ(firstStartDialog.shown.size(), 1u);
    const auto& shown = firstStartDialog.shown[0];
    EXPECT_EQ(shown.pictureWidth, 300);
    EXPECT_EQ(shown.pictureHeight, 200);
    EXPECT_TRUE(shown.offerExample) << "the factory content holds the example chords";
    EXPECT_EQ(shown.centreOn, &editor);

    // Window 302 x 258, half 151: "OK" at 9 and the example button at 93, both at y 208.
    auto& content = *firstStartDialog.content;
    // The picture sits 1 px inside each edge; the two buttons, 80 and 200 wide with a 4 px gap,
    // span 9..293, centred on 151, and end at y 248, 10 px above the bottom edge at 258.
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 302, 258));
    EXPECT_EQ(content.getPictureComponent().getBounds(), juce::Rectangle<int>(1, 1, 300, 200));
    EXPECT_EQ(content.getOkButton().getBounds(), juce::Rectangle<int>(9, 208, 80, 40));
    EXPECT_EQ(content.getExampleButton().getBounds(), juce::Rectangle<int>(93, 208, 200, 40));
    model.editor = nullptr;
}

TEST_F(WindowHooksFixture, onlyTheExampleButtonLoadsTheExampleChords)
{
    writePicture(300, 200);
    const auto example = model.getExampleChordProgressionFile();
    ASSERT_EQ(example.getFileName(), "4 bars Minor downwards 01.cps");
    // Whitespace and line breaks around the text let the test check that the generator gets it
    // trimmed.
    ASSERT_TRUE(example.replaceWithText("  \r\nbpm:120^bpm:120\r\n\r\n"));

    const struct
    {
        const char* name;
        std::function<void(FirstStartDialogContent&)> userAction;
        juce::StringArray expectedLoads;
    } cases[] = {
        {"OK", testing_support::FakeFirstStartDialog::pressOk, {}},
        {"closed without a button", nullptr, {}},
        {"Start with example chords", testing_support::FakeFirstStartDialog::pressExample, {"bpm:120^bpm:120"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        generator->loadedTexts.clear();
        generator->loadFlags.clear();
        // A null userAction leaves the dialog without any button pressed.
        firstStartDialog.userAction = c.userAction;

        model.showFirstStartDialog();

        EXPECT_EQ(generator->loadedTexts, c.expectedLoads) << "the text is loaded trimmed";
        // Every load passes false as the generator's flag.
        EXPECT_EQ(generator->loadFlags, std::vector<bool>(c.expectedLoads.size(), false));
    }
    EXPECT_EQ(firstStartDialog.shown.size(), 3u);
    // This fixture sets no editor, so the dialog has nothing to centre on.
    EXPECT_EQ(firstStartDialog.shown.back().centreOn, nullptr) << "no editor to centre on";
}

TEST_F(WindowHooksFixture, exampleThatVanishedWhileTheDialogWasOpenIsNotLoaded)
{
    writePicture(300, 200);
    // The file is deleted while the dialog is open, before the press, so the model reads it only
    // after the press and loads nothing once it is gone.
    firstStartDialog.userAction = [this](FirstStartDialogContent& dialog)
    {
        ASSERT_TRUE(model.getExampleChordProgressionFile().deleteFile());
        testing_support::FakeFirstStartDialog::pressExample(dialog);
    };

    model.showFirstStartDialog();

    ASSERT_EQ(firstStartDialog.shown.size(), 1u);
    EXPECT_TRUE(generator->loadedTexts.isEmpty());

    // Without a generator the example button changes nothing either.
    model.generatorModel.reset();
    ASSERT_TRUE(model.getExampleChordProgressionFile().replaceWithText("bpm:120"));
    model.showFirstStartDialog();
    EXPECT_EQ(firstStartDialog.shown.size(), 2u);
}

TEST_F(WindowHooksFixture, exampleChosenAfterAHostRestoreIsNotLoaded)
{
    // The example replaces the progression of the state the dialog opened on; a host that loads a
    // project meanwhile keeps the progression it loaded.
    writePicture(300, 200);
    ASSERT_TRUE(model.getExampleChordProgressionFile().replaceWithText("bpm:120"));
    // A snapshot of the current host state, marked with an attribute, is restored from inside the
    // dialog, as if the host loaded a project while the dialog is open.
    auto restored = model.publishHostState()->createElement();
    ASSERT_NE(restored, nullptr);
    restored->setAttribute("savedByTheHost", 1);
    firstStartDialog.userAction = [&](FirstStartDialogContent& dialog)
    {
        // The restore comes before the press, so the press meets a state other than the one the
        // dialog opened on and loads nothing.
        ASSERT_TRUE(model.restoreHostState(std::move(restored)));
        testing_support::FakeFirstStartDialog::pressExample(dialog);
    };

    model.showFirstStartDialog();

    ASSERT_EQ(firstStartDialog.shown.size(), 1u);
    EXPECT_TRUE(generator->loadedTexts.isEmpty()) << generator->loadedTexts.joinIntoString(", ");
}

TEST_F(WindowHooksFixture, withoutTheExampleOnlyOkIsOffered)
{
    writePicture(301, 10);
    // Each demo name leaves no usable example: empty, a file that is not there, or a path with ..
    // that leads out of its folder.
    const struct
    {
        const char* name;
        juce::String demoFileName;
    } cases[] = {
        {"empty demo file name", ""},
        {"demo file that does not exist", "missing.cps"},
        {"demo file name reaching out of its folder", "../settings/1.0.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        model.stringSettings.set("demoFileName", c.demoFileName);
        firstStartDialog.userAction = testing_support::FakeFirstStartDialog::pressExample;

        model.showFirstStartDialog();

        ASSERT_FALSE(firstStartDialog.shown.empty());
        EXPECT_FALSE(firstStartDialog.shown.back().offerExample);
        auto& content = *firstStartDialog.content;
        // Alone, the 80-wide OK button is centred on the half width 151, so x = 111; with a 301 ×
        // 10 picture, y = 1 + 10 + 7 = 18, matching 208 = 1 + 200 + 7 above.
        EXPECT_EQ(content.getOkButton().getBounds(), juce::Rectangle<int>(111, 18, 80, 40)) << "151 - 40";
        EXPECT_FALSE(content.getExampleButton().isVisible());
        EXPECT_TRUE(generator->loadedTexts.isEmpty());
    }

    model.stringSettings.set("demoFileName", "");
    // An empty demo name makes getExampleChordProgressionFile return a file named fileNotFound.
    EXPECT_EQ(model.getExampleChordProgressionFile().getFileName(), "fileNotFound");
}

TEST_F(WindowHooksFixture, missingOrUnreadablePictureShowsNoDialog)
{
    ASSERT_TRUE(firstStartPicture().deleteFile());
    model.boardingInstructionsPending = true;
    model.theUiOpensAndIsVisibleNow();
    EXPECT_FALSE(model.boardingInstructionsPending) << "asked once, even when nothing could be shown";

    // A file that cannot be decoded as a picture is treated like a missing one: no dialog is
    // shown.
    ASSERT_TRUE(firstStartPicture().replaceWithText("not a picture"));
    model.showFirstStartDialog();

    EXPECT_TRUE(firstStartDialog.shown.empty());
}

//==================================================================================================
// A notice of the application around the plug-in

// The notice waits for what the window's opening shows by itself and comes after it, never under
// it; it comes at once when nothing of that is due.
TEST_F(WindowHooksFixture, aNoticeAfterTheWindowOpensComesAfterTheFirstStartDialog)
{
    writePicture(300, 200);
    const struct
    {
        const char* name;
        bool firstStart;
    } cases[] = {
        {"a later start: at once", false},
        {"a first start: after the first-start dialog", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dialogs.questions.clear();
        firstStartDialog.shown.clear();
        FakeEditor editor;
        model.editor = &editor;
        // The first-start flag decides whether the notice appears at once or waits until the
        // first-start dialog has closed.
        model.boardingInstructionsPending = c.firstStart;
        std::vector<size_t> noticesWhenTheDialogShowed;
        // Records how many notices were already shown when the dialog appeared, to prove none was
        // shown beneath it.
        firstStartDialog.userAction = [&](FirstStartDialogContent& dialog)
        {
            noticesWhenTheDialogShowed.push_back(dialogs.questions.size());
            testing_support::FakeFirstStartDialog::pressOk(dialog);
        };

        model.tellAfterTheWindowOpens(UserDialogs::Icon::warning, "Attention", "The settings couldn't be read.");
        // On a later start the notice is shown at once and the visible call below does not repeat
        // it; on a first start it is held.
        EXPECT_EQ(dialogs.questions.size(), c.firstStart ? 0u : 1u);
        // The editor's first layout shows the first-start dialog the editor asked for.
        model.theUiOpensAndIsVisibleNow();

        ASSERT_EQ(dialogs.questions.size(), 1u) << "told once";
        EXPECT_EQ(dialogs.questions[0].icon, UserDialogs::Icon::warning);
        EXPECT_EQ(dialogs.questions[0].title, "Attention");
        EXPECT_EQ(dialogs.questions[0].message, "The settings couldn't be read.");
        EXPECT_EQ(dialogs.questions[0].buttons, juce::StringArray("OK"));
        EXPECT_EQ(firstStartDialog.shown.size(), c.firstStart ? 1u : 0u);
        EXPECT_EQ(noticesWhenTheDialogShowed, std::vector<size_t>(firstStartDialog.shown.size(), 0u))
            << "nothing under the first-start dialog";
        model.editor = nullptr;
    }
}

TEST_F(WindowHooksFixture, aNoticeAfterTheWindowOpensNeedsTheWindowAndGoesWithIt)
{
    writePicture(300, 200);
    // Asked for before any editor exists, the notice is dropped rather than held for a later
    // window.
    model.tellAfterTheWindowOpens(UserDialogs::Icon::warning, "Attention", "Without a window.");

    FakeEditor editor;
    model.editor = &editor;
    model.boardingInstructionsPending = true;
    model.theUiOpensAndIsVisibleNow();
    EXPECT_TRUE(dialogs.questions.empty()) << "asked for without a window: nothing to show it in";

    // Asked for while the first-start dialog is due, and the window goes before it shows.
    model.boardingInstructionsPending = true;
    model.tellAfterTheWindowOpens(UserDialogs::Icon::warning, "Attention", "The window goes first.");
    // Closing the editor's dialogs discards the held notice, so neither the next visible call nor
    // a first-start dialog shows it.
    model.closeDialogsInEditor();
    model.boardingInstructionsPending = false;
    model.theUiOpensAndIsVisibleNow();
    model.showFirstStartDialog();
    EXPECT_TRUE(dialogs.questions.empty()) << "the notice went with its window";
    model.editor = nullptr;
}

//==================================================================================================
// Main screen

TEST_F(WindowHooksFixture, firstSwitchToThePresetBrowserScansTheDatabaseOnce)
{
    testing_support::MessageRecorder messages(model);
    ASSERT_FALSE(model.tagBrowserDataModel->getHasBeenScanned());

    // Page 1 is the preset browser. The first switch to it scans the tag database behind a
    // progress window, the repeat is ignored, and switching away and back does not scan again:
    // three page-change messages and one progress window.
    model.setMainScreenPage(1);
    model.setMainScreenPage(1); // the screen already shown: nothing
    model.setMainScreenPage(2);
    model.setMainScreenPage(1);
    testing_support::pumpPendingMessages();

    EXPECT_EQ(dialogs.progressTitles, juce::StringArray(ScanTask::getWindowTitle()));
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    EXPECT_EQ(model.mainScreenPage, 1);
    EXPECT_EQ(messages.count("mainScreenPageChange"), 3);
}

TEST_F(WindowHooksFixture, doubleClickInTheBrowserShowsThePageView)
{
    testing_support::MessageRecorder messages(model);

    // The double-click switches to page 0 only when another page is shown; page 0 already is, so
    // there is no message.
    model.actionListenerCallback("tagBrowserDoubleclick");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count("mainScreenPageChange"), 0) << "the page view is already shown";

    model.setMainScreenPage(2);
    model.actionListenerCallback("tagBrowserDoubleclick");
    model.actionListenerCallback("tagBrowserDoubleClick"); // texts are compared exactly
    testing_support::pumpPendingMessages();
    EXPECT_EQ(model.mainScreenPage, 0);
    // One message from setMainScreenPage(2), one from the double-click back to 0.
    EXPECT_EQ(messages.count("mainScreenPageChange"), 2);
    EXPECT_TRUE(dialogs.progressTitles.isEmpty()) << "only the preset browser scans";
}

TEST_F(WindowHooksFixture, selectedPresetIsLoadedIntoTheCurrentPageAndTheViewScrollsUp)
{
    // A preset whose first pattern plays "5|5" and whose second pattern is switched on.
    PageModel preset(&model, PageModel::scratchPageIndex);
    auto* first = model.getPatternModelForId(preset.patternIDs[0]);
    first->setActive(1, true);
    first->setFromPatternString("5|5");
    model.getPatternModelForId(preset.patternIDs[1])->setActive(1, true);
    const auto presetFile = LoadSave::presetsDirectory().getChildFile("Chosen.pge");
    ASSERT_TRUE(presetFile.replaceWithText(model.loadSave->getXmlForPageModel(&preset, 0, true)->toString()));

    // Page 3 is made current first, so a load into it can be told apart from page 0.
    model.setCurrentPageNumber(3, false);
    testing_support::MessageRecorder messages(model);
    // The browser model is given the file before newPresetSelected is sent, because that message
    // loads the selected file.
    model.tagBrowserDataModel->setSelectedFile(presetFile.getFullPathName());
    model.actionListenerCallback("newPresetSelected");
    testing_support::pumpPendingMessages();

    auto patterns = model.getPage(3)->getPatternModels();
    EXPECT_EQ(patterns[0]->getPatternString(), "5|5");
    EXPECT_EQ(patterns[1]->active, 1);
    EXPECT_EQ(model.getPage(0)->getPatternModels()[1]->active, 0) << "only the current page loads";
    EXPECT_EQ(messages.count("scrollSequencerPageToTop"), 1);
    EXPECT_TRUE(dialogs.notices.empty());

    // A preset the page refuses: the reason is shown and the view scrolls up all the same.
    ASSERT_TRUE(presetFile.replaceWithText("<pattern versionCode=\"1.0\"/>"));
    model.actionListenerCallback("newPresetSelected");
    testing_support::pumpPendingMessages();
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Attention");
    EXPECT_EQ(messages.count("scrollSequencerPageToTop"), 2);
    EXPECT_EQ(patterns[0]->getPatternString(), "5|5") << "the refused preset changed nothing";
}

//==================================================================================================
// Settings shared between instances

TEST(PluginModelWindowHooks, updateSettingsInAllInstancesReachesEveryInstance)
{
    // One model with an editor and a look and feel, one with a look and feel only, one with
    // neither; each must pick up the saved settings.
    PluginModel withEditor, withLookAndFeelOnly, bare;
    FakeLookAndFeel lookAndFeel1, lookAndFeel2;
    FakeEditor editor;
    withEditor.lookAndFeel = &lookAndFeel1;
    withEditor.editor = &editor;
    withLookAndFeelOnly.lookAndFeel = &lookAndFeel2;
    testing_support::pumpPendingMessages();
    // Repaints from setting up are discarded, so only the settings update is counted.
    editor.repaints = 0;

    // Saving announces the change: every instance re-reads the file, the saving one included.
    PluginModel saving;
    saving.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_");
    // saveSettings writes the file and announces the change; each instance, the saving one
    // included, reads it back, so bare sees the new string only once messages run.
    saving.loadSave->saveSettings();

    EXPECT_TRUE(
        testing_support::pumpMessagesUntil([&] { return bare.inputTransformer.getDataString() == "9,20,0,0,0,0,0_"; }));
    testing_support::pumpPendingMessages();
    EXPECT_EQ(lookAndFeel1.themeReads, 1);
    EXPECT_EQ(lookAndFeel2.themeReads, 1);
    // Only the model with an editor repaints it, once per update.
    EXPECT_EQ(editor.repaints, 1);
    for (auto* model : {&withEditor, &withLookAndFeelOnly, &saving})
        EXPECT_EQ(model->inputTransformer.getDataString(), "9,20,0,0,0,0,0_");

    // The announcement alone (the settings menu sends it after saving a setting of its own).
    withEditor.inputTransformer.setValuesFromString("4,0,0,0,0,0,0_");
    SettingsHelper::updateSettingsInAllInstances();
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return editor.repaints == 2; }));
    testing_support::pumpPendingMessages();
    EXPECT_EQ(lookAndFeel1.themeReads, 2);
    EXPECT_EQ(lookAndFeel2.themeReads, 2);
    EXPECT_EQ(editor.repaints, 2);
    EXPECT_EQ(withEditor.inputTransformer.getDataString(), "9,20,0,0,0,0,0_") << "read again from the file";

    withEditor.editor = nullptr;
    withEditor.lookAndFeel = nullptr;
    withLookAndFeelOnly.lookAndFeel = nullptr;
}

//==================================================================================================
// MIDI converter view

TEST_F(WindowHooksFixture, converterGetsThePatternOnlyWhileAnEditorShowsItsView)
{
    auto* converter = new FakeConverter;
    model.midiConverterModel.reset(converter);
    auto* pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[0]);
    // Note length 48 becomes the ticks-per-step value the converter receives.
    pattern->setNoteLength(48);

    model.showMidiConverterComponent(pattern);
    EXPECT_TRUE(converter->calls.isEmpty()) << "no editor";

    FakeEditor editorWithoutView;
    model.editor = &editorWithoutView;
    model.showMidiConverterComponent(pattern);
    EXPECT_TRUE(converter->calls.isEmpty()) << "an editor without a converter view";

    FakeEditorWithConverterView editor;
    model.editor = &editor;
    // A null pattern is refused even with a view-capable editor.
    model.showMidiConverterComponent(nullptr);
    EXPECT_TRUE(converter->calls.isEmpty()) << "no pattern";

    model.showMidiConverterComponent(pattern);
    // The target comes with its current string, the default of pattern 30, then the step size,
    // then the conversion, in that order.
    EXPECT_EQ(converter->calls, juce::StringArray({"target 0|-|1|-|2|-", "ticks 48", "convert"}));
    EXPECT_EQ(converter->target, pattern);
    EXPECT_EQ(editor.converterViewShown, 1);

    model.midiConverterModel.reset();
    // Without a converter the view is not shown either.
    model.showMidiConverterComponent(pattern);
    EXPECT_EQ(editor.converterViewShown, 1) << "no converter, no view";
    model.editor = nullptr;
}

TEST_F(WindowHooksFixture, theRealConverterWritesItsConversionIntoThePatternItIsOpenedFor)
{
    // The cast checks that the model holds the real MidiConverterModel.
    auto* converter = dynamic_cast<MidiConverterModel*>(model.midiConverterModel.get());
    ASSERT_NE(converter, nullptr) << "every flavour builds the converter";

    juce::MidiMessageSequence track;
    // At 96 ticks per quarter note, the note runs from tick 24 to tick 96.
    track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 127), 24.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(track);
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("one.mid");
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out, 1));
    }
    converter->loadMidiFile(file);
    ASSERT_EQ(converter->notes.size(), 1);
    converter->notes[0]->setGroupId(0);
    // Trigger value 3 is what appears at the note's first step in the converted string.
    converter->notes[0]->setTriggerValue(3);

    auto* pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[0]);
    pattern->setNoteLength(48);
    const auto before = pattern->getPatternString();
    FakeEditorWithConverterView editor;
    model.editor = &editor;
    model.showMidiConverterComponent(pattern);

    EXPECT_EQ(converter->targetPatternModel, pattern);
    // The converter keeps the string as it was on opening, before the conversion overwrote the
    // pattern.
    EXPECT_EQ(converter->patternStringOnOpen, before);
    EXPECT_EQ(converter->ticksPerStep, 48);
    // Steps of 48 ticks over one bar: the note (24..96) starts exactly half a step in, which
    // rounds down to step 0; it ends on step 2.
    EXPECT_EQ(pattern->getPatternString(), "3|-|#|-|-|-|-|-");
    EXPECT_EQ(editor.converterViewShown, 1);
    model.editor = nullptr;
}
