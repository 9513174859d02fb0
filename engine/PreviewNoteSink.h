#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Where the page engine sends the notes it plays live so that they can be heard inside the
    plug-in: the preview synthesizer implements it. The plug-in model holds a plain pointer to one
    (none by default, so nothing is sounded).
*/
class PreviewNoteSink
{
public:
    virtual ~PreviewNoteSink() = default;

    /** Queues a note-on or note-off. Its time stamp is in seconds on the framework's
        high-resolution millisecond counter x 0.001. Engine thread; must be real-time safe.
    */
    virtual void addMessageToQueue(const juce::MidiMessage& message) = 0;

    /** Renders the queued notes into samples startSample .. startSample + numSamples - 1 of the
        buffer. Audio thread; must be real-time safe.
    */
    virtual void getNextAudioBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) = 0;
};
