#pragma once

#include <juce_core/juce_core.h>

/** What the page-engine state records of the preview synthesizer: its sound mode (2 sine-wave
    sound, 3 SoundFont sound) and the name of its sound, written as "soundNumber" and
    "soundName" and set back when a state is restored.

    Seam: the preview synthesizer implements it and hands itself to `LoadSave::previewSound`;
    until it does, the state carries neither attribute and a restore leaves the sound alone.
*/
class PreviewSoundState
{
public:
    virtual ~PreviewSoundState() = default;

    /** 2 sine-wave sound, 3 SoundFont sound. */
    virtual int getSoundNumber() const = 0;
    /** The name of the sound being played. */
    virtual juce::String getSoundName() const = 0;
    /** Restores a stored sound mode and name. */
    virtual void setSound(int soundNumber, const juce::String& soundName) = 0;
};
