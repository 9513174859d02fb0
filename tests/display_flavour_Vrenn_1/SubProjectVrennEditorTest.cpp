/*
 * Tests that the Vrenn sub-project, made through PluginModel::subProjectFactory, replaces the main
 * screen's pages with its own view. The fixture sets the static factory before building the model,
 * so the model creates a SubProjectVrenn, and keeps a non-owning pointer to it. It clears the
 * factory only after the model is gone. The tests check the editor's size and the view's layout
 * over two successive openings, and that page switches move the sub-project and its header, both
 * on the message thread and from another thread. A state saved by one processor and restored into
 * another must keep the seed, the maximum length and a hand-edited rhythm.
 */
#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectVrenn.h"
#include "subprojects/SubProjectVrennComponent.h"
#include "ui/FullScreenComponent.h"
#include "ui/MainScreenComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"

#include <gtest/gtest.h>

using testing_support::pumpPendingMessages;

namespace
{
    struct VrennEditor : ::testing::Test
    {
        VrennEditor()
        {
            // The factory is static and is read when the model is built, so it must be set first;
            // the destructor puts it back to nullptr so it does not carry into later tests.
            PluginModel::subProjectFactory = SubProjectFactory::create;
            model = std::make_unique<PluginModel>();
            // dynamic_cast gives nullptr if the factory made another sub-project type; the first
            // test asserts on this before using the pointer.
            vrenn = dynamic_cast<SubProjectVrenn*>(model->subProject.get());
            pumpPendingMessages();
        }
        ~VrennEditor() override
        {
            // Queued messages run while the model still exists, before it is destroyed.
            pumpPendingMessages();
            model.reset();
            PluginModel::subProjectFactory = nullptr;
        }

        // Each call builds a new editor over the same model and stub processor; the caller owns it
        // and closes the window by resetting it.
        std::unique_ptr<PentaroAudioProcessorEditor> open()
        {
            return std::make_unique<PentaroAudioProcessorEditor>(processor, *model);
        }

        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStart;
        testing_support::StubAudioProcessor processor;
        std::unique_ptr<PluginModel> model;
        // Points into model->subProject, so it is valid only while model lives.
        SubProjectVrenn* vrenn = nullptr;
    };
}

TEST_F(VrennEditor, theSubProjectViewTakesThePlaceOfTheScreensAtItsOwnSize)
{
    ASSERT_NE(vrenn, nullptr);
    // A second opening checks that the view kept by the sub-project after the first editor is
    // destroyed is parented and laid out again.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto editor = open();
        pumpPendingMessages();
        EXPECT_EQ(editor->getWidth(), SubProjectVrenn::viewWidth);
        EXPECT_EQ(editor->getHeight(), SubProjectVrenn::viewHeight);

        auto& mainScreen = editor->getFullScreenComponent().mainScreen;
        auto* view = vrenn->view.get();
        ASSERT_EQ(mainScreen.subProjectView, view) << opening;
        EXPECT_EQ(view->getParentComponent(), &mainScreen);
        EXPECT_TRUE(view->isVisible());
        EXPECT_FALSE(mainScreen.pagesComponent.isVisible());
        EXPECT_FALSE(mainScreen.presetsComponent.isVisible());
        EXPECT_FALSE(mainScreen.settingsComponent.isVisible());
        const int top = MainScreenComponent::topBarHeight;
        // The view fills the editor below the top bar: with a bar height T, it spans y = T to the
        // editor's bottom at full width.
        EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(0, top, editor->getWidth(), editor->getHeight() - top));
        ASSERT_NE(vrenn->header, nullptr);
        // The header runs along the bottom of the view: headerHeight tall and as wide as the view.
        EXPECT_EQ(vrenn->header->getBounds(), juce::Rectangle<int>(0, view->getHeight() - SubProject::headerHeight,
                                                                   view->getWidth(), SubProject::headerHeight));
        EXPECT_EQ(vrenn->velocity.control->getBounds(), juce::Rectangle<int>(347, 69, 200, 25));
        EXPECT_EQ(view->generateButton.getBounds(), juce::Rectangle<int>(652, 278, 200, 50));

        editor.reset();
        // The view belongs to the sub-project: it outlives the window and waits for the next one.
        EXPECT_EQ(view->getParentComponent(), nullptr);
    }
}

TEST_F(VrennEditor, aPageSwitchMovesTheSubProjectAndItsHeaderToThePage)
{
    auto editor = open();
    pumpPendingMessages();
    ASSERT_EQ(vrenn->header->pageModel, model->getPage(0));

    // After pumping, the sub-project's page number, its header's page model and each parameter's
    // page number all follow the switch to page 4.
    model->setCurrentPageNumber(4, false);
    pumpPendingMessages();
    EXPECT_EQ(vrenn->pageNumber, 4);
    EXPECT_EQ(vrenn->header->pageModel, model->getPage(4));
    for (auto* parameter : vrenn->parameters)
        EXPECT_EQ(parameter->pageNumber, 4);

    // A page switch by note on the audio thread reaches the sub-project through the model's timer.
    std::thread([this] { model->pageSwitchNoteReceived(7); }).join();
    // A switch made off the message thread is applied later, so the test pumps until page 7
    // arrives rather than pumping once.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([this] { return vrenn->pageNumber == 7; }));
    pumpPendingMessages();
    EXPECT_EQ(vrenn->header->pageModel, model->getPage(7));
}

// This test builds two processors rather than using the fixture, so it sets and clears the factory
// itself.
TEST(VrennHostState, aRestoredProjectKeepsItsRhythmsAndSettingsAndTheHeaderFollowsTheCurrentPage)
{
    PluginModel::subProjectFactory = SubProjectFactory::create;
    juce::MemoryBlock chunk;
    juce::String rhythm;
    {
        PentaroAudioProcessor saved;
        auto& model = saved.pluginModel;
        auto& vrenn = dynamic_cast<SubProjectVrenn&>(*model.subProject);
        vrenn.maxLength.setValue(5, 2, false);
        vrenn.setSeedForPage(2, 777);
        model.setCurrentPageNumber(2, false);
        // The page is generated for its parameters (as the view does once it shows the page), then
        // its rhythm is edited by hand.
        vrenn.generate();
        auto& pattern = *model.getPatternModelForId(model.getPage(2)->patternIDs[0]);
        // The rhythm is read back after the hand edit, so the restore must keep the edit rather
        // than generate the page again.
        pattern.setFromPatternString("0|-|0|0|-");
        rhythm = pattern.getPatternString();
        saved.getStateInformation(chunk);
        pumpPendingMessages();
    }
    {
        PentaroAudioProcessor restored;
        auto& model = restored.pluginModel;
        auto& vrenn = dynamic_cast<SubProjectVrenn&>(*model.subProject);
        // The chunk is restored into a fresh processor, whose sub-project starts with default
        // settings.
        restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
        pumpPendingMessages();
        EXPECT_EQ(vrenn.maxLength.getValue(2), 5);
        EXPECT_EQ(vrenn.getSeedForPage(2), 777);
        EXPECT_EQ(model.getPatternModelForId(model.getPage(2)->patternIDs[0])->getPatternString(), rhythm);
        ASSERT_EQ(model.getCurrentPageNumber(), 2);
        ASSERT_NE(vrenn.header, nullptr);
        EXPECT_EQ(vrenn.header->pageModel, model.getPage(2));

        // Showing the restored page keeps its rhythms: it was filled before it was saved.
        model.setCurrentPageNumber(2, true);
        EXPECT_EQ(model.getPatternModelForId(model.getPage(2)->patternIDs[0])->getPatternString(), rhythm);
        pumpPendingMessages();
    }
    PluginModel::subProjectFactory = nullptr;
}
