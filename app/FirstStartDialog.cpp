/*
 * Supplies the first-start dialog: a test-installed implementation when one is set, else one that
 * places FirstStartDialogContent inside the given window through InWindowModal, where a button
 * press closes the modal with that button's result.
 */
#include "app/FirstStartDialog.h"

#include "app/FirstStartDialogContent.h"
#include "app/InWindowModal.h"

#include <atomic>

namespace
{
    class InWindowFirstStartDialog final : public FirstStartDialog
    {
    public:
        std::unique_ptr<juce::Component> show(const juce::Image& picture, bool offerExample, juce::Component* window,
                                              std::function<void(int)> onClosed) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (window == nullptr)
            {
                if (onClosed)
                    onClosed(resultDismissed);
                return nullptr;
            }
            auto content = std::make_unique<FirstStartDialogContent>(picture, offerExample, nullptr);
            // The content is built without a callback and given one afterwards: a button finds the
            // enclosing InWindowModal and closes it with its result, which then reaches onClosed.
            content->onResult = [dialog = content.get()](int result)
            {
                if (auto* modal = dialog->findParentComponentOfClass<InWindowModal>())
                    modal->close(result);
            };
            return InWindowModal::show(*window, std::move(content), std::move(onClosed));
        }
    };

    std::atomic<FirstStartDialog*> installedDialog{nullptr};
}

FirstStartDialog& FirstStartDialog::get()
{
    if (auto* dialog = installedDialog.load())
        return *dialog;
    static InWindowFirstStartDialog inWindowDialog;
    return inWindowDialog;
}

void FirstStartDialog::setForTesting(FirstStartDialog* dialog)
{
    installedDialog.store(dialog);
}
