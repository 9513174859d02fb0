#include "editing/InputTransformerEditorWindow.h"

#include "app/PopupMenus.h"
#include "editing/InputTransformerEditor.h"

#include <atomic>
#include <functional>
#include <vector>

namespace
{
    /** Return presses "OK" from wherever the keyboard focus is in the window, while this object
        lives. The key reaches the component with the focus before the window's shortcut: the
        first window button ("Cancel") has the focus when the window opens and would press
        itself, and a box keeps the focus after a choice from its list and would open the list
        again. So each component of the window hands the key to "OK" first. */
    class ReturnPressesOk final : private juce::KeyListener
    {
    public:
        ReturnPressesOk(juce::Component& window, std::function<void()> pressOkButton)
            : pressOk(std::move(pressOkButton))
        {
            listenTo(window);
        }

        ~ReturnPressesOk() override
        {
            for (auto& component : listened)
                if (component != nullptr)
                    component->removeKeyListener(this);
        }

    private:
        void listenTo(juce::Component& component)
        {
            component.addKeyListener(this);
            listened.emplace_back(&component);
            for (auto* child : component.getChildren())
                listenTo(*child);
        }

        bool keyPressed(const juce::KeyPress& key, juce::Component*) override
        {
            if (key != juce::KeyPress(juce::KeyPress::returnKey))
                return false;
            pressOk();
            return true;
        }

        std::function<void()> pressOk;
        std::vector<juce::Component::SafePointer<juce::Component>> listened;
    };

    std::vector<juce::ComboBox*> boxesOf(InputTransformerEditor& content)
    {
        std::vector<juce::ComboBox*> boxes;
        for (auto& box : content.chainBoxes)
            boxes.push_back(&box);
        boxes.push_back(&content.chordChangeBox);
        return boxes;
    }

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
            // As "OK" does when it is pressed.
            const ReturnPressesOk returnKey(window,
                                            [&window] { window.exitModalState(InputTransformerEditor::resultOk); });
            const int result = window.runModalLoop();
            // The presets menu goes with the window, however it closed.
            PopupMenus::get().closeMenusOpenedIn(window);
            window.removeCustomComponent(0);
            return result == InputTransformerEditor::resultOk ? result : InputTransformerEditor::resultCancel;
        }

        void end(InputTransformerEditor& content) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            auto* window = content.findParentComponentOfClass<juce::AlertWindow>();
            if (window == nullptr)
                return;
            // What is open over the dialog first: while a menu or a box's list is in front, the
            // dialog is not the front-most modal component, but its loop still runs.
            PopupMenus::get().closeMenusOpenedIn(*window);
            for (auto* box : boxesOf(content))
                if (box->isPopupActive())
                    box->hidePopup();
            if (window->isCurrentlyModal(false))
                window->exitModalState(InputTransformerEditor::resultCancel);
            // Off the screen at once, not when its loop has returned: a box's list that a press
            // posted opens only while the box shows.
            window->setVisible(false);
        }

        void choosePreset(const juce::PopupMenu& menu, juce::Component& button,
                          std::function<void(int)> onChosen) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            PopupMenus::get().show(menu, button, &button, std::move(onChosen));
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
