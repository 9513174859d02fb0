#pragma once

#include "editing/CallBackReceiver.h"

#include <juce_core/juce_core.h>

namespace testing_support
{
    /** Records what an editor hands back through its receiver, one "callback:<text>" or
        "finalize:<text>" a call. */
    struct RecordingReceiver : CallBackReceiver
    {
        void callback(juce::String text) override { calls.add("callback:" + text); }
        void finalize(juce::String text) override { calls.add("finalize:" + text); }
        juce::StringArray calls;
    };
}
