// A view that ends takes all of itself along, however it ends: the views of the page-engine window
// that hold a copy of the instance's state while they are open (the pattern editor, the converter
// over a pattern, the page's chain editor) with what the user has open over them (a menu, a box's
// list open or about to open, a chooser, text typed in a box and not yet returned, a button held
// down, a drag), each ended by a host restore on the message thread or on a host's thread, by the
// instance's end or by the window's close. Afterwards nothing of the view is on the screen or on the framework's modal
// stack, a host's save holds what was restored (or, after the window's close, what was there before
// the view opened), and what the user goes on to do (the button let go, the drag ended) writes
// nothing.
//
// The window is on a virtual display, with the framework's own menus and lists and the real chain
// editor; clicks, held buttons and drags go through the X server. Choosers and notices are the
// test's stand-ins (the real chooser closes when its dialog object goes, which the choosers' own
// tests show). Linked for variant "0"; run in the sanitizer build, with the framework's assertions.

#include "app/InWindowModal.h"
#include "app/MidiConverterModel.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "editing/CallBackReceiver.h"
#include "editing/InputTransformerEditor.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PageComponent.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/PatternPageComponent.h"
#include "editing/StepComponent.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "ui/MainScreenComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/FindComponents.h"
#include "support/HostStateThreads.h"
#include "support/MessagePump.h"
#include "support/PresetLibrary.h"
#include "support/RecordingReceiver.h"
#include "support/WrittenMidiFile.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace testing_support;

namespace
{
    constexpr const char* patternAtStart = "2|2|-|-";
    constexpr const char* restoredPattern = "5|5|-|-";
    constexpr const char* restoredName = "Restored page";
    /** What the pattern editor's opener puts into the pattern it shows. */
    constexpr const char* patternShownInTheEditor = "7|7|7|7";
    /** Longer than the framework's first repeat of a held button (300 ms): a held "+" has
        repeated by then. */
    constexpr int heldButtonRepeatsWithinMs = 700;

    enum class Ending
    {
        restoreOnTheMessageThread,
        restoreOnAHostThread,
        instanceDeleted,
        windowClosed
    };

    const char* nameOf(Ending ending)
    {
        switch (ending)
        {
            case Ending::restoreOnTheMessageThread: return "a host restore on the message thread";
            case Ending::restoreOnAHostThread: return "a host restore on a host's thread";
            case Ending::instanceDeleted: return "the instance deleted";
            case Ending::windowClosed: return "the window closed";
        }
        return "";
    }

    struct ViewEnds : ::testing::Test
    {
        FakeUserDialogs dialogs;
        FakeFirstStartDialog firstStart;
        FakeTextClipboard clipboard;
        FakeFileDialogs files;
        XTestInput input;
        std::unique_ptr<PentaroAudioProcessor> processor;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;
        juce::MemoryBlock restoredState;
        juce::MemoryBlock stateAtStart;
        RecordingReceiver receiver;

        void SetUp() override
        {
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            ASSERT_EQ(input.unavailable(), "");
            restoredState = stateWithPageZero(restoredPattern, restoredName);
        }

        void TearDown() override
        {
            editor.reset();
            processor.reset();
            pumpPendingMessages();
        }

        /** A new instance with its window on the screen, the page view shown; page 0's first
            pattern holds `patternAtStart`, and the page plays chords in sequence (its chain
            button shows). */
        void beginRow()
        {
            editor.reset();
            processor.reset();
            pumpPendingMessages();
            receiver.calls.clear();
            processor = std::make_unique<PentaroAudioProcessor>();
            processor->prepareToPlay(44100.0, 512);
            // A library of one preset: the first window's scan writes its database file, and each
            // later window's scan runs unseen instead of behind the panel that an empty library
            // shows at every opening.
            const auto& library = model().tagBrowserDataModel->getBaseDirectory();
            if (!library.getChildFile(PresetLibrary::packageName(0)).exists())
            {
                ASSERT_TRUE(PresetLibrary::makePresets(library, 1));
            }
            patternOf(0).setActive(1, false);
            patternOf(0).setFromPatternString(patternAtStart);
            model().getPage(0)->setPresetName("Page zero");
            model().getPage(0)->setPatternTriggerType(PageModel::triggerChordsSequence);
            editor = std::make_unique<PentaroAudioProcessorEditor>(*processor);
            ASSERT_TRUE(input.showAsFocusedWindow(*editor));
            ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));
            ASSERT_TRUE(pumpMessagesUntil([this] { return pageView().body.pageChainButton.isShowing(); }));
            stateAtStart = savedState(*processor);
        }

        PluginModel& model() { return processor->pluginModel; }
        PatternModel& patternOf(int page) { return *model().getPage(page)->getPatternModels()[0]; }
        PageComponent& pageView()
        {
            return dynamic_cast<PageComponent&>(
                *editor->getFullScreenComponent().mainScreen.pagesComponent.getPageView());
        }
        MidiConverterComponent& converter() { return *editor->getFullScreenComponent().midiConverterComponent; }

        ::testing::AssertionResult click(juce::Component& component,
                                         XTestInput::Button button = XTestInput::Button::left)
        {
            if (!pumpMessagesUntil([&] { return component.isShowing(); }))
                return ::testing::AssertionFailure() << "never on the screen";
            return input.click(component, component.getLocalBounds().getCentre(), button);
        }

        void end(Ending ending)
        {
            switch (ending)
            {
                case Ending::restoreOnTheMessageThread:
                    processor->setStateInformation(restoredState.getData(), (int) restoredState.getSize());
                    break;
                case Ending::restoreOnAHostThread:
                    onHostThreadWhileMessageThreadWaits(
                        [this]
                        { processor->setStateInformation(restoredState.getData(), (int) restoredState.getSize()); });
                    ASSERT_TRUE(pumpMessagesUntil([this] { return !model().hasPendingHostState(); }));
                    break;
                case Ending::instanceDeleted:
                    editor.reset();
                    processor.reset();
                    break;
                case Ending::windowClosed: editor.reset(); break;
            }
            pumpPendingMessages();
        }

        /** Nothing of the view is left on the screen or on the modal stack: no modal component,
            and no window but the plug-in's own while it is open (and, `insideTheDialogsLoop`, the
            dialog's own window, which goes as its loop returns). */
        void expectNothingOfTheViewLeft()
        {
            const int windows = editor != nullptr ? 1 : 0;
            auto& desktop = juce::Desktop::getInstance();
            const bool gone = pumpMessagesUntil(
                [&]
                {
                    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0 &&
                           desktop.getNumComponents() == windows;
                },
                5000);
            if (gone)
                return;
            juce::StringArray left;
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent(i); window != editor.get())
                    left.add(juce::String(typeid(*window).name()) +
                             (window->isCurrentlyModal(false) ? " (modal)" : ""));
            ADD_FAILURE() << juce::ModalComponentManager::getInstance()->getNumModalComponents()
                          << " modal component(s); windows left: " << left.joinIntoString(", ");
        }

        /** What the instance holds now is what the ending leaves: the restored state, or after the
            window's close the state from before the view opened. */
        void expectTheStateTheEndingLeaves(Ending ending, const char* when)
        {
            SCOPED_TRACE(when);
            if (processor == nullptr)
                return;
            if (ending == Ending::windowClosed)
            {
                EXPECT_EQ(patternOf(0).getPatternString(), patternAtStart);
                EXPECT_EQ(model().getPage(0)->presetName, "Page zero");
                EXPECT_EQ(model().getPage(0)->inputTransformer.getDataString(), "");
                return;
            }
            EXPECT_EQ(patternOf(0).getPatternString(), restoredPattern);
            EXPECT_EQ(model().getPage(0)->presetName, restoredName);
            EXPECT_EQ(savedState(*processor), restoredState) << "a host's save holds the restore";
        }

        /** Opens the pattern editor over page 0's first pattern, as its opener does. */
        PatternPageComponent& openThePatternEditor()
        {
            auto* patternEditor = PatternPageComponent::forModel(&model());
            EXPECT_NE(patternEditor, nullptr);
            patternEditor->holdPageForEditing();
            patternOf(0).setFromPatternString(patternShownInTheEditor);
            patternEditor->showForPattern(&patternOf(0), &receiver, patternShownInTheEditor);
            EXPECT_TRUE(pumpMessagesUntil([patternEditor] { return patternEditor->isShowing(); }));
            return *patternEditor;
        }

        /** Opens the converter over page 0's first pattern with two notes loaded. */
        ::testing::AssertionResult openTheConverter()
        {
            if (auto clicked = click(pageView().body.patternRows[0]->importButton); !clicked)
                return clicked;
            if (auto clicked = click(converter().openMidiFileButton); !clicked)
                return clicked;
            if (!files.chooseFile(writeMidiFile("two notes.mid", {{60, 100, 0, 24}, {64, 100, 48, 72}})))
                return ::testing::AssertionFailure() << "\"Open MIDI file...\" asked for no file";
            const auto& notes = converter().pianoRoll.converterModel->notes;
            if (!pumpMessagesUntil([&] { return notes.size() == 2 && notes[1]->hitArea[0] >= 0; }))
                return ::testing::AssertionFailure() << "the piano roll drew no notes";
            return ::testing::AssertionSuccess();
        }

        /** Where the piano roll draws note `index` now (a paint places the notes where a click
            finds them; the window's own paint may not have come yet since the last refresh). */
        juce::Point<int> middleOfNote(int index)
        {
            auto& roll = converter().pianoRoll;
            roll.createComponentSnapshot(roll.getLocalBounds());
            const auto& note = *roll.converterModel->notes[index];
            return {(note.hitArea[0] + note.hitArea[2]) / 2, (note.hitArea[1] + note.hitArea[3]) / 2};
        }
    };

    /** What the user has open over a view when it ends: `open` opens it (in the view shown,
        `view`); `goOn` is what the user does after the end (let go of a held button, end a
        drag); `check` what must hold afterwards besides the state. */
    struct OpenOver
    {
        const char* name;
        std::function<::testing::AssertionResult(ViewEnds&, juce::Component& view)> open;
        std::function<void(ViewEnds&)> goOn;
        std::function<void(ViewEnds&)> check;
    };

    ::testing::AssertionResult nothingOpen(ViewEnds&, juce::Component&)
    {
        return ::testing::AssertionSuccess();
    }

    /** Lets go of the held button: where the window has gone, no window of the framework's sees
        it. */
    void letGo(ViewEnds& f)
    {
        EXPECT_TRUE(f.input.releaseButton(XTestInput::Button::left, f.editor == nullptr));
        pumpPendingMessages();
    }

    juce::Component* childButton(juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    juce::Label* textBoxOf(juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label;
        return nullptr;
    }

    /** What a press on `box` does: its list opens by a message the box posts, which the ending
        comes before. */
    void postListOpening(juce::ComboBox& box)
    {
        juce::Component::SafePointer<juce::ComboBox> pressed(&box);
        juce::MessageManager::callAsync(
            [pressed]
            {
                if (pressed != nullptr)
                    pressed->showPopup();
            });
    }

    /** Opens the chooser of the pattern editor's `button` ("Load", "Save"). */
    auto choosersOf(juce::TextButton PatternPageComponent::*button)
    {
        return [button](ViewEnds& f, juce::Component& view)
        {
            if (auto clicked = f.click(dynamic_cast<PatternPageComponent&>(view).*button); !clicked)
                return clicked;
            return f.files.isOpen() ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << "no chooser opened";
        };
    }

    /** The chooser closed with the view: nothing can be chosen in it, and no pattern was written. */
    void chooserClosed(ViewEnds& f)
    {
        EXPECT_FALSE(f.files.isOpen()) << "the chooser closed with the view";
        EXPECT_FALSE(f.files.chooseFile(LoadSave::patternsDirectory().getChildFile("chosen.ptn")));
        EXPECT_EQ(LoadSave::patternsDirectory().getNumberOfChildFiles(juce::File::findFiles), 0);
    }

    std::vector<OpenOver> overThePatternEditor()
    {
        return {
            {"nothing", nothingOpen, {}, {}},
            {"the chooser of \"Load\"", choosersOf(&PatternPageComponent::loadButton), {}, chooserClosed},
            {"the chooser of \"Save\"", choosersOf(&PatternPageComponent::saveButton), {}, chooserClosed},
            {"a length typed in its box and not returned",
             [](ViewEnds& f, juce::Component& view)
             {
                 auto& patternEditor = dynamic_cast<PatternPageComponent&>(view);
                 auto* box = textBoxOf(patternEditor.lengthSlider);
                 if (box == nullptr)
                     return ::testing::AssertionFailure() << "the length has no text box";
                 if (auto clicked = f.click(*box); !clicked)
                     return clicked;
                 if (!box->isBeingEdited())
                     return ::testing::AssertionFailure() << "the click opened no text editor";
                 if (auto typed = f.input.type("13"); !typed)
                     return typed;
                 return ::testing::AssertionSuccess();
             },
             {},
             {}},
            {"the length's \"+\" held down",
             [](ViewEnds& f, juce::Component& view)
             {
                 auto& patternEditor = dynamic_cast<PatternPageComponent&>(view);
                 auto* plus = childButton(patternEditor.lengthSlider, "+");
                 if (plus == nullptr)
                     return ::testing::AssertionFailure() << "the length has no \"+\"";
                 if (!pumpMessagesUntil([plus] { return plus->isShowing(); }))
                     return ::testing::AssertionFailure() << "\"+\" never on the screen";
                 return f.input.pressButton(*plus, plus->getLocalBounds().getCentre());
             },
             [](ViewEnds& f)
             {
                 pumpPendingMessages(heldButtonRepeatsWithinMs);
                 letGo(f);
             },
             {}},
            {"an effect list of the step option panel about to open",
             [](ViewEnds& f, juce::Component& view)
             {
                 auto& options =
                     dynamic_cast<PatternPageComponent&>(view).stepSequencer.stepComponents[1]->extraDataButton;
                 if (auto clicked = f.click(options); !clicked)
                     return clicked;
                 auto* panel = PatternExtraDataComponent::instance(&f.model());
                 if (panel == nullptr || !pumpMessagesUntil([panel] { return panel->effectBoxes[0].isShowing(); }))
                     return ::testing::AssertionFailure() << "the step option panel did not open";
                 postListOpening(panel->effectBoxes[0]);
                 return ::testing::AssertionSuccess();
             },
             {},
             {}},
            {"a step held down",
             [](ViewEnds& f, juce::Component& view)
             {
                 auto& step = dynamic_cast<PatternPageComponent&>(view).stepSequencer.stepComponents[1]->mainButton;
                 return f.input.pressButton(step, step.getLocalBounds().getCentre());
             },
             letGo,
             {}},
            {"a step dragged",
             [](ViewEnds& f, juce::Component& view)
             {
                 auto& steps = dynamic_cast<PatternPageComponent&>(view).stepSequencer.stepComponents;
                 auto& from = steps[0]->mainButton;
                 if (auto pressed = f.input.pressButton(from, from.getLocalBounds().getCentre()); !pressed)
                     return pressed;
                 auto& over = steps[2]->mainButton;
                 return f.input.movePointer(over, over.getLocalBounds().getCentre());
             },
             [](ViewEnds& f)
             {
                 if (f.editor != nullptr)
                 {
                     auto* patternEditor = PatternPageComponent::forModel(&f.model());
                     auto& over = patternEditor->stepSequencer.stepComponents[3]->mainButton;
                     if (over.isShowing())
                     {
                         EXPECT_TRUE(f.input.movePointer(over, over.getLocalBounds().getCentre()));
                     }
                 }
                 letGo(f);
             },
             {}},
        };
    }

    std::vector<OpenOver> overTheConverter()
    {
        return {
            {"nothing", nothingOpen, {}, {}},
            {"the note menu",
             [](ViewEnds& f, juce::Component&)
             {
                 auto& roll = f.converter().pianoRoll;
                 if (auto clicked = f.input.click(roll, f.middleOfNote(0), XTestInput::Button::right); !clicked)
                     return clicked;
                 return pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; })
                            ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "no menu opened";
             },
             {},
             {}},
            {"the chooser of \"Open MIDI file...\"",
             [](ViewEnds& f, juce::Component&)
             {
                 if (auto clicked = f.click(f.converter().openMidiFileButton); !clicked)
                     return clicked;
                 return f.files.isOpen() ? ::testing::AssertionSuccess()
                                         : ::testing::AssertionFailure() << "no chooser opened";
             },
             {},
             [](ViewEnds& f)
             {
                 EXPECT_FALSE(f.files.isOpen()) << "the chooser closed with the view";
                 EXPECT_FALSE(f.files.chooseFile(writeMidiFile("chord.mid", {{60, 100, 0, 96}, {67, 100, 96, 192}})));
             }},
            {"\"Import\" held down",
             [](ViewEnds& f, juce::Component&)
             {
                 auto& import = f.converter().exportButton;
                 return f.input.pressButton(import, import.getLocalBounds().getCentre());
             },
             letGo,
             {}},
            {"notes dragged into a group",
             [](ViewEnds& f, juce::Component&)
             {
                 auto& roll = f.converter().pianoRoll;
                 if (auto pressed = f.input.pressButton(roll, f.middleOfNote(0)); !pressed)
                     return pressed;
                 return f.input.movePointer(roll, f.middleOfNote(0).translated(0, 1));
             },
             [](ViewEnds& f)
             {
                 if (f.editor != nullptr && f.converter().pianoRoll.isShowing())
                 {
                     EXPECT_TRUE(f.input.movePointer(f.converter().pianoRoll, f.middleOfNote(1)));
                 }
                 letGo(f);
             },
             {}},
        };
    }

    std::vector<OpenOver> overTheChainEditor()
    {
        const auto contentOf = [](juce::Component& dialog) { return componentIn<InputTransformerEditor>(dialog); };
        return {
            {"nothing", nothingOpen, {}, {}},
            {"the presets menu",
             [contentOf](ViewEnds& f, juce::Component& dialog)
             {
                 auto* content = contentOf(dialog);
                 if (auto clicked = f.click(content->presetsButton); !clicked)
                     return clicked;
                 return pumpMessagesUntil([&] { return juce::Component::getCurrentlyModalComponent() != &dialog; })
                            ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "no menu opened";
             },
             {},
             {}},
            {"a box's list",
             [contentOf](ViewEnds& f, juce::Component& dialog)
             {
                 auto* content = contentOf(dialog);
                 if (auto clicked = f.click(content->chainBoxes[0]); !clicked)
                     return clicked;
                 // A press marks the list open at once and opens it by a message it posts.
                 return pumpMessagesUntil(
                            [&] {
                                return content->chainBoxes[0].isPopupActive() &&
                                       juce::Component::getCurrentlyModalComponent() != &dialog;
                            })
                            ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "no list opened";
             },
             {},
             {}},
            {"a box's list about to open",
             [contentOf](ViewEnds&, juce::Component& dialog)
             {
                 postListOpening(contentOf(dialog)->chainBoxes[0]);
                 return ::testing::AssertionSuccess();
             },
             {},
             {}},
            {"\"Copy\" held down",
             [contentOf](ViewEnds& f, juce::Component& dialog)
             {
                 auto& copy = contentOf(dialog)->copyButton;
                 return f.input.pressButton(copy, copy.getLocalBounds().getCentre());
             },
             letGo,
             [](ViewEnds& f)
             {
                 if (f.processor != nullptr)
                 {
                     EXPECT_FALSE(f.model().stringSettings.contains(InputTransformerEditor::copySlotKey))
                         << "\"Copy\" let go after the dialog ended copies nothing";
                 }
             }},
        };
    }

    constexpr Ending everyEnding[] = {Ending::restoreOnTheMessageThread, Ending::restoreOnAHostThread,
                                      Ending::instanceDeleted, Ending::windowClosed};
}

TEST_F(ViewEnds, thePatternEditorAndTheConverterTakeWhatIsOpenOverThemAlongAndLeaveTheStateTheirEndingLeaves)
{
    struct View
    {
        const char* name;
        std::vector<OpenOver> openOver;
        /** Opens the view over page 0's first pattern; null when it did not open. */
        std::function<juce::Component*(ViewEnds&)> open;
    };
    const View views[] = {
        {"the pattern editor", overThePatternEditor(), [](ViewEnds& f) { return &f.openThePatternEditor(); }},
        {"the converter", overTheConverter(),
         [](ViewEnds& f) -> juce::Component*
         {
             if (!f.openTheConverter() ||
                 !pumpMessagesUntil([&f] { return f.patternOf(0).getPatternString() != patternAtStart; }))
                 return nullptr; // the converter writes its notes into the pattern
             return &f.converter();
         }},
    };
    for (const auto& view : views)
        for (const auto& over : view.openOver)
            for (const auto ending : everyEnding)
            {
                SCOPED_TRACE(juce::String(view.name) + " with " + over.name + " open over it, then " + nameOf(ending));
                ASSERT_NO_FATAL_FAILURE(beginRow());
                auto* shown = view.open(*this);
                ASSERT_NE(shown, nullptr) << "the view did not open";
                ASSERT_TRUE(over.open(*this, *shown));

                end(ending);
                if (editor != nullptr)
                {
                    EXPECT_FALSE(shown->isVisible()) << "the restore ended the view";
                }
                expectTheStateTheEndingLeaves(ending, "as it ended");
                if (over.goOn)
                    over.goOn(*this);
                expectNothingOfTheViewLeft();
                if (over.check)
                    over.check(*this);
                expectTheStateTheEndingLeaves(ending, "after the user went on");
                EXPECT_TRUE(receiver.calls.isEmpty()) << receiver.calls.joinIntoString(", ");
                if (processor != nullptr)
                {
                    EXPECT_TRUE(model().pageChangeAllowed.load());
                }
            }
}

TEST_F(ViewEnds, thePagesChainEditorTakesWhatIsOpenOverItAlongAndLeavesTheStateItsEndingLeaves)
{
    for (const auto& over : overTheChainEditor())
        for (const auto ending : everyEnding)
        {
            SCOPED_TRACE(juce::String("the page's chain editor with ") + over.name + " open over it, then " +
                         nameOf(ending));
            ASSERT_NO_FATAL_FAILURE(beginRow());
            // The click on "Page CFX" returns with the dialog open inside the window.
            ASSERT_TRUE(click(pageView().body.pageChainButton));
            juce::Component::SafePointer<juce::Component> dialog;
            ASSERT_TRUE(pumpMessagesUntil(
                [&]
                {
                    dialog = InWindowModal::frontMostOver(*editor);
                    return dialog != nullptr && componentIn<InputTransformerEditor>(*dialog) != nullptr;
                }))
                << "no chain editor opened";
            ASSERT_TRUE(over.open(*this, *dialog));
            end(ending);
            expectTheStateTheEndingLeaves(ending, "as it ended");
            if (over.goOn)
                over.goOn(*this);
            EXPECT_TRUE(pumpMessagesUntil([&] { return dialog == nullptr; }, 5000))
                << "the dialog was still there after the ending";
            expectNothingOfTheViewLeft();
            if (over.check)
                over.check(*this);
            expectTheStateTheEndingLeaves(ending, "after the dialog closed");
        }
}

// A length typed into the pattern editor's box and not yet returned is part of the edit: "OK"
// hands it on, "Cancel" drops it and puts the page back, whether the button is clicked (the box
// loses the focus first) or pressed without a change of focus (a screen reader's press).
TEST_F(ViewEnds, aLengthTypedAndNotReturnedIsHandedOnByOkAndDroppedByCancelWhateverHoldsTheFocus)
{
    struct Row
    {
        const char* name;
        bool ok;
        bool clicked;
    };
    const Row rows[] = {{"\"Cancel\" clicked", false, true},
                        {"\"Cancel\" pressed by a screen reader", false, false},
                        {"\"OK\" clicked", true, true},
                        {"\"OK\" pressed by a screen reader", true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(beginRow());
        auto& patternEditor = openThePatternEditor();
        auto* box = textBoxOf(patternEditor.lengthSlider);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(click(*box));
        ASSERT_TRUE(box->isBeingEdited());
        ASSERT_TRUE(input.type("13"));

        auto& button = row.ok ? patternEditor.okButton : patternEditor.cancelButton;
        if (row.clicked)
            ASSERT_TRUE(click(button));
        else
            button.triggerClick();
        ASSERT_TRUE(pumpMessagesUntil([&] { return !patternEditor.isVisible(); }));
        pumpPendingMessages();

        EXPECT_EQ(patternOf(0).getPatternString(), patternAtStart) << "the page is put back";
        EXPECT_EQ(savedState(*processor), stateAtStart);
        if (row.ok)
        {
            EXPECT_EQ(receiver.calls.joinIntoString(", "), "callback:7|7|7|7|-|-|-|-|-|-|-|-|-, finalize:OK");
        }
        else
        {
            EXPECT_TRUE(receiver.calls.isEmpty()) << receiver.calls.joinIntoString(", ");
        }
        expectNothingOfTheViewLeft();
    }
}

// Another instance's window opened and closed beside this one's leaves this window's views as they
// are: a length typed into the pattern editor and not yet returned stays, and "OK" hands it on; the
// chain editor, drawn with its own window's look, goes on to its "OK" without a look that has gone
// (the framework's assertions run here).
TEST_F(ViewEnds, anotherInstancesWindowOpenedAndClosedLeavesThisWindowsViewsAsTheyAre)
{
    const auto openAndCloseAnotherWindow = []
    {
        PentaroAudioProcessor other;
        PentaroAudioProcessorEditor otherWindow(other);
        otherWindow.addToDesktop(0);
        otherWindow.setVisible(true);
        EXPECT_TRUE(pumpMessagesUntil([&otherWindow] { return otherWindow.isShowing(); }));
        pumpPendingMessages();
    };

    ASSERT_NO_FATAL_FAILURE(beginRow());
    auto& patternEditor = openThePatternEditor();
    juce::Component::SafePointer<juce::Label> box(textBoxOf(patternEditor.lengthSlider));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(click(*box));
    ASSERT_TRUE(box->isBeingEdited());
    ASSERT_TRUE(input.type("13"));
    openAndCloseAnotherWindow();
    pumpPendingMessages();
    ASSERT_NE(box, nullptr) << "the length's text box was made anew";
    ASSERT_TRUE(box->isBeingEdited()) << "the length typed was dropped";
    EXPECT_EQ(box->getCurrentTextEditor()->getText(), "13");
    ASSERT_TRUE(click(patternEditor.okButton));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !patternEditor.isVisible(); }));
    EXPECT_EQ(receiver.calls.joinIntoString(", "), "callback:7|7|7|7|-|-|-|-|-|-|-|-|-, finalize:OK");

    auto& chain = model().getPage(0)->inputTransformer;
    chain.setValuesFromString("9,20,0,0,0,0,0_");
    ASSERT_TRUE(click(pageView().body.pageChainButton));
    juce::Component::SafePointer<juce::Component> dialog;
    ASSERT_TRUE(pumpMessagesUntil(
        [&]
        {
            dialog = InWindowModal::frontMostOver(*editor);
            return dialog != nullptr;
        }))
        << "no chain editor opened";
    openAndCloseAnotherWindow();
    ASSERT_NE(dialog, nullptr) << "the chain editor closed";
    auto* content = componentIn<InputTransformerEditor>(*dialog);
    ASSERT_NE(content, nullptr);
    content->chainBoxes[2].setText("Open chord", juce::sendNotificationSync);
    ASSERT_TRUE(click(*buttonIn(*dialog, "OK")));
    EXPECT_TRUE(pumpMessagesUntil([&] { return dialog == nullptr; }));
    EXPECT_EQ(chain.getDataString(), "9,20,2,0,0,0,0_");
}
