#include "editing/InputTransformerEditorWindow.h"

#include "app/InWindowModal.h"
#include "app/PopupMenus.h"
#include "editing/InputTransformerEditor.h"

#include <atomic>
#include <functional>
#include <memory>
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

    /** The dialog's panel: the content with "Cancel" and "OK" below it, drawn as the framework's
        alert windows are. */
    class ChainDialogPanel final : public juce::Component
    {
    public:
        static constexpr int margin = 20;
        static constexpr int buttonHeight = 28;
        static constexpr int buttonWidth = 80;
        static constexpr int buttonGap = 12;

        explicit ChainDialogPanel(std::unique_ptr<InputTransformerEditor> editorContent)
            : content(std::move(editorContent))
        {
            addAndMakeVisible(*content);
            for (auto* button : {&cancelButton, &okButton})
                addAndMakeVisible(button);
            cancelButton.onClick = [this] { close(InputTransformerEditor::resultCancel); };
            okButton.onClick = [this] { close(InputTransformerEditor::resultOk); };
            setSize(content->getWidth() + 2 * margin, margin + content->getHeight() + margin + buttonHeight + margin);
        }

        InputTransformerEditor& getContent() { return *content; }

        /** From now on Return presses "OK" wherever the focus is in `dialog`, the dialog this panel
            is shown in. */
        void takeReturnIn(juce::Component& dialog)
        {
            returnKey = std::make_unique<ReturnPressesOk>(dialog, [this] { close(InputTransformerEditor::resultOk); });
        }

        /** Closes the dialog this panel is shown in with `result`. */
        void close(int result)
        {
            if (auto* dialog = findParentComponentOfClass<InWindowModal>())
                dialog->close(result);
        }

        void paint(juce::Graphics& g) override
        {
            g.fillAll(findColour(juce::AlertWindow::backgroundColourId));
            g.setColour(findColour(juce::AlertWindow::outlineColourId));
            g.drawRect(getLocalBounds());
        }

        void resized() override
        {
            content->setTopLeftPosition(margin, margin);
            auto row = getLocalBounds().reduced(margin).removeFromBottom(buttonHeight);
            row = row.withSizeKeepingCentre(2 * buttonWidth + buttonGap, buttonHeight);
            cancelButton.setBounds(row.removeFromLeft(buttonWidth));
            okButton.setBounds(row.removeFromRight(buttonWidth));
        }

    private:
        std::unique_ptr<InputTransformerEditor> content;
        juce::TextButton cancelButton{"Cancel"};
        juce::TextButton okButton{"OK"};
        std::unique_ptr<ReturnPressesOk> returnKey;
    };

    class JuceInputTransformerEditorWindow final : public InputTransformerEditorWindow
    {
    public:
        void show(std::unique_ptr<InputTransformerEditor> content, juce::Component* centreOn,
                  std::function<void(InputTransformerEditor&, int)> onClosed) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            auto* window = centreOn != nullptr ? centreOn->getTopLevelComponent() : nullptr;
            if (window == nullptr)
            {
                if (onClosed)
                    onClosed(*content, InputTransformerEditor::resultCancel);
                return;
            }
            auto panel = std::make_unique<ChainDialogPanel>(std::move(content));
            auto* shownPanel = panel.get();
            auto& dialog = InWindowModal::showUntilClosed(*window, std::move(panel),
                                                          [shownPanel, onClosed = std::move(onClosed)](int result)
                                                          {
                                                              // The presets menu goes with the dialog, however it
                                                              // closed.
                                                              PopupMenus::get().closeMenusOpenedIn(*shownPanel);
                                                              if (onClosed)
                                                                  onClosed(shownPanel->getContent(),
                                                                           result == InputTransformerEditor::resultOk
                                                                               ? InputTransformerEditor::resultOk
                                                                               : InputTransformerEditor::resultCancel);
                                                          });
            // As "OK" does when it is pressed.
            shownPanel->takeReturnIn(dialog);
        }

        void end(InputTransformerEditor& content) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            auto* panel = content.findParentComponentOfClass<ChainDialogPanel>();
            auto* dialog = content.findParentComponentOfClass<InWindowModal>();
            if (panel == nullptr || dialog == nullptr)
                return;
            // What is open over the dialog first: a menu or a box's list in front of it.
            PopupMenus::get().closeMenusOpenedIn(*panel);
            for (auto* box : boxesOf(content))
                if (box->isPopupActive())
                    box->hidePopup();
            dialog->close(InputTransformerEditor::resultCancel);
            // Off the screen at once, not when its answer comes: a box's list that a press posted
            // opens only while the box shows.
            dialog->setVisible(false);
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
