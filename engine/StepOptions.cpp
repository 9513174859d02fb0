/*
 * Turns a step's extra data into note changes: it looks up single-letter option entries, applies
 * their random chances to a note's value, octave, velocity and strum, and moves notes to chord or
 * scale targets. `findNoteOptions` collects the four option lists, and `applyNoteOptions` draws
 * from the caller's random source in a fixed order: note, then octave, velocity and strum. Each
 * option draws its random numbers only when it has at least two values. The same seed and options
 * therefore always give the same attributes. `moveNote` builds a pitch-class candidate list with
 * the helpers above and picks the nearest note.
 */
#include "engine/StepOptions.h"

#include "engine/FixedList.h"
#include "engine/MidiNumbers.h"

#include "core/StepData.h"

#include <cstdlib>
#include <limits>

using namespace MidiNumbers;

namespace
{
    constexpr int velocityTable[] = {60, 130, 230, 360, 480};
    constexpr int strumTable[] = {2, 4, 6, 8, 10};
    constexpr int tableSize = 5;
    constexpr int neverWinningDistance = 1000;
    constexpr int maxScaleNotes = 128;

    /** a + b, held at the ends of the int range instead of wrapping. */
    int addBounded(int a, int b) noexcept
    {
        // Widening to 64 bits first means that INT_MAX + 1 becomes INT_MAX instead of wrapping to
        // INT_MIN.
        const auto sum = (juce::int64) a + (juce::int64) b;
        return (int) juce::jlimit((juce::int64) std::numeric_limits<int>::min(),
                                  (juce::int64) std::numeric_limits<int>::max(), sum);
    }

    /** Weight of an interval class when scoring scale notes against a chord: semitones and
        tritones clash most, whole tones and fourths less.
    */
    int clashWeight(int intervalClass) noexcept
    {
        // Expects an interval already folded to 0..6; for example, 7 semitones folds to 5 and
        // weighs 2. Unisons and intervals of 3, 4 or 6+ semitones outside the listed cases weigh
        // 0.
        switch (intervalClass)
        {
            case 1: return 8;
            case 2: return 5;
            case 5: return 2;
            case 6: return 4;
            default: return 0;
        }
    }

    using PitchClasses = FixedList<int, maxScaleNotes + 16>;

    void addScaleFifth(PitchClasses& candidates, int root, const int* jumps, int numJumps) noexcept
    {
        // The fifth is the cumulative sum of jumps[0..4] for six or more jumps, or jumps[0..3] for
        // exactly five; with fewer jumps nothing is added.
        const int index = numJumps >= 6 ? 4 : (numJumps == 5 ? 3 : -1);
        if (index < 0)
            return;
        int sum = 0;
        for (int i = 0; i <= index; ++i)
            sum += jumps[i];
        candidates.add(pitchClass(root + sum));
    }

    /** Scale pitch classes ordered from least to most clashing with the chord (and the root);
        harmonic takes the first half (rounded up), otherwise the rest.
    */
    void addScoredScaleNotes(PitchClasses& candidates, bool harmonic, const int* chord, int numChord, int root,
                             const int* jumps, int numJumps) noexcept
    {
        // Holds the distinct chord pitch classes plus the scale root, so a repeated chord tone is
        // scored only once.
        FixedList<int, 16> reference;
        for (int i = 0; i < numChord; ++i)
            if (!reference.contains(pitchClass(chord[i])))
                reference.add(pitchClass(chord[i]));
        if (!reference.contains(pitchClass(root)))
            reference.add(pitchClass(root));

        struct Scored
        {
            int score;
            int pc;
            bool operator==(const Scored& o) const noexcept { return score == o.score && pc == o.pc; }
        };
        FixedList<Scored, maxScaleNotes> scored;
        int sum = 0;
        for (int i = 0; i < numJumps; ++i)
        {
            sum += jumps[i];
            const int u = pitchClass(root + sum);
            int score = 0;
            for (int c : reference)
            {
                const int distance = std::abs(u - c);
                score += clashWeight(juce::jmin(distance, 12 - distance));
            }
            // A scale that lists the same pitch class twice adds it once, so `scored` can be
            // shorter than numJumps.
            if (!scored.contains({score, u}))
                scored.add({score, u});
        }
        std::sort(scored.begin(), scored.end(),
                  [](const Scored& a, const Scored& b)
                  { return a.score != b.score ? a.score < b.score : a.pc < b.pc; });

        // Counted from numJumps, not from the deduplicated list: seven jumps give four harmonic
        // notes, and the jmin keeps the split inside `scored`.
        const int harmonicCount = juce::jmin(scored.size(), (numJumps + 1) / 2);
        const int from = harmonic ? 0 : harmonicCount;
        const int to = harmonic ? harmonicCount : scored.size();
        for (int i = from; i < to; ++i)
            candidates.add(scored[i].pc);
    }
}

// Only keys of exactly one character match. The first such entry wins, and no match gives an empty
// Values.
StepOptions::Values StepOptions::find(const StepData& step, char key) noexcept
{
    for (const auto& entry : step.extraData)
    {
        const auto text = entry.key.getCharPointer();
        if (text[0] == (juce::juce_wchar) key && text[1] == 0)
            return {entry.values.begin(), entry.values.size()};
    }
    return {};
}

StepOptions::NoteOptions StepOptions::findNoteOptions(const StepData& step) noexcept
{
    return {find(step, noteKey), find(step, octaveKey), find(step, velocityKey), find(step, strumKey)};
}

int StepOptions::drawSignedRange(int range, RandomSource& random) noexcept
{
    // At or above directionDrawRange, one random bit chooses the sign of the excess: range -
    // directionDrawRange, or its negative. Smaller ranges pass through unchanged without a draw.
    if (range >= directionDrawRange)
        return (random.nextBits() & 1u) == 0 ? range - directionDrawRange : directionDrawRange - range;
    return range;
}

int StepOptions::drawRangeAmount(int range, RandomSource& random, const int* table, int size, int factor) noexcept
{
    // Ranges 1..size draw upward with table[range - 1] scaled by factor as the bound. Ranges
    // -1..-size mirror this downward. Anything else still makes one fixed draw.
    if (range >= 1 && range <= size)
        return random.nextInt(1, factor * table[range - 1] + 1);
    if (range <= -1 && range >= -size)
        return random.nextInt(-factor * table[-range - 1], 0);
    if (range < -size)
        return random.nextInt(0, 0);
    return random.nextInt(1, 1);
}

void StepOptions::applyNoteOptions(const NoteOptions& options, RandomSource& random,
                                   NoteAttributes& attributes) noexcept
{
    // option[0] is the chance in percent. The short-circuit skips the draw entirely when fewer
    // than two values exist.
    auto applies = [&random](const Values& option) { return option.hasAtLeast(2) && random.nextInt(100) < option[0]; };
    auto noteSteps = [&random](int signedRange)
    { return signedRange < 0 ? random.nextInt(signedRange, 0) : random.nextInt(1, signedRange + 1); };

    if (applies(options.note))
        attributes.noteValue = addBounded(
            attributes.noteValue, noteSteps(drawSignedRange(boundedRange(options.note[1], maxNoteAmount), random)));

    if (applies(options.octave))
        attributes.octaveOffset =
            addBounded(attributes.octaveOffset,
                       12 * noteSteps(drawSignedRange(boundedRange(options.octave[1], maxOctaveAmount), random)));

    if (applies(options.velocity))
    {
        const int range = options.velocity[1];
        // Ranges under 100 double the table bound. For example, range 1 allows up to 120/1000 =
        // 0.12 of velocity.
        const int factor = range < 100 ? 2 : 1;
        const int amount = drawRangeAmount(drawSignedRange(range, random), random, velocityTable, tableSize, factor);
        attributes.velocity += amount / 1000.0;
        // Velocity stays in 0.01..1.0, so a downward draw never silences the note.
        if (attributes.velocity <= 0.0)
            attributes.velocity = 0.01;
        else if (attributes.velocity > 1.0)
            attributes.velocity = 1.0;
    }

    if (applies(options.strum))
    {
        const int amount = drawRangeAmount(drawSignedRange(options.strum[1], random), random, strumTable, tableSize, 1);
        attributes.strum = juce::jlimit(-maxStrum, maxStrum, attributes.strum + amount);
    }
}

int StepOptions::moveNote(int x, int target, const int* chord, int numChordNotes, int scaleRoot, const int* scaleJumps,
                          int numScaleJumps) noexcept
{
    // Targets 1..4 are plain offsets of one or two, returned without consulting the chord or
    // scale.
    switch (target)
    {
        case 1: return x + 1;
        case 2: return x - 1;
        case 3: return x + 2;
        case 4: return x - 2;
        default: break;
    }

    // The clamp keeps the scale walk inside the 128-entry scored list.
    numScaleJumps = juce::jlimit(0, maxScaleNotes, numScaleJumps);
    numChordNotes = juce::jmax(0, numChordNotes);
    PitchClasses candidates;
    switch (target)
    {
        case 30:
        case 60:
            if (numChordNotes > 0)
                candidates.add(pitchClass(chord[0]));
            break;
        case 31:
        case 61: candidates.add(scaleRoot); break;
        case 32:
        case 62: addScaleFifth(candidates, scaleRoot, scaleJumps, numScaleJumps); break;
        case 33:
        case 63:
            candidates.add(scaleRoot);
            addScaleFifth(candidates, scaleRoot, scaleJumps, numScaleJumps);
            break;
        case 36:
        case 64:
            for (int i = 0; i < numChordNotes && !candidates.isFull(); ++i)
                candidates.add(pitchClass(chord[i]));
            break;
        case 34:
        case 65:
        case 35:
        case 66:
            addScoredScaleNotes(candidates, target == 34 || target == 65, chord, numChordNotes, scaleRoot, scaleJumps,
                                numScaleJumps);
            break;
        // Unknown targets leave the note as it is.
        default: return x;
    }

    // Targets 30..36 take the nearest candidate in either direction; 60..66 take only candidates
    // at or above x.
    const bool upwardOnly = target >= 60;
    const int octaveBase = (x / 12) * 12;
    int best = neverWinningDistance;
    int chosen = x;
    for (int c : candidates)
    {
        const int b = c + octaveBase;
        // Each candidate is tried in x's octave and the octaves on either side. For x = 62 and
        // root 0: 60, 72 and 48 are at distances 2, 10 and 14, so target 31 picks 60, while 61
        // skips 60 and 48 and picks 72.
        for (int note : {b, b + 12, b - 12})
        {
            if (upwardOnly && note < x)
                continue;
            const int distance = std::abs(note - x);
            // Strict comparison lets the earliest candidate win a tie. An empty candidate list
            // returns x.
            if (distance < best)
            {
                best = distance;
                chosen = note;
            }
        }
    }
    return chosen;
}
