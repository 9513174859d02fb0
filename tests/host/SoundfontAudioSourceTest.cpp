// The FluidSynth source: its cache of synths, what a switch does, and the MIDI it passes on.

#include "host/SoundfontAudioSource.h"
#include "support/AudioAnalysis.h"
#include "support/SoundFontFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using SoundfontSource = SoundFontFixture;

    /** FluidSynth's output without a note stays below this (its effects leave traces near 1e-8);
        a piano note peaks near 0.03. */
    constexpr float inaudible = 1.0e-6f;

    /** Renders a block through the source after the messages (channel, note) were passed on. */
    juce::AudioBuffer<float> playNote(SoundfontAudioSource& source, int channel, int note, int numSamples = 8192)
    {
        // Velocity 100; channels are numbered from 1, so 16 is the last.
        const auto on = juce::MidiMessage::noteOn(channel, note, (juce::uint8) 100);
        {
            // The lock's scope ends before the block is rendered below.
            const juce::ScopedLock render(source.getRenderLock());
            source.processMidi(on.getRawData(), on.getRawDataSize());
        }
        juce::AudioBuffer<float> buffer(2, numSamples);
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
        return buffer;
    }
}

// Loading A, B, then A again reads only two files, because the third call takes A's synth from the
// cache. Afterwards two synths are kept.
TEST_F(SoundfontSource, switchingBackUsesTheCachedSynth)
{
    const auto a = addPiano(userFolder, "A.sf2");
    const auto b = addPiano(userFolder, "B.sf2");
    SoundfontAudioSource source;

    EXPECT_TRUE(source.loadSoundfont(a));
    EXPECT_TRUE(source.loadSoundfont(b));
    EXPECT_TRUE(source.loadSoundfont(a));
    EXPECT_EQ(source.getNumberOfLoads(), 2) << "A is read once";
    EXPECT_EQ(source.getNumberOfCachedSynths(), 2);

    // loadSoundfont returns false for the current path, compared without regard to letter case,
    // and no file is read.
    EXPECT_FALSE(source.loadSoundfont(a)) << "the current SoundFont again";
    EXPECT_FALSE(source.loadSoundfont(juce::File(a.getFullPathName().toUpperCase())))
        << "the same path in other letter case";
    EXPECT_EQ(source.getNumberOfLoads(), 2);
    EXPECT_GT(testing_support::peakOf(playNote(source, 1, 60), 0, 8192), 0.001f);
}

TEST_F(SoundfontSource, missingFileKeepsTheSoundButIsRemembered)
{
    const auto a = addPiano(userFolder, "A.sf2");
    SoundfontAudioSource source;
    ASSERT_TRUE(source.loadSoundfont(a));

    // FluidSynth reads by name: a pipe would block it, a device feed it without end.
    const auto pipe = userFolder.getChildFile("Pipe.sf2");
    const auto zero = userFolder.getChildFile("Zero.sf2");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    // The cases are a missing file, a folder, an empty juce::File, a named pipe and a link to
    // /dev/zero.
    for (const auto& missing : {userFolder.getChildFile("Gone.sf2"), userFolder, juce::File(), pipe, zero})
    {
        SCOPED_TRACE(missing.getFullPathName());
        EXPECT_FALSE(source.loadSoundfont(missing));
        // The refused path still becomes the current path, while A's synth keeps playing.
        EXPECT_EQ(source.getCurrentPath(), missing.getFullPathName());
        EXPECT_TRUE(source.hasCurrentSynth());
        EXPECT_GT(testing_support::peakOf(playNote(source, 1, 60), 0, 8192), 0.001f) << "A still sounds";
    }
    EXPECT_EQ(source.getNumberOfLoads(), 1);

    // Asked for again after another path, A is current again at once, from the cache.
    EXPECT_TRUE(source.loadSoundfont(a));
    EXPECT_EQ(source.getNumberOfLoads(), 1);
    pipe.deleteFile();
    zero.deleteFile();
}

TEST_F(SoundfontSource, soundFontThatDoesNotLoadIsSilentAndTriedAgainLater)
{
    const auto a = addPiano(userFolder, "A.sf2");
    const auto broken = addFile(userFolder, "Broken.sf2", "RIFF but not a SoundFont");
    SoundfontAudioSource source;

    // A file FluidSynth cannot read still counts as loaded and gives a current synth. That synth
    // is silent and is not cached.
    EXPECT_TRUE(source.loadSoundfont(broken));
    EXPECT_TRUE(source.hasCurrentSynth());
    EXPECT_EQ(source.getNumberOfCachedSynths(), 0);
    EXPECT_LT(testing_support::peakOf(playNote(source, 1, 60), 0, 8192), inaudible);

    EXPECT_TRUE(source.loadSoundfont(a));
    EXPECT_TRUE(source.loadSoundfont(broken));
    // The count is three: broken, A, and broken again, because a failed file is not cached and is
    // read on each request.
    EXPECT_EQ(source.getNumberOfLoads(), 3) << "the broken file is read again";
    EXPECT_EQ(source.getNumberOfCachedSynths(), 1);
}

TEST_F(SoundfontSource, messagesOnChannelSixteenAndOtherKindsAreIgnored)
{
    const auto a = addPiano(userFolder, "A.sf2");
    SoundfontAudioSource source;
    ASSERT_TRUE(source.loadSoundfont(a));

    EXPECT_LT(testing_support::peakOf(playNote(source, 16, 60), 0, 8192), inaudible) << "channel 16";
    // A program change, aftertouch, all-notes-off on channel 16 and MIDI start are passed on, and
    // the channel-3 note after them must still sound.
    for (const auto& message : {juce::MidiMessage::programChange(1, 5), juce::MidiMessage::aftertouchChange(1, 60, 90),
                                juce::MidiMessage::allNotesOff(16), juce::MidiMessage::midiStart()})
    {
        const juce::ScopedLock render(source.getRenderLock());
        source.processMidi(message.getRawData(), message.getRawDataSize());
    }
    // A null pointer with size 0 is expected to be accepted without effect.
    source.processMidi(nullptr, 0);

    const auto third = playNote(source, 3, 60);
    EXPECT_GT(testing_support::peakOf(third, 0, 8192), 0.001f) << "channel 3 sounds";

    // A note-on of velocity 0 ends the note like a note-off: the piano's release then fades.
    const auto off = juce::MidiMessage::noteOn(3, 60, (juce::uint8) 0);
    {
        const juce::ScopedLock render(source.getRenderLock());
        source.processMidi(off.getRawData(), off.getRawDataSize());
    }
    // About one second at the default rate; the level is checked only from sample 40000 on, after
    // the release has had time to fade.
    juce::AudioBuffer<float> later(2, 48000);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(later));
    EXPECT_LT(testing_support::peakOf(later, 40000, 8000), 0.0001f);
}

TEST_F(SoundfontSource, gainReachesEveryCachedSynth)
{
    const auto a = addPiano(userFolder, "A.sf2");
    const auto b = addPiano(userFolder, "B.sf2");
    SoundfontAudioSource source;
    // Each load carries its own gain, which becomes the current synth's gain.
    ASSERT_TRUE(source.loadSoundfont(a, 0.25));
    EXPECT_FLOAT_EQ(source.getCurrentSynthGain(), 0.25f);
    ASSERT_TRUE(source.loadSoundfont(b, 2.0));
    EXPECT_FLOAT_EQ(source.getCurrentSynthGain(), 2.0f);

    // setGain reaches every cached synth, not only the current one, as the loop over the two gains
    // checks.
    source.setGain(0.5);
    for (float gain : source.getCachedSynthGains())
        EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_EQ(source.getCachedSynthGains().size(), 2);
}

TEST_F(SoundfontSource, busyRenderLockGivesSilenceInsteadOfWaiting)
{
    const auto a = addPiano(userFolder, "A.sf2");
    SoundfontAudioSource source;
    ASSERT_TRUE(source.loadSoundfont(a));
    // A short note first, so the synth has been rendering before the lock is taken.
    playNote(source, 1, 60, 64);

    // `locked` tells the main thread that the holder owns the lock. `release` lets the holder go
    // after the block; the 60-second waits only bound a hang.
    juce::WaitableEvent locked, release;
    std::thread holder(
        [&]
        {
            const juce::ScopedLock hold(source.getRenderLock());
            locked.signal();
            release.wait(60000);
        });
    ASSERT_TRUE(locked.wait(60000));
    juce::AudioBuffer<float> buffer(2, 512);
    // The buffer is cleared and a single 1.0 is placed at sample 10, so exact silence afterwards
    // proves the source overwrote the buffer rather than leaving it.
    buffer.applyGain(0.0f);
    buffer.setSample(0, 10, 1.0f);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
    release.signal();
    holder.join();

    EXPECT_TRUE(testing_support::isExactlySilent(buffer, 0, 512));
    // Once the lock is free, rendering resumes.
    EXPECT_GT(testing_support::peakOf(playNote(source, 1, 64), 0, 8192), 0.001f) << "sounds again afterwards";
}

TEST_F(SoundfontSource, controllersAndPitchBendReachTheSynth)
{
    const auto a = addPiano(userFolder, "A.sf2");
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        double frequency; // 0: no note heard
    };
    // Pitch bend data bytes are the low then the high seven bits. 0x00 0x40 is 8192, the centre.
    // 0x7f 0x7f is 16383, two semitones up: 440 × 2^(2/12) ≈ 493.88 Hz. 0x7f 0x3f is 8191, one
    // step below the centre, too small to move the measured partial.
    const std::vector<Case> cases{
        {"pitch bend centre from data bytes 0x00 0x40", juce::MidiMessage(0xe0, 0x00, 0x40), 440.0},
        {"pitch bend to the top: two semitones up", juce::MidiMessage(0xe4, 0x7f, 0x7f), 493.88},
        {"pitch bend 0x7f 0x3f: just below the centre", juce::MidiMessage(0xe0, 0x7f, 0x3f), 440.0},
        {"volume controller 0", juce::MidiMessage::controllerEvent(2, 7, 0), 0.0},
        {"pitch bend on channel 16 is ignored", juce::MidiMessage(0xef, 0x7f, 0x7f), 440.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundfontAudioSource source;
        // Prepared at 48 kHz before the load, the rate the frequency analysis assumes.
        source.prepareToPlay(512, 48000.0);
        ASSERT_TRUE(source.loadSoundfont(a));
        {
            const juce::ScopedLock render(source.getRenderLock());
            source.processMidi(c.message.getRawData(), c.message.getRawDataSize());
        }
        // Note 69 is A4; 24000 samples are half a second.
        const auto buffer = playNote(source, 1, 69, 24000);
        if (c.frequency == 0.0)
        {
            EXPECT_LT(testing_support::peakOf(buffer, 0, 24000), 1.0e-4f) << "at full volume it peaks near 0.2";
            continue;
        }
        const auto partial =
            testing_support::strongestPartial(buffer, 0, 4000, 16000, 48000.0, c.frequency - 15.0, c.frequency + 15.0);
        // Example: for the top bend, 493.88 × 440.18 / 440 ≈ 494.08 Hz is expected, within 1 Hz.
        EXPECT_NEAR(partial.frequency, c.frequency * 440.18 / 440.0, 1.0) << "the sample is 0.18 Hz sharp";
    }
}

// In a plug-in the console is the host's: FluidSynth's warnings (the piano has no drum preset for
// channel 10) and errors (a file that is no SoundFont) do not go there.
TEST_F(SoundfontSource, fluidSynthWritesNothingToTheConsole)
{
    const auto a = addPiano(userFolder, "A.sf2");
    const auto broken = addFile(userFolder, "Broken.sf2", "RIFF but not a SoundFont");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        // The source is scoped so that its destruction also happens while output is captured.
        SoundfontAudioSource source;
        source.loadSoundfont(a);
        source.loadSoundfont(broken);
    }
    const auto printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // Any line tagged "fluidsynth:" on either stream fails the test, and the captured text is
    // printed.
    EXPECT_EQ(printed.find("fluidsynth:"), std::string::npos) << printed;
}
