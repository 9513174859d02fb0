// The step option panel in the page-engine flavour: what it shows for a step, live edits by its
// sliders and boxes, "Reset", "Copy", "Paste", "Cancel" and "OK", and its life with the editor's
// full-window container.

#include "editing/StepComponent.h"
#include "flavour_Larkmoor_0/EditingFixture.h"
#include "ui/FullScreenComponent.h"

using testing_support::press;
using testing_support::pumpPendingMessages;

namespace
{
    // The helpers all read the fixture's single panel through panel(), so reopening for another
    // step reuses the same component and a reference taken earlier stays valid.
    struct StepOptionPanel : testing_support::EditingFixture
    {
        // Dereferences the stored step without a null check, so i must name a step the fixture's
        // pattern already stores.
        StepData& step(int i) { return *pattern().getStoredStep(i); }

        // Opens the panel the way a user does: a temporary step view for the step, then a click on
        // its extra-data button; the returned panel outlives that view.
        PatternExtraDataComponent& openFor(int i)
        {
            StepComponent view(&step(i), &pattern());
            view.clickExtraDataButton();
            return panel();
        }

        // Box texts in box order, so a test can compare all of them as one "|"-joined string.
        juce::StringArray boxTexts()
        {
            juce::StringArray texts;
            for (auto& box : panel().effectBoxes)
                texts.add(box.getText());
            return texts;
        }

        // Slider values truncated to int in slider order; the tests show eight sliders, with the
        // "n" option on index 3.
        juce::Array<int> sliderValues()
        {
            juce::Array<int> values;
            for (auto& slider : panel().probabilitySliders)
                values.add((int) slider.getValue());
            return values;
        }

        // copyString is static and shared by every panel instance, so clearing it keeps a copy
        // from an earlier test from giving a paste something to insert.
        void SetUp() override { PatternExtraDataComponent::copyString.clear(); }
    };
}

TEST_F(StepOptionPanel, opensWithTheStepsOptionsAndTheRowDefaults)
{
    step(0).setFromString("0{n(40,-3)}");
    auto& p = openFor(0);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(sliderValues(), juce::Array<int>({0, 0, 0, 40, 0, 0, 0, 0}));
    EXPECT_EQ(boxTexts().joinIntoString("|"), "- 3|Up/down S|+ 1|Up/down S|1 semitone up");

    step(1).setFromString("0{-(20)v(70,4)m(10,77)}");
    // The same panel reloads for step 1, so both helpers now read step 1's options instead of
    // keeping step 0's texts; boxes no option sets keep the row's default text.
    openFor(1);
    EXPECT_EQ(sliderValues(), juce::Array<int>({20, 0, 0, 0, 70, 0, 0, 10}));
    EXPECT_EQ(boxTexts().joinIntoString("|"), "+/- 1|Up XL|+ 1|Up/down S|")
        << "a stored effect without an item leaves its box empty";
}

TEST_F(StepOptionPanel, slidersAndBoxesEditTheStepLive)
{
    step(0).setFromString("0{n(40,-3)}");
    auto& p = openFor(0);
    auto& noteSlider = p.probabilitySliders[3];

    // Synchronous notification runs the panel's listener before setValue returns, so the step can
    // be checked on the next line.
    noteSlider.setValue(0, juce::sendNotificationSync);
    EXPECT_EQ(step(0).getExtraDataString(), "") << "probability 0 removes the option";
    noteSlider.setValue(30, juce::sendNotificationSync);
    EXPECT_EQ(step(0).getExtraDataString(), "{n(30,-3)}") << "stored with the effect the box shows";

    // Counts the step's messages from here on; the change notice is checked only after pending
    // messages are pumped.
    testing_support::MessageRecorder messages(step(0));
    p.effectBoxes[1].setSelectedId(1003, juce::sendNotificationSync);
    EXPECT_EQ(step(0).getExtraDataString(), "{n(30,-3)}") << "an effect at probability 0 stores nothing";
    pumpPendingMessages();
    EXPECT_EQ(messages.count("extradataChange"), 1);

    // Slider 2 drives the "r" option: at 100 the step gains one "r" value.
    p.probabilitySliders[2].setValue(100, juce::sendNotificationSync);
    EXPECT_EQ(step(0).getExtraDataValues("r")->size(), 1);
}

TEST_F(StepOptionPanel, resetThenCancelRestoresAndResetThenOkKeepsNothing)
{
    step(0).setFromString("0{r(100)n(40,-3)}");
    auto& p = openFor(0);
    // Reset clears the step at once but leaves the panel open with every slider at zero.
    press(p.resetButton);
    EXPECT_FALSE(step(0).hasExtraData());
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(sliderValues(), juce::Array<int>({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(p.cancelButton.isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    // Cancel, also bound to Escape, writes back the string the step had when the panel opened, in
    // its original order.
    press(p.cancelButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(step(0).getExtraDataString(), "{r(100)n(40,-3)}");

    openFor(0);
    press(p.resetButton);
    // Reset followed by OK keeps the cleared step, and OK drops both the edited step and the
    // string saved on open.
    press(p.okButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(step(0).hasExtraData());
    EXPECT_EQ(p.editedStep, nullptr);
    EXPECT_EQ(p.extraDataOnOpen, "");
}

TEST_F(StepOptionPanel, openingForAnotherStepKeepsTheFirstStepsChanges)
{
    step(0).setFromString("0{n(40,-3)}");
    auto& p = openFor(0);
    p.probabilitySliders[0].setValue(50, juce::sendNotificationSync);
    // Opening for step 1 while step 0 has an edit commits that edit: the later Cancel reverts only
    // step 1, and step 0 keeps "-(50)" ahead of its "n" option.
    openFor(1);
    EXPECT_EQ(p.editedStep, &step(1));
    press(p.cancelButton);
    EXPECT_EQ(step(0).getExtraDataString(), "{-(50)n(40,-3)}");
    EXPECT_FALSE(step(1).hasExtraData());
}

TEST_F(StepOptionPanel, copyInOneInstanceAndPasteInAnother)
{
    step(0).setFromString("0{r(60)o(30,2)}");
    step(1).setFromString("0{n(10,1)}");
    auto& p = openFor(1);
    // Paste with an empty copyString leaves the step untouched.
    press(p.pasteButton);
    EXPECT_FALSE(step(1).hasExtraData()) << "nothing was copied in this process yet";

    openFor(0);
    // Copy stores the step's options in the static copyString and does not alter the step.
    press(p.copyButton);
    EXPECT_EQ(step(0).getExtraDataString(), "{r(60)o(30,2)}");

    // A second model with its own window stands for another plug-in instance; it needs a
    // fullScreenComponent before instance() can make a panel for it.
    testing_support::FakeUserDialogs otherDialogs;
    PluginModel other;
    juce::Component otherWindow;
    otherWindow.setSize(800, 600);
    other.fullScreenComponent = &otherWindow;
    auto& otherStep = *other.pages[0]->getPatternModels()[0]->getStoredStep(0);
    otherStep.setFromString("3{n(40,-3)}");
    auto* otherPanel = PatternExtraDataComponent::instance(&other);
    ASSERT_NE(otherPanel, nullptr);
    ASSERT_NE(otherPanel, &p);
    // Sets the edited step directly instead of opening through a step view.
    otherPanel->editedStep = &otherStep;
    press(otherPanel->pasteButton);
    EXPECT_EQ(otherStep.getExtraDataString(), "{r(60)o(30,2)}");
    // Paste also refreshes the sliders: the "r" slider shows the pasted 60.
    EXPECT_EQ(otherPanel->probabilitySliders[2].getValue(), 60.0);
    // Removes the other model's panel before otherWindow and other are destroyed at the end of the
    // test.
    PatternExtraDataComponent::deleteInstance(&other);
    other.fullScreenComponent = nullptr;
}

TEST_F(StepOptionPanel, withoutAnOpenEditorThereIsNoPanelAndTheStepViewsCope)
{
    // Without a panel and without a container, instance() makes none for the model, and a null
    // model gives null.
    PatternExtraDataComponent::deleteInstance(&model);
    model.fullScreenComponent = nullptr;
    EXPECT_EQ(PatternExtraDataComponent::instance(&model), nullptr);
    EXPECT_EQ(PatternExtraDataComponent::instance(nullptr), nullptr);

    step(0).setFromString("0{r(60)}");
    StepComponent view(&step(0), &pattern());
    // Clicking the extra-data button, the main button and a drag exit all run without a panel:
    // none is made and the step's options stay as they were.
    view.clickExtraDataButton();
    press(view.mainButton);
    pumpPendingMessages();
    view.extraDataButton.itemDragExit({ExtraDataButton::dragDescription, &view.extraDataButton, {}});
    EXPECT_FALSE(PatternExtraDataComponent::_instances.contains(&model));
    EXPECT_EQ(step(0).getExtraDataString(), "{r(60)}");
}

// The container makes the panel on its first paint, not on construction, as a hidden last child at
// (100, 200, 484, 273) of a 900 by 600 area; a second paint reuses it, and destroying the
// container removes the entry from _instances.
TEST_F(StepOptionPanel, theFullWindowContainerMakesThePanelAtItsFirstPaintAndDeletesIt)
{
    PatternExtraDataComponent::deleteInstance(&model);
    {
        FullScreenComponent container(model);
        container.setSize(900, 600);
        model.fullScreenComponent = &container;
        EXPECT_FALSE(PatternExtraDataComponent::_instances.contains(&model));
        juce::Image image(juce::Image::ARGB, 900, 600, true);
        juce::Graphics g(image);
        container.paint(g);
        ASSERT_TRUE(PatternExtraDataComponent::_instances.contains(&model));
        auto* made = PatternExtraDataComponent::_instances[&model];
        EXPECT_EQ(made->getParentComponent(), &container);
        EXPECT_EQ(made->getBounds(), juce::Rectangle<int>(100, 200, 484, 273));
        EXPECT_FALSE(made->isVisible());
        EXPECT_EQ(container.getChildren().getLast(), made) << "in front of the screens";
        container.paint(g);
        EXPECT_EQ(PatternExtraDataComponent::_instances[&model], made);
        model.fullScreenComponent = nullptr;
    }
    EXPECT_FALSE(PatternExtraDataComponent::_instances.contains(&model));
}
