#pragma once

#include <juce_events/juce_events.h>

class GeneratorModel;

/** The debounce timer of background renders: every 20 ms on the message thread it lets the
    generator model start the worker once no request came for `debounceMs` on the system clock,
    finish a pass that has ended (the active patch's new MIDI) and serve a request that arrived
    while a pass was running. It stops once nothing is left to do.
*/
class GeneratorTaskTimer : public juce::Timer
{
public:
    static constexpr int periodMs = 20;
    /** Quiet time after the last request before the pass starts (twelve timer periods). */
    static constexpr double debounceMs = 240.0;

    explicit GeneratorTaskTimer(GeneratorModel& owner) : owner(owner) {}
    ~GeneratorTaskTimer() override { stopTimer(); }

    /** Message thread. */
    void timerCallback() override;

private:
    GeneratorModel& owner;
};
