#pragma once

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/PageComponent.h"
#include "editing/PatternPageComponent.h"
#include "ui/MainScreenComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace testing_support
{
    /** What a pattern row shows, as one text: the state of each control and the texts of each
        step view. A control the row hides counts only as hidden (it keeps whatever it showed
        last, which nobody sees). The "Paste" button is left out: it follows the instance's
        clipboard, not the pattern. */
    inline juce::String shownByRow(PatternComponent& row)
    {
        juce::StringArray shown;
        const auto toggle = [&](const char* name, juce::Button& button) {
            shown.add(juce::String(name) +
                      (button.isVisible() ? (button.getToggleState() ? "=on" : "=off") : " hidden"));
        };
        const auto value = [&](const char* name, juce::Slider& slider)
        { shown.add(juce::String(name) + (slider.isVisible() ? "=" + juce::String(slider.getValue()) : " hidden")); };
        toggle("active", row.activeButton);
        toggle("startHere", row.startHereButton);
        toggle("CFX", row.chainButton);
        toggle("child", row.childButton);
        for (auto* button : {&row.repeat0Button, &row.repeatMinus1Button, &row.repeatMinus2Button})
            toggle("run mode", *button);
        for (const auto& [name, box] : {std::pair<const char*, juce::ComboBox*>{"mode", &row.modeBox},
                                        std::pair<const char*, juce::ComboBox*>{"step size", &row.noteLengthBox}})
            shown.add(juce::String(name) + (box->isVisible() ? "=" + juce::String(box->getSelectedId()) + " of " +
                                                                   juce::String(box->getNumItems())
                                                             : " hidden"));
        value("octave", row.octaveSlider);
        value("length", row.lengthSlider);
        value("weight", row.weightSlider);

        auto& steps = row.stepSequencer;
        if (!steps.isVisible())
        {
            shown.add("steps hidden");
            return shown.joinIntoString(" ");
        }
        shown.add(juce::String("<") + (steps.previousButton.isVisible() ? "" : " hidden"));
        shown.add(juce::String(">") + (steps.nextButton.isVisible() ? "" : " hidden"));
        for (auto* view : steps.stepComponents)
        {
            if (!view->isVisible())
                continue;
            juce::String step;
            step << "[" << (view->stepData != nullptr ? view->stepData->index + 1 : 0) << ": "
                 << view->mainButton.getButtonText() << " {" << view->extraDataButton.shownExtraData << "} per beat "
                 << view->stepsPerBeat;
            if (view->octButton.isVisible())
                step << " " << view->octButton.getButtonText();
            if (view->velocitySlider.isVisible())
                step << " velocity " << view->velocitySlider.getValue();
            if (view->strumSlider.isVisible())
                step << " strum " << view->strumSlider.getValue();
            shown.add(step + "]");
        }
        return shown.joinIntoString(" ");
    }

    /** What the header bar and the strip above the rows show, as one text. */
    inline juce::String shownAroundTheRows(PageComponent& view)
    {
        auto& header = view.header;
        auto& body = view.body;
        juce::String shown;
        shown << "swing " << header.swingSlider.getValue() << (header.swingType16Button.getToggleState() ? " 16" : "")
              << (header.swingType8Button.getToggleState() ? " 8" : "") << ", octave " << header.octaveSlider.getValue()
              << ", scale "
              << (header.scaleChooser.isVisible() ? juce::String(header.scaleChooser.rootNoteBox.getSelectedId()) +
                                                        "/" + juce::String(header.scaleChooser.scaleBox.getSelectedId())
                                                  : juce::String("hidden"))
              << ", trigger type " << body.triggerTypeBox.getSelectedId() << ", Page CFX "
              << (body.pageChainButton.isVisible() ? (body.pageChainButton.getToggleState() ? "on" : "off") : "hidden");
        return shown;
    }

    /** What `view` shows that differs from a page view built afresh on its page: the header bar
        and the strip above the rows ("around the rows: <shown> | afresh: <fresh>") and each row
        that shows otherwise ("row <n>: ...", numbered from 1). Empty when everything matches. */
    inline juce::StringArray unlikeAPageViewBuiltAfresh(PageComponent& view)
    {
        PageComponent fresh(view.pageModel);
        juce::StringArray unlike;
        if (const auto shown = shownAroundTheRows(view), afresh = shownAroundTheRows(fresh); shown != afresh)
            unlike.add("around the rows: " + shown + " | afresh: " + afresh);
        auto& rows = view.body.patternRows;
        for (int i = 0; i < rows.size() && i < fresh.body.patternRows.size(); ++i)
            if (const auto shown = shownByRow(*rows[i]), afresh = shownByRow(*fresh.body.patternRows[i]);
                shown != afresh)
                unlike.add("row " + juce::String(i + 1) + ": " + shown + "\n    | afresh: " + afresh);
        return unlike;
    }

    /** The pattern editor of an open plug-in window as a flavour opens it, edited and ended the
        ways a user does: each of `edits` under each ending ("OK", "Cancel", the window's close),
        the clicks, keys and held buttons sent through the X server. Right after each ending the
        page view (its header bar, the strip and every row) must show what a page view built
        afresh on the current page shows. A flavour's fixture derives from this and says how its
        instance opens the editor and its window. Message thread, under a display. */
    class PatternEditorEndings
    {
    public:
        enum class Ending
        {
            ok,
            cancel,
            windowClosed
        };

        struct Edit
        {
            const char* name;
            /** Makes the edit in the open editor: a failure says why it could not. */
            std::function<::testing::AssertionResult(XTestInput&, PatternPageComponent&)> make;
        };

        /** Longer than the framework's first repeat of a held button (300 ms): a held "+" has
            repeated by then. */
        static constexpr int heldButtonRepeatsWithinMs = 700;
        /** A mode the row's box offers on every page, and a chain of two actions. */
        static constexpr int otherMode = PatternModel::modeFullChord;
        static constexpr const char* chain = "9,20,0,0,0,0,0_";

        virtual ~PatternEditorEndings() = default;

        virtual PluginModel& pluginModel() = 0;
        /** The instance's window, or null while it is closed. */
        virtual PentaroAudioProcessorEditor* window() = 0;
        /** Opens the window (on the screen, with the input focus). */
        virtual ::testing::AssertionResult openTheWindow() = 0;
        virtual void closeTheWindow() = 0;
        /** Opens the pattern editor over the current page as the flavour's opener does; null when
            it did not open. */
        virtual PatternPageComponent* openThePatternEditor() = 0;
        /** Delivers what the ending posted, and what that sets off in the flavour. */
        virtual void settle() { pumpPendingMessages(); }

        static ::testing::AssertionResult clickOn(XTestInput& input, juce::Component& component)
        {
            if (!pumpMessagesUntil([&] { return component.isShowing(); }))
                return ::testing::AssertionFailure() << component.getName() << " never on the screen";
            return input.click(component, component.getLocalBounds().getCentre());
        }

        /** Types `length` into the editor's length box and returns it. */
        static ::testing::AssertionResult typeTheLength(XTestInput& input, PatternPageComponent& editor, int length)
        {
            auto* box = componentIn<juce::Label>(editor.lengthSlider);
            if (box == nullptr)
                return ::testing::AssertionFailure() << "the length has no text box";
            if (auto clicked = clickOn(input, *box); !clicked)
                return clicked;
            auto* field = box->getCurrentTextEditor();
            if (field == nullptr)
                return ::testing::AssertionFailure() << "the click opened no text editor";
            if (auto typed = input.type(juce::String(length)); !typed)
                return typed;
            if (auto returned = input.press(*field, "Return").handled; !returned)
                return returned;
            return editor.patternModel->length == length
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "the length is " << editor.patternModel->length;
        }

        /** What a user edits in the editor, and what its opener changes on the page it holds: the
            editor has no control of its own for the mode or a chain (a paste or a loaded file
            brings steps only), while the sub-project's "Edit" loads its row's concept into the
            page and puts the row's settings on the pattern shown. */
        static std::vector<Edit> edits()
        {
            return {
                {"a length typed",
                 [](XTestInput& input, PatternPageComponent& editor) { return typeTheLength(input, editor, 13); }},
                {"the steps paged on",
                 [](XTestInput& input, PatternPageComponent& editor)
                 {
                     if (auto typed = typeTheLength(input, editor, 20); !typed)
                         return typed;
                     if (auto clicked = clickOn(input, editor.stepSequencer.nextButton); !clicked)
                         return clicked;
                     return editor.patternModel->displayStepOffset == StepSequencerComponent::numberOfViews
                                ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure()
                                      << "the steps shown begin at " << editor.patternModel->displayStepOffset;
                 }},
                {"\"+\" held",
                 [](XTestInput& input, PatternPageComponent& editor)
                 {
                     auto* plus = buttonIn(editor.lengthSlider, "+");
                     if (plus == nullptr)
                         return ::testing::AssertionFailure() << "the length has no \"+\"";
                     const int before = editor.patternModel->length;
                     if (!pumpMessagesUntil([plus] { return plus->isShowing(); }))
                         return ::testing::AssertionFailure() << "\"+\" never on the screen";
                     if (auto pressed = input.pressButton(*plus, plus->getLocalBounds().getCentre()); !pressed)
                         return pressed;
                     pumpPendingMessages(heldButtonRepeatsWithinMs);
                     if (auto released = input.releaseButton(); !released)
                         return released;
                     return editor.patternModel->length > before
                                ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "the length stayed " << before;
                 }},
                {"a step set",
                 [](XTestInput& input, PatternPageComponent& editor)
                 {
                     const auto before = editor.patternModel->getPatternString();
                     if (auto clicked = clickOn(input, editor.stepSequencer.stepComponents[1]->mainButton); !clicked)
                         return clicked;
                     // The step button acts from the message loop after the release.
                     return pumpMessagesUntil([&] { return editor.patternModel->getPatternString() != before; })
                                ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "the click set no step";
                 }},
                {"the mode",
                 [](XTestInput&, PatternPageComponent& editor)
                 {
                     auto& pattern = *editor.patternModel;
                     pattern.setMode(pattern.mode == otherMode ? PatternModel::modeInput : otherMode);
                     return ::testing::AssertionSuccess();
                 }},
                {"the chains of the pattern and the page",
                 [](XTestInput&, PatternPageComponent& editor)
                 {
                     auto& page = *editor.pluginModel->getCurrentPage();
                     for (auto* edited : {&editor.patternModel->inputTransformer, &page.inputTransformer})
                     {
                         edited->setValuesFromString(chain);
                         if (edited->getDataString().isEmpty())
                             return ::testing::AssertionFailure() << "the chain was refused";
                     }
                     return ::testing::AssertionSuccess();
                 }},
            };
        }

        static const char* nameOf(Ending ending)
        {
            switch (ending)
            {
                case Ending::ok: return "\"OK\"";
                case Ending::cancel: return "\"Cancel\"";
                case Ending::windowClosed: return "the window's close";
            }
            return "";
        }

        /** Ends the open editor; after the window's close, opens the window again (its page view
            then is the one to look at). */
        ::testing::AssertionResult end(Ending ending, XTestInput& input, PatternPageComponent& editor)
        {
            switch (ending)
            {
                case Ending::ok: return clickOn(input, editor.okButton);
                case Ending::cancel: return clickOn(input, editor.cancelButton);
                case Ending::windowClosed: closeTheWindow(); return openTheWindow();
            }
            return ::testing::AssertionFailure();
        }

        PageComponent* pageView()
        {
            auto* open = window();
            return open != nullptr ? dynamic_cast<PageComponent*>(
                                         open->getFullScreenComponent().mainScreen.pagesComponent.getPageView())
                                   : nullptr;
        }

        /** Runs every edit under every ending; each case's differences name the rows that differ. */
        void runTheTable(XTestInput& input)
        {
            int casesUnlike = 0, cases = 0;
            for (const auto& edit : edits())
                for (const auto ending : {Ending::ok, Ending::cancel, Ending::windowClosed})
                {
                    SCOPED_TRACE(juce::String(edit.name) + ", then " + nameOf(ending));
                    ++cases;
                    auto* editor = openThePatternEditor();
                    ASSERT_NE(editor, nullptr) << "the pattern editor did not open";
                    ASSERT_TRUE(edit.make(input, *editor));
                    ASSERT_TRUE(end(ending, input, *editor));
                    settle();

                    auto* view = pageView();
                    ASSERT_NE(view, nullptr);
                    EXPECT_FALSE(PatternPageComponent::forModel(&pluginModel())->isVisible());
                    const auto unlike = unlikeAPageViewBuiltAfresh(*view);
                    casesUnlike += unlike.isEmpty() ? 0 : 1;
                    EXPECT_TRUE(unlike.isEmpty()) << "unlike a page view built afresh on the page:\n"
                                                  << unlike.joinIntoString("\n");
                }
            EXPECT_EQ(casesUnlike, 0) << "of " << cases << " cases";
        }
    };
}
