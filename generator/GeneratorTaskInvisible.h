#pragma once

#include "generator/RenderSettings.h"

#include <juce_core/juce_core.h>

class GeneratorModel;

/** The background render thread "GeneratorTaskInvisible": runs one render pass per start with
    the settings copied when it was started, then ends. Started and stopped on the message thread.
*/
class GeneratorTaskInvisible : public juce::Thread
{
public:
    /** A low priority: the views stay responsive while patches render. */
    static constexpr juce::Thread::Priority threadPriority = juce::Thread::Priority::low;

    explicit GeneratorTaskInvisible(GeneratorModel& owner);
    ~GeneratorTaskInvisible() override;

    /** Starts one pass over `settings` (the thread must not be running). Message thread. */
    void startPass(RenderSettings settings, bool regenerateAll, const juce::String& exportDirectory);

    void run() override;

private:
    GeneratorModel& owner;
    RenderSettings settings;
    bool regenerateAll = false;
    juce::String exportDirectory;
};
