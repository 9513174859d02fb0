/*
 * Edits one pattern in place, either by changing the steps it reads through getStepDataForStep or
 * by building a new "|"-joined pattern string for setFromPatternString. Fractions become step
 * indexes through startStep, a start clamped to 0..length, and rangeStep, an inclusive end clamped
 * to 0..length - 1. Each random operation gets its generator from makeRandom, gathers candidate
 * steps into a vector and takes them out through drawFromList without replacement. A fixed seed
 * therefore reproduces the same edit.
 */
#include "core/PatternTransformer.h"

#include "core/InputTransformer.h"
#include "core/PatternModel.h"
#include "core/StepData.h"

#include <algorithm>
#include <cmath>

PatternTransformer::PatternTransformer(const void* ownerObject, PatternModel* patternToEdit, int randomSeedValue)
    : owner(ownerObject), pattern(patternToEdit), seed(randomSeedValue)
{
}

juce::Random PatternTransformer::makeRandom() const
{
    juce::Random random(seed);
    // Any other seed, 0 included, restarts the same draw sequence on every call.
    if (seed == randomSeed)
        random.setSeedRandomly();
    return random;
}

int PatternTransformer::drawBelow(juce::Random& random, int width)
{
    // nextInt needs a positive bound. A width of 0 or less still takes a draw and yields 0.
    return random.nextInt(std::max(1, width));
}

StepData* PatternTransformer::drawFromList(juce::Random& random, std::vector<StepData*>& list)
{
    const auto index = (size_t) drawBelow(random, (int) list.size());
    auto* chosen = list[index];
    // Erasing the entry means no step is drawn twice within one operation.
    list.erase(list.begin() + (std::ptrdiff_t) index);
    return chosen;
}

bool PatternTransformer::isActive() const noexcept
{
    return pattern != nullptr && pattern->active != 0;
}

int PatternTransformer::length() const noexcept
{
    return pattern == nullptr ? 0 : pattern->length;
}

StepData* PatternTransformer::step(int index) const
{
    return pattern->getStepDataForStep(index, false);
}

int PatternTransformer::startStep(double fraction) const noexcept
{
    const double position = fraction * length();
    // The negated test sends negatives, zero and NaN to step 0. Example: fraction 0.5 on 16 steps
    // gives 8, and 2.0 clamps to 16, which leaves the callers' loops empty.
    if (!(position > 0.0)) // also a fraction that is not a number
        return 0;
    return (int) std::min(position, (double) length());
}

int PatternTransformer::rangeStep(double fraction) const noexcept
{
    // Scaled by length - 1 so that fraction 1.0 on 16 steps gives 15, the last index.
    const double position = fraction * (length() - 1);
    if (!(position > 0.0))
        return 0;
    return (int) std::min(position, (double) (length() - 1));
}

int PatternTransformer::barSteps() const noexcept
{
    // Dereferences the pattern, so callers reach it only after their own null or active checks.
    return isTripletNoteLength(pattern->noteLength) ? tripletBarSteps : straightBarSteps;
}

bool PatternTransformer::isTripletNoteLength(int ticks) noexcept
{
    switch (ticks)
    {
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
        case 64: return true;
        default: return false;
    }
}

int PatternTransformer::tripletCounterpart(int ticks) noexcept
{
    switch (ticks)
    {
        case 6: return 8;
        case 24: return 32;
        case 48:
        case 96:
        case 192:
        case 384: return 64;
        default: return 16;
    }
}

void PatternTransformer::multiplyLength(int n)
{
    if (!isActive())
        return;
    const int oldLength = length();
    // The 64-bit product keeps a large n from overflowing. A negative n passes this check, and the
    // length below then falls back to 1.
    if ((juce::int64) oldLength * n > PatternModel::maxLength)
        return;

    const auto once = pattern->getPatternString();
    juce::StringArray copies;
    for (int i = 0; i < n; ++i)
        copies.add(once);
    // With n of 0 or less the joined string is empty, and max keeps the new length at 1.
    pattern->setFromPatternString(copies.joinIntoString("|"));
    pattern->setLength(std::max(1, oldLength * n));
}

void PatternTransformer::stretchPatternByFactor(int f)
{
    if (pattern == nullptr || f < 2)
        return;
    // Every step is followed by f - 1 empty steps. A pattern holds at most maxLength steps, so
    // no more are written: a long pattern stretched far would otherwise build a text of
    // hundreds of thousands of characters first.
    juce::StringArray steps;
    steps.addTokens(pattern->getPatternString(), "|", "");
    // An empty pattern string yields no tokens, so one empty token is added and the loop still
    // writes that step and its f - 1 empty followers.
    if (steps.isEmpty())
        steps.add({});
    juce::StringArray stretched;
    // Both loops stop at maxLength tokens, so the tail of a long pattern is dropped. Example:
    // 0|1|2 with f = 3 gives 0|-|-|1|-|-|2|-|-.
    for (int i = 0; i < steps.size() && stretched.size() < PatternModel::maxLength; ++i)
    {
        stretched.add(steps[i]);
        for (int k = 1; k < f && stretched.size() < PatternModel::maxLength; ++k)
            stretched.add("-");
    }
    pattern->setFromPatternString(stretched.joinIntoString("|"));
}

void PatternTransformer::shrinkPatternByFactor(int f)
{
    if (pattern == nullptr || f < 2)
        return;
    // Integer division drops the leftover steps. Example: length 10 with f = 4 gives 2 groups from
    // steps 0..7, and steps 8 and 9 vanish.
    const int groups = length() / f;
    juce::StringArray tokens;
    for (int g = 0; g < groups; ++g)
    {
        StepData* chosen = nullptr;
        StepData* lastStop = nullptr;
        StepData* last = nullptr;
        for (int k = g * f; k < g * f + f; ++k)
        {
            auto* s = step(k);
            if (s == nullptr)
                continue;
            if (s->isNote && chosen == nullptr)
                chosen = s;
            if (s->isStop)
                lastStop = s;
            last = s;
        }
        // A group with no note falls back to its last stop, then to its last step. A group whose
        // steps are all null writes "-".
        if (chosen == nullptr)
            chosen = lastStop != nullptr ? lastStop : last;
        tokens.add(chosen != nullptr ? chosen->getString() : juce::String("-"));
    }
    pattern->setFromPatternString(tokens.joinIntoString("|"));
}

void PatternTransformer::clearArea(double from, double to, int mode)
{
    if (pattern == nullptr)
        return;
    const int a = rangeStep(from);
    const int b = rangeStep(to);
    // When a is greater than b the loop does not run. Step a is only turned into a stop with mode
    // 1.
    for (int k = a; k <= b; ++k)
    {
        if (auto* s = step(k))
        {
            if (mode == 1 && k == a)
                s->setStop();
            else
                s->setEmpty();
        }
    }
}

void PatternTransformer::reduceToMaximumAmountOfNotes(double from, double to, int maximum, bool asStop)
{
    if (pattern == nullptr)
        return;
    // The + 1 makes the range end inclusive.
    auto notes = noteSteps(rangeStep(from), rangeStep(to) + 1, false);

    auto random = makeRandom();
    // Example: 7 notes with maximum 3 silence 4 drawn notes. A negative maximum counts as 0, so
    // every note in the range goes.
    for (int excess = (int) notes.size() - std::max(0, maximum); excess > 0; --excess)
        silence(drawFromList(random, notes), asStop);
}

void PatternTransformer::changeSomeNotes(double start, double fraction, int maxChange, bool upOnly)
{
    if (!isActive())
        return;
    auto notes = noteSteps(startStep(start), length(), false);
    if (notes.empty())
        return;

    auto random = makeRandom();
    // drawCount gives at least one even for fraction 0. Example: 10 notes at 0.25 touch 2. The
    // empty check ends the loop when a fraction above 1 asks for more notes than exist.
    for (int count = drawCount(notes.size(), fraction); count > 0 && !notes.empty(); --count)
    {
        auto* s = drawFromList(random, notes);
        // The distance is 1..maxChange. A maxChange of 1 or less always gives 1.
        const int distance = 1 + drawBelow(random, maxChange);
        // With upOnly the short circuit skips the sign draw, so the later draws differ from the
        // up-or-down case.
        const bool down = !upOnly && random.nextInt() < 0;
        s->setNoteValue(s->noteValue + (down ? -distance : distance));
    }
}

void PatternTransformer::removeSomeNotes(double start, double fraction, bool asStop)
{
    if (!isActive())
        return;
    auto notes = noteSteps(startStep(start), length(), true);
    if (notes.empty())
        return;

    auto random = makeRandom();
    for (int count = drawCount(notes.size(), fraction); count > 0 && !notes.empty(); --count)
        silence(drawFromList(random, notes), asStop);
}

std::vector<StepData*> PatternTransformer::noteSteps(int first, int end, bool skipBeatSteps) const
{
    const int bar = barSteps();
    std::vector<StepData*> notes;
    for (int k = first; k < end; ++k)
        if (auto* s = step(k); s != nullptr && s->isNote && !(skipBeatSteps && k % bar == 0))
            notes.push_back(s);
    return notes;
}

int PatternTransformer::drawCount(size_t available, double fraction)
{
    return std::max(1, (int) ((double) available * fraction));
}

void PatternTransformer::silence(StepData* step, bool asStop)
{
    if (asStop)
        step->setStop();
    else
        step->setEmpty();
}

void PatternTransformer::removeAllNotes(double start, bool, bool, bool)
{
    if (!isActive())
        return;
    pattern->inputTransformer.setChordChangeValue(InputTransformer::chordChangeNone);
    for (int k = startStep(start); k < length(); ++k)
    {
        auto* s = step(k);
        if (s == nullptr || !s->isNote)
            continue;
        s->setEmpty();
        // Only the note steps emptied here lose their extra data. Other steps keep theirs.
        s->clearExtraData();
    }
}

void PatternTransformer::removeAllExtraData(double start)
{
    if (!isActive())
        return;
    for (int k = startStep(start); k < length(); ++k)
        if (auto* s = step(k))
            s->clearExtraData();
}

void PatternTransformer::addSomeNotes(double start, int count, int lowNote, int highNote, bool evenOnly,
                                      double velocityMin, double velocityMax)
{
    if (!isActive())
        return;
    std::vector<StepData*> empties;
    for (int k = startStep(start); k < length(); ++k)
        if (auto* s = step(k); s != nullptr && s->isEmpty && (!evenOnly || k % 2 == 0))
            empties.push_back(s);
    if (empties.empty())
        return;

    auto random = makeRandom();
    // Example: lowNote 60 and highNote 64 give a range of 5, so notes 60..64. A highNote below
    // lowNote gives 0, and every note is then lowNote.
    const int noteRange = std::max(highNote + 1, lowNote) - lowNote;
    for (int n = std::min(count, (int) empties.size()); n > 0; --n)
    {
        auto* s = drawFromList(random, empties);
        const int note = lowNote + drawBelow(random, noteRange);
        s->setNote();
        s->setNoteValue(note);
        // Linear in velocityMin..velocityMax. Draws above 0.98 are snapped to 1.0.
        const double velocity = velocityMin + random.nextDouble() * (velocityMax - velocityMin);
        s->setVelocityD(velocity > fullVelocityThreshold ? 1.0 : velocity);
    }
}

void PatternTransformer::randomizeVelocity(double drop, double change, double, double)
{
    if (!isActive())
        return;
    auto random = makeRandom();
    for (int k = 0; k < length(); ++k)
    {
        auto* s = step(k);
        if (s == nullptr || !s->isNote)
            continue;
        random.nextDouble(); // a chance draw that every step passes; kept for the draw sequence

        double velocity = s->velocity;
        // Only an exact 1.0 takes the drop branch. Every other velocity moves by a random signed
        // amount.
        if (velocity == 1.0)
        {
            velocity = 1.0 - random.nextDouble() * drop;
        }
        else
        {
            // The parity of a full integer draw picks the direction.
            const bool up = (random.nextInt() & 1) != 0;
            const double amount = random.nextDouble() * change;
            velocity += up ? amount : -amount;
        }
        if (velocity > ignoredVelocityBelow)
            s->setVelocityD(juce::jlimit(minRandomVelocity, 1.0, velocity));
    }
}

void PatternTransformer::randomizeNoteLength(double, int minSteps, int maxSteps)
{
    if (pattern == nullptr)
        return;
    auto random = makeRandom();
    const int lengthRange = std::max(maxSteps + 1, minSteps) - minSteps;
    juce::int64 target = -1;
    for (int k = 0; k < length(); ++k)
    {
        auto* s = step(k);
        if (s == nullptr)
            continue;
        // Example: a note at step 4 with minSteps 2 and maxSteps 4 sets the target to 6..8. A
        // later note replaces the target, which cuts the earlier note short.
        if (s->isNote)
            target = (juce::int64) k + minSteps + drawBelow(random, lengthRange);
        else if (k == target)
            s->setStop();
        else if (s->isStop && target != -1)
            s->setEmpty();
    }
}

void PatternTransformer::tripletize()
{
    if (pattern == nullptr || isTripletNoteLength(pattern->noteLength))
        return;

    const int oldLength = length();
    // Only lengths that are multiples of 4 are regrouped. Any other length just gets its note
    // length changed below.
    if (oldLength % 4 == 0)
    {
        juce::StringArray tokens;
        for (int g = 0; g < oldLength / 4; ++g)
        {
            auto* first = step(4 * g);
            auto* second = step(4 * g + 1);
            auto* third = step(4 * g + 2);
            auto* fourth = step(4 * g + 3);
            if (first == nullptr || second == nullptr || third == nullptr || fourth == nullptr)
                return;
            tokens.add(first->getString());
            tokens.add(second->getString());
            tokens.add((third->isEmpty && !fourth->isEmpty ? fourth : third)->getString());
        }
        // Example: 16 steps become 12, three tokens for each group of four.
        pattern->setLength(3 * oldLength / 4);
        pattern->setFromPatternString(tokens.joinIntoString("|"));
    }
    pattern->setNoteLength(tripletCounterpart(pattern->noteLength));
}

void PatternTransformer::setStopSymbols(int n)
{
    if (pattern == nullptr)
        return;

    // Counts the empty steps since the last note or stop. The n-th becomes a stop, and the count
    // is not reset, so each gap gets at most one. An n of 0 or less never matches.
    int emptiesSinceNote = 0;
    for (int k = 0; k < length(); ++k)
    {
        auto* s = step(k);
        if (s == nullptr)
            continue;
        if (s->isNote || s->isStop)
        {
            emptiesSinceNote = 0;
        }
        else if (s->isEmpty && ++emptiesSinceNote == n)
        {
            s->setStop();
        }
    }

    bool stopSeen = false;
    // Keeps only the first stop after each note and empties any later ones. stopSeen starts false,
    // so the first stop before the first note is kept too.
    for (int k = 0; k < length(); ++k)
    {
        auto* s = step(k);
        if (s == nullptr)
            continue;
        if (s->isStop)
        {
            if (stopSeen)
                s->setEmpty();
            stopSeen = true;
        }
        else if (s->isNote)
        {
            stopSeen = false;
        }
    }
}

void PatternTransformer::sanitizeVelocity()
{
    if (pattern == nullptr)
        return;
    // Starting at the floor caps the scale at 1 / minLoudestVelocity. Example: loudest 0.5 doubles
    // every velocity, and min keeps each result at 1.0 or below.
    double loudest = minLoudestVelocity;
    for (int k = 0; k < length(); ++k)
        if (auto* s = step(k); s != nullptr && s->isNote)
            loudest = std::max(loudest, s->velocity);
    if (loudest == 1.0)
        return;

    const double scale = 1.0 / loudest;
    for (int k = 0; k < length(); ++k)
        if (auto* s = step(k); s != nullptr && s->isNote)
            s->setVelocityD(std::min(1.0, s->velocity * scale));
}
