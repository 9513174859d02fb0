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

    /** Renders samples startSample .. startSample + numSamples - 1 of the buffer with the notes of
        this block given at their own sample positions (relative to startSample), together with
        whatever other threads queued. The fallback here queues the notes as if they came from
        another thread, which places them by arrival time instead; the preview synthesizer renders
        them at their positions. Audio thread; must be real-time safe.
    */
    virtual void renderNextBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& blockNotes, int startSample,
                                 int numSamples)
    {
        for (const auto metadata : blockNotes)
            addMessageToQueue(metadata.getMessage());
        getNextAudioBlock(buffer, startSample, numSamples);
    }

    /** Prepares rendering at this block size and sample rate. Called while no block runs. */
    virtual void prepareToPlay(int /*samplesPerBlockExpected*/, double /*sampleRate*/) {}

    /** Silences and releases what rendering holds. Called while no block runs. */
    virtual void releaseResources() {}
};
