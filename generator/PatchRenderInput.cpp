/*
 * Turns a chord progression into what one page-engine render is given. computeTiming fixes the bar
 * length, the repetitions needed to cover a patch's beats and the length in samples. repeat lays
 * copies of the progression end to end, and flatChordNotes and flatChordSequence build a held
 * chord from the scale by consonance. withVelocity applies velocityFor's rule, and engineInput
 * converts ticks to sample positions, writing the buffer in one pass through bufferOfSortedEvents.
 * Each function is static and keeps no state between calls.
 */
#include "generator/PatchRenderInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

PatchRenderInput::Timing PatchRenderInput::computeTiming(double sampleRate, double bpm, int numerator, int denominator,
                                                         double lengthTicks, int ticksPerQuarterNote, int beats)
{
    Timing timing;
    // Non-positive or NaN rates, tempos, resolutions or denominators give the default Timing: zero
    // ticks and samples, one repetition.
    if (!(sampleRate > 0.0) || !(bpm > 0.0) || ticksPerQuarterNote <= 0 || denominator <= 0)
        return timing;

    const double samplesPerQuarter = sampleRate * 60.0 / bpm;
    const double ratio = 4.0 / (double) denominator;
    // This reduces to numerator * 384 / denominator, so 4/4 gives 384, and 3/4 and 6/8 both give
    // 288.
    timing.ticksPerBar = (int) ((double) denominator * (double) numerator * 24.0 * ratio * ratio);
    if (timing.ticksPerBar <= 0)
        return timing;

    // Index of the bar holding the last tick, so the loop is padded to whole bars: in 4/4,
    // lengthTicks 768 gives bar 1 and 768 ticks once, 769 gives 1152, and 0 still gives one bar.
    const auto lastBar = (juce::int64) std::max(lengthTicks - 1.0, 0.0) / timing.ticksPerBar;
    timing.samplesPerTick = samplesPerQuarter / ticksPerQuarterNote;
    const juce::int64 ticksOnce = (lastBar + 1) * timing.ticksPerBar;
    // A loop too long even once gives all zeros rather than a shortened render.
    if (ticksOnce > maxTotalTicks)
        return {};

    // At least 1, so a loop shorter than a quarter cannot divide by zero.
    const juce::int64 quarters = std::max<juce::int64>(1, ticksOnce / ticksPerQuarter);
    if (quarters < beats)
    {
        // The ceiling of beats over quarters, capped so the total stays within maxTotalTicks: 768
        // ticks are 8 quarters, and 20 beats give 19 / 8 + 1 = 3 passes.
        const juce::int64 copies = (beats - 1) / quarters;
        timing.repetitions = (int) std::min<juce::int64>(copies + 1, maxTotalTicks / ticksOnce);
    }
    // At 44100 Hz, 120 bpm and 96 ticks per quarter, 229.6875 samples per tick truncate to 229,
    // and 768 ticks give 175872 samples.
    timing.totalTicks = ticksOnce * timing.repetitions;
    // Whole samples per tick: the engine visits one position per whole-sample step.
    timing.totalSamples = (juce::int64) timing.samplesPerTick * timing.totalTicks;
    return timing;
}

juce::MidiMessageSequence PatchRenderInput::repeat(const juce::MidiMessageSequence& sequence, int repetitions,
                                                   juce::int64 totalTicksOnce)
{
    juce::MidiMessageSequence result;
    for (int k = 0; k < repetitions; ++k)
        result.addSequence(sequence, (double) (k * totalTicksOnce));
    result.updateMatchedPairs();
    return result;
}

juce::Array<ChordChangeInfo> PatchRenderInput::buildChordChanges(const juce::MidiMessageSequence& sequence)
{
    juce::Array<ChordChangeInfo> list;
    std::map<int, int> indexOfTick;
    // Walks from the last event to the first, so the list comes out latest chord first; in a
    // time-ordered sequence the note-ons of one tick arrive together, so the last record added is
    // the one for the current tick.
    for (int i = sequence.getNumEvents(); --i >= 0;)
    {
        const auto& message = sequence.getEventPointer(i)->message;
        // isNoteOn is false for velocity 0, so such messages start no chord.
        if (!message.isNoteOn())
            continue;
        const int tick = (int) message.getTimeStamp();
        if (indexOfTick.find(tick) == indexOfTick.end())
        {
            indexOfTick[tick] = list.size();
            // Walking backwards, each new tick starts the chord before the record last added, so
            // it becomes that record's previousStartTick.
            if (!list.isEmpty())
                list.getReference(list.size() - 1).previousStartTick = tick;
            list.add({tick, highestNote, 0, 0});
        }
        auto& last = list.getReference(list.size() - 1);
        last.lowestNote = std::min(last.lowestNote, message.getNoteNumber());
    }
    // lowestNoteStep is the earlier chord's lowest note minus this one's: a chord at 384 with
    // lowest 43 after one at 0 with lowest 48 gets 5.
    for (auto& record : list)
        if (const auto found = indexOfTick.find(record.previousStartTick); found != indexOfTick.end())
            record.lowestNoteStep = list[found->second].lowestNote - record.lowestNote;
    return list;
}

int PatchRenderInput::pentatonicForScaleName(const juce::String& name)
{
    static const std::pair<int, juce::StringArray> groups[] = {
        {6, {"Major", "Major Pentatonic", "Ionian"}},
        {7, {"Minor", "Minor Pentatonic", "Aeolian", "Chromatic", "Blues", "Harmonic Minor", "Melodic Minor"}},
        {16, {"Dorian", "Dorian Pentatonic"}},
        {17, {"Mixolydian", "Mixolydian Pentatonic"}}};
    // Names are matched exactly, with case.
    for (const auto& [scale, names] : groups)
        if (names.contains(name))
            return scale;
    return -1;
}

int PatchRenderInput::consonanceWeight(int a, int b)
{
    static constexpr int weights[] = {0, 8, 5, 0, 0, 2, 4};
    // The distance is folded to the shorter way round, 0 to 6, and indexes the table: C and G are
    // 5 apart, weight 2; C and E are 4 apart, weight 0; a semitone weighs 8.
    int distance = std::abs((a % 12) - (b % 12));
    distance = std::min(distance, 12 - distance);
    return weights[distance];
}

juce::Array<int> PatchRenderInput::pentatonicNotes(int root, const juce::Array<int>& jumps)
{
    root = ((root % 12) + 12) % 12;
    juce::Array<int> notes;
    int sum = root;
    for (int jump : jumps)
    {
        sum += jump;
        const int pitchClass = ((sum % 12) + 12) % 12;
        // Root 9 with jumps {0, 3, 2, 2, 3} gives classes 9, 0, 2, 4, 7 and notes 45, 48, 50, 52,
        // 55: classes below the root move up an octave so the notes rise from the root, and a
        // repeated class is kept once.
        notes.addIfNotAlreadyThere(pitchClass + flatChordBase + (pitchClass < root ? 12 : 0));
    }
    return notes;
}

bool PatchRenderInput::isFlatRequirement(const juce::String& requirement)
{
    // flatScalePentatonic must match whole; the others only as prefixes, since a note count
    // follows them.
    return requirement == "flatScalePentatonic" || requirement.startsWith("flatHarmonic") ||
           requirement.startsWith("flatScaleHarmonic") || requirement.startsWith("flatScaleTonicHarmonic") ||
           requirement.startsWith("flatScaleTSDHarmonic");
}

juce::Array<int> PatchRenderInput::flatChordNotes(const juce::String& requirement, int root,
                                                  const juce::Array<int>& scaleJumps,
                                                  const juce::MidiMessageSequence& chords)
{
    enum class Mode
    {
        harmonic,
        scaleHarmonic,
        tonicHarmonic,
        tsdHarmonic
    };
    static const juce::StringArray names{"flatHarmonic", "flatScaleHarmonic", "flatScaleTonicHarmonic",
                                         "flatScaleTSDHarmonic"};
    Mode mode = Mode::harmonic;
    // No two of the four names are prefixes of each other, so at most one matches; a requirement
    // matching none stays harmonic.
    for (int i = 0; i < names.size(); ++i)
        if (requirement.startsWith(names[i]))
            mode = (Mode) i;

    // The count is the number left once the names are removed, clamped to 0 to 12:
    // flatScaleTSDHarmonic4 gives 4, and text without a number gives 0.
    auto countText = requirement;
    for (const auto& name : names)
        countText = countText.replace(name, "");
    const int count = juce::jlimit(0, maxFlatChordNotes, countText.getIntValue());

    root = ((root % 12) + 12) % 12;
    juce::Array<int> scale;
    int sum = root;
    // C major with jumps {0, 2, 2, 1, 2, 2, 2} gives 0, 2, 4, 5, 7, 9, 11.
    for (int jump : scaleJumps)
    {
        sum += jump;
        scale.add(((sum % 12) + 12) % 12);
    }

    juce::Array<int> chordClasses;
    for (const auto* holder : chords)
        if (holder->message.isNoteOn())
            chordClasses.addIfNotAlreadyThere(holder->message.getNoteNumber() % 12);

    juce::Array<int> bass;
    // Every mode but harmonic starts from the root.
    if (mode != Mode::harmonic)
        bass.add(root);
    // With six or more scale entries the bass adds scale[3] (for counts of three or more) and
    // scale[4], in C major F and G, placed 41 and 43 over C at 36; four or five entries use
    // scale[2] and scale[3].
    if (mode == Mode::tsdHarmonic)
    {
        if (scale.size() >= 6)
        {
            if (count >= 3)
                bass.add(scale[3]);
            bass.add(scale[4]);
        }
        else if (scale.size() >= 4)
        {
            if (count >= 3)
                bass.add(scale[2]);
            bass.add(scale[3]);
        }
    }

    auto placed = [root](int pitchClass) { return pitchClass + flatChordBase + (pitchClass < root ? 12 : 0); };
    juce::Array<int> notes;
    for (int pitchClass : bass)
        notes.add(placed(pitchClass));
    // When the bass already fills the count, only the bass is returned.
    if (count <= bass.size())
        return notes;

    // flatScaleHarmonic draws only from the scale; the other modes also from the chord's own pitch
    // classes.
    juce::Array<int> candidates(scale);
    if (mode != Mode::scaleHarmonic)
        candidates.addArray(chordClasses);
    // The set orders candidates by summed weight, then by pitch class, and keeps a candidate
    // listed twice once; the lowest sums come first.
    std::set<std::pair<int, int>> ordered;
    for (int candidate : candidates)
    {
        int score = 0;
        for (int chordClass : chordClasses)
            score += consonanceWeight(candidate, chordClass);
        ordered.insert({score, candidate});
    }
    // C major over a C E G chord, flatScaleHarmonic3: E scores 0, C and G 2, A 7; after the bass C
    // (36) come E (40), C again (skipped), G (43), giving 36, 40, 43.
    for (const auto& entry : ordered)
    {
        if (notes.size() >= count)
            break;
        notes.addIfNotAlreadyThere(placed(entry.second));
    }
    return notes;
}

juce::MidiMessageSequence PatchRenderInput::flatChordSequence(const juce::Array<int>& notes, juce::int64 totalTicks)
{
    juce::MidiMessageSequence result;
    for (int note : notes)
    {
        // All notes start at tick 0 and end on the last tick, one chord held over the whole
        // render.
        result.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) flatChordVelocity), 0.0);
        result.addEvent(juce::MidiMessage::noteOff(1, note, (juce::uint8) 0), (double) (totalTicks - 1));
    }
    result.updateMatchedPairs();
    return result;
}

int PatchRenderInput::velocityFor(const juce::String& requirement)
{
    if (requirement.isEmpty())
        return -1;
    if (requirement.startsWith("fixed "))
    {
        // Only a number counts; "fixed loud" is any other text.
        const auto value = requirement.substring(6).trimStart();
        const int digitsFrom = value.startsWithChar('-') || value.startsWithChar('+') ? 1 : 0;
        if (juce::CharacterFunctions::isDigit(value[digitsFrom]))
            return std::min(highestNote, value.getIntValue() & 0xff);
    }
    // startsWith is case-sensitive, so Fixed 80 also gives 100.
    return defaultVelocity;
}

juce::MidiMessageSequence PatchRenderInput::withVelocity(const juce::MidiMessageSequence& sequence, int velocity)
{
    if (velocity < 0)
        return sequence;
    juce::MidiMessageSequence result;
    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;
        // Note-ons are rebuilt with the new velocity at their own time and channel; everything
        // else, velocity-0 note-ons included, is copied as it is.
        if (message.isNoteOn())
            result.addEvent(
                juce::MidiMessage::noteOn(message.getChannel(), message.getNoteNumber(), (juce::uint8) velocity),
                message.getTimeStamp());
        else
            result.addEvent(message);
    }
    result.sort();
    // The rebuilt note-ons have no link to their note-offs, so pairs are matched again.
    result.updateMatchedPairs();
    return result;
}

juce::MidiBuffer PatchRenderInput::engineInput(const juce::MidiMessageSequence& sequence, double samplesPerTick)
{
    // Raises by whole octaves: note 5 becomes 17.
    auto lifted = [](int note)
    {
        while (note < lowestInputNote)
            note += 12;
        return note;
    };

    // The events in the order the buffer holds them: by sample position and, within one
    // position, from the sequence's last event to its first.
    std::vector<TimedEvent> entries;
    entries.reserve((size_t) sequence.getNumEvents());
    for (int i = sequence.getNumEvents(); --i >= 0;)
    {
        const auto& message = sequence.getEventPointer(i)->message;
        // At 229.6875 samples per tick, a note-on at tick 384 lands at 88200 and a note-off at
        // tick 384 at 87970, one tick earlier, so a chord ends before the next one at that tick
        // starts; positions truncate and clamp at 0.
        const double time = message.getTimeStamp() * samplesPerTick;
        // Velocities are capped at 127, everything goes to channel 1, and messages other than
        // note-ons and note-offs are dropped.
        if (message.isNoteOn())
            entries.push_back(
                {(int) std::max(0.0, time),
                 juce::MidiMessage::noteOn(1, lifted(message.getNoteNumber()),
                                           (juce::uint8) std::min(highestNote, (int) message.getVelocity()))});
        else if (message.isNoteOff())
            entries.push_back({(int) std::max(0.0, time - samplesPerTick),
                               juce::MidiMessage::noteOff(1, lifted(message.getNoteNumber()), (juce::uint8) 0)});
    }
    // stable_sort keeps the reversed order among events at one position.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.samplePosition < b.samplePosition; });
    return bufferOfSortedEvents(entries);
}

juce::MidiBuffer PatchRenderInput::bufferOfSortedEvents(const std::vector<TimedEvent>& events)
{
    // The framework's addEvent searches the buffer from its start for every event, so a buffer
    // of n events costs n squared; events already in order are written in its own layout (each
    // event: its 32-bit sample position, its 16-bit size, its bytes) in one pass instead.
    constexpr size_t header = sizeof(juce::int32) + sizeof(juce::uint16);
    // Sizes are summed first so the byte array is sized once.
    size_t total = 0;
    for (const auto& event : events)
        total += header + (size_t) event.message.getRawDataSize();

    juce::MidiBuffer buffer;
    buffer.data.resize((int) total);
    auto* out = buffer.data.getRawDataPointer();
    for (const auto& event : events)
    {
        // Debug check of the precondition; nothing here sorts.
        jassert(&event == events.data() || (&event - 1)->samplePosition <= event.samplePosition);
        const auto position = (juce::int32) event.samplePosition;
        const auto size = (juce::uint16) event.message.getRawDataSize();
        // memcpy because fields inside the byte array need not be aligned; a 3-byte note-on takes
        // 9 bytes.
        std::memcpy(out, &position, sizeof(position));
        std::memcpy(out + sizeof(position), &size, sizeof(size));
        std::memcpy(out + header, event.message.getRawData(), size);
        out += header + size;
    }
    return buffer;
}
