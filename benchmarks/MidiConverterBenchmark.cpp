// The MIDI converter's load of a file and its piano roll's paint, both on the message thread.
//
// BM_ConverterLoadNoteGrid: `MidiConverterModel::loadMidiFile` of a file of sixteenth notes, every
// note number on every step (six bytes a note), at an eighth, a quarter, a half and the whole of
// the converter's count bound (the argument: eighths of it; 9 is one note past it).
// BM_ConverterLoadAtByteBound: the same load at an eighth, a quarter, a half and the whole of the
// converter's byte bound, of three files: note-ons alone (0: three bytes a note, the densest file
// of notes there is), and two it takes: the note grid at the count bound filled up with controller
// events in its own track (1), and one note in the first track with a flood of notes in a second,
// whose notes count only for the file's length (2). Goal: within 1 s at the byte bound.
// BM_PianoRollPaint: one paint of the converter's piano roll (at its size in the plug-in window of
// 1100 x 660) with every note of the note grid in a group, each labelled, at an eighth, a quarter,
// a half and the whole of the count bound; BM_PianoRollPaintLongFile: the same for a file of one
// note as long as the converter takes (an eighth to the whole of its length bound, up to 174,762
// bars). Goal: under 50 ms at each bound.
// Counted: the CPU time per load or paint (cpuMs), the peak resident memory above what the process
// held before (peakAboveMB), the notes loaded and whether the file was refused.
// BM_ConverterAction: one user action in the converter window, opened over a pattern by its
// "Import" (every rebuild of the window writes the conversion into the pattern), with the note
// grid loaded at an eighth, a quarter, a half and the whole of the count bound: "Select all",
// "Reset", a click on a group button (another group to convert), Ctrl+V pasting a note's
// settings into another, a click on a note in the piano roll, and a new load of the file. Timed:
// the action and the message loop until every message it posted (and those posted in turn) was
// delivered and the window rebuilt, in CPU time of the message thread (cpuMs), with the messages
// the converter model's listeners got (messages). Goal: under 100 ms at the bound.

#include "CpuTime.h"
#include "PeakMemory.h"
#include "RunLength.h"
#include "app/MidiConverterModel.h"
#include "app/MidiConverterViewHost.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "editing/MidiConverterComponent.h"
#include "editing/MidiEditorComponent.h"
#include "tests/support/FakeUserDialogs.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestMidi.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <optional>
#include <vector>

namespace
{
    constexpr int countBound = MidiConverterModel::maxNumberOfNotes;
    constexpr juce::int64 byteBound = MidiConverterModel::maxMidiFileBytes;

    /** The piano roll's size in the plug-in window of 1100 x 660: the converter covers the window
        and gives the piano roll all but its margins and its row of buttons. */
    constexpr int pianoRollWidth = 1080, pianoRollHeight = 580;

    juce::File writeFile(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
        file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    }

    /** Loads `file` into a new converter each iteration, as a user opens a file in a new window's
        converter; the converter's deletion is not counted. */
    void measureLoad(benchmark::State& state, const juce::File& file)
    {
        testing_support::FakeUserDialogs dialogs;
        double cpu = 0.0, peakAbove = 0.0;
        int runs = 0, notes = 0;
        for (auto _ : state)
        {
            auto converter = std::make_unique<MidiConverterModel>(nullptr);
            const peak_memory::Above memory;
            const auto start = cpu_time::processSeconds();
            converter->loadMidiFile(file);
            cpu += cpu_time::processSeconds() - start;
            ++runs;
            peakAbove = juce::jmax(peakAbove, memory.megabytes());
            notes = converter->notes.size();
            state.PauseTiming();
            converter.reset();
            testing_support::pumpPendingMessages();
            state.ResumeTiming();
        }
        state.counters["cpuMs"] = runs > 0 ? 1000.0 * cpu / runs : 0.0;
        state.counters["peakAboveMB"] = peakAbove;
        state.counters["fileKB"] = (double) file.getSize() / 1024.0;
        state.counters["notes"] = notes;
        state.counters["refused"] = dialogs.notices.empty() ? 0 : 1;
        file.deleteFile();
    }
}

static void BM_ConverterLoadNoteGrid(benchmark::State& state)
{
    const int notes = (int) (state.range(0) == 9 ? countBound + 1 : countBound * state.range(0) / 8);
    measureLoad(state, writeFile("grid.mid", testing_support::noteGridMidiFile(notes)));
}
BENCHMARK(BM_ConverterLoadNoteGrid)
    ->ArgsProduct({run_length::once() ? std::vector<std::int64_t>{8, 9} : std::vector<std::int64_t>{1, 2, 4, 8, 9}})
    ->Iterations(run_length::fixedIterations(5))
    ->Unit(benchmark::kMillisecond);

namespace
{
    /** The files of the byte bound's benchmark, in the order of its second argument. */
    enum class ByteBoundFile
    {
        noteFlood,
        paddedNoteGrid,
        notesInLaterTrack
    };

    juce::MemoryBlock byteBoundFile(ByteBoundFile shape, size_t bytes)
    {
        using namespace testing_support;
        switch (shape)
        {
            case ByteBoundFile::noteFlood: return noteOnFloodMidiFile(bytes);
            case ByteBoundFile::paddedNoteGrid:
            {
                const auto notesOnly = noteGridMidiFile(countBound).getSize();
                return noteGridMidiFile(countBound, bytes > notesOnly ? bytes - notesOnly : 0);
            }
            case ByteBoundFile::notesInLaterTrack:
            {
                // The converter takes the notes of the first track that has any; a later track's
                // notes only count for the file's length.
                const auto firstTrack = noteGridTrack(1);
                const auto notes = (bytes - 2 * midiFileFrameBytes - firstTrack.getSize()) / 3;
                return midiFileOfTrackBodies({firstTrack, noteOnFloodTrack(notes)}, 96);
            }
        }
        return {};
    }
}

// Arguments: eighths of the byte bound, the file (ByteBoundFile).
static void BM_ConverterLoadAtByteBound(benchmark::State& state)
{
    const auto bytes = (size_t) (byteBound * state.range(0) / 8);
    measureLoad(state, writeFile("bytes.mid", byteBoundFile((ByteBoundFile) state.range(1), bytes)));
}
BENCHMARK(BM_ConverterLoadAtByteBound)
    ->ArgsProduct({run_length::eighthsOfTheBound(), {0, 1, 2}})
    ->Iterations(run_length::fixedIterations(3))
    ->Unit(benchmark::kMillisecond);

namespace
{
    /** One paint of `pianoRoll` at its size, counted, after one that is not: the first paint of
        a process loads the fonts. */
    void measurePaint(benchmark::State& state, MidiEditorComponent& pianoRoll)
    {
        juce::Image image(juce::Image::ARGB, pianoRoll.getWidth(), pianoRoll.getHeight(), true);
        {
            juce::Graphics g(image);
            pianoRoll.paintEntireComponent(g, true);
        }
        double cpu = 0.0, peakAbove = 0.0;
        int runs = 0;
        for (auto _ : state)
        {
            const peak_memory::Above memory;
            const auto start = cpu_time::processSeconds();
            {
                juce::Graphics g(image);
                pianoRoll.paintEntireComponent(g, true);
            }
            cpu += cpu_time::processSeconds() - start;
            ++runs;
            peakAbove = juce::jmax(peakAbove, memory.megabytes());
        }
        state.counters["cpuMs"] = runs > 0 ? 1000.0 * cpu / runs : 0.0;
        state.counters["peakAboveMB"] = peakAbove;
    }
}

static void BM_PianoRollPaint(benchmark::State& state)
{
    testing_support::FakeUserDialogs dialogs;
    const int notes = (int) (countBound * state.range(0) / 8);
    MidiConverterModel converter(nullptr);
    converter.loadMidiFile(writeFile("paint.mid", testing_support::noteGridMidiFile(notes)));
    if (converter.notes.size() != notes)
        state.SkipWithError("the file was not loaded whole");
    converter.selectAllNotes();
    converter.setCurrentlySelectedNote(converter.notes.getLast());
    MidiEditorComponent pianoRoll(&converter);
    pianoRoll.takeValuesFromModel();
    pianoRoll.setBounds(0, 0, pianoRollWidth, pianoRollHeight);
    measurePaint(state, pianoRoll);
    if (notes > 0 && converter.notes.getFirst()->hitArea[0] < 0)
        state.SkipWithError("the notes were not drawn");
    state.counters["notes"] = converter.notes.size();
    testing_support::pumpPendingMessages();
}
BENCHMARK(BM_PianoRollPaint)
    ->ArgsProduct({run_length::eighthsOfTheBound()})
    ->Iterations(run_length::fixedIterations(10, 2))
    ->Unit(benchmark::kMillisecond);

static void BM_PianoRollPaintLongFile(benchmark::State& state)
{
    // One note, and a last note-off as late as a file the converter takes may have it.
    testing_support::FakeUserDialogs dialogs;
    // A bar short of the bound at its whole: the last bar's end must lie within it.
    const int lastTick = (int) (MidiConverterModel::maxFileLengthInTicks * state.range(0) / 8) - 384;
    MidiConverterModel converter(nullptr);
    converter.loadMidiFile(writeFile(
        "long.mid",
        testing_support::rawMidiFile({{{0, {0x90, 60, 100}}, {24, {0x80, 60, 0}}, {lastTick, {0x80, 61, 0}}}})));
    if (converter.notes.size() != 1)
        state.SkipWithError("the file was not loaded");
    converter.selectAllNotes();
    MidiEditorComponent pianoRoll(&converter);
    pianoRoll.takeValuesFromModel();
    pianoRoll.setBounds(0, 0, pianoRollWidth, pianoRollHeight);
    measurePaint(state, pianoRoll);
    state.counters["bars"] = converter.numberOfBars;
    testing_support::pumpPendingMessages();
}
BENCHMARK(BM_PianoRollPaintLongFile)
    ->ArgsProduct({run_length::eighthsOfTheBound()})
    ->Iterations(run_length::fixedIterations(10, 2))
    ->Unit(benchmark::kMillisecond);

namespace
{
    /** The converter window as a pattern row's "Import" opens it over the plug-in window. */
    struct ConverterOverlay : juce::Component, MidiConverterViewHost
    {
        explicit ConverterOverlay(PluginModel& model) : window(&model, 1)
        {
            addChildComponent(window);
            setSize(1100, 660);
            window.setBounds(getLocalBounds());
        }
        void showMidiConverterView() override { window.setVisible(true); }
        MidiConverterComponent window;
    };

    /** The actions of BM_ConverterAction, in the order of its second argument. */
    enum class ConverterAction
    {
        selectAll,
        reset,
        groupChange,
        paste,
        noteClick,
        load
    };

    /** A plug-in model whose converter holds the note grid of `notes` notes, its window open over
        the page's second pattern, the piano roll painted once (its clicks hit what it drew). */
    struct ConverterActionSetup
    {
        explicit ConverterActionSetup(int notes)
        {
            model.editor = &overlay;
            file = writeFile("actions.mid", testing_support::noteGridMidiFile(notes));
            converter.loadMidiFile(file);
            pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[1]);
            reference = model.getPatternModelForId(model.getPage(0)->patternIDs[2]);
            model.showMidiConverterComponent(pattern);
            auto& pianoRoll = overlay.window.pianoRoll;
            pianoRoll.takeValuesFromModel();
            pianoRoll.createComponentSnapshot(pianoRoll.getLocalBounds());
            testing_support::pumpUntilQuiet(delivered);
        }
        ~ConverterActionSetup()
        {
            testing_support::pumpPendingMessages();
            model.editor = nullptr;
            file.deleteFile();
        }

        /** Every note in `group` with the trigger value `trigger`, without a message: the state an
            action starts from. */
        void putAllNotes(int group, int trigger)
        {
            for (auto* note : converter.notes)
            {
                note->groupId = group;
                note->triggerValue = trigger;
            }
        }

        /** Whether the pattern shows the conversion of the model as it is now. */
        bool patternShowsTheConversion()
        {
            reference->setFromPatternString(converter.getPatternStringForGroupId(converter.currentGroupId));
            return pattern->getPatternString() == reference->getPatternString();
        }

        testing_support::FakeUserDialogs dialogs;
        PluginModel model;
        MidiConverterModel& converter = *dynamic_cast<MidiConverterModel*>(model.midiConverterModel.get());
        ConverterOverlay overlay{model};
        testing_support::MessageRecorder delivered{converter};
        juce::File file;
        PatternModel* pattern = nullptr;
        PatternModel* reference = nullptr;
    };
}

// Arguments: eighths of the count bound, the action (ConverterAction).
static void BM_ConverterAction(benchmark::State& state)
{
    const int notes = (int) (countBound * state.range(0) / 8);
    const auto action = (ConverterAction) state.range(1);
    ConverterActionSetup setup(notes);
    auto& converter = setup.converter;
    auto& window = setup.overlay.window;
    if (converter.notes.size() != notes || !window.isVisible() || setup.reference == nullptr)
    {
        state.SkipWithError("the file was not loaded or the window is not open");
        return;
    }

    double cpu = 0.0;
    int runs = 0, messages = 0, wrong = 0;
    for (auto _ : state)
    {
        // The state each action starts from, with nothing left in the queue.
        state.PauseTiming();
        const int round = runs;
        // A note of its own for each round, spread over the file.
        auto* target = converter.notes[(round * 997 + 131) % notes];
        switch (action)
        {
            case ConverterAction::selectAll: setup.putAllNotes(MidiConverterNoteModel::noGroup, 0); break;
            case ConverterAction::reset: setup.putAllNotes(0, 1); break;
            case ConverterAction::groupChange:
                // Half the notes in each of the two groups that the clicks switch between.
                for (int i = 0; i < notes; ++i)
                    converter.notes[i]->groupId = i % 2;
                break;
            case ConverterAction::paste:
                setup.putAllNotes(0, 0);
                converter.notes[0]->triggerValue = 3;
                converter.copyNoteData(converter.notes[0]);
                converter.setCurrentlySelectedNote(target);
                break;
            case ConverterAction::noteClick:
                setup.putAllNotes(0, 0);
                target->groupId = MidiConverterNoteModel::noGroup;
                break;
            case ConverterAction::load: break;
        }
        testing_support::pumpUntilQuiet(setup.delivered);
        state.ResumeTiming();

        const auto start = cpu_time::threadSeconds();
        switch (action)
        {
            case ConverterAction::selectAll: window.selectAllButton.onClick(); break;
            case ConverterAction::reset: window.resetGroupsButton.onClick(); break;
            case ConverterAction::groupChange: window.groupButtons[round % 2 == 0 ? 1 : 0]->onClick(); break;
            case ConverterAction::paste:
                // Ctrl+V as a window delivers it: key code 'v', text character 22.
                window.pianoRoll.keyPressed(juce::KeyPress('v', juce::ModifierKeys::ctrlModifier, 22));
                break;
            case ConverterAction::noteClick:
            {
                const auto* area = target->hitArea;
                window.pianoRoll.mouseDown(
                    testing_support::mouseEventAt(window.pianoRoll, area[0], (area[1] + area[3]) / 2));
                break;
            }
            case ConverterAction::load: converter.loadMidiFile(setup.file); break;
        }
        messages += testing_support::pumpUntilQuiet(setup.delivered);
        cpu += cpu_time::threadSeconds() - start;
        ++runs;

        state.PauseTiming();
        if (!setup.patternShowsTheConversion() ||
            (action == ConverterAction::noteClick && target->groupId != converter.currentGroupId))
            ++wrong;
        state.ResumeTiming();
    }
    if (wrong > 0)
        state.SkipWithError("the pattern does not show the conversion after the action");
    state.counters["cpuMs"] = runs > 0 ? 1000.0 * cpu / runs : 0.0;
    state.counters["messages"] = runs > 0 ? (double) messages / runs : 0.0;
    state.counters["notes"] = notes;
}
BENCHMARK(BM_ConverterAction)
    ->ArgsProduct({run_length::eighthsOfTheBound(), {0, 1, 2, 3, 4, 5}})
    ->Iterations(run_length::fixedIterations(3))
    ->Unit(benchmark::kMillisecond);
