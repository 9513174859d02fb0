#pragma once

#include "app/PluginModel.h"
#include "host/SynthAudioSource.h"

namespace testing_support
{
    /** The factory the audio processor gives the plug-in model: the real preview synthesizer over
        the product's sounds folders. */
    inline PreviewSynthServices::Factory realPreviewSynth()
    {
        return [] { return std::make_unique<SynthAudioSource>(); };
    }

    /** The plug-in model's preview synthesizer, built by `realPreviewSynth`. */
    inline SynthAudioSource& previewSynthOf(PluginModel& model)
    {
        auto* synth = dynamic_cast<SynthAudioSource*>(model.previewSynth.get());
        jassert(synth != nullptr);
        return *synth;
    }
}
