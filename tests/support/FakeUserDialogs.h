#pragma once

#include "app/ApplicationQuit.h"
#include "app/UserDialogs.h"

#include <deque>
#include <vector>

namespace testing_support
{
    /** Synchronous stand-in for the system's windows: records notices and questions, answers
        questions from a queue (default: the first button) and runs progress jobs, and those run
        unseen, on the calling thread. Installs itself for the life of the object.

        The application's quit (`ApplicationQuit`) as the Standalone brings it about: the answer
        `UserDialogs::closedByQuit` in the queue is the quit closing that question (it begins
        then), `quitAtProgressReport` begins it while a job runs (its window closes, which asks
        the job to stop). Once it has begun, nothing is shown, as by the real dialogs: what a
        flow still asks for is noted in `shownWhileQuitting`. A quit begun here ends with the
        object. */
    class FakeUserDialogs : public UserDialogs, public ProgressTask
    {
    public:
        struct Shown
        {
            Icon icon;
            juce::String title, message;
            juce::StringArray buttons;
            /** The component a notice is shown over (null: the screen). */
            juce::Component* associatedComponent = nullptr;
        };

        FakeUserDialogs() { UserDialogs::setForTesting(this); }
        ~FakeUserDialogs() override
        {
            UserDialogs::setForTesting(nullptr);
            ApplicationQuit::endForTesting();
        }

        void showNotice(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::String& buttonText, juce::Component* associatedComponent) override
        {
            if (ApplicationQuit::hasBegun())
            {
                shownWhileQuitting.add(title);
                return;
            }
            notices.push_back({icon, title, message, juce::StringArray(buttonText), associatedComponent});
        }

        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component*) override
        {
            if (ApplicationQuit::hasBegun())
            {
                shownWhileQuitting.add(title);
                return closedByQuit;
            }
            questions.push_back({icon, title, message, buttons});
            if (answers.empty())
                return 0;
            const int answer = answers.front();
            answers.pop_front();
            if (answer == closedByQuit)
                ApplicationQuit::begin();
            return answer;
        }

        bool runWithProgress(const juce::String& title, bool, const std::function<void(ProgressTask&)>& job,
                             juce::Component* centreOn) override
        {
            if (ApplicationQuit::hasBegun())
            {
                shownWhileQuitting.add(title);
                return false;
            }
            progressTitles.add(title);
            progressCentredOn.push_back(centreOn);
            job(*this);
            return !shouldExit();
        }

        /** Runs the job here and now, as a job behind a window runs (this object is its task),
            and notes that it ran unseen. */
        std::unique_ptr<RunningJob> startInBackground(std::function<void(ProgressTask&)> job,
                                                      std::function<void()> onFinished) override
        {
            ++backgroundJobs;
            job(*this);
            if (onFinished)
                onFinished();
            return nullptr;
        }

        void setProgress(double p) override
        {
            lastProgress = p;
            if (++progressReports == quitAtProgressReport)
                ApplicationQuit::begin();
        }
        void setStatusMessage(const juce::String& m) override { statusMessages.add(m); }
        bool shouldExit() const override { return cancelProgress || ApplicationQuit::hasBegun(); }

        std::vector<Shown> notices, questions;
        std::deque<int> answers;
        juce::StringArray progressTitles, statusMessages;
        /** The component each progress window was centred on (null: the screen). */
        std::vector<juce::Component*> progressCentredOn;
        double lastProgress = 0.0;
        bool cancelProgress = false;
        /** The jobs' progress report (counted from 1 over all jobs) at which the application's
            quit begins; 0: none. */
        int quitAtProgressReport = 0;
        int progressReports = 0;
        /** The jobs run unseen (startInBackground). */
        int backgroundJobs = 0;
        /** Titles of the notices, questions and progress windows asked for after the quit began. */
        juce::StringArray shownWhileQuitting;
    };
}
