#pragma once

#include "app/UserDialogs.h"

/** What the fuzz targets that reach the user's dialogs share. */
namespace fuzz_support
{
    /** Alerts are counted, never shown: there is no display. Questions are dismissed and progress
        windows run nothing. */
    struct CountingDialogs : UserDialogs
    {
        void showNotice(Icon, const juce::String&, const juce::String&, const juce::String&, juce::Component*) override
        {
            ++notices;
        }
        int askQuestion(Icon, const juce::String&, const juce::String&, const juce::StringArray&,
                        juce::Component*) override
        {
            return -1;
        }
        bool runWithProgress(const juce::String&, bool, const std::function<void(ProgressTask&)>&,
                             juce::Component*) override
        {
            return false;
        }
        int notices = 0;
    };
}
