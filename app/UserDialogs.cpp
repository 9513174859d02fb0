#include "app/UserDialogs.h"

#include "app/AlertWindowInfo.h"

namespace
{
    juce::MessageBoxIconType toIconType(UserDialogs::Icon icon)
    {
        switch (icon)
        {
            case UserDialogs::Icon::info: return juce::MessageBoxIconType::InfoIcon;
            case UserDialogs::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
            case UserDialogs::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
            case UserDialogs::Icon::none: break;
        }
        return juce::MessageBoxIconType::NoIcon;
    }

    class ProgressWindowJob final : public juce::ThreadWithProgressWindow, public ProgressTask
    {
    public:
        ProgressWindowJob(const juce::String& title, bool canCancel, const std::function<void(ProgressTask&)>& jobToRun,
                          juce::Component* centreOn)
            : juce::ThreadWithProgressWindow(title, true, canCancel, cancellingTimeOutMs, {}, centreOn), job(jobToRun)
        {
        }

        void run() override { job(*this); }
        void setProgress(double newProgress) override { juce::ThreadWithProgressWindow::setProgress(newProgress); }
        void setStatusMessage(const juce::String& message) override
        {
            juce::ThreadWithProgressWindow::setStatusMessage(message);
        }
        bool shouldExit() const override { return threadShouldExit(); }

    private:
        /** How long a cancelled job may take to return before the framework ends its thread (the
            framework's own default). */
        static constexpr int cancellingTimeOutMs = 10000;

        std::function<void(ProgressTask&)> job;
    };

    /** A job run on the calling thread where no screen can show a progress window (a plug-in
        format tool that opens the window without a display). It never asks to stop. */
    class InlineProgressTask final : public ProgressTask
    {
    public:
        void setProgress(double) override {}
        void setStatusMessage(const juce::String&) override {}
        bool shouldExit() const override { return false; }
    };

    bool aScreenIsAvailable()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    /** Questions of two or three buttons appear inside the associated component (the plug-in
        window) and may be asked from any thread. The last button also stands for dismissing. */
    int askThroughAlertWindowInfo(UserDialogs::Icon icon, const juce::String& title, const juce::String& message,
                                  const juce::StringArray& buttons, juce::Component* associatedComponent)
    {
        AlertWindowInfo request(title, message, associatedComponent, toIconType(icon), buttons.size(), nullptr, true);
        request.button1Text = buttons[0];
        request.button2Text = buttons[1];
        request.button3Text = buttons[2];
        const int result = AlertWindowInfo::runModal(request);
        if (result == 1)
            return 0;
        if (buttons.size() == 3 && result == 2)
            return 1;
        return buttons.size() - 1;
    }

    class JuceUserDialogs final : public UserDialogs
    {
    public:
        void showNotice(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::String& buttonText, juce::Component* associatedComponent) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::AlertWindow::showMessageBoxAsync(toIconType(icon), title, message, buttonText, associatedComponent);
        }

        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component* associatedComponent) override
        {
            if (buttons.size() == 2 || buttons.size() == 3)
                return askThroughAlertWindowInfo(icon, title, message, buttons, associatedComponent);

            JUCE_ASSERT_MESSAGE_THREAD
            juce::AlertWindow window(title, message, toIconType(icon), associatedComponent);
            for (int i = 0; i < buttons.size(); ++i)
                window.addButton(buttons[i], i + 1);
            const int result = window.runModalLoop();
            return result > 0 ? result - 1 : -1;
        }

        bool runWithProgress(const juce::String& title, bool canCancel, const std::function<void(ProgressTask&)>& job,
                             juce::Component* centreOn) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (!aScreenIsAvailable())
            {
                InlineProgressTask task;
                job(task);
                return true;
            }
            ProgressWindowJob window(title, canCancel, job, centreOn);
            return window.runThread();
        }
    };

    std::atomic<UserDialogs*> installedDialogs{nullptr};
}

UserDialogs& UserDialogs::get()
{
    if (auto* dialogs = installedDialogs.load())
        return *dialogs;
    static JuceUserDialogs juceDialogs;
    return juceDialogs;
}

void UserDialogs::setForTesting(UserDialogs* dialogs)
{
    installedDialogs.store(dialogs);
}
