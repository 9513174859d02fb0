#pragma once

#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"

#include <functional>
#include <memory>
#include <vector>

namespace testing_support
{
    /** Synchronous stand-in for the first-start dialog's window: builds the real dialog content
        (no window, no display), lets `userAction` act on it like the user would (default: press
        "OK") and reports the result a button reported, or FirstStartDialog::resultDismissed when
        none did, before it returns. Installs itself for the life of the object. */
    class FakeFirstStartDialog : public FirstStartDialog
    {
    public:
        struct Shown
        {
            int pictureWidth, pictureHeight;
            bool offerExample;
            juce::Component* centreOn;
        };

        FakeFirstStartDialog() { FirstStartDialog::setForTesting(this); }
        ~FakeFirstStartDialog() override { FirstStartDialog::setForTesting(nullptr); }

        std::unique_ptr<juce::Component> show(const juce::Image& picture, bool offerExample, juce::Component* centreOn,
                                              std::function<void(int)> onClosed) override
        {
            shown.push_back({picture.getWidth(), picture.getHeight(), offerExample, centreOn});
            int result = resultDismissed;
            content = std::make_unique<FirstStartDialogContent>(picture, offerExample,
                                                                [&result](int pressed) { result = pressed; });
            if (userAction)
                userAction(*content);
            if (onClosed)
                onClosed(result);
            return nullptr;
        }

        static void pressOk(FirstStartDialogContent& dialog) { dialog.getOkButton().onClick(); }
        /** Does nothing when the button is not offered (it has no action then). */
        static void pressExample(FirstStartDialogContent& dialog)
        {
            if (dialog.getExampleButton().onClick)
                dialog.getExampleButton().onClick();
        }

        std::function<void(FirstStartDialogContent&)> userAction = pressOk;
        std::vector<Shown> shown;
        /** The content of the last dialog, as it was laid out. */
        std::unique_ptr<FirstStartDialogContent> content;
    };
}
