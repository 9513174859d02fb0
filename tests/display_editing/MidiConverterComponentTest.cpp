// The converter window as the overlay over a plug-in window (mode 1), on a real plug-in model.

#include "editing/MidiConverterComponent.h"
#include "app/MidiConverterModel.h"
#include "app/MidiConverterViewHost.h"
#include "app/PluginModel.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/TestMidi.h"
#include "support/WrittenMidiFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // A host component with the converter in mode 1 as a hidden child filling its 900 x 600 area.
    // showMidiConverterView is the only place it becomes visible.
    struct EditorWithConverter : juce::Component, MidiConverterViewHost
    {
        explicit EditorWithConverter(PluginModel& model) : converter(&model, 1)
        {
            addChildComponent(converter);
            setSize(900, 600);
            converter.setBounds(getLocalBounds());
        }
        void showMidiConverterView() override { converter.setVisible(true); }
        MidiConverterComponent converter;
    };

    juce::File writeMidi()
    {
        // Exactly two notes; loadAndGroup asserts this count.
        return testing_support::writeMidiFile("window.mid", {{60, 127, 0, 24}, {62, 127, 48, 72}});
    }

    /** The button's click handler, run at once (a triggered click is delivered later). */
    void press(juce::Button& button)
    {
        // An ASSERT in a void function returns only from press, not from the test. Calling onClick
        // directly runs the handler synchronously, so its effects can be checked on the next line.
        ASSERT_TRUE(button.onClick != nullptr);
        button.onClick();
    }

    /** The real converter, counting the conversions the window writes into the pattern. */
    struct CountingConverter : MidiConverterModel
    {
        using MidiConverterModel::MidiConverterModel;
        // Counts each call, then delegates, so the conversion itself is unchanged.
        void setPatternModelToCurrentState() override
        {
            ++conversionsWritten;
            MidiConverterModel::setPatternModelToCurrentState();
        }
        int conversionsWritten = 0;
    };

    CountingConverter& installCountingConverter(PluginModel& model)
    {
        // The model takes ownership through reset. The returned reference stays valid while the
        // model holds it.
        auto* converter = new CountingConverter(&model);
        model.midiConverterModel.reset(converter);
        return *converter;
    }

    struct ConverterWindowFixture : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        PluginModel model;
        // Member order matters: the counting converter must be installed in the model before the
        // editor and its converter component are built on it.
        CountingConverter& converter = installCountingConverter(model);
        EditorWithConverter editor{model};
        MidiConverterComponent& window = editor.converter;
        PatternModel* pattern = nullptr;
        juce::String original;

        void SetUp() override
        {
            // Links the model to this editor, the view host the window is shown through.
            model.editor = &editor;
            // The page's second pattern, set to a known string. The string is saved so the tests
            // can check that it is restored or kept.
            pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[1]);
            pattern->setFromPatternString("0|1|2|3|#|-|-|-");
            original = pattern->getPatternString();
            testing_support::pumpPendingMessages();
        }
        void TearDown() override
        {
            // Pending messages are delivered while the editor is still linked.
            testing_support::pumpPendingMessages();
            model.editor = nullptr;
        }

        void loadAndGroup()
        {
            converter.loadMidiFile(writeMidi());
            ASSERT_EQ(converter.notes.size(), 2);
            // Both notes go to group 0, and the second gets trigger 2. With these settings the
            // shown pattern begins "0|#|2|#".
            for (auto* note : converter.notes)
                note->setGroupId(0);
            converter.notes[1]->setTriggerValue(2);
            testing_support::pumpPendingMessages();
        }
    };
}

TEST_F(ConverterWindowFixture, importWithoutAFileHidesAndKeepsThePattern)
{
    // Before it is shown, the window is hidden, its export button reads "Import", and the group
    // buttons are hidden.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.exportButton.getButtonText(), "Import");
    EXPECT_TRUE(window.cancelImportButton.isVisible());
    EXPECT_FALSE(window.groupButtons[0]->isVisible());

    model.showMidiConverterComponent(pattern);
    EXPECT_TRUE(window.isVisible());
    press(window.exportButton);
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pattern->getPatternString(), original);
}

TEST_F(ConverterWindowFixture, editsReachThePatternAndCancelRestoresItEvenAgainstALateMessage)
{
    loadAndGroup();
    model.showMidiConverterComponent(pattern);
    // Only the part before the first "|-|-|-|-" is compared.
    EXPECT_EQ(pattern->getPatternString().upToFirstOccurrenceOf("|-|-|-|-", false, false), "0|#|2|#");

    converter.notes[0]->setTriggerValue(5);
    EXPECT_TRUE(
        testing_support::pumpMessagesUntil([this] { return pattern->getPatternString().startsWith("5|#|2|#"); }))
        << "an edit shows at once";

    // The edit's message is still queued when Cancel puts the pattern back.
    converter.notes[0]->setTriggerValue(6);
    // The cancel comes while the message for trigger 6 is still queued. The pump after it delivers
    // that message, and the pattern must still equal the original.
    window.doCancel();
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pattern->getPatternString(), original);
}

TEST_F(ConverterWindowFixture, importWritesTheConversionAndCloses)
{
    loadAndGroup();
    model.showMidiConverterComponent(pattern);
    // The expected first entry changes from "0" to "0B".
    converter.notes[0]->setOctave(1);
    press(window.exportButton);
    EXPECT_FALSE(window.isVisible());
    const auto imported = pattern->getPatternString();
    // Checked right after the press, with no pump, so the import writes synchronously. The pump
    // after it must not change the result.
    EXPECT_TRUE(imported.startsWith("0B|#|2|#")) << imported;
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pattern->getPatternString(), imported);
}

TEST_F(ConverterWindowFixture, buttonsActOnTheModel)
{
    loadAndGroup();
    // "Select all" puts every note in the current group, 1. Reset is then checked through each
    // note's string and group in one comparison.
    converter.setCurrentGroupId(1);
    press(window.selectAllButton);
    for (auto* note : converter.notes)
        EXPECT_EQ(note->groupId, 1);
    press(window.resetGroupsButton);
    for (auto* note : converter.notes)
        EXPECT_EQ(note->getString(0, 0) + juce::String(note->groupId), "0-1");
}

TEST_F(ConverterWindowFixture, eachActionOnAFileOfManyNotesIsAnnouncedOnceAndConvertedOnce)
{
    // 4,096 notes, every note number on each of 32 steps. The window's "Select all" and "Reset"
    // announced every note they changed, and the window converted all notes again for each
    // message: seconds at a few thousand notes.
    const int notes = MidiConverterModel::maxNumberOfNotes / 16;
    const auto bytes = testing_support::noteGridMidiFile(notes);
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("many.mid");
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    converter.loadMidiFile(file);
    ASSERT_EQ(converter.notes.size(), notes);
    // Settings that tell the notes of a step apart: the conversion shows which note came last.
    for (int i = 0; i < notes; ++i)
    {
        // Trigger values cycle from -3 to 3, and every fifth note gets strum 4. Note 5, for
        // example, has trigger 2 and strum 4, which the paste case expects as "2S(4)|".
        converter.notes[i]->triggerValue = i % 7 - 3;
        converter.notes[i]->strum = i % 5 == 0 ? 4 : 0;
    }
    model.showMidiConverterComponent(pattern);
    testing_support::MessageRecorder recorder(converter);
    // Messages from loading and showing are delivered and dropped, so each case counts only its
    // own.
    testing_support::pumpUntilQuiet(recorder);
    recorder.messages.clear();
    auto& pianoRoll = window.pianoRoll;
    // Painting the piano roll gives each drawn note its hitArea, which the click case needs.
    pianoRoll.createComponentSnapshot(pianoRoll.getLocalBounds());
    // The third pattern normalises a conversion string through setFromPatternString, so it can be
    // compared with the shown pattern.
    auto* reference = model.getPatternModelForId(model.getPage(0)->patternIDs[2]);
    testing_support::FakeFileDialogs files;

    // The last note of the first step: the one its entry shows.
    auto* clicked = converter.notes[127];
    struct Case
    {
        const char* name;
        std::function<void()> action;
        juce::StringArray messages; // in the order the model's listeners get them
    };
    const Case cases[] = {
        {"a click on a note in no group",
         [&]
         {
             const auto* area = clicked->hitArea;
             ASSERT_GE(area[0], 0) << "the note was drawn";
             // The click uses area[0] and the midpoint of area[1] and area[3].
             pianoRoll.mouseDown(testing_support::mouseEventAt(pianoRoll, area[0], (area[1] + area[3]) / 2));
         },
         {"mcmSetCurrentlySelectedNote", "mcnmSetGroupId"}},
        {"Select all", [this] { press(window.selectAllButton); }, {"mcmSelectAllNotes"}},
        {"Ctrl+V into the note clicked",
         [&]
         {
             // Copies note 5's settings; the Ctrl+V then pastes them into the note clicked in the
             // first case.
             converter.copyNoteData(converter.notes[5]);
             // As a window delivers Ctrl+V: key code 'v', text character 22.
             EXPECT_TRUE(pianoRoll.keyPressed(juce::KeyPress('v', juce::ModifierKeys::ctrlModifier, 22)));
         },
         {"mcnmCopySettingsFromOtherNote"}},
        {"another group", [this] { window.groupButtons[1]->onClick(); }, {"mcmSetCurrentGroupId"}},
        {"Reset", [this] { press(window.resetGroupsButton); }, {"mcnmReset"}},
        {"the file opened again",
         [&]
         {
             press(window.openMidiFileButton);
             ASSERT_TRUE(files.chooseFile(file));
         },
         {"mcmLoadMidiFile", "mcgmReset", "mcgmReset", "mcgmReset", "mcgmReset", "mcgmReset", "mcgmReset"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must write exactly one conversion into the pattern.
        converter.conversionsWritten = 0;
        c.action();
        // Returns how many messages were delivered before the queue went quiet.
        const int delivered = testing_support::pumpUntilQuiet(recorder);
        EXPECT_EQ(delivered, c.messages.size());
        // The lists are compared only when the counts match, so a flood does not print thousands
        // of names.
        if (delivered == c.messages.size()) // thousands are not listed
        {
            EXPECT_EQ(recorder.messages.joinIntoString(" "), c.messages.joinIntoString(" "));
        }
        recorder.messages.clear();

        EXPECT_EQ(converter.conversionsWritten, 1);
        // The pattern must equal the conversion for the current group, after both pass through the
        // same parsing.
        const auto conversion = converter.getPatternStringForGroupId(converter.currentGroupId);
        reference->setFromPatternString(conversion);
        EXPECT_EQ(pattern->getPatternString(), reference->getPatternString()) << conversion;
        if (c.messages[0] == "mcnmCopySettingsFromOtherNote")
        {
            EXPECT_TRUE(conversion.startsWith("2S(4)|")) << "the paste shows: " << conversion;
        }
    }
    // None of the cases, the re-opened file included, changes the number of notes.
    ASSERT_EQ(converter.notes.size(), notes);
}

TEST_F(ConverterWindowFixture, openingAFileLoadsItAndRemembersItsFolder)
{
    testing_support::FakeFileDialogs files;
    const auto file = writeMidi();
    const auto notesBefore = converter.notes.size();
    press(window.openMidiFileButton);
    // The chooser is asynchronous: one request is open, and nothing has loaded yet.
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].title, "Choose a MIDI file...");
    EXPECT_EQ(files.requests[0].filePatterns, "*.mid; *.midi");
    EXPECT_EQ(files.requests[0].window, &window) << "the desktop's chooser covers the plug-in window";
    EXPECT_EQ(converter.notes.size(), notesBefore) << "the click returns while the chooser is open";
    ASSERT_TRUE(files.chooseFile(file));
    EXPECT_EQ(converter.notes.size(), 2);
    EXPECT_EQ(model.stringSettings[MidiConverterComponent::lastFolderSetting],
              file.getParentDirectory().getFullPathName());

    converter.notes[0]->setGroupId(3);
    press(window.openMidiFileButton);
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[1].startingPoint, file.getParentDirectory()) << "starts in the remembered folder";
    ASSERT_TRUE(files.cancel());
    EXPECT_EQ(converter.notes[0]->groupId, 3) << "a cancelled chooser changes nothing";

    {
        // This window is destroyed while its chooser is still open.
        MidiConverterComponent another(&model, 1);
        press(another.openMidiFileButton);
        ASSERT_TRUE(files.isOpen());
    }
    EXPECT_FALSE(files.isOpen()) << "the chooser closes unanswered with its window";
}

namespace
{
    struct ConverterLayoutCase
    {
        int mode;
        int width;
        int height;
        bool buttonsAbove;
    };

    // Only visible direct children count; hidden ones may overlap freely.
    juce::Array<juce::Component*> shownControls(MidiConverterComponent& window)
    {
        juce::Array<juce::Component*> controls;
        for (auto* child : window.getChildren())
            if (child->isVisible())
                controls.add(child);
        return controls;
    }
}

TEST(ConverterWindowLayout, controlsNeverOverlapAndStayInsideTheWindow)
{
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStartDialog;
    PluginModel model;
    // The main view starts at 900 x 510; from about 1100 px on, buttons and group boxes share a row.
    const ConverterLayoutCase cases[] = {
        {0, 900, 510, true},   {0, 1095, 660, true}, {0, 1096, 660, false},
        {0, 1300, 700, false}, {1, 900, 510, false}, {1, 550, 400, false},
    };
    for (const auto& c : cases)
    {
        MidiConverterComponent window(&model, c.mode);
        window.setSize(c.width, c.height);
        const auto where =
            "mode " + std::to_string(c.mode) + " at " + std::to_string(c.width) + " x " + std::to_string(c.height);
        // A margin of 10 px on each side. For 900 x 510 in mode 0, w is 880 and h is 490: the
        // piano roll is (10, 10, 880, 430 - lift) and the export button is at (810, 460 - lift).
        const int w = c.width - 20;
        const int h = c.height - 20;
        const int lift = c.buttonsAbove ? MidiConverterComponent::buttonRowLift : 0;

        EXPECT_EQ(window.pianoRoll.getBounds(), juce::Rectangle<int>(10, 10, w, h - 60 - lift)) << where;
        EXPECT_EQ(window.exportButton.getBounds(), juce::Rectangle<int>(w - 70, h - 30 - lift, 80, 30)) << where;
        EXPECT_EQ(window.selectAllButton.getY(), window.exportButton.getY()) << where;
        EXPECT_EQ(window.groupButtons[0]->getBounds(), juce::Rectangle<int>(10, h - 30, 30, 30)) << where;
        EXPECT_EQ(window.groupRepeatBox.getBounds(), juce::Rectangle<int>(572, h - 27, 130, 24)) << where;

        const auto controls = shownControls(window);
        // Mode 0 shows 14 controls, mode 1 only 6.
        EXPECT_EQ(controls.size(), c.mode == 0 ? 14 : 6) << where;
        for (int i = 0; i < controls.size(); ++i)
        {
            const auto bounds = controls[i]->getBounds();
            EXPECT_TRUE(window.getLocalBounds().contains(bounds)) << where << ": " << bounds.toString();
            // j starts after i, so each pair is checked once.
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(bounds.intersects(controls[j]->getBounds()))
                    << where << ": " << bounds.toString() << " and " << controls[j]->getBounds().toString();
        }
    }
}
