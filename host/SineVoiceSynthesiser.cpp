/*
 * Picks the voice to steal in one pass over the voices: the oldest playable voice and the oldest
 * released one are tracked together, and nothing is allocated.
 */
#include "host/SineVoiceSynthesiser.h"

juce::SynthesiserVoice* SineVoiceSynthesiser::findVoiceToSteal(juce::SynthesiserSound* soundToPlay, int, int) const
{
    juce::SynthesiserVoice* oldestReleased = nullptr;
    juce::SynthesiserVoice* oldest = nullptr;
    for (auto* voice : voices)
    {
        if (!voice->canPlaySound(soundToPlay))
            continue;
        if (oldest == nullptr || voice->wasStartedBefore(*oldest))
            oldest = voice;
        // A voice counts as released when its key is up or when it still sounds after its release.
        const bool released = !voice->isKeyDown() || voice->isPlayingButReleased();
        if (released && (oldestReleased == nullptr || voice->wasStartedBefore(*oldestReleased)))
            oldestReleased = voice;
    }
    return oldestReleased != nullptr ? oldestReleased : oldest;
}
