// The MIDI converter as the main view of variant "3", in its plug-in window on the (virtual)
// display: Ctrl+C and Ctrl+V as the X server delivers them copy and paste a note's settings in the
// piano roll, and "Export" then puts the pasted settings on the clipboard.

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "editing/MidiConverterComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/PianoRollKeys.h"
#include "support/StubAudioProcessor.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <memory>

// A MIDI file opened, "Reset", a click on a note, "+ 2" from its menu, Ctrl+C, a click on the
// other note, Ctrl+V: the other note takes "+ 2", and "Export" holds it. Then only "c" and "v"
// with exactly Ctrl are used.
TEST(ConverterKeysVariantThree, ctrlCAndCtrlVCopyAndPasteANotesSettingsAndTheExportHoldsThem)
{
    ASSERT_EQ(BuildFlavour::productVariant(), "3");
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStart;
    testing_support::FakeFileDialogs files;
    testing_support::FakeTextClipboard clipboard;
    testing_support::StubAudioProcessor processor;
    PluginModel model;
    auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
    ASSERT_TRUE(input.showAsFocusedWindow(*editor));
    auto& window = *editor->getFullScreenComponent().midiConverterComponent;
    ASSERT_TRUE(window.isShowing()) << "the converter is the main view";

    ASSERT_NO_FATAL_FAILURE(
        testing_support::pianoRollKeys::pasteTheFirstNotesSettingsIntoTheSecond(input, window, files));
    ASSERT_TRUE(testing_support::pianoRollKeys::clickOn(input, window.exportButton));
    EXPECT_TRUE(clipboard.text.startsWith("2|#|2|#")) << clipboard.text;
    ASSERT_NO_FATAL_FAILURE(testing_support::pianoRollKeys::onlyCAndVWithExactlyCtrlAreUsed(input, window));

    editor.reset();
    testing_support::pumpPendingMessages();
}
