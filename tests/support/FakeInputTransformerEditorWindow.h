#pragma once

#include "app/PopupMenus.h"
#include "editing/InputTransformerEditor.h"
#include "editing/InputTransformerEditorWindow.h"

#include <functional>
#include <memory>
#include <utility>

namespace testing_support
{
    /** Synchronous stand-in for the chain editor's windows: records what the dialog showed when
        it opened, lets `userAction` act on the real content like the user would and answers,
        before `show` returns, with the window result it gives (default: "OK" without a change);
        the presets menu answers `presetChoice` at once, or with `presetMenuWaits` opens as every
        other menu (PopupMenus) and waits for its answer. Installs itself for the life of the
        object. */
    class FakeInputTransformerEditorWindow : public InputTransformerEditorWindow
    {
    public:
        FakeInputTransformerEditorWindow() { InputTransformerEditorWindow::setForTesting(this); }
        ~FakeInputTransformerEditorWindow() override { InputTransformerEditorWindow::setForTesting(nullptr); }

        void show(std::unique_ptr<InputTransformerEditor> shown, juce::Component* centreOn,
                  std::function<void(InputTransformerEditor&, int)> onClosed) override
        {
            auto& content = *shown;
            ++timesShown;
            lastCentreOn = centreOn;
            boxesAtOpening.clear();
            for (auto& box : content.chainBoxes)
                boxesAtOpening.add(box.getText());
            chordChangeAtOpening = content.chordChangeBox.getText();
            chordChangeShown = content.chordChangeBox.isVisible();
            pasteEnabledAtOpening = content.pasteButton.isEnabled();
            open = &content;
            const int result = userAction ? userAction(content) : InputTransformerEditor::resultOk;
            open = nullptr;
            // Ended while it was open: it answers "Cancel", whatever the user went on to do.
            onClosed(content, std::exchange(endedWhileOpen, false) ? InputTransformerEditor::resultCancel : result);
        }

        void end(InputTransformerEditor& content) override
        {
            if (&content == open)
            {
                endedWhileOpen = true;
                ++timesEnded;
            }
        }

        void choosePreset(const juce::PopupMenu& menu, juce::Component& button,
                          std::function<void(int)> onChosen) override
        {
            if (presetMenuWaits)
            {
                PopupMenus::get().show(menu, button, &button, std::move(onChosen));
                return;
            }
            presetMenuItems.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                presetMenuItems.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);
            onChosen(presetChoice);
        }

        std::function<int(InputTransformerEditor&)> userAction;
        int presetChoice = 0;
        bool presetMenuWaits = false;

        int timesShown = 0;
        /** How often a dialog was ended while it was open (a host restore, the window's close). */
        int timesEnded = 0;
        /** The dialog while `show` shows it. */
        InputTransformerEditor* open = nullptr;
        bool endedWhileOpen = false;
        juce::Component* lastCentreOn = nullptr;
        juce::StringArray boxesAtOpening;
        juce::String chordChangeAtOpening;
        bool chordChangeShown = false;
        bool pasteEnabledAtOpening = false;
        /** "<id> <text>" of each entry of the last presets menu. */
        juce::StringArray presetMenuItems;
    };
}
