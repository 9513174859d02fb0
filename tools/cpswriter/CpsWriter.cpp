// Writes the factory chord progression files (".cps") from a readable table.
//
//   larkmoor_cpswriter <table.txt> <output folder>
//
// The table holds one block per file:
//
//   [4 bars Minor downwards 01]
//   scale: A Minor
//   Am   4   A2 A3 C4 E4
//   ...
//
// Each chord line is a chord symbol, its length in quarter notes and its notes from the bass up
// (scientific pitch names, C4 = MIDI note 60). The symbol documents the notes and is checked
// against them, as are the bar count and scale in the file name. A file holds the progression as
// written (the "original") and, after "^", the progression as the generator plays it: raised,
// the basses placed around the target bass note and the upper notes moved close above them.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
    constexpr int ticksPerQuarter = 96;
    constexpr int quartersPerBar = 4;
    constexpr int velocity = 100;
    constexpr int bpm = 120;
    constexpr int targetBassNote = 42;
    // The generator gives a chord its own bass when its two lowest notes lie 6 or more semitones
    // apart; the table's chords all have one, so the generator never has to invent a bass.
    constexpr int separateBassInterval = 6;
    constexpr int minNotesPerChord = 4;
    // Upper notes may lie up to 17 semitones above the bass after voicing.
    constexpr int voicingSpan = 18;

    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    /** Scale names and their numbers in the product's scale table. */
    const std::vector<std::pair<juce::String, int>> scales{{"Harmonic Minor", 4}, {"Major", 0}, {"Minor", 1}};

    /** Chord qualities: the suffix after the root and the pitch classes above the root. */
    const std::map<juce::String, std::vector<int>> qualities{
        {"", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},
        {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},
        {"m7b5", {0, 3, 6, 10}},
        {"aug", {0, 4, 8}},
        {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}},
        {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},
        {"add9", {0, 2, 4, 7}},
        {"madd9", {0, 2, 3, 7}},
        {"9", {0, 2, 4, 7, 10}},
        {"maj9", {0, 2, 4, 7, 11}},
        {"m9", {0, 2, 3, 7, 10}},
        {"7b9", {0, 1, 4, 7, 10}},
        {"mmaj7", {0, 3, 7, 11}},
        {"maj7#11", {0, 4, 6, 7, 11}},
        {"m11", {0, 2, 3, 5, 7, 10}},
    };

    /** "C#", "Db", "A" -> pitch class; -1 when not a note name. */
    int pitchClassOf(const juce::String& name)
    {
        const juce::String letters = "CDEFGAB";
        const int naturals[] = {0, 2, 4, 5, 7, 9, 11};
        if (name.isEmpty() || !letters.containsChar(name[0]))
            return -1;
        int pc = naturals[letters.indexOfChar(name[0])];
        const auto accidentals = name.substring(1);
        for (auto c : accidentals)
        {
            if (c == '#')
                ++pc;
            else if (c == 'b')
                --pc;
            else
                return -1;
        }
        return (pc + 12) % 12;
    }

    /** "A2" -> 45, "C#4" -> 61. */
    int noteNumberOf(const juce::String& text)
    {
        int split = 1;
        while (split < text.length() && (text[split] == '#' || text[split] == 'b'))
            ++split;
        const int pc = pitchClassOf(text.substring(0, split));
        const auto octaveText = text.substring(split);
        if (pc < 0 || octaveText.isEmpty() || !octaveText.containsOnly("0123456789"))
            throw Failure("not a note: " + text.toStdString());
        const int note = (octaveText.getIntValue() + 1) * 12 + pc;
        if (note > 127)
            throw Failure("note out of range: " + text.toStdString());
        return note;
    }

    struct ChordSymbol
    {
        int root = 0, bass = 0;
        std::set<int> pitchClasses;
    };

    /** "Am7", "Bb/D", "Fmaj7#11" -> root, bass and pitch classes. */
    ChordSymbol parseSymbol(const juce::String& symbol)
    {
        auto main = symbol.upToFirstOccurrenceOf("/", false, false);
        const auto slash = symbol.fromFirstOccurrenceOf("/", false, false);
        int rootLength = main.length() > 1 && (main[1] == '#' || main[1] == 'b') ? 2 : 1;
        ChordSymbol chord;
        chord.root = pitchClassOf(main.substring(0, rootLength));
        const auto quality = qualities.find(main.substring(rootLength));
        if (chord.root < 0 || quality == qualities.end())
            throw Failure("unknown chord symbol: " + symbol.toStdString());
        for (int interval : quality->second)
            chord.pitchClasses.insert((chord.root + interval) % 12);
        chord.bass = chord.root;
        if (symbol.containsChar('/'))
        {
            chord.bass = pitchClassOf(slash);
            if (chord.bass < 0)
                throw Failure("unknown bass in chord symbol: " + symbol.toStdString());
            chord.pitchClasses.insert(chord.bass);
        }
        return chord;
    }

    struct Chord
    {
        int startTick = 0, endTick = 0;
        std::vector<int> notes; // ascending, the first is the bass
    };

    struct Progression
    {
        juce::String name;
        int root = -1, scaleNumber = -1;
        std::vector<Chord> chords;
    };

    juce::String describe(const Progression& p, int line)
    {
        return p.name + " (line " + juce::String(line) + "): ";
    }

    void checkName(const Progression& p)
    {
        juce::StringArray words;
        words.addTokens(p.name, " ", "");
        if (words.size() < 5 || words[1] != "bars" || !words[0].containsOnly("0123456789") ||
            words[words.size() - 1].length() != 2 || !words[words.size() - 1].containsOnly("0123456789"))
            throw Failure(p.name.toStdString() + ": a name is '<bars> bars <scale> <character> <two digits>'");
        const int bars = words[0].getIntValue();
        const int endTick = p.chords.empty() ? 0 : p.chords.back().endTick;
        if (endTick != bars * quartersPerBar * ticksPerQuarter)
            throw Failure(p.name.toStdString() + ": the chords do not fill " + std::to_string(bars) + " bars");
        const auto afterBars = p.name.fromFirstOccurrenceOf("bars ", false, false);
        for (auto& [scaleName, number] : scales)
            if (afterBars.startsWith(scaleName + " "))
            {
                if (number != p.scaleNumber)
                    throw Failure(p.name.toStdString() + ": the name says " + scaleName.toStdString() +
                                  " but the scale line says otherwise");
                return;
            }
        throw Failure(p.name.toStdString() + ": the name names no known scale");
    }

    std::vector<Progression> readTable(const juce::File& table)
    {
        juce::StringArray lines;
        table.readLines(lines);
        std::vector<Progression> progressions;
        int tick = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();
            if (line.isEmpty() || line.startsWithChar('#'))
                continue;
            if (line.startsWithChar('[') && line.endsWithChar(']'))
            {
                progressions.push_back({});
                progressions.back().name = line.substring(1, line.length() - 1).trim();
                tick = 0;
                continue;
            }
            if (progressions.empty())
                throw Failure("line " + std::to_string(i + 1) + ": text before the first [name]");
            auto& p = progressions.back();
            if (line.startsWith("scale:"))
            {
                const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();
                p.root = pitchClassOf(value.upToFirstOccurrenceOf(" ", false, false));
                const auto scaleName = value.fromFirstOccurrenceOf(" ", false, false).trim();
                for (auto& [name, number] : scales)
                    if (name == scaleName)
                        p.scaleNumber = number;
                if (p.root < 0 || p.scaleNumber < 0)
                    throw Failure(describe(p, i + 1).toStdString() + "unknown scale " + value.toStdString());
                continue;
            }

            juce::StringArray tokens;
            tokens.addTokens(line, " \t", "");
            tokens.removeEmptyStrings();
            if (tokens.size() < 2 + minNotesPerChord || !tokens[1].containsOnly("0123456789"))
                throw Failure(describe(p, i + 1).toStdString() +
                              "a chord line is '<symbol> <quarters> <notes...>' "
                              "with at least " +
                              std::to_string(minNotesPerChord) + " notes");
            const auto symbol = parseSymbol(tokens[0]);
            Chord chord;
            chord.startTick = tick;
            chord.endTick = tick + tokens[1].getIntValue() * ticksPerQuarter;
            for (int t = 2; t < tokens.size(); ++t)
                chord.notes.push_back(noteNumberOf(tokens[t]));
            std::set<int> heard;
            for (size_t n = 0; n < chord.notes.size(); ++n)
            {
                if (n > 0 && chord.notes[n] <= chord.notes[n - 1])
                    throw Failure(describe(p, i + 1).toStdString() + "notes must rise from the bass");
                heard.insert(chord.notes[n] % 12);
            }
            if (chord.endTick <= chord.startTick)
                throw Failure(describe(p, i + 1).toStdString() + "a chord needs a length");
            if (chord.notes[1] - chord.notes[0] < separateBassInterval)
                throw Failure(describe(p, i + 1).toStdString() + "the bass needs its own register");
            if (chord.notes[0] % 12 != symbol.bass || heard.count(symbol.root) == 0 ||
                !std::includes(symbol.pitchClasses.begin(), symbol.pitchClasses.end(), heard.begin(), heard.end()))
                throw Failure(describe(p, i + 1).toStdString() + "the notes do not spell " + tokens[0].toStdString());
            if (!p.chords.empty() && p.chords.back().notes == chord.notes)
                throw Failure(describe(p, i + 1).toStdString() + "a chord repeats the one before it");
            tick = chord.endTick;
            p.chords.push_back(chord);
        }
        for (auto& p : progressions)
        {
            if (p.root < 0)
                throw Failure(p.name.toStdString() + ": no scale line");
            checkName(p);
        }
        return progressions;
    }

    /** The progression as the generator plays it (every chord already has its own bass). */
    std::vector<Chord> transformed(std::vector<Chord> chords)
    {
        // Raise by the most whole octaves that keep the highest note within MIDI.
        int raise = 1000;
        for (auto& c : chords)
            for (int n : c.notes)
                raise = std::min(raise, 12 * ((127 - n) / 12));
        for (auto& c : chords)
            for (int& n : c.notes)
                n += raise;

        // Place the basses as a group so that their average lands near the target bass note.
        int lowest = 1000, highest = -1000, sum = 0;
        for (auto& c : chords)
        {
            lowest = std::min(lowest, c.notes[0]);
            highest = std::max(highest, c.notes[0]);
            sum += c.notes[0];
        }
        const int average = sum / (int) chords.size();
        const int candidate = average % 12 + (targetBassNote / 12) * 12;
        int best = candidate;
        for (int option : {candidate + 12, candidate - 12})
            if (std::abs(option - targetBassNote) < std::abs(best - targetBassNote))
                best = option;
        int shift = lowest + best - average >= 1 ? best - average : 12 * ((11 - lowest) / 12);
        while (highest + shift > 127)
            shift -= 12;
        for (auto& c : chords)
            c.notes[0] += shift;

        // Move all upper notes down by the same octaves, as far as the closest chord allows.
        int move = 1000;
        for (auto& c : chords)
        {
            int m = 0;
            while (c.notes[1] - 12 * m >= c.notes[0] + voicingSpan)
                ++m;
            move = std::min(move, 12 * m);
        }
        for (auto& c : chords)
            for (size_t n = 1; n < c.notes.size(); ++n)
                c.notes[n] -= move;
        return chords;
    }

    juce::String progressionText(const Progression& p, const std::vector<Chord>& chords)
    {
        juce::String events;
        // At a chord change the notes of the old chord end before the new ones start.
        for (size_t i = 0; i < chords.size(); ++i)
        {
            if (i > 0)
                for (int n : chords[i - 1].notes)
                    events << "n" << n << ":" << chords[i].startTick << "|";
            for (int n : chords[i].notes)
                events << "N" << n << "," << velocity << ":" << chords[i].startTick << "|";
        }
        for (int n : chords.back().notes)
            events << "n" << n << ":" << chords.back().endTick << "|";
        return "bpm:" + juce::String(bpm) + ";mt:4;mb:4;tpq:" + juce::String(ticksPerQuarter) +
               ";sRoot:" + juce::String(p.root) + ";sScale:" + juce::String(p.scaleNumber) + ";data:" + events + ";";
    }
}

int main(int argc, char* argv[])
{
    try
    {
        if (argc != 3)
            throw Failure("usage: larkmoor_cpswriter <table.txt> <output folder>");
        const juce::File table(juce::String::fromUTF8(argv[1]));
        const juce::File folder(juce::String::fromUTF8(argv[2]));
        const auto progressions = readTable(table);

        std::set<juce::String> names;
        for (auto& p : progressions)
            if (!names.insert(p.name).second)
                throw Failure("two progressions are named " + p.name.toStdString());

        // The folder holds exactly the table's files, so a renamed entry leaves nothing behind.
        if (!folder.createDirectory())
            throw Failure("cannot create " + folder.getFullPathName().toStdString());
        for (auto& old : folder.findChildFiles(juce::File::findFiles, false, "*.cps"))
            old.deleteFile();
        for (auto& p : progressions)
        {
            const auto text = progressionText(p, p.chords) + "^" + progressionText(p, transformed(p.chords));
            const auto file = folder.getChildFile(p.name + ".cps");
            juce::TemporaryFile temp(file);
            if (!temp.getFile().replaceWithText(text, false, false, nullptr) ||
                !temp.overwriteTargetFileWithTemporary())
                throw Failure("cannot write " + file.getFullPathName().toStdString());
        }
        std::cout << "larkmoor_cpswriter: " << progressions.size() << " chord progressions\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "larkmoor_cpswriter: " << e.what() << "\n";
        return 1;
    }
}
