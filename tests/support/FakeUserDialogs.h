#pragma once

#include "app/UserDialogs.h"

#include <deque>
#include <vector>

namespace testing_support
{
    /** Synchronous stand-in for the system's windows: records notices and questions, answers
        questions from a queue (default: the first button) and runs progress jobs on the
        calling thread. Installs itself for the life of the object. */
    class FakeUserDialogs : public UserDialogs, public ProgressTask
    {
    public:
        struct Shown
        {
            Icon icon;
            juce::String title, message;
            juce::StringArray buttons;
        };

        FakeUserDialogs() { UserDialogs::setForTesting(this); }
        ~FakeUserDialogs() override { UserDialogs::setForTesting(nullptr); }

        void showNotice(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::String& buttonText, juce::Component*) override
        {
            notices.push_back({icon, title, message, juce::StringArray(buttonText)});
        }

        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component*) override
        {
            questions.push_back({icon, title, message, buttons});
            if (answers.empty())
                return 0;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }

        bool runWithProgress(const juce::String& title, bool, const std::function<void(ProgressTask&)>& job,
                             juce::Component* centreOn) override
        {
            progressTitles.add(title);
            progressCentredOn.push_back(centreOn);
            job(*this);
            return !cancelProgress;
        }

        void setProgress(double p) override { lastProgress = p; }
        void setStatusMessage(const juce::String& m) override { statusMessages.add(m); }
        bool shouldExit() const override { return cancelProgress; }

        std::vector<Shown> notices, questions;
        std::deque<int> answers;
        juce::StringArray progressTitles, statusMessages;
        /** The component each progress window was centred on (null: the screen). */
        std::vector<juce::Component*> progressCentredOn;
        double lastProgress = 0.0;
        bool cancelProgress = false;
    };
}
