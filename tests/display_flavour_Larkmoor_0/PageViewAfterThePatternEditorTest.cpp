// The page view of variant "0" after the pattern editor: whatever was edited while the editor
// held the page and however it ended, the rows show the page put back, as rows built afresh on it
// do. The window is on a virtual display; clicks, keys and held buttons go through the X server.

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/PatternPageComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/PatternEditorEndings.h"
#include "support/RecordingReceiver.h"
#include "support/StubAudioProcessor.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace
{
    /** A variant "0" instance whose page 0 holds "1|-|3" in its first row, its window on the
        screen showing the page view. The editor is opened as its opener does: the page held, the
        pattern to show put into the first row, the editor shown. */
    struct PageViewAfterThePatternEditor : ::testing::Test, PatternEditorEndings
    {
        FakeUserDialogs dialogs;
        FakeFirstStartDialog firstStart;
        FakeFileDialogs files;
        StubAudioProcessor processor;
        PluginModel instance;
        XTestInput input;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;
        RecordingReceiver receiver;

        void SetUp() override
        {
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            ASSERT_EQ(input.unavailable(), "");
            auto& first = *instance.getPage(0)->getPatternModels()[0];
            first.setActive(1, false);
            first.setFromPatternString("1|-|3");
            ASSERT_TRUE(openTheWindow());
            ASSERT_TRUE(clickOn(input, editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));
        }

        void TearDown() override
        {
            editor.reset();
            pumpPendingMessages();
        }

        PluginModel& pluginModel() override { return instance; }
        PentaroAudioProcessorEditor* window() override { return editor.get(); }

        ::testing::AssertionResult openTheWindow() override
        {
            editor = std::make_unique<PentaroAudioProcessorEditor>(processor, instance);
            return input.showAsFocusedWindow(*editor);
        }

        void closeTheWindow() override
        {
            editor.reset();
            pumpPendingMessages();
        }

        PatternPageComponent* openThePatternEditor() override
        {
            auto* patternEditor = PatternPageComponent::forModel(&instance);
            if (patternEditor == nullptr)
                return nullptr;
            auto& shown = *instance.getCurrentPage()->getPatternModels()[0];
            patternEditor->holdPageForEditing();
            shown.setFromPatternString("7|7|7|7|7|7");
            patternEditor->showForPattern(&shown, &receiver, shown.getPatternString());
            return pumpMessagesUntil([patternEditor] { return patternEditor->isShowing(); }) ? patternEditor : nullptr;
        }
    };
}

TEST_F(PageViewAfterThePatternEditor, theRowsShowThePagePutBackAfterEveryEditAndEveryEnding)
{
    runTheTable(input);
}
