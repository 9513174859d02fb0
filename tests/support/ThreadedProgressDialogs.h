#pragma once

#include "app/ApplicationQuit.h"
#include "app/UserDialogs.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace testing_support
{
    /** Stand-in for the system's windows whose progress jobs run as the framework's progress
        window runs them: on a thread of their own while the message thread goes on delivering
        messages; cancel asks that thread to exit. The window closes with a message posted when
        the job has ended, so it waits behind everything the job left in the queue: `closedMs`
        is the time from the start of the job until that message arrived, `writtenMs` until the
        job's thread ended. The windows' titles, their Cancel buttons, the progress the jobs
        report and the notices are recorded; questions get their first button. Installs itself
        for the life of the object; a quit of the application begun by it
        (`quitAtProgressReport`) ends with it. Message thread. */
    class ThreadedProgressDialogs : public UserDialogs, public ProgressTask, private juce::Thread
    {
    public:
        ThreadedProgressDialogs() : juce::Thread("progress job") { UserDialogs::setForTesting(this); }
        ~ThreadedProgressDialogs() override
        {
            UserDialogs::setForTesting(nullptr);
            stopThread(-1);
            ApplicationQuit::endForTesting();
        }

        void showNotice(Icon, const juce::String&, const juce::String& message, const juce::String&,
                        juce::Component*) override
        {
            notices.add(message);
        }

        int askQuestion(Icon, const juce::String&, const juce::String&, const juce::StringArray&,
                        juce::Component*) override
        {
            return 0;
        }

        bool runWithProgress(const juce::String& title, bool canCancel,
                             const std::function<void(ProgressTask&)>& jobToRun, juce::Component*) override
        {
            titles.add(title);
            cancelButtons.push_back(canCancel);
            job = jobToRun;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            startThread();
            while (isThreadRunning())
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            writtenMs = juce::Time::getMillisecondCounterHiRes() - start;
            bool closed = false;
            juce::MessageManager::callAsync([&closed] { closed = true; });
            while (!closed)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
            closedMs = juce::Time::getMillisecondCounterHiRes() - start;
            return !cancelled && !ApplicationQuit::hasBegun();
        }

        void setProgress(double progress) override
        {
            progressReported.push_back(progress);
            if ((int) progressReported.size() == quitAtProgressReport)
                ApplicationQuit::begin();
            if (atProgressReport)
                atProgressReport((int) progressReported.size());
        }
        void setStatusMessage(const juce::String&) override {}

        /** The job's look at the cancel button, and at the application's quit, which asks a job
            behind a progress window to stop as the real one does. */
        bool shouldExit() const override
        {
            const bool pressed = threadShouldExit();
            cancelled = cancelled || pressed;
            if (++looks == cancelAfterLooks)
                const_cast<ThreadedProgressDialogs*>(this)->signalThreadShouldExit();
            return pressed || ApplicationQuit::hasBegun();
        }

        /** The cancel button is pressed right after the job's look number `cancelAfterLooks`
            (0: never). */
        int cancelAfterLooks = 0;
        /** The application's quit begins at the job's progress report number
            `quitAtProgressReport` (0: never), before its window is closed: the job is asked to
            stop by the quit, not by Cancel. */
        int quitAtProgressReport = 0;
        /** Called on the job's thread with the number of each progress report, from 1. */
        std::function<void(int)> atProgressReport;
        juce::StringArray notices;
        juce::StringArray titles;
        std::vector<bool> cancelButtons;
        /** Written by the job's thread while the message thread waits for it. */
        std::vector<double> progressReported;
        double writtenMs = 0.0;
        double closedMs = 0.0;

    private:
        void run() override { job(*this); }

        std::function<void(ProgressTask&)> job;
        mutable int looks = 0;
        mutable bool cancelled = false;
    };
}
