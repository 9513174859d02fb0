// Packing and opening datastring containers at an eighth, a quarter, a half and the whole of the
// container's bound (LoadSave::maxDatastringLength characters).
//
// BM_DatastringPack: `LoadSave::convertStringToDatastring`, as a page is copied to the clipboard,
// of a payload that hardly compresses (random text of 64 characters), sized so that its container
// fills the size. Each container must open to the payload again, or the benchmark reports an error.
//
// BM_DatastringOpen: `LoadSave::convertDatastringToString`, as an import or a paste opens a
// container, of two shapes:
//   shape 0: the container BM_DatastringPack makes at the size;
//   shape 1: a container whose start marker repeats, before its type id and with it, up to the
//            size: the markers around the body are taken off before it is checked.
// Counted: the time and the container's length.

#include "RunLength.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Random text of 64 different characters whose container takes at most `containerLength`
        characters: deflated, it keeps three quarters of its bytes, which Base64 makes four
        thirds again, and the container adds a blank for every 16 characters. */
    juce::String payloadFor(size_t containerLength)
    {
        const auto length = containerLength * 16 / 17 * 97 / 100;
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
        juce::Random random((juce::int64) containerLength);
        juce::MemoryOutputStream out(length + 1);
        for (size_t i = 0; i < length; ++i)
            out.writeByte(alphabet[random.nextInt(64)]);
        return out.toString();
    }

    /** The start marker alone, then with the type id, each repeated over half of `length`, then
        a short body and the end marker. */
    juce::String repeatedMarkers(size_t length)
    {
        const juce::String start = LoadSave::datastringStartMarker;
        const auto withId = start + "fz_";
        juce::MemoryOutputStream out(length + 1);
        while (out.getDataSize() + start.length() < length / 2)
            out << start;
        out << "fz_";
        while (out.getDataSize() + (size_t) withId.length() + 16 < length)
            out << withId;
        out << "ab_fz" << LoadSave::datastringEndMarker;
        return out.toString();
    }

    size_t containerLengthAt(benchmark::State& state, int argument)
    {
        return (size_t) LoadSave::maxDatastringLength * (size_t) state.range(argument) / 8;
    }
}

static void BM_DatastringPack(benchmark::State& state)
{
    const auto payload = payloadFor(containerLengthAt(state, 0));
    juce::String container;
    for (auto _ : state)
    {
        container = LoadSave::convertStringToDatastring(payload, "mvp1");
        benchmark::DoNotOptimize(container.getCharPointer().getAddress());
    }
    if (container.isEmpty() || LoadSave::convertDatastringToString(container.removeCharacters(" ")) != payload)
        state.SkipWithError("the container does not open to the payload");
    state.counters["containerMB"] = (double) container.length() / 1024.0 / 1024.0;
}
// The smallest run packs at the whole of the bound.
BENCHMARK(BM_DatastringPack)->ArgsProduct({run_length::eighthsOfTheBound()})->Unit(benchmark::kMillisecond);

static void BM_DatastringOpen(benchmark::State& state)
{
    const auto shape = (int) state.range(0);
    const auto length = containerLengthAt(state, 1);
    const auto payload = shape == 0 ? payloadFor(length) : juce::String();
    const auto container = shape == 0 ? LoadSave::convertStringToDatastring(payload, "mvp1").removeCharacters(" ")
                                      : repeatedMarkers(length);
    if (container.isEmpty() || container.length() > LoadSave::maxDatastringLength)
        state.SkipWithError("no container within the bound");

    for (auto _ : state)
    {
        const auto opened = LoadSave::convertDatastringToString(container);
        if (opened != payload)
            state.SkipWithError("the container does not open as it should");
    }
    state.counters["containerMB"] = (double) container.length() / 1024.0 / 1024.0;
}
// The smallest run opens each shape at the whole of the bound.
BENCHMARK(BM_DatastringOpen)->ArgsProduct({{0, 1}, run_length::eighthsOfTheBound()})->Unit(benchmark::kMillisecond);
