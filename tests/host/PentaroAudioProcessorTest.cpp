/*
 * Drives PentaroAudioProcessor as a host would. FakePlayHead reports a transport at 120 bpm whose
 * quarter position follows a sample counter. Host prepares the processor at 44100 Hz, feeds it
 * blocks of 512 samples, stamps each outgoing MIDI message with its absolute sample and tracks
 * output levels. The tests cover identity, buses and programs, note timing from a loaded file,
 * bypass, and state chunks: exact round trips, tag filtering, and refusal of malformed, foreign,
 * nested or oversized chunks while the held state stays. HostPositionFollower is checked on its
 * own for how it fills in positions a host leaves out.
 */
#include "host/PentaroAudioProcessor.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "host/HostPositionFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
    /** A host transport for the processor: plays from quarter 0 at 120 bpm. */
    class FakePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            // With reportsPosition false the play head returns an empty position, like a host that
            // gives none.
            if (!reportsPosition)
                return {};
            PositionInfo info;
            info.setBpm(120.0);
            info.setIsPlaying(playing);
            // At 120 bpm and 44100 Hz a quarter lasts 22050 samples, so a counter of 44100 reports
            // quarter 2.0; the position moves only when Host advances samples.
            info.setPpqPosition(samples / 22050.0);
            info.setTimeInSamples(samples);
            return info;
        }
        bool playing = true;
        bool reportsPosition = true;
        // Absolute sample at the start of the block being processed; Host adds 512 after each
        // block.
        juce::int64 samples = 0;
    };

    /** Plays blocks of 512 samples into the processor and collects the MIDI it sends. */
    struct Host
    {
        explicit Host(PentaroAudioProcessor& p) : processor(p)
        {
            // The play head must be set before any block is processed; the destructor clears it
            // because playHead dies with Host while the processor may outlive it.
            processor.setPlayHead(&playHead);
            // Fixes the sample rate that the tick-to-sample expectations below are computed from.
            processor.prepareToPlay(44100.0, 512);
            // Reserves buffer storage up front so MIDI added during processBlock need not grow it.
            midi.ensureSize(8192);
        }
        ~Host() { processor.setPlayHead(nullptr); }

        void play(int blocks, bool bypassed = false)
        {
            for (int b = 0; b < blocks; ++b)
            {
                // Each block starts at 0.5 on both channels, so any input the processor fails to
                // replace shows up in leadIn or in the bypass silence checks.
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill(audio.getWritePointer(channel), 0.5f, 512);
                midi.clear();
                if (bypassed)
                    processor.processBlockBypassed(audio, midi);
                else
                    processor.processBlock(audio, midi);
                // Message positions are block-relative; adding playHead.samples makes them
                // absolute, so position 230 stays 230 in the first block and becomes 742 in the
                // second.
                for (const auto metadata : midi)
                    sent.push_back({playHead.samples + metadata.samplePosition, metadata.getMessage()});
                // Only the first block sets leadIn: its first 200 samples lie before the first
                // note, which lands near sample 230.
                if (playHead.samples == 0)
                    leadIn = audio.getMagnitude(0, 200);
                peak = std::max(peak, audio.getMagnitude(0, 512));
                // Advanced only after stamping, so each stamp uses the start of the block that
                // produced it.
                playHead.samples += 512;
            }
        }

        struct Sent
        {
            juce::int64 sample;
            juce::MidiMessage message;
        };

        PentaroAudioProcessor& processor;
        FakePlayHead playHead;
        juce::AudioBuffer<float> audio{2, 512};
        juce::MidiBuffer midi;
        std::vector<Sent> sent;
        /** The first block's level before the first tick, and the loudest sample so far. */
        float leadIn = -1.0f;
        float peak = 0.0f;
    };

    // Builds a single-track file at 96 ticks per quarter with the one note number for every (on,
    // off) tick pair; updateMatchedPairs links each on to its off.
    juce::MidiFile fileWithNotes(std::initializer_list<std::pair<double, double>> notes, int note = 60)
    {
        juce::MidiMessageSequence track;
        for (const auto& [on, off] : notes)
        {
            track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), on);
            track.addEvent(juce::MidiMessage::noteOff(1, note), off);
        }
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        return file;
    }
}

// Fixed traits of the generator flavour: no host parameters, MIDI in and out, a single program
// whose selection and name ignore setCurrentProgram and changeProgramName even for out-of-range
// indices, and one stereo output bus with no input.
TEST(PentaroAudioProcessor, GeneratorFlavourIdentityBusesAndPrograms)
{
    PentaroAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Larkmoor");
    EXPECT_FALSE(processor.usePageEngine);
    EXPECT_NE(processor.clockTickManager, nullptr);
    EXPECT_EQ(processor.internalChangeParameter, nullptr);
    EXPECT_TRUE(processor.getParameters().isEmpty()) << "no host parameters in the generator flavour";
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_TRUE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.hasEditor());

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), PentaroAudioProcessor::programName);
    EXPECT_EQ(processor.getProgramName(5), PentaroAudioProcessor::programName);

    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabledByDefault());

    // The translation table must map the lowercase label to its capitalised form.
    EXPECT_EQ(juce::translate("file:"), "File:") << "the file chooser's label";
}

TEST(PentaroAudioProcessor, OnlyAStereoMainOutputIsSupported)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        juce::Array<Set> inputs;
        juce::Array<Set> outputs;
        bool supported;
    };
    const Case cases[] = {
        {"stereo", {}, {Set::stereo()}, true},
        {"stereo with a mono input", {Set::mono()}, {Set::stereo()}, true},
        {"stereo with a 5.1 input", {Set::create5point1()}, {Set::stereo()}, true},
        {"stereo main, mono second output", {}, {Set::stereo(), Set::mono()}, true},
        {"mono", {}, {Set::mono()}, false},
        {"5.1", {}, {Set::create5point1()}, false},
        {"disabled output", {}, {Set::disabled()}, false},
        {"no output bus", {Set::stereo()}, {}, false},
    };
    PentaroAudioProcessor processor;
    // A layout is accepted only when the main output is stereo; inputs and extra output buses do
    // not matter, while a mono, 5.1, disabled or absent main output is refused.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ(processor.isBusesLayoutSupported(layout), c.supported) << c.name;
    }
}

TEST(PentaroAudioProcessor, PlaysTheFileInTimeAndSendsItsMidi)
{
    PentaroAudioProcessor processor;
    ASSERT_NE(processor.getDawSyncedMidiFilePlayer(), nullptr);
    // The generator hands the active patch's file to its player.
    GeneratorModel::of(processor.pluginModel)
        ->setMidiFileForDawPlay(fileWithNotes({{0.0, 48.0}, {96.0, 144.0}}), 384, juce::String());

    Host host(processor);
    host.play(100); // about 1.16 s: two and a third beats

    // Only note ons and offs are compared; any other MIDI the processor sends is ignored.
    std::vector<std::pair<bool, juce::int64>> notes;
    for (const auto& s : host.sent)
        if (s.message.isNoteOnOrOff())
            notes.push_back({s.message.isNoteOn(), s.sample});
    // File tick p sounds at tick counter p + 1: ticks 1, 49, 97, 145 at 229.6875 samples each.
    const std::vector<std::pair<bool, juce::int64>> expected = {
        {true, 230}, {false, 11255}, {true, 22280}, {false, 33305}};
    // Tick counter 49 falls at 49 × 229.6875 = 11254.7 samples, which rounds to 11255; the
    // one-sample tolerance absorbs such rounding.
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ(notes[i].first, expected[i].first) << i;
        EXPECT_NEAR((double) notes[i].second, (double) expected[i].second, 1.0) << i;
    }

    // The preview synthesizer sounds the notes into the audio output, from the first note on.
    EXPECT_LT(host.leadIn, 1.0e-5f) << "nothing sounds before the first note";
    // Some sound must reach the output once notes play, showing the preview synthesizer is fed.
    EXPECT_GT(host.peak, 0.001f);
}

TEST(PentaroAudioProcessor, BypassEndsTheSoundingNotesOnceThenSendsNothingWhileTheLoopRuns)
{
    PentaroAudioProcessor processor;
    auto* player = processor.getDawSyncedMidiFilePlayer();
    // The player is loaded directly here, bypassing the generator model, with note 64 held from
    // tick 0 to tick 300.
    player->setMidiFileForDawPlay(fileWithNotes({{0.0, 300.0}}, 64), 384);

    Host host(processor);
    host.play(10); // note 64 started at tick counter 1 and is held
    ASSERT_EQ(host.sent.size(), 1u);
    ASSERT_TRUE(host.sent[0].message.isNoteOn());
    // Saved so the test can show the player keeps advancing while bypassed.
    const int positionBefore = player->getPosition();

    host.sent.clear();
    host.play(1, true);
    ASSERT_EQ(host.sent.size(), 1u) << "the first bypassed block ends what sounded";
    EXPECT_TRUE(host.sent[0].message.isNoteOff());
    EXPECT_EQ(host.sent[0].message.getNoteNumber(), 64);
    // The 0.5 input fill is replaced by silence.
    EXPECT_EQ(host.audio.getMagnitude(0, 512), 0.0f) << "silence while bypassed";

    host.sent.clear();
    host.play(120, true); // past the note's end and the loop's wrap
    EXPECT_TRUE(host.sent.empty()) << "nothing reaches the host while bypassed";
    EXPECT_EQ(host.audio.getMagnitude(0, 512), 0.0f);
    EXPECT_NE(player->getPosition(), positionBefore) << "the clock and the file loop keep running";

    host.sent.clear();
    host.play(60);
    int noteOns = 0;
    for (const auto& s : host.sent)
        noteOns += s.message.isNoteOn() ? 1 : 0;
    EXPECT_EQ(noteOns, 1) << "after the bypass the loop sounds again at its top";
}

TEST(PentaroAudioProcessor, GeneratorFlavourStateChunkCarriesTheGeneratorElement)
{
    PentaroAudioProcessor saved;
    auto* generator = GeneratorModel::of(saved.pluginModel);
    ASSERT_NE(generator, nullptr);
    generator->setSwing(0.3);
    generator->setOctaveShift(2);

    juce::MemoryBlock chunk;
    // The chunk is in the framework's binary XML form, and its root must be the Generator element.
    saved.getStateInformation(chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Generator"));

    PentaroAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
    auto* restoredGenerator = GeneratorModel::of(restored.pluginModel);
    EXPECT_DOUBLE_EQ(restoredGenerator->swing, 0.3);
    EXPECT_EQ(restoredGenerator->octaveShift, 2);
    juce::MemoryBlock again;
    restored.getStateInformation(again);
    // Saving the restored state must give the same bytes, so every saved field is read back
    // without loss.
    EXPECT_EQ(again, chunk);
}

TEST(PentaroAudioProcessor, SelectedTagsRestoreOnlyTheLibrarysTagsEachOnce)
{
    PentaroAudioProcessor processor;
    auto* generator = GeneratorModel::of(processor.pluginModel);
    ASSERT_NE(generator, nullptr);
    // At least two known tags are needed so first and second come from opposite ends of allTags.
    ASSERT_GE(generator->allTags.size(), 2);
    const auto first = generator->allTags[0];
    const auto second = generator->allTags[generator->allTags.size() - 1];

    // 128,000 tags the library does not know around two it knows, one of them twice.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(xml, nullptr);
    // Only the selectedTags attribute of the saved general element is replaced, so the rest of the
    // chunk stays a valid state.
    auto* general = xml->getChildByName(GeneratorModel::xmlGeneralTag);
    ASSERT_NE(general, nullptr);
    juce::StringArray tags;
    // The list in order: an empty tag, second, 128000 unknown tags t0000000 to t0127999, then
    // first, second again, second in upper case with an x appended, and another empty tag.
    tags.add({});
    tags.add(second);
    for (int i = 0; i < 128000; ++i)
        tags.add("t" + juce::String(i).paddedLeft('0', 7));
    for (const auto& tag : {first, second, second.toUpperCase() + "x", juce::String()})
        tags.add(tag);
    general->setAttribute("selectedTags", tags.joinIntoString("|"));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
    // Each unknown tag is 8 characters plus a separator, so 128000 × 9 = 1,152,000 bytes put the
    // chunk past a megabyte.
    ASSERT_GT(chunk.getSize(), 1000000u);

    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    // Empty, unknown and near-miss tags are dropped and the repeat of second is ignored, keeping
    // first-seen order: second, then first.
    EXPECT_EQ(generator->selectedTags.joinIntoString("|"), second + "|" + first);
    size_t inClusters = 0;
    for (const auto& [cluster, clusterTags] : generator->selectedTagsPerCluster)
        inClusters += (size_t) clusterTags.size();
    // The per-cluster map must hold the same two tags, not one per listed entry.
    EXPECT_EQ(inClusters, 2u);
}

TEST(PentaroAudioProcessor, GeneratorFlavourRefusedChunksKeepTheCurrentState)
{
    PentaroAudioProcessor processor;
    // A set swing marks the state, so any chunk applied by mistake would change the saved bytes.
    GeneratorModel::of(processor.pluginModel)->setSwing(0.4);
    juce::MemoryBlock before;
    processor.getStateInformation(before);

    // A fixed seed makes the 50 random 10-byte chunks the same on every run.
    std::mt19937 random(10);
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        juce::uint8 bytes[10];
        for (auto& b : bytes)
            b = (juce::uint8) random();
        processor.setStateInformation(bytes, (int) sizeof(bytes));
    }
    const unsigned char shortOrLying[][10] = {{0x56, 0x43, 0x32, 0x21, 0xff, 0xff, 0xff, 0x7f, 1, 2},
                                              {0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0, '<', 'a'}};
    // Ten-byte chunks that open with the same header bytes binaryXmlChunk writes; neither holds a
    // complete document.
    for (const auto& bytes : shortOrLying)
        processor.setStateInformation(bytes, (int) sizeof(bytes));
    // A null pointer with size zero and a negative size must both be refused.
    processor.setStateInformation(nullptr, 0);
    processor.setStateInformation(before.getData(), -5);

    juce::MemoryBlock foreign;
    // A well-formed chunk whose root is not Generator is also refused.
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML("<Morvantic><general currentPageNumber=\"3\"/></Morvantic>"),
                                          foreign);
    processor.setStateInformation(foreign.getData(), (int) foreign.getSize());

    juce::MemoryBlock after;
    processor.getStateInformation(after);
    // Byte-for-byte equality shows that no refused chunk changed any part of the state.
    EXPECT_EQ(after, before);
}

namespace
{
    /** A state chunk in the framework's binary XML form around any text. */
    juce::MemoryBlock binaryXmlChunk(const std::string& text)
    {
        juce::MemoryBlock chunk;
        juce::MemoryOutputStream out(chunk, false);
        // Header and length prefix as the framework writes them, then the raw text with no
        // terminator, so tests can hand the parser text that copyXmlToBinary would not produce.
        out.writeInt(0x21324356);
        out.writeInt((int) text.size());
        out.write(text.data(), text.size());
        return chunk;
    }
}

TEST(PentaroAudioProcessor, HostileStateChunksAreRefusedAndKeepTheCurrentState)
{
    PentaroAudioProcessor processor;
    GeneratorModel::of(processor.pluginModel)->setSwing(0.4);
    juce::MemoryBlock before;
    processor.getStateInformation(before);

    std::string deep;
    for (int level = 0; level < 40000; ++level)
        deep += "<a>";
    for (int level = 0; level < 40000; ++level)
        deep += "</a>";
    // Each of these once hung the framework's parser for ever, overflowed its stack or, with bytes
    // that are no UTF-8, made its string conversion write past its buffer.
    const std::string hostile[] = {"<a><b!<?x?>/", deep, "<Genera\x93\x90\x8d\xc1<general/></Generator>",
                                   "<Generator><!DOCTYPE x [<!ENTITY e \"&e;\">]>&e;</Generator>"};
    // Each text is wrapped as it is; the parser must return and refuse it, and saving again must
    // give the bytes from before.
    for (const auto& text : hostile)
    {
        const auto chunk = binaryXmlChunk(text);
        processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock after;
        processor.getStateInformation(after);
        EXPECT_EQ(after, before) << text.substr(0, 40);
    }
}

TEST(HostPositionFollower, KeepsTheLastKnownPositionOnlyWhereTheHostForgetsIt)
{
    juce::AudioPlayHead::PositionInfo playing;
    playing.setIsPlaying(true);
    playing.setBpm(120.0);
    playing.setPpqPosition(4.0);
    playing.setTimeInSamples(1000);

    // With true the follower keeps and advances the last position when a block brings none; built
    // with false, it passes an empty position through.
    HostPositionFollower lv2(true);
    EXPECT_FALSE(lv2.next({}, 512, 44100.0).hasValue()) << "nothing known yet";
    EXPECT_DOUBLE_EQ(*lv2.next(playing, 512, 44100.0)->getPpqPosition(), 4.0);
    // 22050 samples at 120 bpm and 44100 Hz are one quarter, so 4.0 becomes 5.0 and the sample
    // time grows by 22050; 11025 more samples then give 5.5.
    const auto continued = lv2.next({}, 22050, 44100.0);
    ASSERT_TRUE(continued.hasValue());
    EXPECT_TRUE(continued->getIsPlaying());
    EXPECT_DOUBLE_EQ(*continued->getPpqPosition(), 5.0) << "advanced by the previous block";
    EXPECT_EQ(*continued->getTimeInSamples(), 1000 + 22050);
    EXPECT_DOUBLE_EQ(*lv2.next({}, 11025, 44100.0)->getPpqPosition(), 5.5);

    auto stopped = playing;
    stopped.setIsPlaying(false);
    // A stopped position is remembered but not advanced.
    lv2.next(stopped, 512, 44100.0);
    EXPECT_DOUBLE_EQ(*lv2.next({}, 22050, 44100.0)->getPpqPosition(), 4.0) << "a stopped transport stays";

    HostPositionFollower other(false);
    other.next(playing, 512, 44100.0);
    EXPECT_FALSE(other.next({}, 512, 44100.0).hasValue()) << "other formats: no position is no position";
}

TEST(PentaroAudioProcessor, GeneratorFlavourStateChunksAreBoundByWhatTheGeneratorsStateCanHold)
{
    // The largest state the generator can hold: both progressions at the event limit with the
    // widest entries, and the longest search text, each character written as a reference.
    std::string data;
    // Each pass adds a note on and its note off, so maxEvents / 2 passes give one half maxEvents
    // events, with note numbers 100 to 126 and five-digit times.
    for (int i = 0; i < MidiDataModel::maxEvents / 2; ++i)
    {
        const auto note = std::to_string(100 + i % 27);
        data += "N" + note + ",127:" + std::to_string(10000 + i) + "|n" + note + ":" + std::to_string(10001 + i) + "|";
    }
    const std::string half = "bpm:123.456;mt:15;mb:16;tpq:96;sRoot:11;sScale:10;data:" + data + ";";
    PentaroAudioProcessor largest;
    auto& generator = *GeneratorModel::of(largest.pluginModel);
    // The two halves joined by a caret fill both progressions, as the restored midiFileSequence
    // and originalMidiFileSequence counts show.
    generator.chordProgressionModel.loadChordProgressionFromDataString(juce::String(half + "^" + half), true);
    ASSERT_EQ(generator.chordProgressionModel.midiFileSequence.getNumEvents(), MidiDataModel::maxEvents);
    // The text is ten repeats longer than maxSearchStringLength; the restored text is compared
    // with what the generator kept, not with this input.
    generator.setSearchString(juce::String::repeatedString(juce::String::fromUTF8("\xf0\x9f\x8e\xb9"),
                                                           GeneratorModel::maxSearchStringLength + 10));
    juce::MemoryBlock chunk;
    largest.getStateInformation(chunk);
    // The largest state the generator can hold must still fit the bound that refuses bigger
    // chunks.
    EXPECT_LE(chunk.getSize(), GeneratorModel::maxStateBytes);

    PentaroAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
    const auto& restoredGenerator = *GeneratorModel::of(restored.pluginModel);
    EXPECT_EQ(restoredGenerator.chordProgressionModel.midiFileSequence.getNumEvents(), MidiDataModel::maxEvents);
    EXPECT_EQ(restoredGenerator.chordProgressionModel.originalMidiFileSequence.getNumEvents(),
              MidiDataModel::maxEvents);
    EXPECT_EQ(restoredGenerator.searchString, generator.searchString);

    // A state one byte beyond the bound is refused before it is parsed (here a well-formed state
    // padded to that length), and the state held stays.
    const std::string head = "<Generator><general swing=\"0.25\"/><pad text=\"";
    const std::string tail = "\"/></Generator>";
    // The pad makes the text exactly maxStateBytes + 1 bytes: head and tail plus that many x
    // characters minus their own lengths.
    const auto over =
        binaryXmlChunk(head + std::string(GeneratorModel::maxStateBytes + 1 - head.size() - tail.size(), 'x') + tail);
    const double swingBefore = restoredGenerator.swing;
    restored.setStateInformation(over.getData(), (int) over.getSize());
    // Swing keeps its value instead of becoming 0.25, and the progressions keep their events.
    EXPECT_EQ(restoredGenerator.swing, swingBefore);
    EXPECT_EQ(restoredGenerator.chordProgressionModel.midiFileSequence.getNumEvents(), MidiDataModel::maxEvents);
}
