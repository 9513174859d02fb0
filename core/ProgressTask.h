#pragma once

#include <juce_core/juce_core.h>

/** What a long job run behind a progress window can see of it. */
class ProgressTask
{
public:
    virtual ~ProgressTask() = default;

    /** 0.0 to 1.0, or -1 for an endless bar. Any thread. */
    virtual void setProgress(double progress) = 0;
    virtual void setStatusMessage(const juce::String& message) = 0;

    /** True once the user cancelled or the owner is going away; the job should return soon. */
    virtual bool shouldExit() const = 0;
};
