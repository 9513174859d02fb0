// The preview synthesizer on the audio thread: the longest 64-sample block at 48 kHz while another
// thread switches SoundFonts in a loop (against the block's real-time budget of 1.33 ms; the
// first switches load the SoundFonts, later ones take them from the cache), beside the same
// without switches, which shows what the machine's scheduling alone costs (the CPU time of the
// longest block leaves it out); and the cost of a block of many sounding FluidSynth voices
// (items = blocks).

#include "RunLength.h"
#include "app/VersionManager.h"
#include "host/SynthAudioSource.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace
{
    constexpr double synthSampleRate = 48000.0;
    constexpr int budgetBlock = 64;
    constexpr int soundFontCopies = 6;

    /** A sounds folder with copies of the factory piano "Piano 0" .. "Piano 5". */
    SoundFontLibrary pianoLibrary()
    {
        static const SoundFontLibrary library = []
        {
            const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
            const auto product = home.getChildFile("benchmark-factory-content");
            if (!VersionManager(product).copyFiles(nullptr).wasOk())
                std::abort();
            const auto piano = product.getChildFile("data/sounds/Grand Piano.sf2");
            const auto folder = home.getChildFile("benchmark-sounds");
            folder.createDirectory();
            for (int i = 0; i < soundFontCopies; ++i)
                if (!piano.copyFileTo(folder.getChildFile("Piano " + juce::String(i) + ".sf2")))
                    std::abort();
            return SoundFontLibrary(folder, juce::File());
        }();
        return library;
    }

    /** CPU time of the calling thread: the work of a block without the time the machine gave
        to other threads meanwhile. */
    double threadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + now.tv_nsec * 1.0e-9;
    }

    void queueNote(SynthAudioSource& synth, int note, bool on)
    {
        auto message = on ? juce::MidiMessage::noteOn(1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff(1, note);
        message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
        synth.addMessageToQueue(message);
    }

    void BM_LongestBlockWhileSoundFontsSwitch(benchmark::State& state)
    {
        SynthAudioSource synth(pianoLibrary());
        synth.prepareToPlay(budgetBlock, synthSampleRate);
        synth.setSoundName("Piano 0");
        synth.setUsingSoundFontSound();

        std::atomic<bool> stop{false};
        std::atomic<int> switches{0};
        const bool switching = state.range(0) != 0;
        std::thread switcher(
            [&]
            {
                for (int i = 1; switching && !stop.load(); ++i)
                {
                    synth.setSoundName("Piano " + juce::String(i % soundFontCopies));
                    synth.setUsingSoundFontSound();
                    ++switches;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });

        juce::AudioBuffer<float> buffer(2, budgetBlock);
        double longest = 0.0, longestCpu = 0.0;
        juce::int64 blocks = 0, overBudget = 0;
        const double budget = budgetBlock / synthSampleRate;
        for (auto _ : state)
        {
            if (blocks % 8 == 0)
                queueNote(synth, 48 + (int) (blocks / 8) % 24, true);
            if (blocks % 8 == 4)
                queueNote(synth, 48 + (int) (blocks / 8) % 24, false);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuSeconds();
            synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, seconds);
            longestCpu = std::max(longestCpu, threadCpuSeconds() - cpuStart);
            overBudget += seconds > budget ? 1 : 0;
            ++blocks;
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
        stop = true;
        switcher.join();

        state.SetItemsProcessed(blocks);
        state.counters["longest_block_us"] = longest * 1.0e6;
        state.counters["longest_block_cpu_us"] = longestCpu * 1.0e6;
        state.counters["budget_us"] = budget * 1.0e6;
        state.counters["blocks_over_budget"] = (double) overBudget;
        state.counters["switches"] = switches.load();
    }
    // Argument 1: another thread switches; 0: nobody switches (the machine's own worst case).
    BENCHMARK(BM_LongestBlockWhileSoundFontsSwitch)
        ->Arg(1)
        ->Arg(0)
        ->Iterations(run_length::fixedIterations(200000, 2000))
        ->Unit(benchmark::kMicrosecond);

    void BM_DenseSoundFontBlock(benchmark::State& state)
    {
        const int voices = (int) state.range(0);
        const int blockSize = (int) state.range(1);
        SynthAudioSource synth(pianoLibrary());
        synth.prepareToPlay(blockSize, synthSampleRate);
        synth.setSoundName("Piano 0");
        synth.setUsingSoundFontSound();

        juce::AudioBuffer<float> buffer(2, blockSize);
        // Distinct keys: every note sounds on one FluidSynth channel, where a key struck again
        // ends its earlier voice.
        for (int i = 0; i < voices; ++i)
            queueNote(synth, 24 + i, true);
        synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));

        for (auto _ : state)
        {
            synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
        state.SetItemsProcessed(state.iterations());
        state.counters["budget_us"] = blockSize / synthSampleRate * 1.0e6;
    }
    // The piano's notes last about 20 s, longer than a run: the voices keep sounding.
    BENCHMARK(BM_DenseSoundFontBlock)
        ->Args({16, 64})
        ->Args({48, 64})
        ->Args({84, 64})
        ->Args({48, 512})
        ->Unit(benchmark::kMicrosecond);
}
