#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Where the generator hands the MIDI it wants played in time with the host: the host-synced
    player. The host interface implements it (the player lives there, beside the clock that drives
    it) and gives one to the generator model, which owns it; until then the generator plays
    nothing.

    The generator calls it on the message thread, and a render pass calls it from its own thread;
    never from the audio thread. An implementation takes its copy of the file and hands it to the
    audio thread without making that thread wait.
*/
class GeneratorPlayerSeam
{
public:
    virtual ~GeneratorPlayerSeam() = default;

    /** Plays a copy of `file` (96 ticks per quarter note) in a loop of `loopLengthInTicks`
        ticks; 0 or less lets the player take the whole bars that cover the file. A file without
        tracks ends host-synced playback. Message thread or a render pass's thread.
    */
    virtual void setMidiFileForDawPlay(const juce::MidiFile& file, int loopLengthInTicks) = 0;

    /** What the playback displays show: the file tick played next, the loop length in ticks (0:
        nothing plays) and whether the host's transport plays. A player that cannot tell reports
        nothing playing. Any thread; never waits.
    */
    virtual int getPosition() const noexcept { return 0; }
    virtual int getLoopLength() const noexcept { return 0; }
    virtual bool getIsPlaying() const noexcept { return false; }
};
