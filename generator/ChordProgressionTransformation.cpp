// Deriving the transformed chord progression from the original one: every chord gets a bass of
// its own, the basses are placed around the target bass note and the chords voiced close above.

#include "core/MidiTools.h"
#include "core/PageModel.h"
#include "generator/BuiltInBassPage.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorModel.h"

#include <cmath>
#include <map>
#include <set>

namespace
{
    // The top MIDI note number, used both as the upper bound for placed notes and, in withNote, as
    // a seven-bit mask.
    constexpr int highestNote = 127;

    /** The note of `pitchClassBase`'s octave neighbours nearest to `target`; an earlier option
        wins ties. */
    int nearestOf(int candidate, int target)
    {
        // The order is candidate, then up an octave, then down, and only a strictly closer option
        // replaces the best. For example, candidate 40 and target 47 give 52 (distance 5 beats 7),
        // while target 46 keeps 40 because 52 only ties.
        int best = candidate;
        for (int option : {candidate + 12, candidate - 12})
            if (std::abs(option - target) < std::abs(best - target))
                best = option;
        return best;
    }

    int floorDivide(int a, int b)
    {
        // Rounds toward minus infinity, unlike integer division. For example, -19 / 12 gives -2
        // here instead of -1.
        return (int) std::floor((double) a / (double) b);
    }

    /** Distinct note-on numbers above velocity 0 per whole tick, in order of appearance. */
    std::map<int, juce::Array<int>> notesPerTick(const juce::MidiMessageSequence& sequence)
    {
        // Keyed by the truncated tick, so the map walks chords in time order. Note-ons with
        // velocity 0 are not counted, and a repeated note number at a tick is kept once.
        std::map<int, juce::Array<int>> chords;
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn())
                chords[(int) holder->message.getTimeStamp()].addIfNotAlreadyThere(holder->message.getNoteNumber());
        return chords;
    }

    juce::MidiMessage withNote(const juce::MidiMessage& message, int note)
    {
        // The copy keeps the channel, velocity and timestamp; only the note number changes.
        auto copy = message;
        copy.setNoteNumber(note & highestNote);
        return copy;
    }
}

std::optional<juce::MidiMessageSequence>
ChordProgressionModel::renderDedicatedBass(const juce::MidiMessageSequence& chords)
{
    // Gives nullopt without a generator or scratch page, or when the render fails. Gives an empty
    // sequence when the rendered file has no tracks; otherwise track 0.
    if (generatorModel == nullptr || generatorModel->pageScriptScratchPage == nullptr)
        return std::nullopt;
    auto& generator = *generatorModel;
    auto& host = generator.host;

    // One render through the engine at a time: a background pass stops first.
    generator.stopRendering();
    const std::lock_guard<std::mutex> lock(generator.renderLock);

    PatchModel patch(pluginModel, &generator);
    patch.setModelFromScript("simple: " + BuiltInBassPage::buildContainer(*generator.pageScriptScratchPage));

    // Every prepared page that exists gets octave shift 0, the default swing and swing grid and a
    // fresh scale while no transformer is set. The bass transformer is set only afterwards.
    host.setInstanceTransformer({});
    for (int index = 0; index < PatchModel::maxPreparedPages; ++index)
    {
        if (auto* page = host.getPage(index))
        {
            page->setOctaveShift(0);
            page->setSwing(PageModel::defaultSwing);
            page->setSwingType(PageModel::defaultSwingType);
            page->scaleModel.init();
        }
    }
    host.setInstanceTransformer(bassRenderTransformer);

    const auto rendered = generator.renderPatch(&patch, midiFile, chords, generator.takeRenderSettings());
    if (!rendered)
        return std::nullopt;

    const auto& file = rendered->file;
    if (file.getNumTracks() == 0)
        return juce::MidiMessageSequence();
    return juce::MidiMessageSequence(*file.getTrack(0));
}

void ChordProgressionModel::transformOriginalWithPotentialMovements()
{
    // Each call starts again from the original file, so shifts from earlier calls never build up.
    adjustmentNotices.clear();
    midiFile = originalMidiFile;
    midiFileSequence = originalMidiFileSequence;

    // Raise by whole octaves as far as the highest note allows.
    int shift = 1000;
    for (const auto* holder : midiFileSequence)
        if (holder->message.isNoteOnOrOff())
            shift = std::min(shift, 12 * ((highestNote - holder->message.getNoteNumber()) / 12));
    if (shift != 1000)
    {
        juce::MidiMessageSequence raised;
        for (const auto* holder : midiFileSequence)
            raised.addEvent(holder->message.isNoteOnOrOff()
                                ? withNote(holder->message, holder->message.getNoteNumber() + shift)
                                : holder->message);
        // The rebuilt sequence has new holders, so the note-on and note-off links must be rebuilt.
        MidiTools::updateMatchedPairs(raised);
        midiFileSequence = raised;
    }

    int chordCount = 0;
    int separateBass = 0;
    int averageBass = 0;
    MidiTools::getChordProgressionStatistics(midiFileSequence, chordCount, separateBass, averageBass);

    // No chord has its own bass, so a bass is rendered for the whole progression. If that fails,
    // the raised sequence stays and no notice is added.
    if (separateBass == 0 && chordCount > 0)
    {
        if (auto bass = renderDedicatedBass(midiFileSequence))
        {
            midiFileSequence = *bass;
            adjustmentNotices.add(dedicatedBassNotice);
        }
    }
    else if (separateBass != chordCount)
    {
        // Only some chords have their own bass; the others get an added bass note below them.
        juce::MidiMessageSequence source(midiFileSequence);
        MidiTools::updateMatchedPairs(source);
        // averageBass rounded down to its octave, for example 45 gives 36.
        const int octaveBase = (averageBass / 12) * 12;
        std::map<int, int> bassForTick;
        for (auto& [tick, notes] : notesPerTick(source))
        {
            notes.sort();
            const bool hasOwnBass = notes.size() >= MidiTools::minNotesForSeparatedBass &&
                                    notes[1] - notes[0] >= MidiTools::minSeparatedBassGap;
            if (hasOwnBass)
                continue;
            const int lowest = notes[0];
            // For example, lowest note 64 with averageBass 45 tries 4 + 36 = 40. Then 52 (distance
            // 7) and 28 lose to 40 (distance 5), so 40 is added under the chord. If the choice
            // equals the lowest note, nothing is added.
            const int choice = nearestOf((lowest % 12) + octaveBase, averageBass);
            if (choice != lowest)
                bassForTick[tick] = juce::jlimit(0, highestNote, choice);
        }

        juce::MidiMessageSequence rebuilt;
        // Makes sure each tick gets a single added bass. It copies the first note-on at that tick
        // that has a note-off, which gives the bass its timing and velocity.
        std::set<int> done;
        bool added = false;
        for (int i = 0; i < source.getNumEvents(); ++i)
        {
            const auto* holder = source.getEventPointer(i);
            const auto& message = holder->message;
            const int tick = (int) message.getTimeStamp();
            if (message.isNoteOn() && holder->noteOffObject != nullptr && done.count(tick) == 0)
            {
                if (const auto found = bassForTick.find(tick); found != bassForTick.end())
                {
                    rebuilt.addEvent(withNote(message, found->second));
                    rebuilt.addEvent(withNote(holder->noteOffObject->message, found->second));
                    done.insert(tick);
                    added = true;
                }
            }
            // The original note is always kept, whether or not a bass was added before it.
            rebuilt.addEvent(message);
        }
        MidiTools::updateMatchedPairs(rebuilt);
        midiFileSequence = rebuilt;
        if (added)
            adjustmentNotices.add(someBassNotice);
    }

    // Bass placement around the target bass note.
    {
        juce::MidiMessageSequence source(midiFileSequence);
        MidiTools::updateMatchedPairs(source);
        const auto chords = notesPerTick(source);
        std::map<int, int> lowestForTick;
        int minBass = 1000;
        int maxBass = -1000;
        int sum = 0;
        for (const auto& [tick, notes] : chords)
        {
            int lowest = highestNote;
            for (int note : notes)
                lowest = std::min(lowest, note);
            lowestForTick[tick] = lowest;
            minBass = std::min(minBass, lowest);
            maxBass = std::max(maxBass, lowest);
            sum += lowest;
        }
        // With no chords the average is the target itself, so the shift below comes out 0.
        const int average = chords.empty() ? targetBassNote : sum / (int) chords.size();
        // For example, average 60 and target 40 try 0 + 36 = 36 (distance 4), which beats 48 and
        // 24, so bassShift is -24.
        const int best = nearestOf((average % 12) + (targetBassNote / 12) * 12, targetBassNote);

        int bassShift = best - average;
        if (minBass + bassShift < 1)
            bassShift = 12 * floorDivide(11 - minBass, 12);
        if (source.getNumEvents() > 0 && maxBass + bassShift > highestNote)
            bassShift -= 12 * ((maxBass + bassShift - highestNote + 11) / 12);

        juce::MidiMessageSequence rebuilt;
        // Note-offs already written with their moved note-on are skipped when the loop reaches
        // them.
        std::set<const juce::MidiMessageSequence::MidiEventHolder*> movedNoteOffs;
        for (int i = 0; i < source.getNumEvents(); ++i)
        {
            const auto* holder = source.getEventPointer(i);
            const auto& message = holder->message;
            if (movedNoteOffs.count(holder) > 0)
                continue;
            if (message.isNoteOn())
            {
                const auto found = lowestForTick.find((int) message.getTimeStamp());
                // Any note-on whose number equals the tick's lowest note is moved, together with
                // its note-off.
                if (found != lowestForTick.end() && found->second == message.getNoteNumber())
                {
                    const int moved = juce::jlimit(0, highestNote, message.getNoteNumber() + bassShift);
                    rebuilt.addEvent(withNote(message, moved));
                    if (holder->noteOffObject != nullptr)
                    {
                        rebuilt.addEvent(withNote(holder->noteOffObject->message, moved));
                        movedNoteOffs.insert(holder->noteOffObject);
                    }
                    continue;
                }
            }
            rebuilt.addEvent(message);
        }
        MidiTools::updateMatchedPairs(rebuilt);
        midiFileSequence = rebuilt;
    }

    midiFileSequence = MidiTools::moveBassAndRestCloseToEachOther(midiFileSequence);

    midiFile.clear();
    // The file gets a single track at ticksPerQuarter, with pairs matched before it is added; it
    // is then played and listeners are told.
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    MidiTools::updateMatchedPairs(midiFileSequence);
    midiFile.addTrack(midiFileSequence);
    playTransformedProgression();
    sendMessage(updateMessage);
}
