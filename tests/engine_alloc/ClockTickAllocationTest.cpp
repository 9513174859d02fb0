// The generator flavour's audio path (the clock-tick manager driving the host-synced player, and
// the whole processor with its preview synthesizer in sine and SoundFont sound) allocates nothing
// per block once warm: a dense file plays, loops, is replaced and stops.

#include "AllocationCounting.h"
#include "engine/PreviewNoteSink.h"
#include "generator/GeneratorModel.h"
#include "host/ClockTickManager.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "host/PentaroAudioProcessor.h"
#include "host/SynthAudioSource.h"

#include <gtest/gtest.h>

namespace
{
    /** Receives the block's notes as the preview synthesizer does, without sounding them. */
    struct SilentSynth : PreviewNoteSink
    {
        // Incoming messages are discarded.
        void addMessageToQueue(const juce::MidiMessage&) override {}
        void getNextAudioBlock(juce::AudioBuffer<float>& buffer, int start, int num) override
        {
            // Only the requested sample range is cleared, leaving the block silent.
            buffer.clear(start, num);
        }
        void renderNextBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& notes, int start,
                             int num) override
        {
            // Counts every non-empty event the synth is handed in a block.
            for (const auto metadata : notes)
                received += metadata.numBytes > 0 ? 1 : 0;
            getNextAudioBlock(buffer, start, num);
        }
        long received = 0;
    };

    /** Eight-note chords on every sixteenth for one bar, with controllers in between. */
    juce::MidiFile denseFile(int transpose)
    {
        juce::MidiMessageSequence track;
        for (int step = 0; step < 16; ++step)
            for (int voice = 0; voice < 8; ++voice)
            {
                // Voices stand five semitones apart and rotate over channels 1 to 3. Each note
                // ends 20 ticks after it starts, and a controller falls 3 ticks in.
                const int note = 40 + transpose + voice * 5;
                track.addEvent(juce::MidiMessage::noteOn(1 + voice % 3, note, (juce::uint8) 90), step * 24.0);
                track.addEvent(juce::MidiMessage::noteOff(1 + voice % 3, note), step * 24.0 + 20.0);
                track.addEvent(juce::MidiMessage::controllerEvent(1, 1, voice), step * 24.0 + 3.0);
            }
        // Events were added voice by voice, so sorting puts them in time order.
        track.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        return file;
    }
}

TEST(ClockTickAllocation, PlayingLoopingReplacingAndStoppingAllocateNothing)
{
    SilentSynth synth;
    ClockTickManager clock(&synth, false);
    DawSyncedMidiFilePlayer player;
    clock.addClockTickSubscriber(&player);
    clock.setSampleRate(48000.0);
    clock.resetClock();

    for (int blockSize : {64, 512})
    {
        SCOPED_TRACE(blockSize);
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer incoming;
        incoming.ensureSize(4096);
        double ppq = 0.0;
        long allocations = 0;
        long sentNotes = 0;

        for (int block = 0; block < 3000; ++block)
        {
            // The first blocks are not counted, so one-off setup allocations are left out.
            const bool warm = block >= 200;
            // Replaces the file mid-run, between blocks, as the message thread would.
            if (block == 1500)
                player.setMidiFileForDawPlay(denseFile(3), 384); // message thread, between blocks
            // The host stops for blocks 2000 to 2199.
            const bool playing = block < 2000 || block >= 2200;
            if (block == 2600)
                ppq = 0.0; // the host loops back

            juce::AudioPlayHead::PositionInfo info;
            info.setBpm(140.0);
            info.setIsPlaying(playing);
            info.setPpqPosition(ppq);
            incoming.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 3);
            incoming.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1), 5);

            // Counting brackets only the clock calls, so building the position info and the
            // incoming events stays outside it.
            if (warm)
                allocation_counting::start();
            clock.updateFromHost(info);
            const auto& out = clock.processBlock(blockSize, incoming, audio);
            for (const auto metadata : out)
                sentNotes += metadata.getMessage().isNoteOn() ? 1 : 0;
            if (warm)
                allocations += allocation_counting::stop();

            // Advances by the block's length in quarter notes: 64 samples at 140 bpm and 48 kHz is
            // about 0.0031.
            if (playing)
                ppq += blockSize * 140.0 / (60.0 * 48000.0);
            // The file is set only after the first block, so playback begins with a file change.
            if (block == 0)
                player.setMidiFileForDawPlay(denseFile(0), 384);
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_GT(sentNotes, 200) << "the dense file was played";
    }
    EXPECT_GT(synth.received, 0);
}

TEST(ClockTickAllocation, TheGeneratorFlavoursProcessBlockAllocatesNothing)
{
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(128.0);
            info.setIsPlaying(true);
            // The position follows the samples processed, so the play head moves forward with each
            // block.
            info.setPpqPosition(samples * 128.0 / (60.0 * 48000.0));
            return info;
        }
        juce::int64 samples = 0;
    } playHead;

    for (const bool soundFont : {false, true})
        for (int blockSize : {64, 512})
        {
            SCOPED_TRACE(std::to_string(blockSize) + (soundFont ? " SoundFont" : " sine voices"));
            PentaroAudioProcessor processor;
            processor.setPlayHead(&playHead);
            processor.prepareToPlay(48000.0, blockSize);
            GeneratorModel::of(processor.pluginModel)->setMidiFileForDawPlay(denseFile(0), 384, juce::String());
            if (soundFont)
                processor.pluginModel.previewSynth->setUsingSoundFontSound();
            else
                processor.pluginModel.previewSynth->setUsingSineWaveSound();
            // The cast confirms the synth type before its mode is read.
            const auto* synth = dynamic_cast<SynthAudioSource*>(processor.pluginModel.previewSynth.get());
            ASSERT_NE(synth, nullptr);
            ASSERT_EQ(synth->getMode(), soundFont ? SynthAudioSource::modeSoundFont : SynthAudioSource::modeSine)
                << "the factory SoundFont is installed with the product";

            juce::AudioBuffer<float> audio(2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(32768);
            long allocations = 0;
            long notesOut = 0;
            for (int block = 0; block < 2000; ++block)
            {
                // The processor writes its output into this buffer, so it is emptied before each
                // block.
                midi.clear();
                const bool warm = block >= 300;
                if (warm)
                    allocation_counting::start();
                processor.processBlock(audio, midi);
                if (warm)
                    allocations += allocation_counting::stop();
                for (const auto metadata : midi)
                    notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;
                playHead.samples += blockSize;
            }
            EXPECT_EQ(allocations, 0);
            EXPECT_GT(notesOut, 100);
            // The play head is detached before the processor is destroyed at the end of the
            // iteration.
            processor.setPlayHead(nullptr);
        }
}
