// The chord progression chooser: its layout with and without "Back to existing chords", the recent
// list, the factory and MIDI file choosers, the drop zone's rules and the about box.

#include "GeneratorScreensFixture.h"
#include "app/HelpPages.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "ui/ChordProgressionChooseComponent.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    // The chooser is built over the fixture's model at 900×510, and the bounds asserted below
    // depend on that size.
    struct ChooserFixture : GeneratorScreensFixture
    {
        ChooserFixture()
        {
            chooser = std::make_unique<ChordProgressionChooseComponent>(model);
            chooser->setSize(900, 510);
        }

        // The chooser lists this shared folder when setDisplayFromModel runs, and the tests write
        // their .cps files into it.
        juce::File recentFolder() const { return LoadSave::lastChordProgressionsDirectoryShared(); }

        std::unique_ptr<ChordProgressionChooseComponent> chooser;
    };

    // Builds a mouse event whose event component and originator are both the given component, with
    // a click count of 1, so mouseUp and double-click handlers can be called without real input.
    juce::MouseEvent mouseUpOn(juce::Component& component)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &component, &component, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(),
                                1, false);
    }
}

TEST_F(ChooserFixture, theButtonColumnMovesUpWhileBackToExistingChordsIsShown)
{
    auto& c = *chooser;
    // With no progression loaded, the back button is hidden and the button column starts at y =
    // 390.
    EXPECT_FALSE(c.backToExistingChordsButton.isVisible());
    EXPECT_EQ(c.loadFactoryChordProgressionButton.getBounds(), juce::Rectangle<int>(26, 390, 258, 26));
    EXPECT_EQ(c.loadMidiFileButton.getBounds(), juce::Rectangle<int>(26, 429, 258, 26));
    // These children keep the same bounds whether or not the back button shows; the loop runs in
    // both states.
    const std::pair<juce::Component*, juce::Rectangle<int>> fixed[] = {
        {&c.versionInformationLabel, {676, 209, 198, 25}}, {&c.infoMainLabel, {26, 312, 848, 25}},
        {&c.midiDragTarget, {321, 356, 258, 134}},         {&c.infoRecentChordProgressionsLabel, {616, 356, 258, 20}},
        {&c.chordProgressionList, {616, 382, 258, 106}},
    };
    for (const auto& [child, bounds] : fixed)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();
    EXPECT_EQ(c.versionInformationLabel.getText(), BuildFlavour::productName() + " v1.0.0");

    // Loading one chord (notes 50, 53, 57) gives existing chords, so the back button appears. The
    // factory and MIDI buttons move up 19 px (390→371, 429→410), and the back button sits below
    // them at 449.
    chords().loadChordProgressionFromDataString(cpsText({{50, 53, 57}}), false);
    c.setDisplayFromModel();
    EXPECT_TRUE(c.backToExistingChordsButton.isVisible());
    EXPECT_EQ(c.loadFactoryChordProgressionButton.getY(), 371);
    EXPECT_EQ(c.loadMidiFileButton.getY(), 410);
    EXPECT_EQ(c.backToExistingChordsButton.getBounds(), juce::Rectangle<int>(26, 449, 258, 26));
    for (const auto& [child, bounds] : fixed)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();

    // "Back to existing chords" accepts the loaded progression: the patch page follows.
    c.backToExistingChordsButton.onClick();
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pagePatches);
}

TEST_F(ChooserFixture, recentListShowsTheNewestFirstInItsReadableFormAndADoubleClickAcceptsIt)
{
    // In shown names, "##" in the time becomes ":" and ".cps" is removed, including an inner one:
    // "odd.cps name.cps" becomes "odd name".
    const struct
    {
        const char* fileName;
        const char* shown;
    } names[] = {
        {"2021-05-23 14##05 D Minor (4 chords).cps", "2021-05-23 14:05 D Minor (4 chords)"},
        {"2021-05-24 09##30 C Major (1 chord).cps", "2021-05-24 09:30 C Major (1 chord)"},
        {"2021-05-25 10##00 odd.cps name.cps", "2021-05-25 10:00 odd name"},
    };
    for (const auto& n : names)
        EXPECT_EQ(ChordProgressionChooseComponent::displayTextForFileName(n.fileName), n.shown);

    // The recent folder starts empty, so selecting row 0 and loading it leaves the page on choose.
    EXPECT_EQ(chooser->getNumRows(), 0);
    chooser->chordProgressionList.selectRow(0);
    chooser->loadSelectedRecentChordProgression();
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose) << "an empty list loads nothing";

    // The file written second has the later date and is listed first, so row 1 is names[0].
    ASSERT_TRUE(recentFolder().getChildFile(names[0].fileName).replaceWithText(cpsText({{50, 53, 57}, {46, 50, 53}})));
    ASSERT_TRUE(recentFolder().getChildFile(names[1].fileName).replaceWithText(cpsText({{48, 52, 55}}, 0, 2)));
    chooser->setDisplayFromModel();
    ASSERT_EQ(chooser->getNumRows(), 2);
    EXPECT_EQ(chooser->chordProgressionFileNames, juce::StringArray({names[1].fileName, names[0].fileName}))
        << "newest first";

    // A double click on the second row loads the older progression and accepts it at once.
    chooser->chordProgressionList.selectRow(1);
    // Row 1 is the older file, with two three-note chords, so six note-ons are expected once it is
    // accepted.
    chooser->listBoxItemDoubleClicked(1, mouseUpOn(chooser->chordProgressionList));
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pagePatches);
    int noteOns = 0;
    for (const auto* holder : chords().originalMidiFileSequence)
        noteOns += holder->message.isNoteOn() ? 1 : 0;
    EXPECT_EQ(noteOns, 6) << "the two chords of the older file";

    // A file gone since the list was read: nothing.
    generator->setCurrentPageIndex(GeneratorModel::pageChoose);
    // Row 0 now names a deleted file; loading it must leave the page on choose.
    recentFolder().getChildFile(names[1].fileName).deleteFile();
    chooser->chordProgressionList.selectRow(0);
    chooser->loadSelectedRecentChordProgression();
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose);
}

TEST_F(ChooserFixture, dropZoneTakesExactlyOneMidiFile)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("drops");
    ASSERT_TRUE(folder.createDirectory());
    const auto midi = folder.getChildFile("chords.mid");
    ASSERT_TRUE(writeMidiChords(midi, {{50, 53, 57}, {46, 50, 53}}));
    // A directory named folder.mid checks a path with a MIDI extension that is not a file.
    ASSERT_TRUE(folder.getChildFile("folder.mid").createDirectory());
    const auto path = [&folder](const char* name) { return folder.getChildFile(name).getFullPathName(); };

    // Paths that do not exist, such as song.midi, are still accepted, so the check goes by the
    // name's extension, in any letter case. The existing directory folder.mid is refused, as is
    // any list of more or fewer than one path.
    const struct
    {
        const char* name;
        juce::StringArray files;
        bool interested;
    } cases[] = {
        {"one .mid", {path("chords.mid")}, true},
        {"capital letters", {path("CHORDS.MID")}, true},
        {".midi", {path("song.midi")}, true},
        {"mixed case .MiDi", {path("song.MiDi")}, true},
        {"two MIDI files", {path("a.mid"), path("b.mid")}, false},
        {"another type", {path("chords.txt")}, false},
        {"a .mid inside the name only", {path("chords.mid.txt")}, false},
        {"a folder", {path("folder.mid")}, false},
        {"nothing", {}, false},
    };
    auto& zone = chooser->midiDragTarget;
    for (const auto& c : cases)
        EXPECT_EQ(zone.isInterestedInFileDrag(c.files), c.interested) << c.name;

    zone.fileDragEnter({midi.getFullPathName()}, 10, 10);
    EXPECT_TRUE(zone.isFileDragOver);
    zone.fileDragExit({midi.getFullPathName()});
    EXPECT_FALSE(zone.isFileDragOver);

    // A path that no longer names a file, or a folder, is ignored.
    for (const auto& ignored : {path("gone.mid"), path("folder.mid")})
    {
        // Dropping a missing path or a folder clears the drag highlight flag and loads nothing.
        zone.fileDragEnter({ignored}, 10, 10);
        zone.filesDropped({ignored}, 10, 10);
        EXPECT_FALSE(zone.isFileDragOver);
        pumpPendingMessages();
        EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose) << ignored;
    }

    // A real MIDI file opens the review page, and the import folder setting stays untouched.
    zone.filesDropped({midi.getFullPathName()}, 10, 10);
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageReview);
    EXPECT_GT(chords().midiFileSequence.getNumEvents(), 0);
    EXPECT_FALSE(model.stringSettings.contains("lastMidiImportFolder")) << "a drop does not change the folder";
}

TEST_F(ChooserFixture, factoryChooserOpensOnTheFactoryFolderAndLoadsForReview)
{
    const auto factoryFolder = Tools::getBaseDirectory(BuildFlavour::productName(), false)
                                   .getChildFile("data")
                                   .getChildFile("chord progressions");
    chooser->loadFactoryChordProgressionClicked();
    ASSERT_EQ(files.requests.size(), 1u);
    const auto& request = files.requests.back();
    EXPECT_EQ(request.title, "Choose a chord progression...");
    EXPECT_EQ(request.filePatterns, "*.cps");
    EXPECT_EQ(request.mode, FileDialogs::Mode::open);
    // The dialog starts in the factory folder only when it exists as a directory; otherwise the
    // starting point is a default File.
    EXPECT_EQ(request.startingPoint, factoryFolder.isDirectory() ? factoryFolder : juce::File());

    // Cancelling opens no further request and leaves the page on choose.
    EXPECT_TRUE(files.cancel());
    EXPECT_TRUE(files.requests.size() == 1 && generator->currentPageIndex == GeneratorModel::pageChoose);

    // A second dialog replaces the first, which then never answers.
    chooser->loadFactoryChordProgressionClicked();
    // Of the three requests, index 1 is the earlier of these two clicks and is no longer open.
    chooser->loadFactoryChordProgressionClicked();
    EXPECT_FALSE(files.isOpenAt(1));
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("factory.cps");
    // Leading spaces and a trailing CRLF around the data still load.
    ASSERT_TRUE(file.replaceWithText("  " + cpsText({{50, 53, 57}}) + "\r\n"));
    EXPECT_TRUE(files.chooseFile(file));
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageReview) << "factory progressions are reviewed";
}

TEST_F(ChooserFixture, midiChooserStartsInTheLastImportFolderAndRemembersTheNext)
{
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const auto first = temp.getChildFile("first");
    const auto second = temp.getChildFile("second");
    ASSERT_TRUE(first.createDirectory() && second.createDirectory());
    const auto midi = second.getChildFile("song.mid");
    ASSERT_TRUE(writeMidiChords(midi, {{48, 52, 55}, {53, 57, 60}}));

    // A stored folder that does not exist yields an empty starting point.
    model.stringSettings.set("lastMidiImportFolder", temp.getChildFile("missing").getFullPathName());
    chooser->loadMidiFileButtonClicked();
    EXPECT_EQ(files.requests.back().startingPoint, juce::File()) << "a missing folder gives no start folder";
    EXPECT_EQ(files.requests.back().title, "Choose a MIDI chord progression...");
    EXPECT_EQ(files.requests.back().filePatterns, "*.mid; *.midi");
    // A chosen path that does not exist stores nothing, so the setting keeps its old value.
    EXPECT_TRUE(files.chooseFile(second.getChildFile("not there.mid")));
    EXPECT_EQ(model.stringSettings["lastMidiImportFolder"], temp.getChildFile("missing").getFullPathName())
        << "nothing chosen, nothing stored";

    model.stringSettings.set("lastMidiImportFolder", first.getFullPathName());
    chooser->loadMidiFileButtonClicked();
    EXPECT_EQ(files.requests.back().startingPoint, first);
    // The stored folder becomes the chosen file's own folder ("second"), not the folder the dialog
    // started in ("first").
    EXPECT_TRUE(files.chooseFile(midi));
    pumpPendingMessages();
    EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageReview);
    EXPECT_EQ(model.stringSettings["lastMidiImportFolder"], second.getFullPathName());
    // The setting is written to settings.xml right away, not only on shutdown.
    const auto settingsFile = LoadSave::settingsDirectory().getChildFile("settings.xml");
    EXPECT_TRUE(settingsFile.loadFileAsString().contains("second")) << "saved at once";

    // A refused file still moves the folder along.
    const auto broken = first.getChildFile("broken.mid");
    // A file that is not MIDI raises a notice, yet the folder still moves to its parent, "first".
    ASSERT_TRUE(broken.replaceWithText("not a MIDI file"));
    chooser->loadMidiFileButtonClicked();
    EXPECT_TRUE(files.chooseFile(broken));
    EXPECT_FALSE(dialogs.notices.empty()) << "the chord progression model reports the refusal";
    EXPECT_EQ(model.stringSettings["lastMidiImportFolder"], first.getFullPathName());
}

TEST_F(ChooserFixture, notesWhoseDataBytesAreOutOfRangeArePassedOverFromTheChooserAndTheDrop)
{
    // The framework's reader keeps a data byte of 0x80 or more as it is ("9F 91 40" is note 145
    // on channel 16): such notes are passed over, so the one normal note of the first file is the
    // progression and the second file, with nothing else, has no notes.
    const juce::File data(LARKMOOR_TEST_DATA_DIR);
    const struct
    {
        const char* file;
        const char* notice;
    } cases[] = {{"outOfRangeNotes.mid", nullptr}, {"outOfRangeNotesOnly.mid", ChordProgressionModel::noNotesMessage}};
    auto& zone = chooser->midiDragTarget;
    // Both routes, chooser and drop, run the same two files; page and notices are reset in each
    // pass.
    for (const bool dropped : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.file) + (dropped ? " dropped" : " chosen"));
            dialogs.notices.clear();
            generator->setCurrentPageIndex(GeneratorModel::pageChoose);
            const auto file = data.getChildFile(c.file);
            if (dropped)
            {
                zone.filesDropped({file.getFullPathName()}, 10, 10);
            }
            else
            {
                chooser->loadMidiFileButtonClicked();
                ASSERT_TRUE(files.chooseFile(file));
            }
            pumpPendingMessages();
            // The file with only out-of-range notes gives exactly one no-notes notice and stays on
            // the choose page.
            if (c.notice != nullptr)
            {
                ASSERT_EQ(dialogs.notices.size(), 1u);
                EXPECT_EQ(dialogs.notices[0].message, c.notice);
                EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose);
                continue;
            }
            EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageReview);
            juce::Array<int> notes;
            for (const auto* event : chords().originalMidiFileSequence)
                if (event->message.isNoteOn())
                    notes.addIfNotAlreadyThere(event->message.getNoteNumber());
            // Only note 60 survives from the first file.
            EXPECT_EQ(notes, juce::Array<int>(60));
        }
}

TEST_F(ChooserFixture, onlyTheVersionLabelOpensTheAboutBox)
{
    // Clicks on the info label or on the chooser itself open nothing.
    chooser->mouseUp(mouseUpOn(chooser->infoMainLabel));
    chooser->mouseUp(mouseUpOn(*chooser));
    EXPECT_TRUE(dialogs.notices.empty());

    // Only the version label opens the about box, and it has one OK button and no icon.
    chooser->mouseUp(mouseUpOn(chooser->versionInformationLabel));
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "About v1.0.0");
    // The maker, and the product's own quick start that came with the factory content.
    ASSERT_TRUE(HelpPages::page(HelpPages::quickStart).existsAsFile());
    EXPECT_EQ(dialogs.notices[0].message, "Build date: 2021-05-23\n\nMade by Ondrevox.\nHelp pages: " +
                                              HelpPages::folder().getFullPathName() + "\nStart with: quickstart.html");
    EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::none);
    EXPECT_EQ(dialogs.notices[0].buttons, juce::StringArray("OK"));

    // Without help pages it names no page.
    ASSERT_TRUE(HelpPages::folder().deleteRecursively());
    // With the help folder deleted, the message ends after the maker line and names no help pages.
    chooser->mouseUp(mouseUpOn(chooser->versionInformationLabel));
    ASSERT_EQ(dialogs.notices.size(), 2u);
    EXPECT_EQ(dialogs.notices[1].message, "Build date: 2021-05-23\n\nMade by Ondrevox.");
}

TEST_F(ChooserFixture, pipesAndDevicesUnderAProgressionsNameAreRefusedWithTheirReason)
{
    // A named pipe would block the reading, a device or a file of /proc feed bytes without end.
    // The recent list holds files only (a pipe or a device is left out; a file of /proc is
    // listed); what it lists and what the factory chooser picks is refused with its reason.
    const juce::String prefix = ChordProgressionChooseComponent::couldNotLoadPrefix;
    // A case with no link target is a named pipe made by mkfifo; the others are symlinks. The
    // /proc file is listed and refused as too large, while pipes and devices are left out of the
    // list and refused as not files.
    const struct
    {
        const char* name;
        const char* linkTarget;
        juce::String alert;
        bool listed;
    } cases[] = {
        {"2021-05-26 10##00 pipe.cps", nullptr, prefix + PluginModel::notAFileMessage, false},
        {"2021-05-26 10##01 zero.cps", "/dev/zero", prefix + PluginModel::notAFileMessage, false},
        {"2021-05-26 10##02 random.cps", "/dev/urandom", prefix + PluginModel::notAFileMessage, false},
        {"2021-05-26 10##03 pagemap.cps", "/proc/self/pagemap", prefix + PluginModel::fileTooLargeMessage, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The folder is recreated in each case so it holds only that one entry.
        recentFolder().deleteRecursively();
        ASSERT_TRUE(recentFolder().createDirectory());
        const auto file = recentFolder().getChildFile(c.name);
        const auto path = file.getFullPathName().toRawUTF8();
        // Both symlink and mkfifo return 0 on success.
        ASSERT_EQ(c.linkTarget != nullptr ? symlink(c.linkTarget, path) : mkfifo(path, 0644), 0);

        chooser->setDisplayFromModel();
        ASSERT_EQ(chooser->chordProgressionFileNames, c.listed ? juce::StringArray(c.name) : juce::StringArray());
        if (c.listed)
        {
            chooser->chordProgressionList.selectRow(0);
            chooser->loadSelectedRecentChordProgression();
        }
        // The factory chooser picks the same path directly, reaching entries that the recent list
        // leaves out.
        chooser->loadFactoryChordProgressionClicked();
        ASSERT_TRUE(files.chooseFile(file));
        pumpPendingMessages();

        // A listed entry is refused twice, once from the recent list and once from the factory
        // chooser; the others only once.
        ASSERT_EQ(dialogs.notices.size(), c.listed ? 2u : 1u);
        for (const auto& notice : dialogs.notices)
        {
            EXPECT_EQ(notice.title, "Error");
            EXPECT_EQ(notice.message, c.alert);
        }
        dialogs.notices.clear();
        EXPECT_EQ(generator->currentPageIndex, GeneratorModel::pageChoose);
        // No refused entry loads any events, and the page stays on choose.
        EXPECT_EQ(chords().originalMidiFileSequence.getNumEvents(), 0);
    }
    recentFolder().deleteRecursively();
}
