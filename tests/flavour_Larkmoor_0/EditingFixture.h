#pragma once

// A plug-in model of the page-engine flavour with a stand-in for the editor's full-window
// container, so the step option panel exists, and helpers to act on the editing views like a user.

#include "app/PluginModel.h"
#include "core/PatternModel.h"
#include "editing/PatternExtraDataComponent.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace testing_support
{
    /** The button's click handler, run at once (a triggered click is delivered later). */
    inline void press(juce::Button& button)
    {
        ASSERT_TRUE(button.onClick != nullptr);
        button.onClick();
    }

    /** A mouse event on `c` at (x, y) with the left or the right button. */
    inline juce::MouseEvent mouseOn(juce::Component& c, bool right, int x = 2, int y = 2)
    {
        const juce::Point<float> p((float) x, (float) y);
        const auto mods = juce::ModifierKeys(right ? juce::ModifierKeys::rightButtonModifier
                                                   : juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &c, &c, now, p, now, 1, false);
    }

    struct EditingFixture : ::testing::Test
    {
        static constexpr int windowWidth = 1100;
        static constexpr int windowHeight = 660;

        FakeUserDialogs dialogs;
        FakeFirstStartDialog firstStartDialog;
        PluginModel model;
        /** Stands for the editor's full-window container. */
        juce::Component window;

        EditingFixture()
        {
            window.setSize(windowWidth, windowHeight);
            model.fullScreenComponent = &window;
        }

        ~EditingFixture() override
        {
            PatternExtraDataComponent::deleteInstance(&model);
            model.fullScreenComponent = nullptr;
            pumpPendingMessages();
        }

        PatternModel& pattern(int index = 0) { return *model.pages[0]->getPatternModels()[index]; }

        PatternExtraDataComponent& panel() { return *PatternExtraDataComponent::instance(&model); }
    };
}
