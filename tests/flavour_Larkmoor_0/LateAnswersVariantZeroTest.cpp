// The menus, choosers and dialogs of the page-engine window that answer later: each answer acts on
// what it was opened for (the page, the pattern, the note), or not at all once the window closed,
// the instance went or a host restore replaced the state in between. And the views that hold a
// copy of the state while they are open (the pattern editor, the converter over a pattern) leave
// a restored state as the host restored it, whatever closes them, and a host's save meanwhile
// stores it. Linked for variant "0".

#include "app/MidiConverterModel.h"
#include "editing/CallBackReceiver.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PageComponent.h"
#include "editing/PatternPageComponent.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeInputTransformerEditorWindow.h"
#include "support/FakePopupMenus.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/HostStateThreads.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/RecordingReceiver.h"
#include "support/WrittenMidiFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace testing_support;

namespace
{
    /** Page 0's first pattern before anything happens, page 3's, and what the host restores on page 0. */
    constexpr const char* pageZeroPattern = "2|2|-|-";
    constexpr const char* pageThreePattern = "9|9|9|-";
    constexpr const char* restoredPattern = "5|5|-|-";
    constexpr const char* restoredName = "Restored page";
    /** What the flows put into page 0: the "New.." template, a copied page, a page file. */
    constexpr const char* templatePattern = "3|3|-|-";
    constexpr const char* pastedPattern = "4|4|4|4";
    constexpr const char* loadedPattern = "6|6|-|6";
    constexpr const char* presetChain = "Open chords";

    struct LateAnswers : ::testing::Test
    {
        FakeUserDialogs dialogs;
        FakeFirstStartDialog firstStart;
        FakeTextClipboard clipboard;
        FakePopupMenus menus;
        FakeFileDialogs files;
        FakeInputTransformerEditorWindow chainWindow;
        std::unique_ptr<PentaroAudioProcessor> processor;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;
        juce::MemoryBlock restoredState;
        juce::String copiedPage;
        /** The state every row begins with. */
        juce::MemoryBlock stateAtStart;
        /** The chain editor's dialog while it is open, and whether its presets menu was answered. */
        InputTransformerEditor* chainDialog = nullptr;
        bool chainAnswered = false;

        void SetUp() override
        {
            // Made once: every row uses the same.
            if (restoredState.isEmpty())
            {
                restoredState = stateWithPageZero(restoredPattern, restoredName);
                copiedPage = containerOfAPageWith(pastedPattern);
            }
            processor = std::make_unique<PentaroAudioProcessor>();
            processor->prepareToPlay(44100.0, 512);
            for (int page : {0, 3, 7})
                patternOf(page).setActive(1, false);
            patternOf(0).setFromPatternString(pageZeroPattern);
            patternOf(3).setFromPatternString(pageThreePattern);
            model().getPage(0)->setPresetName("Page zero");
            model().getPage(0)->setPatternTriggerType(PageModel::triggerChordsSequence);
            openTheWindow();

            auto& scratch = *model().getPage(7);
            scratch.getPatternModels()[0]->setFromPatternString(templatePattern);
            writePage(scratch, LoadSave::presetsNewDirectory().getChildFile("Arp.pge"));
            scratch.getPatternModels()[0]->setFromPatternString(loadedPattern);
            writePage(scratch, LoadSave::presetsDirectory().getChildFile("Loaded.pge"));
            scratch.getPatternModels()[0]->setFromPatternString("0|-|-|-");
            clipboard.text = "before";
            pumpPendingMessages();
            stateAtStart = savedState(*processor);
        }

        /** Begins a row: on the instance and window of the row before, where they are still there
            (building a window takes a third of a second with the sanitizers), with the state every
            row begins with restored. */
        void beginRow()
        {
            if (processor == nullptr)
            {
                TearDown();
                SetUp();
                return;
            }
            if (editor == nullptr)
                openTheWindow();
            else if (auto& converter = *editor->getFullScreenComponent().midiConverterComponent; converter.isVisible())
                converter.doCancel();
            processor->setStateInformation(stateAtStart.getData(), (int) stateAtStart.getSize());
            clipboard.text = "before";
            chainWindow.presetMenuWaits = false;
            chainWindow.userAction = nullptr;
            pumpPendingMessages();
            ASSERT_EQ(savedState(*processor), stateAtStart);
        }

        void TearDown() override
        {
            editor.reset();
            processor.reset();
            pumpPendingMessages();
        }

        PluginModel& model() { return processor->pluginModel; }
        PatternModel& patternOf(int page) { return *model().getPage(page)->getPatternModels()[0]; }
        PageComponent& pageView()
        {
            auto* view =
                dynamic_cast<PageComponent*>(editor->getFullScreenComponent().mainScreen.pagesComponent.getPageView());
            EXPECT_NE(view, nullptr);
            return *view;
        }

        void openTheWindow()
        {
            editor = std::make_unique<PentaroAudioProcessorEditor>(*processor);
            pumpPendingMessages();
        }

        void writePage(PageModel& page, const juce::File& file)
        {
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(model().loadSave->getXmlForPageModel(&page, 0, true)->writeTo(file));
        }

        /** The clipboard text of a page whose first pattern is `pattern`. */
        static juce::String containerOfAPageWith(const juce::String& pattern)
        {
            PluginModel source;
            source.getPage(0)->getPatternModels()[0]->setActive(1, false);
            source.getPage(0)->getPatternModels()[0]->setFromPatternString(pattern);
            const auto xml = source.loadSave->getXmlForPageModel(source.getPage(0), 0, true);
            return LoadSave::convertStringToDatastring(xml->toString(), "theType");
        }

        /** The first pattern of the page that page XML `text` holds; "" for none. */
        juce::String patternOfPageXml(const juce::String& text)
        {
            const auto xml = juce::parseXML(text);
            if (xml == nullptr)
                return {};
            if (reader == nullptr)
                reader = std::make_unique<PluginModel>();
            if (!reader->loadSave->setPageModelFromXml(reader->getPage(0), *xml, true, false))
                return {};
            return reader->getPage(0)->getPatternModels()[0]->getPatternString();
        }

        /** The first pattern of the page a clipboard text holds; "" for none. */
        juce::String patternCopiedIn(const juce::String& text)
        {
            return patternOfPageXml(LoadSave::convertDatastringToString(text.removeCharacters(" \t\r\n")));
        }

        /** Reads the pages the flows wrote. */
        std::unique_ptr<PluginModel> reader;

        void restoreOnTheMessageThread()
        {
            processor->setStateInformation(restoredState.getData(), (int) restoredState.getSize());
            pumpPendingMessages();
        }

        void restoreOnAHostThread()
        {
            onHostThreadWhileMessageThreadWaits(
                [this] { processor->setStateInformation(restoredState.getData(), (int) restoredState.getSize()); });
            ASSERT_TRUE(pumpMessagesUntil([this] { return !model().hasPendingHostState(); }));
            pumpPendingMessages();
        }

        /** A note on the page-switch range of the input: page 3 becomes the current page. */
        void switchToPageThreeByANote()
        {
            juce::AudioBuffer<float> audio(2, 512);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 3, (juce::uint8) 100), 0);
            processor->processBlock(audio, midi);
            ASSERT_TRUE(pumpMessagesUntil([this] { return model().getCurrentPageNumber() == 3; }));
            pumpPendingMessages();
            ASSERT_EQ(pageView().header.pageModel, model().getPage(3)) << "the bar shows the new page";
        }

        /** Opens the converter over page 0's first pattern, as its row's "Import" does. */
        MidiConverterComponent& openTheConverter()
        {
            pageView().body.patternRows[0]->importButton.onClick();
            auto& converter = *editor->getFullScreenComponent().midiConverterComponent;
            EXPECT_TRUE(converter.isVisible());
            return converter;
        }

        /** Opens the converter and loads two notes into it (the pattern takes their conversion). */
        MidiConverterComponent& openTheConverterWithNotes()
        {
            auto& converter = openTheConverter();
            converter.openMidiFileButton.onClick();
            EXPECT_TRUE(files.chooseFile(writeMidiFile("two notes.mid", {{60, 100, 0, 24}, {64, 100, 48, 72}})));
            pumpPendingMessages();
            return converter;
        }
    };

    /** One flow that answers later: `open` opens it (false: it could not), `openAgain` opens it once
        more while it is open (the user's second click); `answer` gives the answer (false: nothing
        was open to answer); `effect` is what the flow writes, as text, and `acted` what that text
        is once it has acted ("" when it is only known to differ). */
    struct Flow
    {
        const char* name;
        std::function<bool(LateAnswers&)> open;
        std::function<bool(LateAnswers&)> openAgain;
        std::function<bool(LateAnswers&)> answer;
        std::function<juce::String(LateAnswers&)> effect;
        juce::String acted;
    };

    juce::String patterns(LateAnswers& f)
    {
        return "page 0: " + f.patternOf(0).getPatternString() + ", page 3: " + f.patternOf(3).getPatternString();
    }

    juce::String names(LateAnswers& f)
    {
        return "page 0: " + f.model().getPage(0)->presetName + ", page 3: " + f.model().getPage(3)->presetName;
    }

    juce::String chains(LateAnswers& f)
    {
        return "page 0: " + f.model().getPage(0)->inputTransformer.getDataString() +
               ", page 3: " + f.model().getPage(3)->inputTransformer.getDataString();
    }

    juce::String chainOf(const char* preset)
    {
        for (const auto& entry : InputTransformerEditor::presets)
            if (juce::String(entry.name) == preset)
            {
                InputTransformer chain;
                chain.setValuesFromString(entry.chainText);
                return chain.getDataString();
            }
        return {};
    }

    const juce::File savedFile()
    {
        return LoadSave::presetsDirectory().getChildFile("Saved.pge");
    }

    bool clickNew(LateAnswers& f)
    {
        return (f.pageView().header.clickOnNew(), f.menus.isOpen());
    }
    bool clickClipboard(LateAnswers& f)
    {
        return (f.pageView().header.clickOnClipboard(), f.menus.isOpen());
    }
    bool clickLoad(LateAnswers& f)
    {
        return (f.pageView().header.loadButton.onClick(), f.files.isOpen());
    }
    bool clickSave(LateAnswers& f)
    {
        return (f.pageView().header.saveButton.onClick(), f.files.isOpen());
    }
    bool clickPresets(LateAnswers& f)
    {
        if (f.chainDialog == nullptr)
            return false;
        f.chainDialog->presetsButton.onClick();
        return f.menus.isOpen();
    }
    bool rightClickTheFirstNote(LateAnswers& f)
    {
        auto& roll = f.editor->getFullScreenComponent().midiConverterComponent->pianoRoll;
        roll.createComponentSnapshot(roll.getLocalBounds());
        const auto& note = *roll.converterModel->notes[0];
        roll.mouseDown(mouseEventAt(roll, (note.hitArea[0] + note.hitArea[2]) / 2,
                                    (note.hitArea[1] + note.hitArea[3]) / 2, 1, true));
        return f.menus.isOpen();
    }
    bool clickOpenMidiFile(LateAnswers& f)
    {
        f.editor->getFullScreenComponent().midiConverterComponent->openMidiFileButton.onClick();
        return f.files.isOpen();
    }

    /** The flows; each opens from the window's page view as the user does. The chain editor's
        dialog waits in a loop of its own: its flow meets what comes in between (`during`) inside
        the dialog and answers there. */
    std::vector<Flow> flows(const std::function<void()>& during)
    {
        return {
            {"\"New..\" and a template", clickNew, clickNew, [](LateAnswers& f) { return f.menus.choose("Arp"); },
             patterns, juce::String("page 0: ") + templatePattern + ", page 3: " + pageThreePattern},
            {"the clipboard menu's \"Paste from clipboard\"",
             [](LateAnswers& f)
             {
                 f.clipboard.text = f.copiedPage;
                 return clickClipboard(f);
             },
             clickClipboard, [](LateAnswers& f) { return f.menus.choose("Paste from clipboard"); }, patterns,
             juce::String("page 0: ") + pastedPattern + ", page 3: " + pageThreePattern},
            {"the clipboard menu's \"Copy to clipboard\"", clickClipboard, clickClipboard,
             [](LateAnswers& f) { return f.menus.choose("Copy to clipboard"); },
             [](LateAnswers& f) { return "copied: " + f.patternCopiedIn(f.clipboard.text); },
             juce::String("copied: ") + pageZeroPattern},
            {"the page's \"Load\"", clickLoad, clickLoad,
             [](LateAnswers& f) { return f.files.chooseFile(LoadSave::presetsDirectory().getChildFile("Loaded.pge")); },
             patterns, juce::String("page 0: ") + loadedPattern + ", page 3: " + pageThreePattern},
            {"the page's \"Save\"", clickSave, clickSave,
             [](LateAnswers& f) { return f.files.chooseFile(savedFile()); }, names, "page 0: Saved, page 3: "},
            {"the chain editor's presets",
             [during](LateAnswers& f)
             {
                 f.chainWindow.presetMenuWaits = true;
                 f.chainWindow.userAction = [&f, during](InputTransformerEditor& content)
                 {
                     f.chainDialog = &content;
                     const bool opened = clickPresets(f);
                     during();
                     f.chainAnswered = opened && f.menus.choose(presetChain);
                     f.chainDialog = nullptr;
                     return InputTransformerEditor::resultOk;
                 };
                 f.pageView().body.clickOnPageChain();
                 return true;
             },
             clickPresets, [](LateAnswers& f) { return f.chainAnswered; }, chains,
             "page 0: " + chainOf(presetChain) + ", page 3: "},
            {"the piano roll's note menu",
             [](LateAnswers& f)
             {
                 f.openTheConverterWithNotes();
                 return rightClickTheFirstNote(f);
             },
             rightClickTheFirstNote,
             [](LateAnswers& f) { return f.menus.choose("Octave + 1"); },
             patterns,
             {}},
            {"the converter's \"Open MIDI file...\"",
             [](LateAnswers& f)
             {
                 f.openTheConverter();
                 return clickOpenMidiFile(f);
             },
             clickOpenMidiFile,
             [](LateAnswers& f) {
                 return f.files.chooseFile(writeMidiFile("chord.mid", {{60, 100, 0, 96}, {67, 100, 96, 192}}));
             },
             patterns,
             {}},
        };
    }

    /** What comes between the opening and the answer. */
    enum class Expect
    {
        acts,
        actsOnTheOpenedPage,
        nothing,
        nothingAndTheRestoredStateStays,
        instanceGone
    };

    struct Change
    {
        const char* name;
        std::function<void(LateAnswers&, const Flow&)> apply;
        Expect expect;
    };

    const std::vector<Change>& changes()
    {
        static const std::vector<Change> all{
            {"nothing in between", [](LateAnswers&, const Flow&) {}, Expect::acts},
            {"the window closed", [](LateAnswers& f, const Flow&) { f.editor.reset(); }, Expect::nothing},
            {"the window closed and opened again",
             [](LateAnswers& f, const Flow&)
             {
                 f.editor.reset();
                 f.openTheWindow();
             },
             Expect::nothing},
            {"the instance destroyed",
             [](LateAnswers& f, const Flow&)
             {
                 f.editor.reset();
                 f.processor.reset();
             },
             Expect::instanceGone},
            {"a host restore on the message thread", [](LateAnswers& f, const Flow&) { f.restoreOnTheMessageThread(); },
             Expect::nothingAndTheRestoredStateStays},
            {"a host restore on a host's thread", [](LateAnswers& f, const Flow&) { f.restoreOnAHostThread(); },
             Expect::nothingAndTheRestoredStateStays},
            {"two host restores",
             [](LateAnswers& f, const Flow&)
             {
                 f.restoreOnAHostThread();
                 f.restoreOnTheMessageThread();
             },
             Expect::nothingAndTheRestoredStateStays},
            {"a page switch by a note", [](LateAnswers& f, const Flow&) { f.switchToPageThreeByANote(); },
             Expect::actsOnTheOpenedPage},
            {"the flow opened twice", [](LateAnswers& f, const Flow& flow) { ASSERT_TRUE(flow.openAgain(f)); },
             Expect::acts},
        };
        return all;
    }
}

TEST_F(LateAnswers, eachAnswerActsOnWhatItWasOpenedForOrNotAtAll)
{
    std::function<void()> during;
    const auto allFlows = flows([&] { during(); });
    for (const auto& change : changes())
        for (const auto& flow : allFlows)
        {
            SCOPED_TRACE(std::string(flow.name) + ", " + change.name);
            beginRow();
            if (HasFatalFailure())
                return;
            const auto pageThree = model().loadSave->getXmlForPageModel(model().getPage(3), 3, true)->toString();
            juce::String beforeAnswer;
            during = [&]
            {
                change.apply(*this, flow);
                if (processor != nullptr)
                    beforeAnswer = flow.effect(*this);
            };
            const bool insideTheDialog = juce::String(flow.name).contains("chain");
            ASSERT_TRUE(flow.open(*this));
            if (!insideTheDialog)
                during();
            const bool answered = flow.answer(*this);
            pumpPendingMessages();
            if (change.expect == Expect::instanceGone)
                continue; // what the answer would meet is gone: nothing may crash

            const auto after = flow.effect(*this);
            if (change.expect == Expect::acts || change.expect == Expect::actsOnTheOpenedPage)
            {
                EXPECT_TRUE(answered);
                if (flow.acted.isNotEmpty())
                    EXPECT_EQ(after, flow.acted);
                else
                    EXPECT_NE(after, beforeAnswer);
            }
            else
            {
                EXPECT_EQ(after, beforeAnswer) << (answered ? "answered" : "closed before the answer");
            }
            if (change.expect == Expect::actsOnTheOpenedPage)
            {
                EXPECT_EQ(model().loadSave->getXmlForPageModel(model().getPage(3), 3, true)->toString(), pageThree)
                    << "the page shown at the answer";
            }
            if (change.expect == Expect::nothingAndTheRestoredStateStays)
            {
                EXPECT_EQ(patternOf(0).getPatternString(), restoredPattern);
                EXPECT_EQ(model().getPage(0)->presetName, restoredName);
                EXPECT_EQ(savedState(*processor), restoredState) << "a save after the answer stores the restore";
            }
            // The file holds the page as it was at the click, whenever the answer came.
            if (juce::String(flow.name).contains("Save") && answered)
            {
                EXPECT_EQ(patternOfPageXml(savedFile().loadFileAsString()), pageZeroPattern);
            }
            savedFile().deleteFile();
        }
}

TEST_F(LateAnswers, aHostRestoreWinsOverTheOpenPatternEditorAndConverterWhateverClosesThem)
{
    // The pattern editor holds the page as it was at opening, to put back as it closes, and the
    // state of then for the host's saves; the converter writes into its pattern as the user works,
    // and puts the pattern's old text back on "Cancel". A host that loads a project, a preset or
    // an undo step meanwhile must keep what it loaded, and read it back at once.
    enum class View
    {
        patternEditor,
        converter
    };
    struct Row
    {
        View view;
        bool restoreOnAHostThread;
        bool saveOnAHostThread;
        bool closeTheWindow;
    };
    std::vector<Row> rows;
    for (const auto view : {View::patternEditor, View::converter})
        for (const bool restoreThread : {false, true})
            for (const bool saveThread : {false, true})
                for (const bool close : {false, true})
                    rows.push_back({view, restoreThread, saveThread, close});

    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.view == View::patternEditor ? "pattern editor" : "converter") + ", restored on " +
                     (row.restoreOnAHostThread ? "a host's thread" : "the message thread") + ", saved on " +
                     (row.saveOnAHostThread ? "a host's thread" : "the message thread") + ", then " +
                     (row.closeTheWindow ? "the window closed" : "Cancel"));
        beginRow();
        if (HasFatalFailure())
            return;

        RecordingReceiver receiver;
        juce::Component* shown = nullptr;
        std::function<void()> cancel;
        if (row.view == View::patternEditor)
        {
            auto* patternEditor = PatternPageComponent::forModel(&model());
            ASSERT_NE(patternEditor, nullptr);
            patternEditor->holdPageForEditing();
            patternOf(0).setFromPatternString("7|7|7|7");
            patternEditor->showForPattern(&patternOf(0), &receiver, "7|7|7|7");
            shown = patternEditor;
            cancel = [patternEditor] { patternEditor->cancelButton.onClick(); };
        }
        else
        {
            auto& converter = openTheConverterWithNotes();
            ASSERT_NE(patternOf(0).getPatternString(), pageZeroPattern) << "the converter wrote its notes";
            shown = &converter;
            cancel = [&converter] { converter.cancelImportButton.onClick(); };
        }
        ASSERT_TRUE(shown->isVisible());
        pumpPendingMessages();

        juce::MemoryBlock savedRightAfter;
        runOnThread(row.restoreOnAHostThread,
                    [&] { processor->setStateInformation(restoredState.getData(), (int) restoredState.getSize()); });
        runOnThread(row.saveOnAHostThread, [&] { savedRightAfter = savedState(*processor); });
        EXPECT_EQ(savedRightAfter, restoredState) << "a save right after the restore stores the restored state";

        ASSERT_TRUE(pumpMessagesUntil([&] { return !model().hasPendingHostState(); }));
        pumpPendingMessages();
        EXPECT_FALSE(shown->isVisible()) << "the restore closed the view";
        EXPECT_EQ(savedState(*processor), restoredState);

        if (row.closeTheWindow)
            editor.reset();
        else
            cancel();
        pumpPendingMessages();

        EXPECT_EQ(patternOf(0).getPatternString(), restoredPattern);
        EXPECT_EQ(model().getPage(0)->presetName, restoredName);
        EXPECT_EQ(savedState(*processor), restoredState) << "a save after the view closed stores the restore";
        EXPECT_TRUE(receiver.calls.isEmpty()) << receiver.calls.joinIntoString(", ");
        EXPECT_TRUE(model().pageChangeAllowed.load());
    }
}

TEST_F(LateAnswers, theInstanceWideChainsEditorStaysOpenThroughAHostRestoreAndItsOkApplies)
{
    // The instance-wide chain ("Default CFX") is a setting of the user's, which a host restore
    // leaves as it is: its editor stays open through the restore, and "OK" applies what the user
    // chose there.
    const auto openChosen = chainOf("Open chords");
    for (const bool onAHostThread : {false, true})
    {
        SCOPED_TRACE(onAHostThread ? "restored on a host's thread" : "restored on the message thread");
        beginRow();
        if (HasFatalFailure())
            return;
        chainWindow.userAction = [&](InputTransformerEditor& content)
        {
            content.applyPreset(2); // "Open chords"
            if (onAHostThread)
                restoreOnAHostThread();
            else
                restoreOnTheMessageThread();
            return InputTransformerEditor::resultOk;
        };
        const int endedBefore = chainWindow.timesEnded;
        pageView().header.clickOnSettings();
        ASSERT_TRUE(menus.choose("Default CFX"));
        pumpPendingMessages();
        EXPECT_EQ(chainWindow.timesEnded, endedBefore) << "the restore left the dialog open";
        EXPECT_EQ(model().getInstanceInputTransformer().getDataString(), openChosen);
        EXPECT_EQ(patternOf(0).getPatternString(), restoredPattern);
        model().getInstanceInputTransformer().setValuesFromString({});
    }
}
