#include "editing/InputTransformerEditorWindow.h"

#include "editing/InputTransformerEditor.h"

#include <atomic>

namespace
{
    class JuceInputTransformerEditorWindow final : public InputTransformerEditorWindow
    {
    public:
        int runModal(InputTransformerEditor& content, juce::Component* centreOn) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::AlertWindow window({}, {}, juce::MessageBoxIconType::NoIcon, nullptr);
            window.addCustomComponent(&content);
            window.addButton("Cancel", InputTransformerEditor::resultCancel, juce::KeyPress(juce::KeyPress::escapeKey));
            window.addButton("OK", InputTransformerEditor::resultOk, juce::KeyPress(juce::KeyPress::returnKey));
            if (centreOn != nullptr)
                window.centreAroundComponent(centreOn, window.getWidth(), window.getHeight());
            const int result = window.runModalLoop();
            window.removeCustomComponent(0);
            return result == InputTransformerEditor::resultOk ? result : InputTransformerEditor::resultCancel;
        }

        int choosePreset(const juce::PopupMenu& menu, juce::Component& button) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::PopupMenu shown(menu);
            return shown.showMenu(juce::PopupMenu::Options().withTargetComponent(&button));
        }
    };

    std::atomic<InputTransformerEditorWindow*> installedWindow{nullptr};
}

InputTransformerEditorWindow& InputTransformerEditorWindow::get()
{
    if (auto* window = installedWindow.load())
        return *window;
    static JuceInputTransformerEditorWindow juceWindow;
    return juceWindow;
}

void InputTransformerEditorWindow::setForTesting(InputTransformerEditorWindow* window)
{
    installedWindow.store(window);
}
