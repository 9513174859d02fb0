// The page view of the chord-transforming sub-project's product after a row's "Edit": the pattern
// editor shows the row's concept pattern on the current page, and whatever was edited there and
// however it ended, the page view's rows show the page put back (or generated again with the
// edit), as rows built afresh on it do. The window is on a virtual display; clicks, keys and held
// buttons go through the X server.

#include "flavour_Zantiphon_1/ZantiphonFixture.h"

#include "editing/PatternPageComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFirstStartDialog.h"
#include "support/PatternEditorEndings.h"
#include "support/StubAudioProcessor.h"
#include "support/XTestInput.h"

#include <memory>

using namespace testing_support;

namespace
{
    /** The instance with its window on the screen, the chords row on a concept of one pattern
        (its "Edit" enabled); the editor is opened by a click on that "Edit". */
    struct PageViewAfterTheRowEdit : ZantiphonFixture, PatternEditorEndings
    {
        FakeFirstStartDialog firstStart;
        StubAudioProcessor processor;
        XTestInput input;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;

        void SetUp() override
        {
            ASSERT_EQ(input.unavailable(), "");
            ASSERT_NO_FATAL_FAILURE(ZantiphonFixture::SetUp());
            zantiphon->rowEditors = &zantiphon->windowEditors;
            // The welcome question of the first window: "Cancel".
            dialogs.answers.push_back(1);
            ASSERT_TRUE(openTheWindow());
            choose(zantiphon->chords.pattern, "Whole notes");
            ASSERT_TRUE(zantiphon->chords.edit.button->isEnabled());
        }

        void TearDown() override
        {
            editor.reset();
            ZantiphonFixture::TearDown();
        }

        PluginModel& pluginModel() override { return *model; }
        PentaroAudioProcessorEditor* window() override { return editor.get(); }

        ::testing::AssertionResult openTheWindow() override
        {
            editor = std::make_unique<PentaroAudioProcessorEditor>(processor, *model);
            return input.showAsFocusedWindow(*editor);
        }

        void closeTheWindow() override
        {
            editor.reset();
            pumpPendingMessages();
        }

        /** "OK" keeps the edit in the row, and the page is generated again with it. */
        void settle() override
        {
            pumpMessagesUntil([this] { return !zantiphon->hasPendingChange(); });
            pumpPendingMessages();
        }

        /** Every case begins on the page the row's concept makes, without an edit kept from the
            case before. */
        PatternPageComponent* openThePatternEditor() override
        {
            if (zantiphon->chords.ownPattern.getValue(-1).isNotEmpty())
                choose(zantiphon->chords.ownPattern, {});
            if (!clickOn(input, *zantiphon->chords.edit.button))
                return nullptr;
            auto* patternEditor = PatternPageComponent::forModel(model.get());
            return patternEditor != nullptr && pumpMessagesUntil([patternEditor] { return patternEditor->isShowing(); })
                       ? patternEditor
                       : nullptr;
        }
    };
}

TEST_F(PageViewAfterTheRowEdit, theRowsShowThePageAfterEveryEditAndEveryEnding)
{
    runTheTable(input);
}
