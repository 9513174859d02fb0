#include "app/UserDialogs.h"

#include "app/AlertWindowInfo.h"
#include "app/ApplicationQuit.h"
#include "app/HostDisplay.h"
#include "app/InWindowModal.h"

#include <optional>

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
        // The quit closes the window too, a moment later: the job stops from the quit's start.
        bool shouldExit() const override { return threadShouldExit() || ApplicationQuit::hasBegun(); }

        /** Shows the window, runs the job and waits, dispatching messages, until the window has
            ended; true when the job ran to its end. The framework's own wait (`runThread`) goes
            on until the window's timer ends it, and once the application's message loop has been
            asked to end no message is dispatched any more, the timer's neither: it would wait
            for ever. This one ends then too, and the job is asked to stop as the window goes. */
        bool runUntilEnded()
        {
            launchThread();
            while (!ended && juce::MessageManager::getInstance()->runDispatchLoopUntil(pollMs))
            {
            }
            return ended && !cancelled;
        }

    private:
        /** How long the wait dispatches messages between two looks at the window's end: the
            framework's own. */
        static constexpr int pollMs = 5;

        void threadComplete(bool userPressedCancel) override
        {
            ended = true;
            cancelled = userPressedCancel;
        }

        /** How long a cancelled job may take to return before the framework ends its thread (the
            framework's own default). */
        static constexpr int cancellingTimeOutMs = 10000;

        std::function<void(ProgressTask&)> job;
        /** Set by the window's end (its timer, on the message thread). */
        bool ended = false;
        bool cancelled = false;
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

    /** A job run on the calling thread that is asked to stop once the application quits. */
    class QuitWatchingTask final : public ProgressTask
    {
    public:
        void setProgress(double) override {}
        void setStatusMessage(const juce::String&) override {}
        bool shouldExit() const override { return ApplicationQuit::hasBegun(); }
    };

    /** Whether a window can be shown. The framework is asked only where that reaches a screen the
        host chose: where the host named a display, and in the Standalone application, whose window
        the framework opens on its own default. Asked in a host that named none, it would connect to
        ":0" by itself. */
    bool aScreenIsAvailable()
    {
        if (!HostDisplay::isNamed() && !juce::JUCEApplicationBase::isStandaloneApp())
            return false;
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    /** A panel inside the plug-in window, drawn as the framework's alert windows are. */
    class InWindowPanel : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override
        {
            g.fillAll(findColour(juce::AlertWindow::backgroundColourId));
            g.setColour(findColour(juce::AlertWindow::outlineColourId));
            g.drawRect(getLocalBounds());
        }
    };

    /** What a progress panel inside the plug-in window shows: the title and a bar. */
    class ProgressPanel final : public InWindowPanel
    {
    public:
        static constexpr int width = 420;
        static constexpr int height = 96;

        ProgressPanel(const juce::String& title, double& progress) : bar(progress)
        {
            label.setText(title, juce::dontSendNotification);
            label.setJustificationType(juce::Justification::centred);
            addAndMakeVisible(label);
            addAndMakeVisible(bar);
            setSize(width, height);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced(16);
            label.setBounds(area.removeFromTop(28));
            area.removeFromTop(8);
            bar.setBounds(area.removeFromTop(20));
        }

    private:
        juce::Label label;
        juce::ProgressBar bar;
    };

    /** A question inside the plug-in window: title, message and a row of buttons. */
    class QuestionPanel final : public InWindowPanel
    {
    public:
        static constexpr int width = 520;
        static constexpr int margin = 20;
        static constexpr int buttonHeight = 30;
        static constexpr int buttonGap = 8;
        static constexpr float messageFontHeight = 15.0f;

        QuestionPanel(const juce::String& titleText, const juce::String& messageText, const juce::StringArray& names)
        {
            title.setText(titleText, juce::dontSendNotification);
            title.setFont(juce::Font(18.0f, juce::Font::bold));
            title.setJustificationType(juce::Justification::centred);
            addAndMakeVisible(title);
            message.setMultiLine(true);
            message.setReadOnly(true);
            message.setCaretVisible(false);
            message.setScrollbarsShown(false);
            message.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
            message.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            addAndMakeVisible(message);
            for (int i = 0; i < names.size(); ++i)
            {
                auto* button = buttons.add(new juce::TextButton(names[i]));
                button->onClick = [this, i]
                {
                    if (auto* modal = findParentComponentOfClass<InWindowModal>())
                        modal->close(i + 1);
                };
                addAndMakeVisible(button);
            }
            message.setFont(juce::Font(messageFontHeight));
            message.setText(messageText, false);
            // As wide as its row of buttons needs, each at the width its text needs.
            const int panelWidth = juce::jmax(width, buttonRowWidth() + 2 * margin);
            // The height the editor itself lays the text out in at the width it is shown at: it
            // breaks a word too long for a line (a path) where the line is full, and only its own
            // layout knows how many lines that makes.
            message.setSize(panelWidth - 2 * margin, buttonHeight);
            messageHeight = message.getTextHeight() + message.getBorder().getTopAndBottom();
            setSize(panelWidth, margin + 28 + 8 + messageHeight + 12 + buttonHeight + margin);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced(margin);
            title.setBounds(area.removeFromTop(28));
            area.removeFromTop(8);
            message.setBounds(area.removeFromTop(messageHeight));
            auto row = area.removeFromBottom(buttonHeight);
            row = row.withSizeKeepingCentre(juce::jmin(row.getWidth(), buttonRowWidth()), buttonHeight);
            for (auto* button : buttons)
            {
                button->setBounds(row.removeFromLeft(buttonWidth(*button)));
                row.removeFromLeft(buttonGap);
            }
        }

    private:
        static int buttonWidth(juce::TextButton& button) { return button.getBestWidthForHeight(buttonHeight) + 24; }

        int buttonRowWidth() const
        {
            int rowWidth = -buttonGap;
            for (auto* button : buttons)
                rowWidth += buttonWidth(*button) + buttonGap;
            return rowWidth;
        }

        juce::Label title;
        juce::TextEditor message;
        juce::OwnedArray<juce::TextButton> buttons;
        int messageHeight = 0;
    };

    /** A job on its own thread, behind a progress panel inside the plug-in window or unseen.
        When the job has ended the panel goes and the callback runs from the message loop. */
    class WindowJob final : public UserDialogs::RunningJob,
                            private juce::Thread,
                            private ProgressTask,
                            private juce::AsyncUpdater
    {
    public:
        /** Behind a panel inside `window`: the job is let finish when this goes. */
        WindowJob(const juce::String& title, std::function<void(ProgressTask&)> jobToRun, juce::Component& window,
                  std::function<void()> onFinishedCallback)
            : juce::Thread(title), job(std::move(jobToRun)), onFinished(std::move(onFinishedCallback))
        {
            // The panel only shows the job; when the window closes first, the job still ends.
            panel = InWindowModal::show(window, std::make_unique<ProgressPanel>(title, progress), nullptr, false);
            kept.emplace();
            startThread();
        }

        /** Unseen: the job is asked to stop when this goes, and its work is what a quit discards. */
        WindowJob(std::function<void(ProgressTask&)> jobToRun, std::function<void()> onFinishedCallback)
            : juce::Thread("Background job"), job(std::move(jobToRun)), onFinished(std::move(onFinishedCallback)),
              stopsWhenDropped(true)
        {
            discarded.emplace();
            startThread();
        }

        ~WindowJob() override
        {
            cancelPendingUpdate();
            // The jobs behind a panel write the user's folders: they are let finish, never cut off.
            if (stopsWhenDropped)
                signalThreadShouldExit();
            waitForThreadToExit(-1);
            panel.reset();
        }

    private:
        void run() override
        {
            job(*this);
            discarded.reset();
            kept.reset();
            triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override
        {
            panel.reset();
            if (auto done = std::exchange(onFinished, nullptr))
                done(); // may destroy this object: nothing follows
        }

        void setProgress(double newProgress) override { progress = newProgress; }
        void setStatusMessage(const juce::String&) override {}
        // Nothing closes the panel but the job's end: once the application quits, the job is
        // asked to stop, or the quit would wait for all of it as the window goes.
        bool shouldExit() const override { return threadShouldExit() || ApplicationQuit::hasBegun(); }

        std::function<void(ProgressTask&)> job;
        std::function<void()> onFinished;
        const bool stopsWhenDropped = false;
        /** While an unseen job runs: its thread lets go when the job returns. */
        std::optional<ApplicationQuit::DiscardedJob> discarded;
        /** While a job behind a panel runs: its thread lets go when the job returns. */
        std::optional<ApplicationQuit::KeptJob> kept;
        double progress = -1.0;
        std::unique_ptr<InWindowModal> panel;
    };

    /** The alert of a question of two or three buttons, placed inside the associated component
        (the plug-in window). */
    AlertWindowInfo alertFor(UserDialogs::Icon icon, const juce::String& title, const juce::String& message,
                             const juce::StringArray& buttons, juce::Component* associatedComponent, bool modal)
    {
        AlertWindowInfo request(title, message, associatedComponent, toIconType(icon), buttons.size(), nullptr, modal);
        request.button1Text = buttons[0];
        request.button2Text = buttons[1];
        request.button3Text = buttons[2];
        return request;
    }

    /** The index of the button an alert's result stands for; the last button also stands for
        dismissing. */
    int buttonIndexOf(int alertResult, int numberOfButtons)
    {
        if (alertResult == 1)
            return 0;
        if (numberOfButtons == 3 && alertResult == 2)
            return 1;
        return numberOfButtons - 1;
    }

    /** Questions of two or three buttons appear inside the associated component (the plug-in
        window) and may be asked from any thread. */
    int askThroughAlertWindowInfo(UserDialogs::Icon icon, const juce::String& title, const juce::String& message,
                                  const juce::StringArray& buttons, juce::Component* associatedComponent)
    {
        auto request = alertFor(icon, title, message, buttons, associatedComponent, true);
        return buttonIndexOf(AlertWindowInfo::runModal(request), buttons.size());
    }

    /** A question open in the framework's alert window (which deletes itself once answered) until
        it is answered; going, it deletes the alert unanswered, whatever became of the window it
        lies in. */
    class AlertQuestion final : public UserDialogs::OpenQuestion
    {
    public:
        AlertQuestion(UserDialogs::Icon icon, const juce::String& title, const juce::String& message,
                      const juce::StringArray& buttons, juce::Component* associatedComponent,
                      std::function<void(int)> onAnswer)
            : request(alertFor(icon, title, message, buttons, associatedComponent, false))
        {
            std::weak_ptr<bool> stillAsked = asked;
            request.callback = juce::ModalCallbackFunction::create(
                [stillAsked, count = buttons.size(), onAnswer = std::move(onAnswer)](int result)
                {
                    if (stillAsked.expired())
                        return;
                    // A quit closes the open question as if it were dismissed: that is no answer.
                    onAnswer(ApplicationQuit::hasBegun() ? UserDialogs::closedByQuit : buttonIndexOf(result, count));
                });
            AlertWindowInfo::showAsync(request);
        }

        ~AlertQuestion() override
        {
            asked.reset();
            // Deleted here, not left to the modal stack: the stack lets go of an alert without
            // deleting it when the component it lies in is deleted (the plug-in window closed),
            // also one dismissed just before, and the alert and its drop shadow would stay.
            delete request.window.getComponent();
        }

    private:
        std::shared_ptr<bool> asked = std::make_shared<bool>(true);
        AlertWindowInfo request;
    };

    /** A question open inside the plug-in window (`UserDialogs::askQuestionInWindow`) until it is
        answered; going, it closes the question unanswered. */
    class InWindowQuestion final : public UserDialogs::OpenQuestion
    {
    public:
        explicit InWindowQuestion(std::unique_ptr<juce::Component> shown) : dialog(std::move(shown)) {}

    private:
        std::unique_ptr<juce::Component> dialog;
    };

    /** The framework's alert window of a notice that holds back only what the modal components
        opened before it hold back. */
    class PassingAlertWindow final : public juce::AlertWindow
    {
    public:
        using juce::AlertWindow::AlertWindow;

        bool canModalEventBeSentToComponent(const juce::Component* target) override
        {
            return InWindowModal::modalComponentsBelowLetThrough(*this, target);
        }
    };

    /** A notice open in a `PassingAlertWindow` (which deletes itself once dismissed) until the
        top-level window it was shown over goes, or this object. */
    class NoticeOverWindow final : public UserDialogs::OpenNotice, private juce::ComponentListener
    {
    public:
        NoticeOverWindow(UserDialogs::Icon icon, const juce::String& title, const juce::String& message,
                         const juce::String& buttonText, juce::Component* over)
            : shownOver(over != nullptr ? over->getTopLevelComponent() : nullptr)
        {
            auto* alert = new PassingAlertWindow(title, message, toIconType(icon), over);
            alert->addButton(buttonText, 0, juce::KeyPress(juce::KeyPress::escapeKey),
                             juce::KeyPress(juce::KeyPress::returnKey));
            window = alert;
            alert->enterModalState(true, nullptr, true);
            if (auto* watched = shownOver.getComponent())
                watched->addComponentListener(this);
        }

        ~NoticeOverWindow() override
        {
            if (auto* watched = shownOver.getComponent())
                watched->removeComponentListener(this);
            delete window.getComponent();
        }

    private:
        void componentBeingDeleted(juce::Component& component) override
        {
            component.removeComponentListener(this);
            delete window.getComponent();
        }

        juce::Component::SafePointer<juce::Component> shownOver;
        juce::Component::SafePointer<juce::AlertWindow> window;
    };

    class JuceUserDialogs final : public UserDialogs
    {
    public:
        void showNotice(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::String& buttonText, juce::Component* associatedComponent) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun())
                return;
            // Inside the window it is about, which it holds alone, as every dialog of the plug-in
            // does; the framework's alert, modal to the whole process, only where no window is.
            if (auto* window = associatedComponent != nullptr ? associatedComponent->getTopLevelComponent() : nullptr)
            {
                InWindowModal::showUntilClosed(
                    *window, std::make_unique<QuestionPanel>(title, message, juce::StringArray(buttonText)), nullptr);
                return;
            }
            juce::AlertWindow::showMessageBoxAsync(toIconType(icon), title, message, buttonText, nullptr);
        }

        std::unique_ptr<OpenNotice> showNoticeOver(Icon icon, const juce::String& title, const juce::String& message,
                                                   const juce::String& buttonText, juce::Component* window) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun())
                return nullptr;
            return std::make_unique<NoticeOverWindow>(icon, title, message, buttonText, window);
        }

        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component* associatedComponent) override
        {
            if (ApplicationQuit::hasBegun())
                return closedByQuit;
            const int answer = askWithoutQuit(icon, title, message, buttons, associatedComponent);
            // A quit closes the open question as if it were dismissed: that is no answer.
            return ApplicationQuit::hasBegun() ? closedByQuit : answer;
        }

        std::unique_ptr<OpenQuestion> askQuestionAsync(Icon icon, const juce::String& title,
                                                       const juce::String& message, const juce::StringArray& buttons,
                                                       juce::Component* associatedComponent,
                                                       std::function<void(int)> onAnswer) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            jassert(buttons.size() == 2 || buttons.size() == 3);
            if (ApplicationQuit::hasBegun())
            {
                onAnswer(closedByQuit);
                return nullptr;
            }
            if (auto* window = associatedComponent != nullptr ? associatedComponent->getTopLevelComponent() : nullptr)
                return std::make_unique<InWindowQuestion>(
                    askQuestionInWindow(icon, title, message, buttons, window,
                                        [onAnswer = std::move(onAnswer)](int answer)
                                        {
                                            // A quit closes the open question as if it were
                                            // dismissed: that is no answer.
                                            onAnswer(ApplicationQuit::hasBegun() ? closedByQuit : answer);
                                        }));
            return std::make_unique<AlertQuestion>(icon, title, message, buttons, nullptr, std::move(onAnswer));
        }

        std::unique_ptr<juce::Component> askQuestionInWindow(Icon, const juce::String& title,
                                                             const juce::String& message,
                                                             const juce::StringArray& buttons, juce::Component* window,
                                                             std::function<void(int)> onAnswer) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            const int dismissed = juce::jmax(0, buttons.size() - 1);
            if (window == nullptr || ApplicationQuit::hasBegun())
            {
                if (onAnswer)
                    onAnswer(dismissed);
                return nullptr;
            }
            return InWindowModal::show(*window, std::make_unique<QuestionPanel>(title, message, buttons),
                                       [dismissed, onAnswer = std::move(onAnswer)](int result)
                                       {
                                           if (onAnswer)
                                               onAnswer(result > 0 ? result - 1 : dismissed);
                                       });
        }

        std::unique_ptr<RunningJob> startWithProgress(const juce::String& title, std::function<void(ProgressTask&)> job,
                                                      juce::Component* window,
                                                      std::function<void()> onFinished) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (window == nullptr || !aScreenIsAvailable())
            {
                InlineProgressTask task;
                job(task);
                if (onFinished)
                    onFinished();
                return nullptr;
            }
            return std::make_unique<WindowJob>(title, std::move(job), *window, std::move(onFinished));
        }

        std::unique_ptr<RunningJob> startInBackground(std::function<void(ProgressTask&)> job,
                                                      std::function<void()> onFinished) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            return std::make_unique<WindowJob>(std::move(job), std::move(onFinished));
        }

        bool runWithProgress(const juce::String& title, bool canCancel, const std::function<void(ProgressTask&)>& job,
                             juce::Component* centreOn) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            if (ApplicationQuit::hasBegun())
                return false;
            if (!aScreenIsAvailable())
            {
                InlineProgressTask task;
                job(task);
                return true;
            }
            ProgressWindowJob window(title, canCancel, job, centreOn);
            // A quit closes the window, which asks the job to stop, as Cancel does.
            return window.runUntilEnded() && !ApplicationQuit::hasBegun();
        }

    private:
        static int askWithoutQuit(Icon icon, const juce::String& title, const juce::String& message,
                                  const juce::StringArray& buttons, juce::Component* associatedComponent)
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
    };

    std::atomic<UserDialogs*> installedDialogs{nullptr};
}

std::unique_ptr<juce::Component> UserDialogs::askQuestionInWindow(Icon icon, const juce::String& title,
                                                                  const juce::String& message,
                                                                  const juce::StringArray& buttons,
                                                                  juce::Component* window,
                                                                  std::function<void(int)> onAnswer)
{
    const int answer = askQuestion(icon, title, message, buttons, window);
    if (onAnswer)
        onAnswer(answer >= 0 ? answer : juce::jmax(0, buttons.size() - 1));
    return nullptr;
}

std::unique_ptr<UserDialogs::OpenNotice> UserDialogs::showNoticeOver(Icon icon, const juce::String& title,
                                                                     const juce::String& message,
                                                                     const juce::String& buttonText,
                                                                     juce::Component* window)
{
    showNotice(icon, title, message, buttonText, window);
    return nullptr;
}

std::unique_ptr<UserDialogs::OpenQuestion> UserDialogs::askQuestionAsync(Icon icon, const juce::String& title,
                                                                         const juce::String& message,
                                                                         const juce::StringArray& buttons,
                                                                         juce::Component* associatedComponent,
                                                                         std::function<void(int)> onAnswer)
{
    const int answer = askQuestion(icon, title, message, buttons, associatedComponent);
    onAnswer(answer == -1 ? buttons.size() - 1 : answer);
    return nullptr;
}

std::unique_ptr<UserDialogs::RunningJob> UserDialogs::startWithProgress(const juce::String& title,
                                                                        std::function<void(ProgressTask&)> job,
                                                                        juce::Component*,
                                                                        std::function<void()> onFinished)
{
    runWithProgress(title, false, job);
    if (onFinished)
        onFinished();
    return nullptr;
}

std::unique_ptr<UserDialogs::RunningJob> UserDialogs::startInBackground(std::function<void(ProgressTask&)> job,
                                                                        std::function<void()> onFinished)
{
    QuitWatchingTask task;
    job(task);
    if (onFinished)
        onFinished();
    return nullptr;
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
