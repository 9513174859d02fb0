#pragma once

#include <juce_core/juce_core.h>

/** What the generator model sets and reads of the preview synthesizer: the sound a played file is
    heard with and the output level stored with the plug-in state. The preview synthesizer
    implements it (through the plug-in model's `PreviewSynthServices`); the plug-in model attaches
    its synthesizer to the generator model (`GeneratorModel::setPreviewSynth`). Message thread.
*/
class PreviewSynthSeam
{
public:
    /** Sound off, not ready. */
    static constexpr int modeOff = 0;
    /** Sine voices. */
    static constexpr int modeSine = 2;
    /** A SoundFont chosen by `soundName`. */
    static constexpr int modeSoundFont = 3;

    virtual ~PreviewSynthSeam() = default;

    /** The current mode: `modeOff`, `modeSine` or `modeSoundFont`. */
    virtual int getMode() const noexcept = 0;

    /** Stores the name of the SoundFont to use; switches nothing by itself. */
    virtual void setSoundName(const juce::String& soundName) = 0;

    /** Selects SoundFont mode for the stored sound name (loading the SoundFont of that name, or
        falling back as the synthesizer's rules say). */
    virtual void setUsingSoundFontSound() = 0;

    /** The level of the output gain stage, 0 to 1. */
    virtual float getOutputGain() const noexcept = 0;

    /** Sets the output level (0 to 1). */
    virtual void setOutputGain(float gain) = 0;
};
