// The preview synthesizer: sound modes and their messages, the SoundFont and sine paths through
// the queue, splitting at messages, the sound restore, the output gain, and switches from another
// thread while the audio thread renders.

#include "host/SynthAudioSource.h"

#include "core/FolderWalk.h"
#include "support/AudioAnalysis.h"
#include "support/MessagePump.h"
#include "support/PipeWaits.h"
#include "support/SoundFontFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class PreviewSynth : public SoundFontFixture
    {
    protected:
        /** Queues a message for the next block. */
        static void queue(SynthAudioSource& synth, juce::MidiMessage message)
        {
            message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
            synth.addMessageToQueue(message);
        }

        /** Renders `numSamples` from the queue in blocks of `blockSize`. */
        static juce::AudioBuffer<float> render(SynthAudioSource& synth, int numSamples, int blockSize = 512)
        {
            juce::AudioBuffer<float> buffer(2, numSamples);
            for (int start = 0; start < numSamples; start += blockSize)
                synth.getNextAudioBlock(
                    juce::AudioSourceChannelInfo(&buffer, start, juce::jmin(blockSize, numSamples - start)));
            return buffer;
        }

        /** Renders one block with the messages at the given positions. */
        static juce::AudioBuffer<float> renderAt(SynthAudioSource& synth, int numSamples,
                                                 std::initializer_list<std::pair<juce::MidiMessage, int>> messages)
        {
            juce::MidiBuffer midi;
            for (auto& [message, position] : messages)
                midi.addEvent(message, position);
            juce::AudioBuffer<float> buffer(2, numSamples);
            synth.renderMessages(buffer, 0, numSamples, midi);
            return buffer;
        }

        /** The number of "synthChange" messages delivered while `action` ran. */
        static int synthChangesDuring(SynthAudioSource& synth, const std::function<void()>& action)
        {
            testing_support::pumpPendingMessages();
            testing_support::MessageRecorder recorder(synth);
            action();
            testing_support::pumpPendingMessages();
            return recorder.count(SynthAudioSource::synthChangeMessage);
        }
    };

    const auto noteA4 = juce::MidiMessage::noteOn(1, 69, 1.0f);
    /** A piano note of FluidSynth at its default gain peaks near 0.03. */
    constexpr float audible = 0.001f;
    constexpr float inaudibleLevel = 1.0e-6f;
}

TEST_F(PreviewSynth, soundOffAndNotReadyRenderExactZerosAndDropTheirMessages)
{
    addPiano(userFolder, "Grand Piano.sf2");
    SynthAudioSource synth(library());
    EXPECT_EQ(synth.getMode(), SynthAudioSource::modeOff);
    EXPECT_TRUE(synth.isNotReady());
    EXPECT_EQ(synth.getSoundName(), "Grand Piano");
    synth.prepareToPlay(512, 44100.0);

    auto expectSilentBlock = [&]
    {
        queue(synth, noteA4);
        juce::AudioBuffer<float> buffer(2, 512);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.5f, 512);
        synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
        EXPECT_TRUE(testing_support::isExactlySilent(buffer, 0, 512)) << "cleared and nothing rendered";
    };
    expectSilentBlock();

    for (auto* sound : {"sine", "SoundFont"})
    {
        SCOPED_TRACE(sound);
        if (juce::String(sound) == "sine")
            synth.setUsingSineWaveSound();
        else
            synth.setUsingSoundFontSound();
        ASSERT_FALSE(synth.isNotReady());
        queue(synth, noteA4);
        ASSERT_GT(testing_support::peakOf(render(synth, 4096), 0, 4096), audible);

        EXPECT_EQ(synthChangesDuring(synth, [&] { synth.switchSoundOff(); }), 1);
        EXPECT_EQ(synth.getMode(), SynthAudioSource::modeOff);
        EXPECT_TRUE(synth.isNotReady());
        expectSilentBlock();
    }

    // The notes queued while off were dropped, the sine voices were stopped and the filter
    // forgot what it held: the sine sound starts in exact silence.
    synth.setUsingSineWaveSound();
    EXPECT_TRUE(testing_support::isExactlySilent(render(synth, 2048), 0, 2048));
}

TEST_F(PreviewSynth, soundFontNotesEndWhenTheSoundIsSwitchedOff)
{
    addPiano(userFolder, "Grand Piano.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);
    synth.setUsingSoundFontSound();
    queue(synth, juce::MidiMessage::noteOn(1, 69, 1.0f));
    const float playing = testing_support::peakOf(render(synth, 4096), 0, 4096);
    ASSERT_GT(playing, audible);

    synth.switchSoundOff();
    render(synth, 4096);
    synth.setUsingSoundFontSound();
    // A released piano note would still be at about two thirds of its level; what is left is the
    // reverberation of the ended note.
    EXPECT_LT(testing_support::peakOf(render(synth, 4096), 0, 4096), 0.2f * playing);
}

TEST_F(PreviewSynth, sineModePlaysTheQueuedNotes)
{
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);
    EXPECT_EQ(synthChangesDuring(synth, [&] { synth.setUsingSineWaveSound(); }), 1);
    EXPECT_EQ(synth.getMode(), SynthAudioSource::modeSine);

    queue(synth, noteA4);
    const auto buffer = render(synth, 16384);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(testing_support::strongestPartial(buffer, channel, 4096, 8192, 44100.0, 400.0, 480.0).frequency,
                    440.0, 0.5);
    // The high-pass filter barely touches 440 Hz.
    EXPECT_NEAR(testing_support::peakOf(buffer, 4096, 8192), 0.15f, 0.01f);
}

TEST_F(PreviewSynth, soundFontModeAtFortyEightKilohertz)
{
    addPiano(userFolder, "Grand Piano.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(256, 48000.0); // before the first SoundFont: the synth is built for it
    EXPECT_EQ(synthChangesDuring(synth, [&] { synth.setUsingSoundFontSound(); }), 1);
    ASSERT_EQ(synth.getMode(), SynthAudioSource::modeSoundFont);

    queue(synth, noteA4);
    const auto a4 = render(synth, 24000, 256);
    EXPECT_NEAR(testing_support::strongestPartial(a4, 0, 4000, 16000, 48000.0, 400.0, 480.0).frequency, 440.0, 1.0);
    EXPECT_GT(testing_support::peakOf(a4, 0, 24000), audible);
}

TEST_F(PreviewSynth, soundFontPlaysEveryChannelButSixteen)
{
    addPiano(userFolder, "Grand Piano.sf2");
    struct Case
    {
        int channel;
        bool sounds;
    };
    for (const auto& c : {Case{16, false}, Case{3, true}, Case{1, true}, Case{10, true}})
    {
        SCOPED_TRACE(c.channel);
        SynthAudioSource synth(library());
        synth.prepareToPlay(256, 48000.0);
        synth.setUsingSoundFontSound();
        queue(synth, juce::MidiMessage::noteOn(c.channel, 60, 0.8f));
        const float peak = testing_support::peakOf(render(synth, 8192, 256), 0, 8192);
        if (c.sounds)
            EXPECT_GT(peak, audible);
        else
            EXPECT_LT(peak, inaudibleLevel);
    }
}

TEST_F(PreviewSynth, soundFontBlockIsSplitAtItsMessages)
{
    addPiano(userFolder, "Grand Piano.sf2");
    auto fresh = [&]
    {
        auto synth = std::make_unique<SynthAudioSource>(library());
        synth->prepareToPlay(512, 44100.0);
        synth->setUsingSoundFontSound();
        return synth;
    };
    const auto c4 = juce::MidiMessage::noteOn(1, 60, 1.0f);
    const auto g4 = juce::MidiMessage::noteOn(1, 67, 1.0f);

    // A note in the middle of the block leaves everything before it silent and sounds after it.
    const auto late = renderAt(*fresh(), 512, {{c4, 300}});
    EXPECT_LT(testing_support::peakOf(late, 0, 300), inaudibleLevel);
    EXPECT_GT(testing_support::peakOf(late, 300, 212), audible);

    // A note at sample 0 is applied before anything is rendered.
    const auto early = renderAt(*fresh(), 512, {{c4, 0}});
    EXPECT_GT(testing_support::peakOf(early, 0, 64), audible);

    // Two notes closer than a split (samples 5 and 15) both sound, and a message on the block's
    // last sample is applied too.
    auto g4Level = [](const juce::AudioBuffer<float>& buffer)
    { return testing_support::strongestPartial(buffer, 0, 1024, 3072, 44100.0, 385.0, 400.0).amplitude; };
    const double withoutG4 = g4Level(renderAt(*fresh(), 4096, {{c4, 5}}));
    const double withG4 =
        g4Level(renderAt(*fresh(), 4096, {{c4, 5}, {g4, 15}, {juce::MidiMessage::noteOff(1, 60), 4095}}));
    EXPECT_GT(withG4, 10.0 * withoutG4);
}

TEST_F(PreviewSynth, soundFontsAreCachedAndGetTheirGainFiles)
{
    addPiano(userFolder, "A.sf2");
    addPiano(userFolder, "B_.sf2");
    addFile(userFolder, "B_gain.txt", "0.5\n");
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);

    struct Step
    {
        const char* name;
        double gain;
        int loads;
    };
    for (const auto& step : {Step{"A", 1.0, 1}, Step{"B", 0.5, 2}, Step{"A", 1.0, 2}})
    {
        SCOPED_TRACE(step.name);
        synth.setSoundName(step.name);
        synth.setUsingSoundFontSound();
        EXPECT_EQ(synth.getSoundName(), step.name);
        EXPECT_DOUBLE_EQ(synth.getSoundFontGain(), step.gain);
        EXPECT_EQ(synth.getSoundfontSource().getNumberOfLoads(), step.loads);
        for (float gain : synth.getSoundfontSource().getCachedSynthGains())
            EXPECT_FLOAT_EQ(gain, (float) step.gain) << "every cached synth";
    }
}

TEST_F(PreviewSynth, linksInTheSoundsFoldersNeitherRepeatNorLoopTheConstruction)
{
    // Two self-links, two links to one folder and a chain of folders with two links each to the
    // next, the sounds folders reached through a linked parent (as a linked Documents folder
    // makes them): the framework's walk entered the sounds folder over and over, down to the
    // kernel's limit of links in a path, at every construction.
    addFile(userFolder, "Pad.sf2");
    addFile(userFolder, "keys/Organ.sf3");
    auto link = [](const juce::File& at, const juce::File& target)
    { EXPECT_EQ(symlink(target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    link(userFolder.getChildFile("self"), userFolder);
    link(userFolder.getChildFile("keys/up"), userFolder);
    link(userFolder.getChildFile("organs"), userFolder.getChildFile("keys"));
    link(userFolder.getChildFile("organs again"), userFolder.getChildFile("keys"));
    const auto chain = userFolder.getSiblingFile("chain");
    ASSERT_TRUE(chain.deleteRecursively());
    constexpr int chainLength = 30;
    for (int i = 0; i < chainLength; ++i)
    {
        const auto folder = chain.getChildFile(juce::String(i));
        addFile(folder, "Chain" + juce::String(i) + ".sf2");
        if (i + 1 < chainLength)
            for (const char* name : {"a", "b"})
                link(folder.getChildFile(name), chain.getChildFile(juce::String(i + 1)));
    }
    for (const char* name : {"a", "b"})
        link(commonFolder.getChildFile(name), chain.getChildFile("0"));

    const auto home = userFolder.getParentDirectory();
    const auto linkedHome = home.getChildFile("linked");
    ASSERT_TRUE(linkedHome.deleteFile());
    link(linkedHome, home);

    const SynthAudioSource synth(SoundFontLibrary(linkedHome.getChildFile(userFolder.getFileName()),
                                                  linkedHome.getChildFile(commonFolder.getFileName())));
    const auto names = synth.getAvailableSoundFontNames();
    EXPECT_EQ(names.size(), chainLength + 2);
    for (const char* name : {"Pad", "Organ", "Chain0", "Chain29"})
        EXPECT_TRUE(names.contains(name)) << name;
}

TEST_F(PreviewSynth, aLinkToTheWholeMachineOrToItsProcessesEndsTheConstructionWithinTheWalksBounds)
{
    // /proc leads back to every folder of the machine through the processes' roots, working
    // folders and open files: to a folder this test holds open, too, whose SoundFont nothing else
    // of the sounds folder leads to.
    addFile(userFolder, "Pad.sf2");
    const auto held = userFolder.getSiblingFile("held");
    addFile(held, "Hidden.sf2");
    const int heldOpen = open(held.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(heldOpen, 0);
    FolderWalk::takeFoldersListedInPart();

    const struct
    {
        const char* target;
        bool listedInPart;
    } cases[] = {{"/proc", false}, {"/", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        const auto link = userFolder.getChildFile("machine");
        ASSERT_TRUE(link.deleteFile());
        ASSERT_EQ(symlink(c.target, link.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ(
            symlink(c.target,
                    commonFolder.getChildFile(juce::String(c.listedInPart ? 1 : 0)).getFullPathName().toRawUTF8()),
            0);

        auto built =
            std::async(std::launch::async, [this] { return SynthAudioSource(library()).getAvailableSoundFontNames(); });
        ASSERT_EQ(built.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the construction walked on";
        const auto names = built.get();
        EXPECT_TRUE(names.contains("Pad"));
        // Through "/" a walk may meet the held folder by its own path.
        if (!c.listedInPart)
        {
            EXPECT_FALSE(names.contains("Hidden")) << "the walk entered /proc";
        }
        // "/" holds more than a walk takes on any machine that runs this.
        const auto listedInPart = FolderWalk::takeFoldersListedInPart();
        EXPECT_EQ(listedInPart.contains(userFolder.getFullPathName()), c.listedInPart);
        EXPECT_EQ(listedInPart.contains(commonFolder.getFullPathName()), c.listedInPart);
    }
    close(heldOpen);
}

TEST_F(PreviewSynth, missingOrRefusedSoundFallsBack)
{
    SynthAudioSource withoutSoundFonts(library());
    EXPECT_EQ(synthChangesDuring(withoutSoundFonts, [&] { withoutSoundFonts.setUsingSoundFontSound(); }), 1);
    EXPECT_EQ(withoutSoundFonts.getMode(), SynthAudioSource::modeSine) << "no SoundFont at all";

    addPiano(userFolder, "Grand Piano.sf2");
    addPiano(userFolder.getParentDirectory(), "Escape.sf2");
    SynthAudioSource synth(library());
    for (auto* name : {"Missing", "../Escape", "/tmp/x"})
    {
        SCOPED_TRACE(name);
        synth.setSoundName(name);
        synth.setUsingSoundFontSound();
        EXPECT_EQ(synth.getMode(), SynthAudioSource::modeSoundFont);
        EXPECT_EQ(synth.getSoundName(), "Grand Piano");
        EXPECT_EQ(synth.getSoundfontSource().getCurrentPath(),
                  userFolder.getChildFile("Grand Piano.sf2").getFullPathName());
    }
}

TEST_F(PreviewSynth, storedSoundIsRestored)
{
    struct Case
    {
        const char* name;
        bool soundFontsAvailable;
        int startMode;
        int storedNumber;
        const char* storedName;
        int expectedMode;
        const char* expectedPathName; // the SoundFont current afterwards; null: none
    };
    const std::vector<Case> cases{
        {"SoundFont", true, 2, 3, "B", 3, "B.sf2"},
        {"the older SoundFont number", true, 0, 1, "B", 3, "B.sf2"},
        {"SoundFont without any SoundFont", false, 0, 3, "B", 2, nullptr},
        {"sine keeps the name for later", true, 3, 2, "B", 2, "A.sf2"},
        {"off", true, 3, 0, "B", 0, "A.sf2"},
        {"another number keeps the mode and loads the name", true, 3, 7, "B", 3, "B.sf2"},
        {"another number in sine mode", true, 2, -1, "B", 2, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(userFolder.deleteRecursively() && userFolder.createDirectory());
        if (c.soundFontsAvailable)
        {
            addPiano(userFolder, "A.sf2");
            addPiano(userFolder, "B.sf2");
        }
        SynthAudioSource synth(library());
        synth.setSoundName("A");
        if (c.startMode == 2)
            synth.setUsingSineWaveSound();
        else if (c.startMode == 3)
            synth.setUsingSoundFontSound();

        synth.setSound(c.storedNumber, c.storedName);
        EXPECT_EQ(synth.getSoundNumber(), c.expectedMode);
        EXPECT_EQ(synth.getSoundName(), c.storedName);
        EXPECT_EQ(synth.isNotReady(), c.expectedMode == 0);
        if (c.expectedPathName != nullptr)
            EXPECT_EQ(synth.getSoundfontSource().getCurrentPath(),
                      userFolder.getChildFile(c.expectedPathName).getFullPathName());
        else
            EXPECT_FALSE(synth.getSoundfontSource().hasCurrentSynth());
    }
}

TEST_F(PreviewSynth, outputGainScalesTheOutputAndRefusesNonsense)
{
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);
    synth.setUsingSineWaveSound();

    struct Case
    {
        float requested;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const auto& c : {Case{0.5f, 0.5f}, Case{nan, 0.5f}, Case{infinity, 0.5f}, Case{3.0f, 1.0f}, Case{-1.0f, 0.0f},
                          Case{0.25f, 0.25f}})
    {
        SCOPED_TRACE(c.requested);
        synth.setOutputGain(c.requested);
        EXPECT_EQ(synth.getOutputGain(), c.expected);

        queue(synth, noteA4);
        const auto buffer = render(synth, 8192);
        queue(synth, juce::MidiMessage::noteOff(1, 69));
        render(synth, 2048);
        EXPECT_NEAR(testing_support::peakOf(buffer, 4096, 4096), 0.15f * c.expected, 0.01f);
    }
}

TEST_F(PreviewSynth, soundSwitchesFromAnotherThreadWhileTheAudioThreadRenders)
{
    addPiano(userFolder, "A.sf2");
    addPiano(userFolder, "B.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(64, 48000.0);

    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            const juce::StringArray names{"A", "B", "Missing"};
            for (int i = 0; i < 60; ++i)
            {
                switch (i % 4)
                {
                    case 0:
                    case 1: synth.setSound(SynthAudioSource::modeSoundFont, names[i % 3]); break;
                    case 2: synth.setUsingSineWaveSound(); break;
                    default: synth.switchSoundOff(); break;
                }
            }
            done = true;
        });

    juce::AudioBuffer<float> buffer(2, 64);
    int blocks = 0;
    bool finite = true;
    while (!done.load() || blocks < 100)
    {
        queue(synth, juce::MidiMessage::noteOn(1, 48 + blocks % 24, 0.9f));
        synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
                finite = finite && std::isfinite(buffer.getSample(channel, i));
        ++blocks;
    }
    control.join();
    EXPECT_TRUE(finite);
    EXPECT_LE(synth.getSoundfontSource().getNumberOfLoads(), 2);
}

TEST_F(PreviewSynth, availableNamesAreThoseFoundAtConstructionOrAFreshSearch)
{
    SynthAudioSource empty(library());
    addFile(userFolder, "Pad.sf2");
    EXPECT_EQ(empty.getAvailableSoundFontNames().joinIntoString("|"), "Pad") << "found none: searches again";

    SynthAudioSource synth(library());
    addFile(userFolder, "Choir.sf2");
    EXPECT_EQ(synth.getAvailableSoundFontNames().joinIntoString("|"), "Pad") << "the list of its construction";
}

namespace
{
    /** Runs the SoundFont choice `name` on a thread of its own and says whether it returned
        without any thread waiting on a named pipe (`pipe` is let go should one do so), however
        long a slow machine takes to load the SoundFont. */
    bool choiceReturnsWithoutWaitingOnThePipe(SynthAudioSource& synth, const juce::String& name, const juce::File& pipe)
    {
        return testing_support::returnsWithoutWaitingOnAPipe(
            [&synth, name] { synth.setSound(SynthAudioSource::modeSoundFont, name); }, pipe);
    }
}

TEST_F(PreviewSynth, aSoundFontThatIsNoRegularFileIsChosenAtOnceAndNothingWaitsOnIt)
{
    // A named pipe would block whoever opens it by name; a device or a file of /proc feeds bytes
    // without end (or none while claiming a size of 0).
    addPiano(userFolder, "Grand Piano.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);
    synth.setSound(SynthAudioSource::modeSoundFont, "Grand Piano");
    ASSERT_EQ(synth.getSoundfontSource().getNumberOfCachedSynths(), 1);

    const auto pipe = userFolder.getChildFile("Pipe.sf2");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    for (const auto& [name, target] : {std::pair{"Zero", "/dev/zero"}, std::pair{"Random", "/dev/urandom"},
                                       std::pair{"Pagemap", "/proc/self/pagemap"}, std::pair{"Loop", "Loop.sf2"}})
        ASSERT_EQ(symlink(target, userFolder.getChildFile(juce::String(name) + ".sf2").getFullPathName().toRawUTF8()),
                  0);
    ASSERT_TRUE(userFolder.getChildFile("Folder.sf2").createDirectory());

    for (const char* name : {"Pipe", "Zero", "Random", "Pagemap", "Loop", "Folder"})
    {
        SCOPED_TRACE(name);
        synth.setSound(SynthAudioSource::modeSoundFont, "Grand Piano");
        ASSERT_TRUE(choiceReturnsWithoutWaitingOnThePipe(synth, name, pipe));
        EXPECT_EQ(synth.getMode(), SynthAudioSource::modeSoundFont);
        EXPECT_EQ(synth.getSoundfontSource().getNumberOfCachedSynths(), 1) << "nothing of it is kept";
    }
    // The pipe, the devices, the loop and the folder are never read; the file of /proc is opened
    // and gives no bytes, so FluidSynth finds no SoundFont in it.
    EXPECT_EQ(synth.getSoundfontSource().getNumberOfLoads(), 2);
}

TEST_F(PreviewSynth, aSoundFontSwappedForAPipeWhileItIsChosenNeverBlocks)
{
    // The file is renamed over by a named pipe at some moment of its choice: before it is opened,
    // while it is read, or after. Whatever the moment, the choice returns and nothing waits on the
    // pipe.
    const auto piano = addPiano(userFolder.getParentDirectory(), "piano-source.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(512, 44100.0);
    const auto swapIn = userFolder.getChildFile("swap-in");
    juce::Random random(48);
    double longest = 0.0;
    for (int i = 0; i < 300; ++i)
    {
        const juce::String name = "Swapped " + juce::String(i);
        const auto file = userFolder.getChildFile(name + ".sf2");
        ASSERT_EQ(link(piano.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ(mkfifo(swapIn.getFullPathName().toRawUTF8(), 0644), 0);
        const auto delay = std::chrono::microseconds(random.nextInt(3000));
        std::thread swapper(
            [&, delay]
            {
                std::this_thread::sleep_for(delay);
                rename(swapIn.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
            });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const bool returned = choiceReturnsWithoutWaitingOnThePipe(synth, name, file);
        longest = std::max(longest, juce::Time::getMillisecondCounterHiRes() - start);
        swapper.join();
        ASSERT_TRUE(returned) << "choice " << i << " waited on the pipe";
        ASSERT_TRUE(file.deleteFile());
    }
    RecordProperty("longestChoiceMilliseconds", juce::String(longest, 1).toStdString());
}
