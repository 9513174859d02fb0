#pragma once

#include "app/PopupMenus.h"
#include "editing/InputTransformerEditor.h"
#include "editing/InputTransformerEditorWindow.h"

#include <functional>

namespace testing_support
{
    /** Synchronous stand-in for the chain editor's windows: records what the dialog showed when
        it opened, lets `userAction` act on the real content like the user would and returns the
        window result it gives (default: "OK" without a change); the presets menu answers
        `presetChoice` at once, or with `presetMenuWaits` opens as every other menu (PopupMenus)
        and waits for its answer. Installs itself for the life of the object. */
    class FakeInputTransformerEditorWindow : public InputTransformerEditorWindow
    {
    public:
        FakeInputTransformerEditorWindow() { InputTransformerEditorWindow::setForTesting(this); }
        ~FakeInputTransformerEditorWindow() override { InputTransformerEditorWindow::setForTesting(nullptr); }

        int runModal(InputTransformerEditor& content, juce::Component* centreOn) override
        {
            ++timesShown;
            lastCentreOn = centreOn;
            boxesAtOpening.clear();
            for (auto& box : content.chainBoxes)
                boxesAtOpening.add(box.getText());
            chordChangeAtOpening = content.chordChangeBox.getText();
            chordChangeShown = content.chordChangeBox.isVisible();
            pasteEnabledAtOpening = content.pasteButton.isEnabled();
            return userAction ? userAction(content) : InputTransformerEditor::resultOk;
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
        juce::Component* lastCentreOn = nullptr;
        juce::StringArray boxesAtOpening;
        juce::String chordChangeAtOpening;
        bool chordChangeShown = false;
        bool pasteEnabledAtOpening = false;
        /** "<id> <text>" of each entry of the last presets menu. */
        juce::StringArray presetMenuItems;
    };
}
