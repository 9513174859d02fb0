// In the generator flavour (variant "2", this program's) the editing views are built but never
// shown: their display refreshes change nothing.

#include "app/PluginModel.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/PatternPageComponent.h"
#include "editing/StepSequencerComponent.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

TEST(EditingViewsVariantTwo, displayRefreshesChangeNothing)
{
    // The fakes are set up before the model is built.
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStartDialog;
    PluginModel model;
    juce::Component window;
    window.setSize(900, 600);
    // The model gets a 900 × 600 full-screen component. It is cleared again before the window,
    // declared after the model, is destroyed.
    model.fullScreenComponent = &window;
    auto& pattern = *model.pages[0]->getPatternModels()[0];
    // A pattern string with a step of length 3 and eight slots.
    pattern.setFromPatternString("3{r(100)}|#|-|-|-|-|-|-");

    {
        PatternPageComponent editor(&model);
        editor.holdPageForEditing();
        editor.showForPattern(&pattern, nullptr, pattern.getPatternString());
        auto& sequencer = editor.stepSequencer;
        // The sequencer holds a fixed number of step views, whatever the pattern length.
        ASSERT_EQ(sequencer.stepComponents.size(), StepSequencerComponent::numberOfViews);
        // The slider keeps 1.0, not the pattern's length of 3.
        EXPECT_EQ(editor.lengthSlider.getValue(), 1.0) << "the length is not shown";
        for (auto* view : sequencer.stepComponents)
        {
            // No view is hidden for being past the length, and none shows a step's text.
            EXPECT_TRUE(view->isVisible()) << "views beyond the length keep their first visibility";
            EXPECT_EQ(view->mainButton.getButtonText(), "-");
            EXPECT_EQ(view->stepLabel.getText(), "");
        }
        EXPECT_TRUE(sequencer.nextButton.isVisible());

        // The extra-data panel is kept per model; it is deleted only after the editor's scope
        // ends.
        auto* panel = PatternExtraDataComponent::instance(&model);
        ASSERT_NE(panel, nullptr);
        panel->editedStep = pattern.getStoredStep(0);
        panel->setDisplayFromModel();
        // Refreshing from a stored step still leaves the third probability slider at 0.
        EXPECT_EQ(panel->probabilitySliders[2].getValue(), 0.0);
        editor.doCancel();
    }
    PatternExtraDataComponent::deleteInstance(&model);
    model.fullScreenComponent = nullptr;
    // Messages the editor posted are run while the model still exists.
    testing_support::pumpPendingMessages();
}
