#pragma once

#include "engine/PreviewNoteSink.h"
#include "generator/PreviewSynthSeam.h"
#include "persistence/PreviewSoundState.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** What the plug-in model needs of its preview synthesizer: the page engine sounds its live notes
    through it (`PreviewNoteSink`), the page-engine state records its sound (`PreviewSoundState`),
    the generator model chooses the sound of what it plays and keeps the output level in its state
    (`PreviewSynthSeam`), and the model chooses its first sound.

    Seam: the preview synthesizer (`SynthAudioSource`, host interface) implements it; the audio
    processor gives the plug-in model a factory for it, which the model calls first thing in its
    construction. Without one the model has no preview synthesizer and nothing is sounded.
*/
class PreviewSynthServices : public PreviewNoteSink, public PreviewSoundState, public PreviewSynthSeam
{
public:
    /** Makes the plug-in model's preview synthesizer. Message thread. */
    using Factory = std::function<std::unique_ptr<PreviewSynthServices>()>;

    /** The SoundFonts the synthesizer can play (found when it was built, else found now). Message
        thread. */
    virtual juce::StringArray getAvailableSoundFontNames() const = 0;

    /** Switches to the SoundFont of the current sound name (a fallback SoundFont, or the sine
        voices, when it has none) and announces the switch. Message thread or a worker thread. */
    virtual void setUsingSoundFontSound() = 0;

    /** Switches to the sine voices and announces the switch. Message thread or a worker thread. */
    virtual void setUsingSineWaveSound() = 0;
};
