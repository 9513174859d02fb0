// The shipped patch library: the generator script compiled from resources/library/ and embedded
// in the product. Lint over the script text and the library read from it, and renders of the
// whole library over the factory chord progressions and over a 3/4 import.

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/InputTransformer.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorScriptReader.h"
#include "generator/PatchModel.h"
#include "generator/PatchPageModel.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "host/PentaroAudioProcessor.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"
#include "support/MessagePump.h"
#include "support/PlayingTransport.h"
#include "support/RealPreviewSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace
{
    const juce::String scriptResourceName = "extraDataLarkmoor_txt";
    const juce::String containerStart = "odxs";
    const juce::String containerEnd = "odxe";
    constexpr int minimumPatches = 384;
    constexpr int minimumSections = 50;
    constexpr int minimumPatchesPerClusterTag = 3;
    const juce::String distinctnessProgression = "4 bars Minor downwards 01";
    // One chord held for two bars: a long patch can only develop by itself over it.
    const juce::String heldChordProgression = "2 bars Minor one chord 01";
    // Its files held the most unpaired note events; the export pass runs over it.
    const juce::String exportProgression = "8 bars Minor movement 01";
    // The progression the preview levels are measured over.
    const juce::String levelProgression = "4 bars Minor pop 01";

    juce::String shippedScript()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(scriptResourceName.toRawUTF8(), size);
        return data != nullptr ? juce::String(data, (size_t) size) : juce::String();
    }

    /** Every page container of the script text, in script order. */
    juce::StringArray containersOf(const juce::String& script)
    {
        juce::StringArray containers;
        int from = 0;
        for (;;)
        {
            const int start = script.indexOf(from, containerStart);
            if (start < 0)
                break;
            const int end = script.indexOf(start, containerEnd);
            if (end < 0)
            {
                containers.add(script.substring(start));
                break;
            }
            containers.add(script.substring(start, end + containerEnd.length()));
            from = end + containerEnd.length();
        }
        return containers;
    }

    /** The name of the section a spawned patch came from: its name without the " 002" count. */
    juce::String sectionNameOf(const juce::String& patchName)
    {
        const auto last = patchName.fromLastOccurrenceOf(" ", false, false);
        if (last.length() >= 3 && last.containsOnly("0123456789") && patchName.contains(" "))
            return patchName.upToLastOccurrenceOf(" ", false, false);
        return patchName;
    }

    /** The note events of a rendered file as text: what a listener hears, without the names. */
    juce::String notesOf(const juce::MidiFile& file, int* noteOnCount = nullptr, std::set<int>* pitchClasses = nullptr)
    {
        juce::String text;
        int count = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* event : *file.getTrack(t))
            {
                const auto& m = event->message;
                if (!m.isNoteOnOrOff())
                    continue;
                text << (int) m.getTimeStamp() << (m.isNoteOn() ? "+" : "-") << m.getNoteNumber() << ":"
                     << (int) m.getVelocity() << " ";
                if (m.isNoteOn())
                {
                    ++count;
                    if (pitchClasses != nullptr)
                        pitchClasses->insert(m.getNoteNumber() % 12);
                }
            }
        if (noteOnCount != nullptr)
            *noteOnCount = count;
        return text;
    }

    /** One sounding note of a render, in ticks. */
    struct Note
    {
        int start = 0, end = 0, pitch = 0, velocity = 0;
    };

    /** What a listener hears in one render: its notes, and how many note events did not pair. */
    struct Render
    {
        std::vector<Note> notes;
        int offsWithoutOn = 0;    // a note-off while its pitch was not sounding
        int onsWhileSounding = 0; // a note-on of a pitch already sounding on its channel
        juce::String text;        // every note event, time, pitch and velocity
        juce::String content;     // pitches and onsets only
    };

    Render analyse(const juce::MidiFile& file)
    {
        Render render;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            std::map<int, std::vector<Note>> open; // by channel * 128 + pitch
            for (const auto* event : *file.getTrack(t))
            {
                const auto& m = event->message;
                if (!m.isNoteOnOrOff())
                    continue;
                const int time = (int) m.getTimeStamp();
                const int key = m.getChannel() * 128 + m.getNoteNumber();
                render.text << time << (m.isNoteOn() ? "+" : "-") << m.getNoteNumber() << ":" << (int) m.getVelocity()
                            << " ";
                auto& sounding = open[key];
                if (m.isNoteOn())
                {
                    render.onsWhileSounding += sounding.empty() ? 0 : 1;
                    sounding.push_back({time, time, m.getNoteNumber(), (int) m.getVelocity()});
                    continue;
                }
                if (sounding.empty())
                {
                    ++render.offsWithoutOn;
                    continue;
                }
                auto note = sounding.front();
                sounding.erase(sounding.begin());
                note.end = time;
                render.notes.push_back(note);
            }
        }
        std::sort(render.notes.begin(), render.notes.end(),
                  [](const Note& a, const Note& b) { return std::tie(a.start, a.pitch) < std::tie(b.start, b.pitch); });
        for (const auto& note : render.notes)
            render.content << note.start << ":" << note.pitch << " ";
        return render;
    }

    /** A chord of the progression: its span in ticks and its pitches. */
    struct Chord
    {
        int start = 0, end = 0;
        std::set<int> pitches;
    };

    /** The chords of a progression (the model's sequence), each lasting to the next one. */
    std::vector<Chord> chordsOf(const juce::MidiMessageSequence& sequence, int length)
    {
        std::map<int, std::set<int>> byStart;
        for (const auto* event : sequence)
            if (event->message.isNoteOn())
                byStart[(int) event->message.getTimeStamp()].insert(event->message.getNoteNumber());
        std::vector<Chord> chords;
        for (const auto& [start, pitches] : byStart)
        {
            if (!chords.empty())
                chords.back().end = start;
            chords.push_back({start, length, pitches});
        }
        return chords;
    }

    /** The chord sounding at a tick of a render that repeats the progression as often as needed. */
    const Chord* chordAt(const std::vector<Chord>& chords, int length, int tick)
    {
        const int inLoop = length > 0 ? tick % length : tick;
        for (const auto& chord : chords)
            if (inLoop >= chord.start && inLoop < chord.end)
                return &chord;
        return nullptr;
    }

    bool hasWord(const juce::String& text, const juce::String& word)
    {
        juce::StringArray words;
        words.addTokens(text, " ", {});
        return words.contains(word);
    }

    /** How a melody line sits on the harmony: its notes on the strong beats and how many of them
        are tones of the chord sounding there; its other notes and how many of them pass outside
        the chord; and how many of its intervals are steps. */
    struct MelodyFigures
    {
        int strongBeatNotes = 0, chordTones = 0;
        int otherNotes = 0, passingNotes = 0;
        int intervals = 0, steps = 0;

        bool mostlyOffTheHarmony() const { return chordTones * 2 < strongBeatNotes; }
        bool onTheHarmony() const { return chordTones * 10 >= strongBeatNotes * 7; }
        /** Some notes between the strong beats lie outside the chord: the line moves by the scale. */
        bool passesByTheScale() const { return passingNotes * 10 >= otherNotes; }
        juce::String text() const
        {
            return "chord tones on strong beats " + juce::String(chordTones) + "/" + juce::String(strongBeatNotes) +
                   ", passing notes " + juce::String(passingNotes) + "/" + juce::String(otherNotes) + ", steps " +
                   juce::String(steps) + "/" + juce::String(intervals);
        }
        void add(const MelodyFigures& other)
        {
            strongBeatNotes += other.strongBeatNotes;
            chordTones += other.chordTones;
            otherNotes += other.otherNotes;
            passingNotes += other.passingNotes;
            intervals += other.intervals;
            steps += other.steps;
        }
    };

    /** The goals a musician hears, counted over the renders of one progression. */
    struct ProgressionFigures
    {
        int patches = 0, uniqueContent = 0, manyVelocities = 0, varyingRhythm = 0;
        MelodyFigures melodyLines;
        int highestBass = 0;
        juce::StringArray unbalancedRenders, identicalRenders, outOfRange, melodiesBelowTheChords, blockStrums,
            wrongNames, padsThatHold, lowPads;
        /** Melody lines with fewer than half their strong-beat notes on chord tones. */
        juce::StringArray melodiesOffTheHarmony;
        /** The groups of patches that play the same notes at the same times. */
        std::vector<juce::StringArray> sameContent;
    };

    bool isBass(const PatchModel& patch)
    {
        return patch.tags.contains("bass") && !patch.tags.contains("chords");
    }

    /** The range every patch keeps to, from a bass guitar's low E up; basses, octave figures and
        approach notes included, stay at or below middle C. */
    constexpr int lowestNote = 28;
    constexpr int highestNote = 96;
    constexpr int highestBassNote = 60;
    /** A pad's voices above its lowest stay at or above this note, out of the bass's mud. */
    constexpr int lowestPadUpperVoice = 48;

    /** A figure of three beats, or of six, nine, ...: a 3/4 bar or several. */
    bool isThreeBeat(const PatchModel& patch)
    {
        return patch.getNumberOfBeats() % 3 == 0 && patch.getNumberOfBeats() % 4 != 0;
    }

    bool isPad(const PatchModel& patch)
    {
        return patch.tags.contains("pad");
    }

    /** The pitches sounding at a tick. */
    std::set<int> soundingAt(const std::vector<Note>& notes, int tick)
    {
        std::set<int> pitches;
        for (const auto& note : notes)
            if (note.start <= tick && tick < note.end)
                pitches.insert(note.pitch);
        return pitches;
    }

    std::set<int> pitchClassesOf(const std::set<int>& pitches)
    {
        std::set<int> classes;
        for (int pitch : pitches)
            classes.insert(pitch % 12);
        return classes;
    }

    /** Where a pad does not follow the harmony: halfway through each chord of every repetition of
        the progression, the pitches it sounds; at a change to a chord of other pitch classes,
        the pad's pitches change too, and its voices above the lowest keep out of the bass
        register. Adds the first fault of each kind to the lists. */
    void checkPad(const PatchModel& patch, const std::vector<Note>& notes, const std::vector<Chord>& chords, int length,
                  juce::StringArray& padsThatHold, juce::StringArray& lowPads)
    {
        int lastEnd = 0;
        for (const auto& note : notes)
            lastEnd = juce::jmax(lastEnd, note.end);
        std::set<int> previousChord, previousPad;
        bool held = false, low = false;
        for (int loop = 0; length > 0 && loop * length < lastEnd; ++loop)
            for (const auto& chord : chords)
            {
                const int middle = loop * length + (chord.start + chord.end) / 2;
                const auto pad = soundingAt(notes, middle);
                const auto chordClasses = pitchClassesOf(chord.pitches);
                if (pad.empty())
                {
                    previousPad.clear();
                    continue;
                }
                if (!held && !previousPad.empty() && chordClasses != previousChord && pad == previousPad)
                {
                    held = true;
                    padsThatHold.add(patch.name + " at " + juce::String(middle));
                }
                if (!low && pad.size() > 1 && *std::next(pad.begin()) < lowestPadUpperVoice)
                {
                    low = true;
                    lowPads.add(patch.name + " plays " + juce::String(*std::next(pad.begin())) + " at " +
                                juce::String(middle));
                }
                previousChord = chordClasses;
                previousPad = pad;
            }
    }

    /** A note sounding this far into a chord that lacks its pitch class is heard holding the old
        chord: an eighth of a beat. */
    constexpr int lateTicks = 96 / 8;

    /** Where notes hold the old chord into a new one. */
    struct LateNotes
    {
        juce::StringArray patches;       // each patch that does, with its first such note
        std::vector<double> overhangsMs; // how long each such note sounds after its change
    };

    /** Drones and pedal tones hold their note through the changes by design. */
    bool holdsThroughChanges(const PatchModel& patch)
    {
        return hasWord(patch.name, "drone") || hasWord(patch.name, "pedal");
    }

    /** The notes, over every repetition of the progression, that were struck before a chord
        change and still sound more than an eighth of a beat into a chord without their pitch
        class. A player lets go of the old chord at the change, or anticipates the new one. */
    LateNotes notesLateIntoChanges(const juce::OwnedArray<PatchModel>& patches, const std::vector<Chord>& chords,
                                   int length, double bpm)
    {
        LateNotes late;
        const double msPerTick = 60000.0 / (bpm * 96.0);
        for (auto* patch : patches)
        {
            if (holdsThroughChanges(*patch) || length <= 0)
                continue;
            bool listed = false;
            for (const auto& note : analyse(patch->getMidiFile()).notes)
            {
                int lateChange = -1;
                for (int loop = note.start / length * length; lateChange < 0 && loop < note.end; loop += length)
                    for (const auto& chord : chords)
                    {
                        const int change = loop + chord.start;
                        if (change > note.start && note.end - change > lateTicks &&
                            pitchClassesOf(chord.pitches).count(note.pitch % 12) == 0)
                        {
                            lateChange = change;
                            break;
                        }
                    }
                if (lateChange < 0)
                    continue;
                late.overhangsMs.push_back((note.end - lateChange) * msPerTick);
                if (!listed)
                    late.patches.add(patch->name + " holds " + juce::String(note.pitch) + " from " +
                                     juce::String(note.start) + " to " + juce::String(note.end));
                listed = true;
            }
        }
        std::sort(late.overhangsMs.begin(), late.overhangsMs.end());
        return late;
    }

    /** Prints the late notes of a progression and checks that at most one patch in fifty holds
        the old chord into a new one. */
    void expectChangesOnTime(const juce::String& progression, const juce::OwnedArray<PatchModel>& patches,
                             const std::vector<Chord>& chords, int length, double bpm)
    {
        const auto late = notesLateIntoChanges(patches, chords, length, bpm);
        const auto percentile = [&late](size_t percent)
        {
            const auto& overhangs = late.overhangsMs;
            return overhangs.empty() ? 0 : juce::roundToInt(overhangs[(overhangs.size() - 1) * percent / 100]);
        };
        std::cout << progression << ": " << late.patches.size() << " patches hold " << late.overhangsMs.size()
                  << " notes into a new chord, median " << percentile(50) << " ms, 90 % " << percentile(90) << " ms\n";
        EXPECT_LE(late.patches.size() * 50, patches.size()) << progression << ": " << late.patches.joinIntoString(", ");
    }

    /** The library as its patterns play by themselves: the script with every page's chord-change
        code taken out, so that a change does nothing to the notes sounding across it. Rendered
        with the same seeds as the shipped library, it shows where a pattern holds across a change
        and where it rests. */
    juce::String scriptWithoutChordChangeCodes(const juce::String& script)
    {
        juce::String result;
        int from = 0;
        for (;;)
        {
            const int start = script.indexOf(from, containerStart);
            const int end = start < 0 ? -1 : script.indexOf(start, containerEnd);
            if (end < 0)
                break;
            result << script.substring(from, start);
            const auto container = script.substring(start, end + containerEnd.length()).removeCharacters(" \t");
            const auto typeId = LoadSave::getTypeIdFromDatastring(container);
            auto xml = juce::parseXML(LoadSave::convertDatastringToString(container));
            if (xml == nullptr)
            {
                result << container;
            }
            else
            {
                std::function<void(juce::XmlElement&)> strip = [&strip](juce::XmlElement& element)
                {
                    if (element.hasAttribute("inputTransform"))
                        element.setAttribute(
                            "inputTransform",
                            element.getStringAttribute("inputTransform").upToFirstOccurrenceOf("_", true, false));
                    for (auto* child : element.getChildIterator())
                        strip(*child);
                };
                strip(*xml);
                result << LoadSave::convertStringToDatastring(
                    xml->toString(juce::XmlElement::TextFormat().singleLine()), typeId);
            }
            from = end + containerEnd.length();
        }
        return result + script.substring(from);
    }

    /** A second plug-in model whose library plays its patterns without chord-change codes. */
    struct PatternsAlone
    {
        explicit PatternsAlone(const juce::String& script)
        {
            generator.loadPatchesFromScript(scriptWithoutChordChangeCodes(script));
        }

        /** The render of each patch by name. */
        std::map<juce::String, std::vector<Note>> renderOver(const std::function<void(GeneratorModel&)>& load)
        {
            load(generator);
            testing_support::pumpPendingMessages();
            generator.generatePatchesOutput(false, true, true, {});
            std::map<juce::String, std::vector<Note>> notes;
            for (auto* patch : generator.patchModels)
                notes[patch->name] = analyse(patch->getMidiFile()).notes;
            return notes;
        }

        PluginModel model;
        GeneratorModel& generator = *GeneratorModel::of(model);
    };

    /** How the changes of one render are heard, against the render of its patterns alone. */
    struct ChangeFigures
    {
        /** Some notes end at the change while others of the old chord sound on, and no tone of the
            new chord comes within an eighth of a beat: a partial old chord. */
        int chopped = 0;
        /** Every note ends at the change where the pattern alone holds across it, and nothing
            comes within an eighth of a beat: a silence where the pattern holds. */
        int silenced = 0;
        /** A note starts at the change where the pattern alone rests: a strike the pattern does not
            play. */
        int restruck = 0;
        /** The first such change, as text. */
        juce::String example;
    };

    ChangeFigures changeFiguresOf(const std::vector<Note>& notes, const std::vector<Note>& alone,
                                  const std::vector<Chord>& chords, int length)
    {
        ChangeFigures figures;
        int lastEnd = 0;
        for (const auto& note : notes)
            lastEnd = juce::jmax(lastEnd, note.end);
        const auto heldAcross = [](const std::vector<Note>& line, int change)
        {
            return std::any_of(line.begin(), line.end(),
                               [change](const Note& n) { return n.start < change && n.end > change; });
        };
        const auto startsNear = [](const std::vector<Note>& line, int change, const std::set<int>* classes)
        {
            return std::any_of(line.begin(), line.end(),
                               [&](const Note& n)
                               {
                                   return n.start >= change && n.start <= change + lateTicks &&
                                          (classes == nullptr || classes->count(n.pitch % 12) > 0);
                               });
        };
        for (int loop = 0; length > 0 && loop < lastEnd; loop += length)
            for (const auto& chord : chords)
            {
                const int change = loop + chord.start;
                if (change == 0 || change >= lastEnd)
                    continue;
                const auto classes = pitchClassesOf(chord.pitches);
                const bool endsThere =
                    std::any_of(notes.begin(), notes.end(),
                                [change](const Note& n) { return n.start < change && n.end == change; });
                const bool ringsOn = heldAcross(notes, change);
                const auto note = [&](const char* what)
                {
                    if (figures.example.isEmpty())
                        figures.example = what + juce::String(" at ") + juce::String(change);
                };
                if (endsThere && ringsOn && !startsNear(notes, change, &classes))
                {
                    ++figures.chopped;
                    note("partial chord");
                }
                if (endsThere && !ringsOn && !startsNear(notes, change, nullptr) && heldAcross(alone, change))
                {
                    ++figures.silenced;
                    note("silence");
                }
                if (startsNear(notes, change, nullptr) && !heldAcross(alone, change) &&
                    !startsNear(alone, change, nullptr))
                {
                    ++figures.restruck;
                    note("strike in a rest");
                }
            }
        return figures;
    }

    /** Checks that at most one render in a hundred meets a change with a partial old chord or a
        silence where its pattern holds, and at most one in twenty strikes where its pattern rests;
        prints the counts. A change on a held step sounds the new chord, and so does one that
        falls in a rest written as a stop and held steps, as some actions leave them: a few
        sections strike there, while pages that struck in every rest (the stabs) would show in
        about a hundred renders. */
    void expectChangesHeardOnTime(const juce::String& progression, const juce::OwnedArray<PatchModel>& patches,
                                  const std::map<juce::String, std::vector<Note>>& alone,
                                  const std::vector<Chord>& chords, int length)
    {
        int chopped = 0, silenced = 0, restruck = 0;
        juce::StringArray choppedRenders, silencedRenders, restruckRenders;
        for (auto* patch : patches)
        {
            const auto found = alone.find(patch->name);
            ASSERT_NE(found, alone.end()) << patch->name;
            const auto figures = changeFiguresOf(analyse(patch->getMidiFile()).notes, found->second, chords, length);
            chopped += figures.chopped;
            silenced += figures.silenced;
            restruck += figures.restruck;
            const auto named = patch->name + " (" + figures.example + ")";
            if (figures.chopped > 0)
                choppedRenders.add(named);
            if (figures.silenced > 0)
                silencedRenders.add(named);
            if (figures.restruck > 0)
                restruckRenders.add(named);
        }
        std::cout << progression << ": partial chords at " << chopped << " changes in " << choppedRenders.size()
                  << " renders, silences " << silenced << " in " << silencedRenders.size() << ", strikes in rests "
                  << restruck << " in " << restruckRenders.size() << " of " << patches.size() << "\n";
        EXPECT_LE(choppedRenders.size() * 100, patches.size())
            << progression << ": " << choppedRenders.joinIntoString(", ");
        EXPECT_LE(silencedRenders.size() * 100, patches.size())
            << progression << ": " << silencedRenders.joinIntoString(", ");
        EXPECT_LE(restruckRenders.size() * 20, patches.size())
            << progression << ": " << restruckRenders.joinIntoString(", ");
    }

    bool isMelody(const PatchModel& patch)
    {
        return !isBass(patch) && (patch.name.contains("melody") || patch.tags.contains("lead"));
    }

    /** Onsets that lie this close together sound as one hit. */
    constexpr int hitTicks = 12;
    constexpr int ticksPerBar = 384;
    constexpr int ticksPerHalfBar = ticksPerBar / 2;
    constexpr int ticksPerThreeFourBar = 3 * 96;

    /** A melody line of the library: a melody, not chords that carry a melody on top. */
    bool isMelodyLine(const PatchModel& patch)
    {
        return isMelody(patch) && !patch.tags.contains("chords");
    }

    /** Steps of a line: one or two semitones. */
    bool isStep(int fromPitch, int toPitch)
    {
        const int interval = std::abs(toPitch - fromPitch);
        return interval == 1 || interval == 2;
    }

    /** The figures of a melody line: strong beats lie within a hit after every `strongBeatTicks`
        from the start (half a 4/4 bar gives beats 1 and 3, a 3/4 bar its beat 1). */
    MelodyFigures melodyFiguresOf(const std::vector<Note>& notes, const std::vector<Chord>& chords, int length,
                                  int strongBeatTicks)
    {
        MelodyFigures figures;
        for (size_t i = 1; i < notes.size(); ++i)
        {
            ++figures.intervals;
            figures.steps += isStep(notes[i - 1].pitch, notes[i].pitch) ? 1 : 0;
        }
        for (const auto& note : notes)
        {
            const auto* chord = chordAt(chords, length, note.start);
            if (chord == nullptr)
                continue;
            const bool chordTone = pitchClassesOf(chord->pitches).count(note.pitch % 12) > 0;
            if (note.start % strongBeatTicks < hitTicks)
            {
                ++figures.strongBeatNotes;
                figures.chordTones += chordTone ? 1 : 0;
            }
            else
            {
                ++figures.otherNotes;
                figures.passingNotes += chordTone ? 0 : 1;
            }
        }
        return figures;
    }

    /** A chord's root pitch class: the chord table's root, or its lowest note for a chord the table
        does not name. */
    int rootOf(const Chord& chord)
    {
        juce::Array<int> pitches;
        for (int pitch : chord.pitches)
            pitches.add(pitch);
        const auto closed = InputTransformer::getCalculatedClosedRootChord(pitches, 0, 0);
        return (closed.isEmpty() ? pitches.getFirst() : closed.getFirst()) % 12;
    }

    /** What keeps a bass line from walking, or an empty text: at least 40 % of its intervals are
        steps, and at every change to a new root it plays that root, reached by a step or a half
        step from the note before. */
    juce::String whyItDoesNotWalk(const std::vector<Note>& notes, const std::vector<Chord>& chords, int length)
    {
        int steps = 0;
        for (size_t i = 1; i < notes.size(); ++i)
            steps += isStep(notes[i - 1].pitch, notes[i].pitch) ? 1 : 0;
        const int intervals = juce::jmax(0, (int) notes.size() - 1);
        if (steps * 10 < intervals * 4)
            return juce::String(steps) + " steps of " + juce::String(intervals) + " intervals";

        for (size_t i = 1; i < notes.size(); ++i)
        {
            const auto* chord = chordAt(chords, length, notes[i].start);
            if (chord == nullptr || length <= 0)
                continue;
            const int sinceChange = notes[i].start % length - chord->start;
            const int changeTick = notes[i].start - sinceChange;
            const auto* before = changeTick > 0 ? chordAt(chords, length, changeTick - 1) : nullptr;
            if (before == nullptr || sinceChange >= hitTicks)
                continue;
            const int root = rootOf(*chord);
            if (rootOf(*before) == root)
                continue;
            if (notes[i].pitch % 12 != root)
                return "plays " + juce::String(notes[i].pitch) + " at the change at " + juce::String(notes[i].start);
            if (!isStep(notes[i - 1].pitch, notes[i].pitch))
                return "leaps from " + juce::String(notes[i - 1].pitch) + " into the root " +
                       juce::String(notes[i].pitch) + " at " + juce::String(notes[i].start);
        }
        return {};
    }

    ProgressionFigures figuresOf(const juce::OwnedArray<PatchModel>& patches, const std::vector<Chord>& chords,
                                 int length, double bpm)
    {
        ProgressionFigures figures;
        std::map<juce::String, int> contents;
        std::map<juce::String, juce::String> byText;
        std::vector<std::pair<const PatchModel*, Render>> renders;
        double chordPitchSum = 0.0;
        int chordPitchCount = 0;
        for (const auto& chord : chords)
            for (int pitch : chord.pitches)
            {
                chordPitchSum += pitch;
                ++chordPitchCount;
            }
        const double chordMean = chordPitchCount > 0 ? chordPitchSum / chordPitchCount : 0.0;

        for (auto* patch : patches)
        {
            auto render = analyse(patch->getMidiFile());
            ++figures.patches;
            ++contents[render.content];
            const auto [found, added] = byText.emplace(render.text, patch->name);
            if (!added)
                figures.identicalRenders.add(patch->name + " = " + found->second);
            if (render.offsWithoutOn + render.onsWhileSounding > 0)
                figures.unbalancedRenders.add(patch->name + " (" + juce::String(render.offsWithoutOn) + " note-offs, " +
                                              juce::String(render.onsWhileSounding) + " note-ons)");

            std::set<int> velocities;
            std::map<int, std::set<int>> onsetsByBar;
            int lastBar = 0;
            double pitchSum = 0.0;
            bool inRange = true;
            for (const auto& note : render.notes)
            {
                if (isBass(*patch))
                    figures.highestBass = juce::jmax(figures.highestBass, note.pitch);
                velocities.insert(note.velocity);
                onsetsByBar[note.start / ticksPerBar].insert(note.start % ticksPerBar);
                lastBar = juce::jmax(lastBar, note.start / ticksPerBar);
                pitchSum += note.pitch;
                const int highest = isBass(*patch) ? highestBassNote : highestNote;
                if (inRange && (note.pitch < lowestNote || note.pitch > highest))
                {
                    figures.outOfRange.add(patch->name + " plays " + juce::String(note.pitch));
                    inRange = false;
                }
            }
            if (isPad(*patch))
                checkPad(*patch, render.notes, chords, length, figures.padsThatHold, figures.lowPads);
            figures.manyVelocities += velocities.size() > 1 ? 1 : 0;
            bool varies = false;
            for (int bar = 1; bar <= lastBar; ++bar)
                varies = varies || onsetsByBar[bar] != onsetsByBar[0];
            figures.varyingRhythm += varies ? 1 : 0;

            if (isMelody(*patch) && !render.notes.empty())
            {
                if (isMelodyLine(*patch))
                {
                    const auto line = melodyFiguresOf(render.notes, chords, length, ticksPerHalfBar);
                    figures.melodyLines.add(line);
                    if (line.mostlyOffTheHarmony())
                        figures.melodiesOffTheHarmony.add(patch->name + " (" + line.text() + ")");
                }
                if (pitchSum / (double) render.notes.size() < chordMean)
                    figures.melodiesBelowTheChords.add(patch->name);
            }

            if (patch->tags.contains("strum"))
            {
                const double msPerTick = 60000.0 / (bpm * 96.0);
                for (size_t i = 0; i < render.notes.size();)
                {
                    size_t j = i + 1;
                    while (j < render.notes.size() && render.notes[j].start - render.notes[j - 1].start <= hitTicks)
                        ++j;
                    const double spread = (render.notes[j - 1].start - render.notes[i].start) * msPerTick;
                    if (j - i >= 3 && spread < 15.0)
                    {
                        figures.blockStrums.add(patch->name + " at " + juce::String(render.notes[i].start));
                        break;
                    }
                    i = j;
                }
            }

            // A name that says how a line moves: walking (steps, into every new root), stepping
            // (steps) or octave leaps (a quarter of its intervals octaves).
            const bool walking = hasWord(patch->name, "walking");
            const bool stepping = hasWord(patch->name, "stepping");
            const bool leaping = patch->name.contains("octave leaps");
            if ((walking || stepping || leaping) && render.notes.size() > 1)
            {
                int steps = 0, octaves = 0;
                for (size_t i = 1; i < render.notes.size(); ++i)
                {
                    steps += isStep(render.notes[i - 1].pitch, render.notes[i].pitch) ? 1 : 0;
                    octaves += std::abs(render.notes[i].pitch - render.notes[i - 1].pitch) == 12 ? 1 : 0;
                }
                const int intervals = (int) render.notes.size() - 1;
                const auto counted = [intervals](int count, const char* what)
                { return " (" + juce::String(count) + " " + what + " of " + juce::String(intervals) + " intervals)"; };
                if (walking)
                {
                    const auto fault = whyItDoesNotWalk(render.notes, chords, length);
                    if (fault.isNotEmpty())
                        figures.wrongNames.add(patch->name + " " + fault);
                }
                if (stepping && steps * 10 < intervals * 4)
                    figures.wrongNames.add(patch->name + counted(steps, "steps"));
                if (leaping && octaves * 4 < intervals)
                    figures.wrongNames.add(patch->name + counted(octaves, "octaves"));
            }
            renders.emplace_back(patch, std::move(render));
        }
        std::map<juce::String, juce::StringArray> groups;
        for (const auto& [patch, render] : renders)
        {
            figures.uniqueContent += contents[render.content] == 1 ? 1 : 0;
            groups[render.content].add(patch->name);
        }
        for (const auto& [content, names] : groups)
            if (names.size() > 1)
                figures.sameContent.push_back(names);
        if (juce::SystemStats::getEnvironmentVariable("DBG", "").isNotEmpty())
            for (const auto& [c, g] : groups)
                if (g.size() > 1)
                    std::cout << "GROUP " << g.joinIntoString(" = ") << "\n";
        return figures;
    }

    /** Patches of this many beats or more are long enough to develop: later bars that differ from
        the first, and loudness ramps that reach their end. */
    constexpr int developingBeats = 16;

    /** The names of long patches that, over one held chord, play their first half again as their
        second half, or keep one loudness although they are tagged dynamic. */
    juce::StringArray patchesThatDoNotDevelop(const juce::OwnedArray<PatchModel>& patches)
    {
        juce::StringArray found;
        for (auto* patch : patches)
        {
            const int beats = patch->getNumberOfBeats();
            if (beats < developingBeats)
                continue;
            const auto render = analyse(patch->getMidiFile());
            const int half = beats * 96 / 2;
            std::multiset<std::pair<int, int>> firstHalf, secondHalf;
            int softest = 127, loudest = 0;
            for (const auto& note : render.notes)
            {
                (note.start < half ? firstHalf : secondHalf).insert({note.start % half, note.pitch});
                softest = juce::jmin(softest, note.velocity);
                loudest = juce::jmax(loudest, note.velocity);
            }
            if (firstHalf == secondHalf)
                found.add(patch->name + " repeats itself");
            if (patch->tags.contains("dynamic") && loudest - softest < 30)
                found.add(patch->name + " plays velocities " + juce::String(softest) + " to " + juce::String(loudest));
        }
        return found;
    }

    /** The preview as the user hears it: a plug-in instance of the generator flavour run by a
        host whose transport plays, its generator handing the patch (or a file) and its sound to
        the player and the preview synthesizer, which renders with the factory SoundFonts and gain
        files, then its filter and output gain. Measures one pass of the preview loop. */
    class PreviewLevelMeter
    {
    public:
        /** A low rate keeps the renders of the whole library to seconds: most of the sounds'
            energy lies below half of it, and every patch's level stays within 0.7 dB of its level
            at 44.1 kHz. */
        static constexpr double sampleRate = 8000.0;
        static constexpr int blockSize = 512;
        /** After one pass the transport stops and the notes' release is heard out this long. */
        static constexpr double releaseSeconds = 1.0;

        PreviewLevelMeter()
        {
            transport.sampleRate = sampleRate;
            transport.playing = false;
            processor.setPlayHead(&transport);
            processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
            processor.prepareToPlay(sampleRate, blockSize);
        }

        ~PreviewLevelMeter() { processor.releaseResources(); }

        SynthAudioSource& synth() { return testing_support::previewSynthOf(processor.pluginModel); }

        GeneratorModel& generator() { return *GeneratorModel::of(processor.pluginModel); }

        /** Levels (RMS over both channels) of one pass of a preview loop. */
        struct Levels
        {
            /** Over the whole loop. */
            double whole = 0.0;
            /** Over each stretch of the loop in turn (the release counts to the last). */
            std::vector<double> windows;
        };

        /** The levels of one pass of the loop the generator plays now, from silence, with the
            release of its notes, in stretches of `windowTicks` (0: the whole loop). */
        Levels levelsOfOnePass(int windowTicks = 0)
        {
            auto& player = *generator().dawSyncedMidiFilePlayer;
            const int loopTicks = player.getLoopLength();
            if (windowTicks <= 0)
                windowTicks = loopTicks;
            transport.bpm = generator().bpm;
            const double samplesPerTick = sampleRate * 60.0 / transport.bpm / DawSyncedMidiFilePlayer::ticksPerQuarter;
            // File tick 0 sounds one clock tick after the transport starts.
            const auto tickSample = [&](int tick) { return (juce::int64) std::ceil((tick + 1) * samplesPerTick); };
            const auto passSamples = tickSample(loopTicks);
            const auto releaseSamples = (juce::int64)(releaseSeconds * sampleRate);
            const int windowCount = juce::jmax(1, (loopTicks + windowTicks - 1) / juce::jmax(1, windowTicks));
            std::vector<double> energies((size_t) windowCount, 0.0);

            // Whatever sounded before ends at once, as when the host restarts processing.
            processor.releaseResources();
            processor.prepareToPlay(sampleRate, blockSize);
            transport.samples = 0;
            transport.playing = true;
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            int window = 0;
            for (juce::int64 done = 0; done < passSamples + releaseSamples;)
            {
                if (done >= passSamples)
                    transport.playing = false;
                const auto end = transport.playing ? passSamples : passSamples + releaseSamples;
                const int count = (int) juce::jmin((juce::int64) blockSize, end - done);
                buffer.setSize(2, count, false, false, true);
                midi.clear();
                processor.processBlock(buffer, midi);
                for (int i = 0; i < count; ++i)
                {
                    while (window + 1 < windowCount && done + i >= tickSample((window + 1) * windowTicks))
                        ++window;
                    for (int channel = 0; channel < 2; ++channel)
                        energies[(size_t) window] += juce::square((double) buffer.getSample(channel, i));
                }
                done += count;
                transport.samples += count;
            }

            Levels levels;
            double sum = 0.0;
            for (int w = 0; w < windowCount; ++w)
            {
                sum += energies[(size_t) w];
                const int ticks = juce::jmin(windowTicks, loopTicks - w * windowTicks);
                levels.windows.push_back(std::sqrt(energies[(size_t) w] / (2.0 * ticks * samplesPerTick)));
            }
            levels.whole = std::sqrt(sum / (2.0 * loopTicks * samplesPerTick));
            return levels;
        }

    private:
        testing_support::PlayingTransport transport;
        PentaroAudioProcessor processor;
    };

    double decibelsOf(double level)
    {
        return 20.0 * std::log10(juce::jmax(level, 1.0e-9));
    }

    /** The phrase every sound is levelled on: a triad of two beats, then a line of eighth notes,
        all at velocity 100. */
    juce::MidiFile levellingPhrase()
    {
        juce::MidiMessageSequence track;
        for (int note : {60, 64, 67})
        {
            track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100).withTimeStamp(0.0));
            track.addEvent(juce::MidiMessage::noteOff(1, note).withTimeStamp(192.0));
        }
        int tick = 192;
        for (int note : {48, 50, 52, 53, 55, 53, 52, 50})
        {
            track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100).withTimeStamp(tick));
            track.addEvent(juce::MidiMessage::noteOff(1, note).withTimeStamp(tick + 48));
            tick += 48;
        }
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(DawSyncedMidiFilePlayer::ticksPerQuarter);
        file.addTrack(track);
        return file;
    }

    juce::File factoryProgressionFolder()
    {
        return juce::File(LARKMOOR_BUILD_DIR).getChildFile("tools/factoryarchive/content/chord progressions");
    }

    /** Pitch classes of the generator's current scale: the root plus the running sums of its
        jumps (the first jump is 0, the root itself). */
    std::set<int> scalePitchClasses(const ScaleModel& scale)
    {
        std::set<int> classes;
        int pitch = scale.getRootNote();
        for (int jump : scale.getScaleNoteJumpArray())
        {
            pitch += jump;
            classes.insert(((pitch % 12) + 12) % 12);
        }
        return classes;
    }

    /** The number of note events of an exported file that do not pair: a note-off without a
        sounding note-on of its channel and pitch before it, or a note-on of a pitch already
        sounding there. */
    int unpairedEventsOf(const juce::MidiFile& file)
    {
        const auto render = analyse(file);
        return render.offsWithoutOn + render.onsWhileSounding;
    }

    /** The files the export writes into an empty folder, read back, by file name. */
    std::map<juce::String, juce::MidiFile> exportedFiles(GeneratorModel& generator)
    {
        const auto folder = juce::File::createTempFile("export");
        folder.createDirectory();
        generator.generatePatchesOutput(false, true, true, folder.getFullPathName());
        std::map<juce::String, juce::MidiFile> files;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.mid"))
        {
            juce::FileInputStream in(file);
            juce::MidiFile read;
            EXPECT_TRUE(read.readFrom(in)) << file.getFileName();
            files[file.getFileName()] = read;
        }
        folder.deleteRecursively();
        return files;
    }

    /** The files the export would write, without writing them: each patch's file as the export
        writes it, read back. The export pass itself syncs every file to the disk, which over
        every progression would take minutes. */
    std::map<juce::String, juce::MidiFile> filesAsExported(const GeneratorModel& generator)
    {
        std::map<juce::String, juce::MidiFile> files;
        for (auto* patch : generator.patchModels)
        {
            juce::MemoryOutputStream out;
            EXPECT_TRUE(patch->getMidiFile().writeTo(out, 1)) << patch->name;
            juce::MemoryInputStream in(out.getData(), out.getDataSize(), false);
            juce::MidiFile read;
            EXPECT_TRUE(read.readFrom(in)) << patch->name;
            files[patch->name + ".mid"] = read;
        }
        return files;
    }

    /** Checks that every exported file pairs its note events. */
    void expectExportedFilesPair(const juce::String& progression, const std::map<juce::String, juce::MidiFile>& files,
                                 int patches)
    {
        EXPECT_EQ((int) files.size(), patches) << progression << ": a file for every patch";
        juce::StringArray unpaired;
        for (const auto& [name, file] : files)
            if (const int count = unpairedEventsOf(file); count > 0)
                unpaired.add(name + " (" + juce::String(count) + ")");
        EXPECT_TRUE(unpaired.isEmpty()) << progression << ": " << unpaired.joinIntoString(", ");
    }

    /** A chord progression a user might import whose chords change off the beat: its name and
        its chords as (start tick, pitches), each lasting to the next, the last to the end. */
    struct OffBeatProgression
    {
        const char* name;
        int lengthTicks;
        std::vector<std::pair<int, std::vector<int>>> chords;
    };

    const std::vector<int> aMinor{57, 60, 64}, fMajor{53, 57, 60}, cMajor{48, 52, 55}, gMajor{55, 59, 62},
        dMinor{50, 53, 57};

    /** Am F C G in 4/4 at 96 ticks per beat, changing on every beat, on the "and" of 2,
        anticipated on the "and" of 4, and on beats 2 and 4. */
    const std::vector<OffBeatProgression> offBeatProgressions{
        {"on every beat",
         768,
         {{0, aMinor},
          {96, fMajor},
          {192, cMajor},
          {288, gMajor},
          {384, aMinor},
          {480, fMajor},
          {576, cMajor},
          {672, gMajor}}},
        {"on the and of 2", 768, {{0, aMinor}, {144, fMajor}, {384, cMajor}, {528, gMajor}}},
        {"anticipated on the and of 4", 1536, {{0, aMinor}, {336, fMajor}, {720, cMajor}, {1104, gMajor}}},
        {"on beats 2 and 4", 768, {{0, aMinor}, {96, fMajor}, {288, cMajor}, {480, gMajor}, {672, dMinor}}},
    };

    /** The progression as a MIDI file of one track in 4/4, as a user's file holds it. */
    juce::File writeOffBeatProgression(const OffBeatProgression& progression)
    {
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(4, 4), 0.0);
        for (size_t i = 0; i < progression.chords.size(); ++i)
        {
            const auto& [start, pitches] = progression.chords[i];
            const int end =
                i + 1 < progression.chords.size() ? progression.chords[i + 1].first : progression.lengthTicks;
            for (int pitch : pitches)
            {
                track.addEvent(juce::MidiMessage::noteOn(1, pitch, (juce::uint8) 100), start);
                track.addEvent(juce::MidiMessage::noteOff(1, pitch), end);
            }
        }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(96);
        midi.addTrack(track);
        const auto file = juce::File::createTempFile(".mid");
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk() && midi.writeTo(out, 1));
        return file;
    }

    struct PatchLibraryTest : ::testing::Test
    {
        PluginModel model;
        GeneratorModel& generator = *GeneratorModel::of(model);
        juce::String script = shippedScript();

        void loadProgression(const juce::File& file)
        {
            generator.chordProgressionModel.loadChordProgressionFromDataString(file.loadFileAsString(), true);
            testing_support::pumpPendingMessages();
        }

        void renderAll() { generator.generatePatchesOutput(false, true, true, {}); }

        /** Imports a MIDI file's chords as the user does, accepting the result. */
        static void importProgression(GeneratorModel& into, const juce::File& file)
        {
            into.chordProgressionModel.loadChordProgressionFromMidiFile(file.getFullPathName());
            testing_support::pumpPendingMessages();
            into.chordProgressionModel.transformedChordProgressionIsOK();
            testing_support::pumpPendingMessages();
        }

        bool isScaleOnly(const PatchModel& patch) const
        {
            return patch.pages.size() == 1 && (patch.pages[0]->inputRequirement.startsWith("flatScaleHarmonic") ||
                                               patch.pages[0]->inputRequirement == "flatScalePentatonic");
        }
    };
}

TEST_F(PatchLibraryTest, theScriptIsPrintableAsciiWithValidContainersAndSafeDefinitions)
{
    ASSERT_GT(script.length(), 0) << "the library script is embedded";
    for (auto c : script)
        ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127)) << "character " << (int) c;

    const auto containers = containersOf(script);
    ASSERT_FALSE(containers.isEmpty());
    PageModel page(&model, PageModel::scratchPageIndex);
    page.quiet = true;
    for (const auto& grouped : containers)
    {
        // The script writes a container's body in blank-separated groups; readers drop them.
        const auto container = grouped.removeCharacters(" \t");
        ASSERT_TRUE(LoadSave::isValidDatastring(container)) << container.substring(0, 60);
        EXPECT_EQ(LoadSave::getTypeIdFromDatastring(container), "ztp1");
        const auto xml = juce::parseXML(LoadSave::convertDatastringToString(container));
        ASSERT_NE(xml, nullptr);
        ASSERT_TRUE(model.loadSave->setPageModelFromXml(&page, *xml, true, true)) << model.loadSave->lastErrorMessage;
        bool active = false;
        for (auto* pattern : page.getPatternModels())
            active = active || pattern->active == 1;
        EXPECT_TRUE(active) << "a page definition without an active pattern";
    }

    // Definition names stay clear of the containers' text, so the script reads unambiguously.
    juce::StringArray lines;
    lines.addLines(script);
    int definitions = 0;
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (!text.startsWith("DEFINE"))
            continue;
        ++definitions;
        const auto name =
            text.fromFirstOccurrenceOf("DEFINE", false, false).upToFirstOccurrenceOf(":", false, false).trim();
        for (const auto& container : containers)
            EXPECT_FALSE(container.contains(name) || container.removeCharacters(" ").contains(name)) << name;
    }
    EXPECT_GT(definitions, 0);
}

TEST_F(PatchLibraryTest, theLibraryIsLargeNamedUniquelyAndCarriesItsFrozenTags)
{
    ASSERT_GE(generator.patchModels.size(), minimumPatches);

    std::set<juce::String> names, sections;
    for (auto* patch : generator.patchModels)
    {
        EXPECT_TRUE(names.insert(patch->name).second) << "twice: " << patch->name;
        sections.insert(sectionNameOf(patch->name));
        EXPECT_NE(patch->name, "aaaa_test") << "the developer's patch only in developer mode";
        // Every patch is listed in the tags-for-name block, so its tags are frozen and the same
        // on every start.
        EXPECT_FALSE(patch->tagsAreEditable) << patch->name;
        EXPECT_FALSE(patch->tags.isEmpty()) << patch->name;
        EXPECT_FALSE(patch->soundName.isEmpty()) << "no preview sound from the name rules: " << patch->name;
    }
    EXPECT_GE((int) sections.size(), minimumSections);

    // The factory progressions are all in 4/4, where a figure of three beats restarts after its
    // fourth: such patches stay a small part of the library.
    int threeBeatPatches = 0;
    for (auto* patch : generator.patchModels)
        threeBeatPatches += isThreeBeat(*patch) ? 1 : 0;
    EXPECT_LE(threeBeatPatches * 10, generator.patchModels.size()) << threeBeatPatches << " patches of three beats";
    EXPECT_TRUE(script.startsWith("// ------ start of Tags for name -------\nTags for name: "))
        << "the block stands at the top";

    // Tags differing only in case would show as two tags that filter differently.
    std::map<juce::String, juce::String> byLowerCase;
    for (const auto& tag : generator.allTags)
    {
        const auto [found, added] = byLowerCase.emplace(tag.toLowerCase(), tag);
        EXPECT_TRUE(added) << tag << " and " << found->second;
    }
}

TEST_F(PatchLibraryTest, everyClusterTagIsCarriedBySeveralPatches)
{
    int clusterTags = 0;
    for (int i = 0; i < generator.tagClusters.size(); ++i)
    {
        const auto cluster = generator.tagClusters.getAllKeys()[i];
        if (cluster == "General")
            continue;
        juce::StringArray tags;
        tags.addTokens(generator.tagClusters.getAllValues()[i], ",", {});
        tags.trim();
        tags.removeEmptyStrings();
        for (const auto& tag : tags)
        {
            ++clusterTags;
            int carriers = 0;
            for (auto* patch : generator.patchModels)
                carriers += patch->tags.contains(tag) ? 1 : 0;
            EXPECT_GE(carriers, minimumPatchesPerClusterTag) << cluster << ": " << tag;
        }
    }
    EXPECT_EQ(clusterTags, 34);
}

TEST_F(PatchLibraryTest, everyPageHasAnActivePatternAndSpawnedPatchesDiffer)
{
    std::map<juce::String, std::set<juce::String>> pagesBySection;
    std::map<juce::String, int> patchesBySection;
    for (auto* patch : generator.patchModels)
    {
        ASSERT_EQ(patch->pages.size(), 1) << patch->name;
        patch->preparePages();
        auto* page = model.getPage(0);
        bool active = false;
        for (auto* pattern : page->getPatternModels())
            active = active || pattern->active == 1;
        EXPECT_TRUE(active) << patch->name;

        const auto section = sectionNameOf(patch->name);
        ++patchesBySection[section];
        EXPECT_TRUE(pagesBySection[section].insert(patch->pages[0]->odxString).second)
            << patch->name << " repeats a page of its section";
    }
    int spawningSections = 0;
    for (const auto& [section, count] : patchesBySection)
        spawningSections += count > 1 ? 1 : 0;
    EXPECT_GE(spawningSections, minimumSections);
}

TEST_F(PatchLibraryTest, theScriptUsesTheWholeLanguage)
{
    // Each of these is used at least once, so that the library exercises every part of the
    // reader and the page scripts it ships with.
    const juce::StringArray keywords{"DEFINE ",
                                     "Default Velocity:",
                                     "Default Name:",
                                     "String for collection:",
                                     "Collection for collection:",
                                     "Spawn loop:",
                                     "Spawn collection:",
                                     "Action replaceWithRandomPatternFrom:",
                                     "PAUSE_READING",
                                     "RESTART_READING",
                                     "Tags for name:",
                                     "SelectJustOne:",
                                     "EndOfSelectJustOne",
                                     " THEN ",
                                     "Pitch:",
                                     "IfEmpty:",
                                     "IfHashCodeForChordsAndScaleIsSet:",
                                     "IfNoteLength16:",
                                     "IfNoteLength32:",
                                     "IfNoteAverageBiggerThan_",
                                     "IfMonotonic:",
                                     "Action target: 2",
                                     "setArpType: ARP_CONSTANT_DIRECTION",
                                     "setArpType: ARP_OCTAVE_CYCLE",
                                     "Input: flatScalePentatonic",
                                     "Input: flatHarmonic",
                                     "Input: flatScaleHarmonic",
                                     "Input: flatScaleTonicHarmonic",
                                     "Input: flatScaleTSDHarmonic",
                                     "Input: chords",
                                     "Velocity: fixed",

                                     "NumberOfBeats: 32",
                                     "NumberOfBeats: 64",
                                     "Name: aaaa_test",
                                     "Action replaceWithPattern:",
                                     "Action multiplyLength:",
                                     "Action setOctave:",
                                     "Action shiftOctave:",
                                     "Action setPatternNoteLength: LENGTH_SIXTEENTH",
                                     "Action setPatternNoteLength: LENGTH_THIRTYSECOND",
                                     "Action setRndSource: RND_NAME",
                                     "Action setRndSource: RND_CHORDS",
                                     "Action setRndSource: RND_CHORDS_AND_NAME",
                                     "Action multiplyLengthUntilMinimumLength:",
                                     "Action multiplyLengthUntilLength:",
                                     "Action stretchPatternByFactor:",
                                     "Action shrinkPatternByFactor:",
                                     "Action removeStopSymbols:",
                                     "Action removeVelocityChanges:",
                                     "Action multiplyVelocity:",
                                     "Action setMaximumNoteLength:",
                                     "Action randomizeNoteLength:",
                                     "Action randomizeVelocity:",
                                     "Action dontUseSameTriggerTwice:",
                                     "Action reduceToMaximumAmountOfNotes:",
                                     "Action reduceToRelativeMaximumAmountOfNotes:",
                                     "Action clearArea:",
                                     "Action keepOnlyArea:",
                                     "Action noOperation:",
                                     "Action invertPattern:",
                                     "Action copyPatternToSlot:",
                                     "Action pastePatternFromSlot:",
                                     "Action pitchCurve:",
                                     "Action pitchCurveFromCollection:",
                                     "Action velocityCurve:",
                                     "Action velocityCurveFromCollection:",
                                     "Action noteWalkAtEnd:",
                                     "Action changeSomeNotes:",
                                     "Action resetNoteValues:",
                                     "Action makeFirstNoteZero:"};
    for (const auto& keyword : keywords)
        EXPECT_TRUE(script.contains(keyword)) << keyword;

    // Every kind of velocity requirement: kept (empty), fixed, and any other text (100).
    std::set<juce::String> velocityKinds;
    for (auto* patch : generator.patchModels)
    {
        patch->preparePages();
        const auto velocity = patch->pages[0]->velocityRequirement;
        velocityKinds.insert(velocity.isEmpty() ? "kept" : velocity.startsWith("fixed ") ? "fixed" : "other");
    }
    EXPECT_EQ(velocityKinds, (std::set<juce::String>{"kept", "fixed", "other"}));
}

TEST_F(PatchLibraryTest, everyPatchPlaysOverEveryFactoryProgressionAndScalePatchesKeepToTheScale)
{
    const auto files = factoryProgressionFolder().findChildFiles(juce::File::findFiles, false, "*.cps");
    ASSERT_EQ(files.size(), 25);
    int scaleOnlyPatches = 0;
    // The pairs of patches that have played the same notes over every progression so far.
    std::set<std::pair<juce::String, juce::String>> alwaysAlike;
    bool first = true;
    PatternsAlone patternsAlone(script);
    for (const auto& file : files)
    {
        loadProgression(file);
        ASSERT_FALSE(generator.chordProgressionModel.midiFileSequence.getNumEvents() == 0) << file.getFileName();
        // The export pass over the progression whose files held the most unpaired note events.
        std::map<juce::String, juce::MidiFile> exported;
        if (file.getFileNameWithoutExtension() == exportProgression)
        {
            exported = exportedFiles(generator);
        }
        else
        {
            renderAll();
            exported = filesAsExported(generator);
        }
        const auto alone = patternsAlone.renderOver(
            [&file](GeneratorModel& other)
            { other.chordProgressionModel.loadChordProgressionFromDataString(file.loadFileAsString(), true); });
        auto allowed = scalePitchClasses(generator.scaleModel);
        const auto scaleName = generator.scaleModel.getScaleNames()[generator.scaleModel.getScaleNumber()];
        // The pentatonic of a harmonic minor song is its minor pentatonic, whose seventh lies
        // outside the harmonic minor scale.
        auto pentatonicAllowed = allowed;
        if (scaleName == "Harmonic Minor")
            pentatonicAllowed.insert((generator.scaleModel.getRootNote() + 10) % 12);

        const auto& sequence = generator.chordProgressionModel.midiFileSequence;
        const int lastTick = (int) sequence.getEndTime();
        const int length = (juce::jmax(lastTick - 1, 0) / ticksPerBar + 1) * ticksPerBar;
        const auto chords = chordsOf(sequence, length);
        const auto figures = figuresOf(generator.patchModels, chords, length, generator.bpm);
        const auto name = file.getFileNameWithoutExtension();
        const auto share = [&figures](int count) { return (double) count / juce::jmax(1, figures.patches); };
        std::cout << name << ": unique " << juce::roundToInt(100.0 * share(figures.uniqueContent)) << " %"
                  << ", identical " << figures.identicalRenders.size() << ", unbalanced "
                  << figures.unbalancedRenders.size() << ", out of range " << figures.outOfRange.size()
                  << ", velocities " << figures.manyVelocities << ", varying rhythm " << figures.varyingRhythm
                  << ", melodies below " << figures.melodiesBelowTheChords.size() << ", block strums "
                  << figures.blockStrums.size() << ", wrong names " << figures.wrongNames.size() << ", highest bass "
                  << figures.highestBass << ", pads that hold " << figures.padsThatHold.size() << ", low pads "
                  << figures.lowPads.size() << "\n";
        std::cout << name << ": melody lines: " << figures.melodyLines.text()
                  << ", mostly off the harmony: " << figures.melodiesOffTheHarmony.joinIntoString(", ") << "\n";

        std::set<std::pair<juce::String, juce::String>> alike;
        for (const auto& names : figures.sameContent)
            for (const auto& a : names)
                for (const auto& b : names)
                    if (a < b && (first || alwaysAlike.count({a, b}) > 0))
                        alike.insert({a, b});
        alwaysAlike = alike;
        first = false;

        expectChangesOnTime(name, generator.patchModels, chords, length, generator.bpm);
        expectChangesHeardOnTime(name, generator.patchModels, alone, chords, length);
        expectExportedFilesPair(name, exported, generator.patchModels.size());

        if (name == heldChordProgression)
        {
            const auto staticPatches = patchesThatDoNotDevelop(generator.patchModels);
            std::cout << "long patches that do not develop: " << staticPatches.joinIntoString(", ") << "\n";
            EXPECT_TRUE(staticPatches.isEmpty()) << staticPatches.joinIntoString(", ");
        }

        // What a musician browsing the library hears over this song: patches that differ from each
        // other, accents and rhythms that move, melodies on the harmony and above it, notes an
        // instrument can play, strums that are heard as strums, and names that say what plays.
        EXPECT_GE(share(figures.uniqueContent), 0.9) << name;
        EXPECT_TRUE(figures.identicalRenders.isEmpty())
            << name << ": " << figures.identicalRenders.joinIntoString(", ");
        EXPECT_GE(share(figures.manyVelocities), 0.5) << name;
        EXPECT_GE(share(figures.varyingRhythm), 0.25) << name;
        EXPECT_TRUE(figures.melodyLines.onTheHarmony()) << name << ": " << figures.melodyLines.text();
        EXPECT_TRUE(figures.melodyLines.passesByTheScale()) << name << ": " << figures.melodyLines.text();
        EXPECT_TRUE(figures.melodiesOffTheHarmony.isEmpty())
            << name << ": " << figures.melodiesOffTheHarmony.joinIntoString(", ");
        EXPECT_TRUE(figures.melodiesBelowTheChords.isEmpty())
            << name << ": " << figures.melodiesBelowTheChords.joinIntoString(", ");
        EXPECT_TRUE(figures.outOfRange.isEmpty()) << name << ": " << figures.outOfRange.joinIntoString(", ");
        EXPECT_TRUE(figures.wrongNames.isEmpty()) << name << ": " << figures.wrongNames.joinIntoString(", ");
        EXPECT_TRUE(figures.blockStrums.isEmpty()) << name << ": " << figures.blockStrums.joinIntoString(", ");
        EXPECT_TRUE(figures.padsThatHold.isEmpty()) << name << ": " << figures.padsThatHold.joinIntoString(", ");
        EXPECT_TRUE(figures.lowPads.isEmpty()) << name << ": " << figures.lowPads.joinIntoString(", ");

        scaleOnlyPatches = 0;
        for (auto* patch : generator.patchModels)
        {
            int notes = 0;
            std::set<int> classes;
            notesOf(patch->getMidiFile(), &notes, &classes);
            EXPECT_GT(notes, 0) << patch->name << " over " << file.getFileName();
            if (!isScaleOnly(*patch))
                continue;
            ++scaleOnlyPatches;
            const auto& scale =
                patch->pages[0]->inputRequirement == "flatScalePentatonic" ? pentatonicAllowed : allowed;
            for (int pitchClass : classes)
                EXPECT_TRUE(scale.count(pitchClass) > 0)
                    << patch->name << " plays pitch class " << pitchClass << " over " << file.getFileName() << " ("
                    << scaleName << " on " << generator.scaleModel.getRootNote() << ", "
                    << generator.scaleModel.getScaleNoteJumpArrayAsString() << ")";
        }
    }
    EXPECT_GT(scaleOnlyPatches, 0);

    // Two patches may sound alike over one song, never over every one.
    for (const auto& [a, b] : alwaysAlike)
        ADD_FAILURE() << a << " plays the same notes as " << b << " over every factory progression";
}

TEST_F(PatchLibraryTest, threeBeatPatchesPlayWholeBarsOverAThreeFourImport)
{
    // Four bars of 3/4 in A minor, imported as a user imports a file: A minor for two bars, then
    // D minor and E major, one bar each.
    const auto file = juce::File(LARKMOOR_TEST_DATA_DIR).getChildFile("waltzChords.mid");
    ASSERT_TRUE(file.existsAsFile());
    importProgression(generator, file);
    ASSERT_EQ(generator.chordProgressionModel.numerator, 3);
    ASSERT_EQ(generator.chordProgressionModel.denominator, 4);
    const auto exported = exportedFiles(generator);
    PatternsAlone patternsAlone(script);
    const auto alone = patternsAlone.renderOver([&file](GeneratorModel& other) { importProgression(other, file); });

    constexpr int bars = 4;
    const auto& sequence = generator.chordProgressionModel.midiFileSequence;
    const int length =
        (juce::jmax((int) sequence.getEndTime() - 1, 0) / ticksPerThreeFourBar + 1) * ticksPerThreeFourBar;
    const auto chords = chordsOf(sequence, length);
    ASSERT_GE(chords.size(), 3);
    MelodyFigures melodies;
    juce::StringArray melodiesOffTheHarmony;
    int threeBeatPatches = 0;
    for (auto* patch : generator.patchModels)
    {
        // Every patch plays over the import, in its range.
        const auto render = analyse(patch->getMidiFile());
        ASSERT_FALSE(render.notes.empty()) << patch->name;
        const int highest = isBass(*patch) ? highestBassNote : highestNote;
        for (const auto& note : render.notes)
        {
            EXPECT_GE(note.pitch, lowestNote) << patch->name;
            EXPECT_LE(note.pitch, highest) << patch->name;
        }
        // Melody lines on the harmony, on the first beat of every bar.
        if (isMelodyLine(*patch))
        {
            const auto line = melodyFiguresOf(render.notes, chords, length, ticksPerThreeFourBar);
            melodies.add(line);
            if (line.mostlyOffTheHarmony())
                melodiesOffTheHarmony.add(patch->name + " (" + line.text() + ")");
        }
        if (!isThreeBeat(*patch))
            continue;
        ++threeBeatPatches;

        // Every bar holds the figure whole, in the same place: it neither stops within a bar nor
        // starts again after a fourth beat.
        std::vector<std::set<int>> onsets(bars);
        for (const auto& note : render.notes)
        {
            const int bar = note.start / ticksPerThreeFourBar;
            if (bar < bars)
                onsets[(size_t) bar].insert(note.start % ticksPerThreeFourBar);
        }
        EXPECT_FALSE(onsets[0].empty()) << patch->name;
        for (int bar = 1; bar < bars; ++bar)
            EXPECT_EQ(onsets[(size_t) bar], onsets[0]) << patch->name << " in bar " << bar + 1;
    }
    EXPECT_GT(threeBeatPatches, 0);
    std::cout << threeBeatPatches << " of " << generator.patchModels.size() << " patches of three beats\n";

    // Over three-beat bars a figure of four beats meets the changes anywhere in its bar.
    expectChangesOnTime(file.getFileNameWithoutExtension(), generator.patchModels, chords, length, generator.bpm);
    expectChangesHeardOnTime(file.getFileNameWithoutExtension(), generator.patchModels, alone, chords, length);
    expectExportedFilesPair(file.getFileNameWithoutExtension(), exported, generator.patchModels.size());
    std::cout << "melody lines: " << melodies.text()
              << ", mostly off the harmony: " << melodiesOffTheHarmony.joinIntoString(", ") << "\n";
    EXPECT_TRUE(melodies.onTheHarmony()) << melodies.text();
    EXPECT_TRUE(melodies.passesByTheScale()) << melodies.text();
    EXPECT_TRUE(melodiesOffTheHarmony.isEmpty()) << melodiesOffTheHarmony.joinIntoString(", ");
}

TEST(PatchLibraryNames, aLineNamedWalkingStepsAndReachesEveryNewRootByAStep)
{
    // Am F C G, a bar each, and bass lines of quarter notes over it.
    const std::vector<Chord> chords{
        {0, 384, {57, 60, 64}}, {384, 768, {53, 57, 60}}, {768, 1152, {48, 52, 55}}, {1152, 1536, {55, 59, 62}}};
    const auto line = [](std::initializer_list<int> pitches)
    {
        std::vector<Note> notes;
        for (int pitch : pitches)
            notes.push_back({(int) notes.size() * 96, (int) notes.size() * 96 + 90, pitch, 100});
        return notes;
    };
    struct Case
    {
        const char* what;
        std::vector<Note> notes;
        bool walks;
    };
    const std::vector<Case> cases{
        {"each chord arpeggiated", line({45, 48, 52, 48, 41, 45, 48, 45, 48, 52, 55, 52, 43, 47, 50, 47}), false},
        {"steps that leap into the roots", line({45, 47, 48, 50, 41, 43, 45, 47, 48, 50, 52, 53, 43, 45, 47, 48}),
         false},
        {"steps and the root a beat late", line({45, 47, 48, 40, 40, 41, 43, 47, 48, 50, 52, 54, 55, 53, 52, 50}),
         false},
        {"a walk into every root", line({45, 47, 48, 40, 41, 43, 45, 47, 48, 50, 52, 54, 55, 53, 52, 50}), true},
    };
    for (const auto& c : cases)
    {
        const auto fault = whyItDoesNotWalk(c.notes, chords, 1536);
        EXPECT_EQ(fault.isEmpty(), c.walks) << c.what << ": " << fault;
    }
}

TEST_F(PatchLibraryTest, noTwoPatchesSoundAlikeOverTheFirstStartProgression)
{
    const auto file = factoryProgressionFolder().getChildFile(distinctnessProgression + ".cps");
    ASSERT_TRUE(file.existsAsFile());
    loadProgression(file);
    renderAll();
    std::map<juce::String, juce::String> patchByNotes;
    for (auto* patch : generator.patchModels)
    {
        const auto notes = notesOf(patch->getMidiFile());
        const auto [found, added] = patchByNotes.emplace(notes, patch->name);
        EXPECT_TRUE(added) << patch->name << " sounds like " << found->second;
    }
}

TEST_F(PatchLibraryTest, namesPickTheSoundsTheyName)
{
    // The name rules take the first rule whose words occur in a name, so a name that holds an
    // instrument and a word of an earlier rule ("pad" before "strings") would preview in the
    // earlier rule's sound: an instrument named in a patch's name is the sound it previews in.
    const juce::String strings = "msg_synth_strings_2", organ = "msg_percussive_organ", guitar = "Nylon Guitar",
                       piano = "Grand Piano", synthBass = "Synth Bass 1f", lead = "Saw Lead 1",
                       electricPiano = "jRhodes3a-looped_2";
    const std::vector<std::pair<juce::String, juce::String>> instruments{
        {"strings", strings}, {"organ", organ}, {"guitar", guitar}, {"piano", piano}};
    for (auto* patch : generator.patchModels)
        for (const auto& [word, sound] : instruments)
        {
            if (hasWord(patch->name, word))
            {
                EXPECT_EQ(patch->soundName, sound) << patch->name;
            }
        }

    // And the other rules, over names of the library.
    const std::vector<std::pair<juce::String, juce::String>> cases{
        {"strings swell", strings},
        {"strings drone", strings},
        {"organ riff", organ},
        {"organ pad", organ},
        {"warm pad", organ},
        {"guitar strum", guitar},
        {"collection guitar riff", guitar},
        {"piano strum", piano},
        {"keys chords inversions", piano},
        {"bass and chords", piano},
        {"root bass", synthBass},
        {"arpeggio bass", synthBass},
        {"rising arpeggio", lead},
        {"scale melody", lead},
        {"soft chords", electricPiano},
        {"layered drone", electricPiano},
    };
    for (const auto& [name, sound] : cases)
    {
        const auto found = std::find_if(generator.patchModels.begin(), generator.patchModels.end(),
                                        [&name = name](const PatchModel* patch) { return patch->name == name; });
        ASSERT_NE(found, generator.patchModels.end()) << name;
        EXPECT_EQ((*found)->soundName, sound) << name;
    }
}

TEST_F(PatchLibraryTest, everyPatchPreviewsAtTheLibrarysLevelAndEverySoundAsLoudAsThePiano)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("factorydataLarkmoor_zip", size);
    ASSERT_NE(data, nullptr);
    EXPECT_LT(size, 15 * 1024 * 1024) << "the factory content stays small enough to embed";

    PreviewLevelMeter meter;
    auto& preview = meter.generator();
    const juce::String piano = "Grand Piano";

    // Every sound the name rules pick plays the phrase as loud as the piano, with its own
    // SoundFont (a missing one would fall back to the piano's).
    std::set<juce::String> soundNames;
    for (auto* patch : preview.patchModels)
        soundNames.insert(patch->soundName);
    EXPECT_GT(soundNames.size(), 1) << "the name rules pick more than one sound";
    const auto phraseLevelIn = [&](const juce::String& sound)
    {
        preview.setMidiFileForDawPlay(levellingPhrase(), -1, sound);
        EXPECT_EQ(meter.synth().getSoundName(), sound) << "the sound has a SoundFont of its own";
        return decibelsOf(meter.levelsOfOnePass().whole);
    };
    const double pianoPhrase = phraseLevelIn(piano);
    ASSERT_GT(pianoPhrase, -60.0);
    std::cout << "the piano plays the phrase at " << juce::String(pianoPhrase, 1) << " dBFS\n";
    for (const auto& sound : soundNames)
    {
        const double difference = phraseLevelIn(sound) - pianoPhrase;
        std::cout << sound << ": phrase " << juce::String(difference, 1) << " dB against the piano, gain "
                  << meter.synth().getSoundFontGain() << "\n";
        EXPECT_LE(std::abs(difference), 3.0) << sound;
    }

    // Every patch previews over a factory progression near the library's median level: none
    // is left near silence, none stands out.
    const auto file = factoryProgressionFolder().getChildFile(levelProgression + ".cps");
    ASSERT_TRUE(file.existsAsFile());
    preview.chordProgressionModel.loadChordProgressionFromDataString(file.loadFileAsString(), true);
    testing_support::pumpPendingMessages();
    preview.generatePatchesOutput(false, true, true, {});
    // A long patch loops over several progressions: each progression's stretch of it is heard on
    // its own, its opening first.
    std::vector<double> levels;
    std::vector<std::pair<double, juce::String>> stretches;
    for (auto* patch : preview.patchModels)
    {
        preview.setActivePatchModel(patch);
        ASSERT_EQ(meter.synth().getSoundName(), patch->soundName) << patch->name;
        const auto measured = meter.levelsOfOnePass(preview.getChordProgressionLoopLength());
        levels.push_back(decibelsOf(measured.whole));
        for (size_t i = 0; i < measured.windows.size(); ++i)
            stretches.emplace_back(decibelsOf(measured.windows[i]),
                                   patch->name +
                                       (measured.windows.size() > 1 ? " in progression " + juce::String(i + 1) : ""));
    }
    std::sort(levels.begin(), levels.end());
    std::sort(stretches.begin(), stretches.end());
    const double median = levels[levels.size() / 2];
    std::cout << "preview levels over " << levelProgression << ": median " << juce::String(median, 1)
              << " dBFS, quietest " << juce::String(stretches.front().first - median, 1) << " dB ("
              << stretches.front().second << "), loudest +" << juce::String(stretches.back().first - median, 1)
              << " dB (" << stretches.back().second << ")\n";
    if (juce::SystemStats::getEnvironmentVariable("DBG", "").isNotEmpty())
        for (const auto& [level, name] : stretches)
            std::cout << "LEVEL " << juce::String(level, 1) << " " << name << "\n";
    juce::StringArray outliers;
    for (const auto& [level, name] : stretches)
        if (std::abs(level - median) > 8.0)
            outliers.add(name + " " + juce::String(level - median, 1) + " dB");
    EXPECT_TRUE(outliers.isEmpty()) << outliers.size() << " previews off the median " << median
                                    << " dBFS by more than 8 dB: " << outliers.joinIntoString(", ");

    // The chord-transforming flavour's factory content holds the piano too.
    const char* other = BinaryData::getNamedResource("factorydataZantiphon_zip", size);
    ASSERT_NE(other, nullptr);
    juce::MemoryInputStream otherStream(other, (size_t) size, false);
    juce::ZipFile otherZip(otherStream);
    EXPECT_GE(otherZip.getIndexOfFileName("data/sounds/" + piano + ".sf2"), 0);
}

TEST_F(PatchLibraryTest, changesOffTheBeatAreHeardOnTimeAndMelodiesFollowThem)
{
    PatternsAlone patternsAlone(script);
    for (const auto& progression : offBeatProgressions)
    {
        const auto file = writeOffBeatProgression(progression);
        importProgression(generator, file);
        ASSERT_EQ(generator.chordProgressionModel.numerator, 4) << progression.name;
        renderAll();
        const auto exported = filesAsExported(generator);
        const auto alone = patternsAlone.renderOver([&file](GeneratorModel& other) { importProgression(other, file); });

        const auto& sequence = generator.chordProgressionModel.midiFileSequence;
        const int length = (juce::jmax((int) sequence.getEndTime() - 1, 0) / ticksPerBar + 1) * ticksPerBar;
        const auto chords = chordsOf(sequence, length);
        // The import keeps the changes where the file has them.
        std::vector<int> starts, expected;
        for (const auto& chord : chords)
            starts.push_back(chord.start);
        for (const auto& chord : progression.chords)
            expected.push_back(chord.first);
        ASSERT_EQ(starts, expected) << progression.name;

        expectChangesOnTime(progression.name, generator.patchModels, chords, length, generator.bpm);
        expectChangesHeardOnTime(progression.name, generator.patchModels, alone, chords, length);
        expectExportedFilesPair(progression.name, exported, generator.patchModels.size());

        MelodyFigures melodies;
        juce::StringArray melodiesOffTheHarmony;
        for (auto* patch : generator.patchModels)
        {
            if (!isMelodyLine(*patch))
                continue;
            const auto line = melodyFiguresOf(analyse(patch->getMidiFile()).notes, chords, length, ticksPerHalfBar);
            melodies.add(line);
            if (line.mostlyOffTheHarmony())
                melodiesOffTheHarmony.add(patch->name + " (" + line.text() + ")");
        }
        std::cout << progression.name << ": melody lines: " << melodies.text()
                  << ", mostly off the harmony: " << melodiesOffTheHarmony.joinIntoString(", ") << "\n";
        EXPECT_TRUE(melodiesOffTheHarmony.isEmpty())
            << progression.name << ": " << melodiesOffTheHarmony.joinIntoString(", ");
        file.deleteFile();
    }
}
