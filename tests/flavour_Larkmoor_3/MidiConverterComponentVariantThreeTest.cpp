// The converter as the main view (variant "3", mode 0): exports to the clipboard and never closes.

#include "app/MidiConverterModel.h"
#include "app/PluginModel.h"
#include "editing/MidiConverterComponent.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/WrittenMidiFile.h"

#include <gtest/gtest.h>

namespace
{
    // Members are built in declaration order: the fakes first, then the model, then the converter
    // taken from the model (the dereference needs its converter to be a MidiConverterModel), then
    // the window in mode 0.
    struct MainViewFixture : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        testing_support::FakeTextClipboard clipboard;
        PluginModel model;
        MidiConverterModel& converter = *dynamic_cast<MidiConverterModel*>(model.midiConverterModel.get());
        MidiConverterComponent window{&model, 0};

        void SetUp() override
        {
            // A file with a single note, so the export has exactly one hit to show.
            const auto file = testing_support::writeMidiFile("main.mid", {{60, 127, 0, 24}});
            converter.loadMidiFile(file);
            ASSERT_EQ(converter.notes.size(), 1);
            window.setSize(900, 500);
        }
        // Pumps pending messages while the fixture still exists, so posts from the window are
        // handled before it is destroyed.
        void TearDown() override { testing_support::pumpPendingMessages(); }
    };
}

TEST_F(MainViewFixture, exportPutsTheCurrentGroupOnTheClipboardAndStays)
{
    // In mode 0 the button reads "Export", there is no cancel-import button, and group buttons up
    // to index 5 are shown.
    window.setVisible(true);
    EXPECT_EQ(window.exportButton.getButtonText(), "Export");
    EXPECT_FALSE(window.cancelImportButton.isVisible());
    EXPECT_TRUE(window.groupButtons[5]->isVisible());

    // The note is put in group 2 with trigger value 1; selecting group 2 and exporting puts a
    // 16-step string starting "1|#" on the fake clipboard.
    converter.notes[0]->setGroupId(2);
    converter.notes[0]->setTriggerValue(1);
    window.groupButtons[2]->onClick();
    window.exportButton.onClick();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(clipboard.text, "1|#|-|-|-|-|-|-|-|-|-|-|-|-|-|-");

    window.doCancel();
    EXPECT_TRUE(window.isVisible()) << "the main view has nothing to cancel";
}

TEST_F(MainViewFixture, groupButtonsAndBoxesFollowTheCurrentGroup)
{
    // The "x" marking the current group is set only by a posted message, so nothing shows until
    // the pump.
    EXPECT_EQ(window.groupButtons[0]->getButtonText(), "") << "nothing shown before the first message";
    EXPECT_EQ(window.groupRepeatBox.getSelectedId(), 0);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(window.groupButtons[0]->getButtonText(), "x");

    window.groupButtons[4]->onClick();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(window.groupButtons[0]->getButtonText(), "");
    EXPECT_EQ(window.groupButtons[4]->getButtonText(), "x");

    const auto before = converter.getPatternStringForGroupId(4);
    // Selecting id 98 sets runMode -2 on the current group 4 only and leaves its pattern string
    // unchanged; mode id 107 becomes inputMode 7.
    window.groupRepeatBox.setSelectedId(98); // "Repeat: Forever", as the user picks it
    testing_support::pumpPendingMessages();
    EXPECT_EQ(converter.groups[4]->runMode, -2);
    EXPECT_EQ(converter.groups[0]->runMode, 0);
    EXPECT_EQ(converter.getPatternStringForGroupId(4), before);
    window.groupModeBox.setSelectedId(107);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(converter.groups[4]->inputMode, 7);
}
