#include "app/FirstStartDialog.h"

#include "app/FirstStartDialogContent.h"

#include <atomic>

namespace
{
    class JuceFirstStartDialog final : public FirstStartDialog
    {
    public:
        int runModal(const juce::Image& picture, bool offerExample, juce::Component* centreOn) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::AlertWindow window({}, {}, juce::MessageBoxIconType::NoIcon, nullptr);
            FirstStartDialogContent content(picture, offerExample,
                                            [&window](int result) { window.exitModalState(result); });
            window.addAndMakeVisible(content);
            window.setSize(content.getWidth(), content.getHeight());
            if (centreOn != nullptr)
                window.centreAroundComponent(centreOn, window.getWidth(), window.getHeight());
            else
                window.centreWithSize(window.getWidth(), window.getHeight());
            return window.runModalLoop();
        }
    };

    std::atomic<FirstStartDialog*> installedDialog{nullptr};
}

FirstStartDialog& FirstStartDialog::get()
{
    if (auto* dialog = installedDialog.load())
        return *dialog;
    static JuceFirstStartDialog juceDialog;
    return juceDialog;
}

void FirstStartDialog::setForTesting(FirstStartDialog* dialog)
{
    installedDialog.store(dialog);
}
