#pragma once

// The MIDI converter's piano roll as a user works it with the keyboard, in a converter window on
// the screen: keys and clicks through the X server (XTestInput), in the form a real window
// delivers them.

#include "app/MidiConverterModel.h"
#include "editing/MidiConverterComponent.h"
#include "support/FakeFileDialogs.h"
#include "support/MessagePump.h"
#include "support/PopupMenuUser.h"
#include "support/WrittenMidiFile.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

namespace testing_support
{
    namespace pianoRollKeys
    {
        constexpr int resetItem = 1; // the note menu's "Reset"

        /** Two notes a quarter apart, note 60 and note 62. */
        inline juce::File writeTwoNotes()
        {
            return writeMidiFile("two notes.mid", {{60, 100, 0, 24}, {62, 100, 48, 72}});
        }

        /** The middle of where the piano roll last drew `note`. */
        inline juce::Point<int> middleOf(const MidiConverterNoteModel& note)
        {
            return {(note.hitArea[0] + note.hitArea[2]) / 2, (note.hitArea[1] + note.hitArea[3]) / 2};
        }

        inline ::testing::AssertionResult clickOn(XTestInput& input, juce::Component& component)
        {
            return input.click(component, component.getLocalBounds().getCentre());
        }

        /** In the shown converter `window` (its window focused): the two-note file opened through
            "Open MIDI file..." (`files` answers), "Reset", a click on the first note, "+ 2" from
            its menu (behind a right click), Ctrl+C, a click on the second note,
            Ctrl+V. Each key as the window delivers it, used by the piano roll: the second note
            takes the first one's "+ 2". */
        inline void pasteTheFirstNotesSettingsIntoTheSecond(XTestInput& input, MidiConverterComponent& window,
                                                            FakeFileDialogs& files)
        {
            auto& roll = window.pianoRoll;
            auto& converter = *roll.converterModel;
            ASSERT_TRUE(clickOn(input, window.openMidiFileButton));
            ASSERT_TRUE(files.chooseFile(writeTwoNotes()));
            ASSERT_EQ(converter.notes.size(), 2);
            ASSERT_TRUE(clickOn(input, window.resetGroupsButton));
            auto& first = *converter.notes[0];
            auto& second = *converter.notes[1];
            ASSERT_TRUE(pumpMessagesUntil([&] { return first.hitArea[0] >= 0 && second.hitArea[0] >= 0; }))
                << "the piano roll has drawn both notes";

            // Nothing selected yet: the keys are not the piano roll's.
            ASSERT_TRUE(input.focus(roll));
            const auto unselected = input.press(roll, "v", {"Control_L"});
            ASSERT_TRUE(unselected.handled);
            EXPECT_TRUE(unselected.passedOn) << "Ctrl+V without a selected note is not used";

            // A click is handled once the window has had its press and release; what they do may
            // come later on a busy machine: each click's selection is waited for.
            ASSERT_TRUE(input.click(roll, middleOf(first)));
            ASSERT_TRUE(pumpMessagesUntil([&] { return converter.currentlySelectedNote == &first; }))
                << "the click selects the first note";
            EXPECT_TRUE(roll.hasKeyboardFocus(false)) << "the click gave the piano roll the keys";
            // The menu behind a right click answers later: the click returns with it open.
            ASSERT_TRUE(
                returnsWithItsMenuOpen([&] { return input.click(roll, middleOf(first), XTestInput::Button::right); }));
            ASSERT_TRUE(chooseFromTheOpenMenu("+ 2"));
            ASSERT_EQ(first.triggerValue, 2) << "\"+ 2\" from the note's menu";
            EXPECT_TRUE(roll.hasKeyboardFocus(false)) << "the piano roll has the keys again";
            const auto copy = input.press(roll, "c", {"Control_L"});
            ASSERT_TRUE(copy.handled);
            ASSERT_TRUE(copy.reachedReceiver);
            // The form a real window delivers: key code 'c', text character 3 (the control
            // character Ctrl+C types).
            EXPECT_EQ(copy.delivered.getKeyCode(), 'c');
            EXPECT_EQ((int) copy.delivered.getTextCharacter(), 3);
            EXPECT_EQ(copy.delivered.getModifiers(), juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
            EXPECT_FALSE(copy.passedOn) << "Ctrl+C is used";
            EXPECT_EQ(converter.copiedNoteData.triggerValue, 2);

            ASSERT_TRUE(input.click(roll, middleOf(second)));
            ASSERT_TRUE(pumpMessagesUntil([&] { return converter.currentlySelectedNote == &second; }))
                << "the click selects the second note";
            const auto paste = input.press(roll, "v", {"Control_L"});
            ASSERT_TRUE(paste.handled);
            EXPECT_EQ(paste.delivered.getKeyCode(), 'v');
            EXPECT_EQ((int) paste.delivered.getTextCharacter(), 22);
            EXPECT_FALSE(paste.passedOn) << "Ctrl+V is used";
            EXPECT_EQ(second.triggerValue, 2) << "the second note takes the first one's \"+ 2\"";
        }

        /** With the second note selected (the first one holds "+ 2") and the keyboard focus on
            the piano roll: only "c" and "v" with exactly Ctrl (Caps Lock on or off) are used, and
            copy or paste; any other key reaches the piano roll and goes on. */
        inline void onlyCAndVWithExactlyCtrlAreUsed(XTestInput& input, MidiConverterComponent& window)
        {
            auto& roll = window.pianoRoll;
            auto& converter = *roll.converterModel;
            ASSERT_EQ(converter.notes.size(), 2);
            auto& first = *converter.notes[0];
            auto& second = *converter.notes[1];
            ASSERT_EQ(converter.currentlySelectedNote, &second);
            ASSERT_EQ(first.triggerValue, 2);
            ASSERT_TRUE(input.focus(roll)) << "the keys go to the piano roll";
            enum Effect
            {
                none,
                copies,
                pastes
            };
            const struct
            {
                const char* name;
                const char* key;
                juce::StringArray held;
                bool capsLock;
                Effect effect;
            } cases[] = {
                {"Ctrl+C", "c", {"Control_L"}, false, copies},
                {"Ctrl+C with Caps Lock on", "c", {"Control_L"}, true, copies},
                {"Ctrl+V", "v", {"Control_L"}, false, pastes},
                {"Ctrl+V with Caps Lock on", "v", {"Control_L"}, true, pastes},
                {"c alone", "c", {}, false, none},
                {"v alone", "v", {}, false, none},
                {"v with Caps Lock on", "v", {}, true, none},
                {"Shift+V", "v", {"Shift_L"}, false, none},
                {"Ctrl+Shift+C", "c", {"Control_L", "Shift_L"}, false, none},
                {"Ctrl+Shift+V", "v", {"Control_L", "Shift_L"}, false, none},
                {"Ctrl+Alt+C", "c", {"Control_L", "Alt_L"}, false, none},
                {"Ctrl+Alt+V", "v", {"Control_L", "Alt_L"}, false, none},
                {"Ctrl+X", "x", {"Control_L"}, false, none},
                {"Ctrl+B", "b", {"Control_L"}, false, none},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.name);
                converter.copyNoteData(&first);
                roll.applyNoteMenuResult(second, resetItem);
                ASSERT_EQ(second.triggerValue, 0);
                ASSERT_TRUE(input.setCapsLock(c.capsLock));
                const auto outcome = input.press(roll, c.key, c.held);
                ASSERT_TRUE(outcome.handled);
                ASSERT_TRUE(outcome.reachedReceiver);
                EXPECT_EQ(converter.copiedNoteData.triggerValue, c.effect == copies ? 0 : 2) << "what is copied";
                EXPECT_EQ(second.triggerValue, c.effect == pastes ? 2 : 0) << "what is pasted";
                EXPECT_EQ(outcome.passedOn, c.effect == none) << "a key that copies or pastes is used, no other";
            }
            ASSERT_TRUE(input.setCapsLock(false));
        }
    }
}
