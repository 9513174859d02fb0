#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <vector>

/** Captures the notes that the page engine sends out and turns them into a MIDI file at 96 ticks
    per quarter note.

    The block processing resets the recorder when a playback or a free phrase starts, switches
    `recording` on, advances the tick position at every tick, adds every outgoing note-on and
    note-off, and finalizes the recording when the playback or phrase ends. Finalizing closes
    every note still sounding, trims the recording to a bar line, drops very short notes, snaps
    note-offs that end one tick after a 24-tick grid line back onto it and splits the notes into
    one track per MIDI channel.

    Recording is real-time safe: events go into storage reserved at construction (at most
    `maxRecordedEvents`, later events are dropped) and the change messages are coalesced and
    sent from the message thread (within 1/30 s). Messages: "midiFileRecorderReset", "noteChange",
    "midiFileRecorderFinalize", delivered asynchronously on the message thread.
*/
class MidiFileRecorder : public juce::ActionBroadcaster
{
public:
    static constexpr int ticksPerQuarter = 96;
    static constexpr int numNoteNumbers = 128;
    /** Events one recording can hold; enough for well over ten minutes of dense playing. */
    static constexpr int maxRecordedEvents = 1 << 15;
    /** Notes of this many ticks or fewer are dropped when finalizing. */
    static constexpr int longestDroppedNoteTicks = 2;
    /** Note-offs one tick after a line of this grid are moved onto the line. */
    static constexpr int noteOffGridTicks = 24;
    /** A host loop adds the last tick, rounded to this grid, to the tick offset. */
    static constexpr int loopRoundingTicks = 12;

    static constexpr int defaultTimeSignatureNumerator = 4;
    static constexpr int defaultTimeSignatureDenominator = 4;

    /** Builds an idle recorder and reserves its event storage. Message thread. */
    MidiFileRecorder();

    /** Deletes the files in `temporaryFiles` that still exist in the temporary folder.
        Message thread.
    */
    ~MidiFileRecorder() override;

    /** Starts an empty recording state: no events, counters, offsets and note counts at 0, time
        signature 4/4, `midiFile` without tracks, `recording`, `finalized` and `exported` false.
        Keeps `followHostTimeSignature`, `trackName` and `temporaryFiles`. Sends
        "midiFileRecorderReset". Thread of the block processing, or the message thread; frees
        the previous recording's memory.
    */
    void reset();

    /** `reset`, then switches recording on with the given following of the host's time
        signature (on for a host or offline playback, off for a free phrase). Same threads as
        `reset`.
    */
    void startRecording(bool followHostTime);

    /** Stores numerator/denominator as the time signature when both are above 0. Any thread
        that drives the recorder; real-time safe.
    */
    void takeTimeSignature(int numerator, int denominator);

    /** The tick step: a tick counter lower than the last one (the host looped) adds the last
        tick, rounded to 12 ticks, to `tickOffset`; then `lastTick` = tick, and with
        `followHostTimeSignature` the time signature is taken. Real-time safe.
    */
    void advanceToTick(juce::int64 tick, int numerator, int denominator);

    /** Records a note-on of the channel in the low nibble of `status`, note & 0x7F and velocity
        limited to 0..127, at the recorded time of `timeStamp` (ticks counted back from the
        current tick). Nothing is stored unless recording with a tick position of 0 or more.
        Sends "noteChange". Real-time safe.
    */
    void addNoteOn(juce::uint8 status, int note, int velocity, double timeStamp);

    /** Records a note-off of `channel` (1..16; 0 or less gives channel 1), note & 0x7F, at the
        recorded time of `timeStamp`. Nothing is stored unless recording with a tick position
        of 0 or more. Sends "noteChange". Real-time safe.
    */
    void addNoteOff(int channel, int note, double timeStamp);

    /** Builds `midiFile` from the recording (see the class comment) and switches recording
        off; sends "midiFileRecorderFinalize". Does nothing when not recording, so a second
        call changes nothing. Thread of the block processing or the message thread; allocates.
    */
    void finalize();

    /** The form of `startRecording` for a live engine on another thread than the message thread,
        which owns the finished file: resets only the recording (events, counters, note counts,
        time signature), switches recording on and leaves `midiFile`, `sequence` and `lastFile`
        to the message thread, which empties them within 1/30 s. Real-time safe.
    */
    void startLiveRecording(bool followHostTime);

    /** The form of `finalize` for a live engine on another thread than the message thread: hands
        the recording over without building anything; the message thread builds `midiFile` from
        it within 1/30 s (as `finalize` does, without caller events), sets `finalized` and sends
        "midiFileRecorderFinalize". A recording that ends while the previous one is still being
        built waits until that one is done and is built next. Does nothing when not recording.
        Real-time safe.
    */
    void finishLiveRecording();

    /** Builds what the engine handed over and empties the file after a live start. The recorder's
        own timer calls it; tests may call it to skip the wait. Message thread.
    */
    void takeOverFinishedRecordings();

    /** Recorded ticks since the last reset: `lastTick` + `tickOffset`. */
    juce::int64 getEndTick() const noexcept { return lastTick + tickOffset; }

    /** Bar trimming and time-signature tracking are on (host or offline playback). */
    bool followHostTimeSignature = false;
    /** Time signature used for bar trimming; both above 0. */
    int timeSignatureNumerator = defaultTimeSignatureNumerator;
    int timeSignatureDenominator = defaultTimeSignatureDenominator;
    /** Events are being recorded. */
    std::atomic<bool> recording{false};
    /** `finalize` has built `midiFile`. */
    std::atomic<bool> finalized{false};
    /** The drag-and-drop view has written `midiFile` to a file since the last reset. */
    std::atomic<bool> exported{false};
    /** Ticks added to the tick counter after the clock ran backwards (host loops). */
    juce::int64 tickOffset = 0;
    /** The tick counter at the last tick step; nothing is recorded while it is negative. */
    juce::int64 lastTick = 0;
    /** Name of the single track of a one-channel recording. */
    juce::String trackName{"Melody"};
    /** Absolute paths of files written from recordings; deleted with the recorder. */
    juce::StringArray temporaryFiles;
    /** Per note number: recorded note-ons minus note-offs, never below 0. Read by views on
        the message thread while the recording runs.
    */
    std::array<std::atomic<int>, numNoteNumbers> noteCounts{};
    /** File last written from this recording. */
    juce::String lastFile;
    /** The finished recording: format 1 tracks at 96 ticks per quarter note. */
    juce::MidiFile midiFile;
    /** Events added by the caller besides the recorded notes (time stamps in ticks); the
        recorded notes join them when finalizing, before caller events of the same time. After
        finalizing it holds the whole cleaned recording.
    */
    juce::MidiMessageSequence sequence;
    /** Ticks subtracted from every recorded time (0, -1 or -2). */
    double startCorrection = 0.0;
    /** Note-ons and note-offs offered for recording since the last reset. */
    int noteOnCount = 0;
    int noteOffCount = 0;

private:
    enum PendingMessage
    {
        resetMessage = 1,
        noteChangeMessage = 2,
        finalizeMessage = 4
    };

    /** Sends the coalesced messages from the message thread, in the order reset, note change,
        finalize. The recording thread only sets bits (no message is posted from there, which
        would take the message queue's lock and allocate); a timer on the message thread looks
        for them.
    */
    class Notifier : private juce::Timer
    {
    public:
        static constexpr int pollsPerSecond = 30;

        explicit Notifier(MidiFileRecorder& r) : recorder(r) { startTimerHz(pollsPerSecond); }
        ~Notifier() override { stopTimer(); }
        void post(int message) noexcept { pending.fetch_or(message); }

    private:
        void timerCallback() override;

        MidiFileRecorder& recorder;
        std::atomic<int> pending{0};
    };

    /** A finished live recording on its way to the message thread. */
    struct HandedOverRecording
    {
        std::vector<juce::MidiMessage> events;
        bool followHostTimeSignature = false;
        int timeSignatureNumerator = defaultTimeSignatureNumerator;
        int timeSignatureDenominator = defaultTimeSignatureDenominator;
        juce::int64 endTick = 0;
        /** Where open notes end: the recorded time of the end. */
        double closeTime = 0.0;
    };

    enum HandOverState
    {
        handOverIdle,
        handOverFilling,
        handOverPending,
        handOverBuilding
    };

    double recordedTime(double timeStamp) const noexcept;
    void storeEvent(const juce::MidiMessage& message);
    void resetRecordingState();
    void resetFile();
    void handOver(HandedOverRecording& slot);
    bool takeQueuedRecording();
    void buildHandedOverRecording();
    void mergeRecordedEventsIntoSequence();
    void closeOpenNotes(double end, bool countNoteOffs);
    void trimToBarLine(int numerator, int denominator, juce::int64 endTick);
    void removeShortNotesAndSnapNoteOffs();
    void buildTracks();
    void resortAndMatch();
    void dropNoteOffsOfSilentPitches();

    std::vector<juce::MidiMessage> recordedEvents;
    HandedOverRecording handedOver;
    std::atomic<int> handOverState{handOverIdle};
    /** A recording that ended while the message thread was building the previous one; it moves
        into `handedOver` once that is done. Its state is idle, filling or pending; only the
        thread that claimed `handedOver` for building moves it.
    */
    HandedOverRecording queued;
    std::atomic<int> queuedState{handOverIdle};
    /** A live start left the emptying of the file to the message thread. */
    std::atomic<bool> fileResetPending{false};
    Notifier notifier{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiFileRecorder)
};
