#pragma once

#include "host/ClockTickSubscriber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class PreviewNoteSink;

/** The clock of the generator flavour: turns the host's transport into ticks at 96 per quarter
    note and drives its subscribers with them.

    Before every block the audio processor hands it the host's position (`updateFromHost`); then
    `processBlock` walks the block sample by sample, calls every subscriber on each new tick,
    places the messages they return at that sample in the block's outgoing MIDI and in the preview
    synthesizer's notes of the block, and lets the preview synthesizer render the block.

    While the host plays, ticks follow the host position from an anchor (the start position, moved
    to the next whole beat when the host starts between beats); a jump back by more than half a
    beat re-anchors and leads to `loopRestartHasHappened`, and so does a smaller one, except one
    tick back: that is the host's rounding of its position, and the tick stays. While the host
    stands still a free-running sample clock keeps ticking at the current tempo with the playing
    flag false.

    Owned by the audio processor. `processBlock` and `updateFromHost` run on the audio thread,
    everything else while the host does not process (construction, `prepareToPlay`). The state is
    plain fields, touched by one thread at a time.
*/
class ClockTickManager
{
public:
    static constexpr int ticksPerQuarter = 96;
    /** Timing without host information. */
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr double defaultBpm = 120.0;
    static constexpr int defaultTimeSigNumerator = 4;
    static constexpr int defaultTimeSigDenominator = 4;
    /** A jump back of more than this many quarters re-anchors the clock. */
    static constexpr double jumpBackThresholdQuarters = 0.5;
    /** The value passed to subscribers in the argument they do not read. */
    static constexpr int unusedSubscriberArgument = -1000;
    /** Storage reserved for a block's outgoing MIDI, in bytes. */
    static constexpr int reservedOutputBytes = 32768;
    static constexpr int maxSubscribers = 8;

    /** `synth` (not owned, may be null) renders the block and sounds the ticks' messages;
        `hostIsReaper` selects that host's start rule (negative ticks are delivered). Message
        thread. */
    ClockTickManager(PreviewNoteSink* synth, bool hostIsReaper);

    /** Appends a subscriber (not owned) unless it is already listed; there is no removal.
        Message thread, before the first block. */
    void addClockTickSubscriber(ClockTickSubscriber* subscriber);

    /** The sample rate of the following blocks. Called while the host does not process. */
    void setSampleRate(double newSampleRate);

    /** Puts the clock back to its start state: not anchored, no current tick, sample counter and
        next-tick time 0. The tick counter, the previous tick, the restart count and the playing
        flag keep their values. Called while the host does not process. */
    void resetClock();

    /** Takes the host's position for the next block (none: the stopped default, 120 bpm, 4/4),
        derives the tempo values and, while the host plays, anchors the clock, detects a jump back
        and keeps the free-running clock in step with the host. Audio thread. */
    void updateFromHost(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    /** Processes one block of `numSamples` samples. Returns the block's outgoing MIDI (the
        incoming messages except notes, plus the subscribers' messages at their ticks' samples),
        valid until the next call; empties `incoming`; renders the synth into `audio` over the
        buffer's whole length. Audio thread; allocates nothing once the subscribers' messages fit
        the reserved storage. */
    const juce::MidiBuffer& processBlock(int numSamples, juce::MidiBuffer& incoming, juce::AudioBuffer<float>& audio);

    /** The synthesizer the clock sounds (not owned; may be null). */
    PreviewNoteSink* getSynth() const noexcept { return synth; }

    //==============================================================================================
    // Read by tests and by the audio processor; audio thread (or while the host does not
    // process).

    double getSampleRate() const noexcept { return sampleRate; }
    double getBpm() const noexcept { return bpm; }
    double getSamplesPerTick() const noexcept { return samplesPerTick; }
    double getStartPpq() const noexcept { return startPpq; }
    bool hasStartedMidBeat() const noexcept { return startedMidBeat; }
    int getRestartCount() const noexcept { return restartCount; }
    juce::int64 getCurrentTick() const noexcept { return currentTick; }
    juce::int64 getTickCounter() const noexcept { return tickCounter; }
    const juce::AudioPlayHead::PositionInfo& getPositionInfo() const noexcept { return positionInfo; }

private:
    void updateTempo(double hostBpm);
    void anchorAt(double hostPpq);
    void deliverTick(int samplePosition, bool playing);

    /** Copy of the host's position of the current block. */
    juce::AudioPlayHead::PositionInfo positionInfo;
    double sampleRate = defaultSampleRate;
    double bpm = defaultBpm;
    /** sampleRate x 60 / bpm / ticksPerQuarter. */
    double samplesPerTick = defaultSampleRate * 60.0 / defaultBpm / ticksPerQuarter;
    /** 1 / (sampleRate x 60 / bpm). */
    double ppqPerSample = defaultBpm / (60.0 * defaultSampleRate);
    /** Host position in quarters that counts as tick 0; negative while not anchored. */
    double startPpq = -1.0;
    bool wasPlaying = false;
    /** Jumps back counted while playing. */
    int restartCount = 0;
    /** Sample count at which the free-running clock ticks next. */
    double nextTickSample = 0.0;
    /** Samples processed since the last reset. */
    juce::int64 samplesProcessed = 0;
    /** Last tick computed; -1 = none. */
    juce::int64 currentTick = -1;
    /** Last tick delivered; -1 = none. */
    juce::int64 previousTick = -1;
    /** Ticks delivered since the transport last started. */
    juce::int64 tickCounter = 0;
    /** The anchor was moved past the start position; ticks before it are not delivered. */
    bool startedMidBeat = false;
    PreviewNoteSink* synth = nullptr;
    bool hostIsReaper = false;
    std::vector<ClockTickSubscriber*> subscribers;

    TickMessages tickMessages;
    juce::MidiBuffer output;
    /** The subscribers' messages of the block, at their samples, for the synthesizer. */
    juce::MidiBuffer synthNotes;

    JUCE_DECLARE_NON_COPYABLE(ClockTickManager)
};
