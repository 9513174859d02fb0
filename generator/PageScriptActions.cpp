/*
 * Applies named page-script actions to the target pattern of a page's state. run looks the name up
 * in a fixed table and calls its function with a Call that bundles the state, the pattern and the
 * action's raw value text. Most actions split the value into items; range actions read two
 * fractions as their first items, which rangeOf turns into step positions that walk visits through
 * stepAt. Random actions each build a juce::Random from the target's seed, so one seed repeats
 * their result, and setRndSource changes that seed; the copy and paste actions pass pattern
 * strings through the state's slots.
 */
#include "generator/PageScriptActions.h"

#include "core/PatternModel.h"
#include "core/PatternTransformer.h"
#include "core/StepData.h"
#include "generator/PageScriptCurves.h"
#include "generator/PageScriptState.h"
#include "generator/PageScriptValues.h"

#include <cmath>
#include <vector>

namespace
{
    using Items = juce::StringArray;

    /** Minimum and exact item counts of the list actions. */
    enum class Count
    {
        exactly,
        atLeast
    };

    // The item check of each list action; an action whose items fail it leaves the pattern
    // unchanged.
    bool hasItems(const Items& items, Count rule, int count)
    {
        return rule == Count::exactly ? items.size() == count : items.size() >= count;
    }

    /** A range end: fractions outside 0..1 are read as the nearest end of the pattern. */
    double fractionItem(const Items& items, int index)
    {
        return juce::jlimit(0.0, 1.0, PageScriptValues::numberItem(items, index));
    }

    bool isNote(const StepData& step)
    {
        return step.isNote;
    }
    bool isStop(const StepData& step)
    {
        return step.isStop;
    }
    bool isEmptyStep(const StepData& step)
    {
        return step.isEmpty;
    }

    /** Everything an action works with: the state, its target pattern and the action's items. */
    struct Call
    {
        PageScriptState& state;
        PatternModel& pattern;
        // Refers to the caller's string; a Call lives only for the one action that run builds it
        // for.
        const juce::String& value;

        // Splits anew on every call, so each action splits once and keeps the items.
        Items items() const { return PageScriptValues::splitItems(value); }
        // Each call makes a new transformer over the model and this pattern, seeded with the
        // target's seed.
        PatternTransformer transformer() const { return {state.model, &pattern, state.target.seed}; }
        // A new generator from the target's seed on every call, so the same seed repeats the same
        // draws and each call starts the sequence over.
        juce::Random random() const { return juce::Random(state.target.seed); }
        PageScriptActions::Range range(const Items& list) const
        {
            return PageScriptActions::rangeOf(pattern, fractionItem(list, 0), fractionItem(list, 1));
        }

        /** Calls `visit(position, step)` for every position of the range that holds a step. */
        template <typename Visit> void walk(PageScriptActions::Range r, Visit&& visit) const
        {
            // Inclusive of r.last, so a range whose first lies above its last visits nothing;
            // positions for which stepAt gives no step are skipped.
            for (int position = r.first; position <= r.last; ++position)
                if (auto* step = PageScriptActions::stepAt(pattern, position))
                    visit(position, *step);
        }

        // Positions come out in ascending order, and each holds a step.
        std::vector<int> notePositions(PageScriptActions::Range r) const
        {
            std::vector<int> positions;
            walk(r,
                 [&](int position, StepData& step)
                 {
                     if (isNote(step))
                         positions.push_back(position);
                 });
            return positions;
        }
    };

    /** Bounded sum for note values (the step bounds the result further). */
    int addToNoteValue(int noteValue, juce::int64 delta)
    {
        // Summed in 64 bits, so an extreme delta cannot overflow before the clamp to plus or minus
        // maxNoteValue.
        const auto sum = (juce::int64) noteValue + delta;
        return (int) juce::jlimit((juce::int64) -StepData::maxNoteValue, (juce::int64) StepData::maxNoteValue, sum);
    }

    //==============================================================================================

    void replaceWithPattern(const Call& call)
    {
        call.pattern.setFromPatternString(call.value);
    }

    void multiplyLength(const Call& call)
    {
        // Every count below 1 leaves one step; passing 0 keeps the product within range.
        call.transformer().multiplyLength(std::max(0, PageScriptValues::readInteger(call.value)));
    }

    void setOctave(const Call& call)
    {
        call.pattern.setOctShift(PageScriptValues::readInteger(call.value));
    }

    void shiftOctave(const Call& call)
    {
        // Zero returns at once and never calls setOctShift; otherwise the 64-bit sum is clamped to
        // plus or minus maxShiftedOctave.
        const int n = PageScriptValues::readInteger(call.value);
        if (n == 0)
            return;
        const auto shifted = (juce::int64) call.pattern.octShift + n;
        call.pattern.setOctShift((int) juce::jlimit((juce::int64) -PageScriptActions::maxShiftedOctave,
                                                    (juce::int64) PageScriptActions::maxShiftedOctave, shifted));
    }

    void setPatternNoteLength(const Call& call)
    {
        // Any other text leaves the note length unchanged.
        const auto choice = call.value.trim();
        if (choice == "LENGTH_SIXTEENTH")
            call.pattern.setNoteLength(24);
        else if (choice == "LENGTH_THIRTYSECOND")
            call.pattern.setNoteLength(PatternModel::thirtySecondNoteLength);
    }

    void setRndSource(const Call& call)
    {
        auto& state = call.state;
        const auto source = call.value.trim();
        const int hash = state.environment.chordHash;

        juce::String text;
        if (source == "RND_NAME")
            text = state.nameSeedText();
        else if (source == "RND_CHORDS")
            text = juce::String(hash);
        else if (source == "RND_CHORDS_AND_NAME")
            text = state.nameSeedText() + juce::String(hash);
        else
            return;

        // Unknown sources returned above with nothing changed. For the chord sources a chord hash
        // of 0 keeps the old seed, yet the page is still marked as not repeatable below.
        if (source == "RND_NAME" || hash != 0)
            state.target.seed = PageScriptValues::seedFromText(text, state.pageRandom);

        // The page now depends on the chords (or was asked to behave as if it did): prepare it
        // again at every render.
        state.repeatable = false;
    }

    int boundedLength(const Call& call)
    {
        // Caps the wanted length at maxPatternLength; a small or negative reading passes through
        // unchanged.
        return std::min(PageScriptActions::maxPatternLength, PageScriptValues::readInteger(call.value));
    }

    void repeatUntil(const Call& call, int n)
    {
        const int length = call.pattern.length;
        // Repeats by the rounded-up quotient: length 6 toward 16 gives (16 - 1) / 6 + 1 = 3, so 18
        // steps. A length of 0, or one that is already long enough, is left alone.
        if (length >= 1 && length < n)
            call.transformer().multiplyLength((n - 1) / length + 1);
    }

    void multiplyLengthUntilMinimumLength(const Call& call)
    {
        // A pattern with no active steps is left unchanged.
        if (call.pattern.active == 0)
            return;
        repeatUntil(call, boundedLength(call));
    }

    void multiplyLengthUntilLength(const Call& call)
    {
        if (call.pattern.active == 0)
            return;
        const int n = boundedLength(call);
        repeatUntil(call, n);
        // Then set to exactly n: the 18 steps of the example above become 16, and a 20-step
        // pattern is cut to 16 without any repeat.
        call.pattern.setLength(n);
    }

    void stretchPatternByFactor(const Call& call)
    {
        // The result is cut at the longest pattern, so a larger factor stretches no further.
        const int factor = std::min(PageScriptActions::maxPatternLength, PageScriptValues::readInteger(call.value));
        call.transformer().stretchPatternByFactor(factor);
    }

    void shrinkPatternByFactor(const Call& call)
    {
        const int factor = std::min(PageScriptActions::maxPatternLength + 1, PageScriptValues::readInteger(call.value));
        call.transformer().shrinkPatternByFactor(factor);
    }

    void removeStopSymbols(const Call& call)
    {
        const auto items = call.items();
        // Items 0 and 1 are the range fractions; any other item count does nothing.
        if (!hasItems(items, Count::exactly, 2))
            return;
        call.walk(call.range(items),
                  [](int, StepData& step)
                  {
                      if (isStop(step))
                          step.setEmpty();
                  });
    }

    void removeVelocityChanges(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 2))
            return;
        call.walk(call.range(items),
                  [](int, StepData& step)
                  {
                      // Every note in the range goes back to full velocity.
                      if (isNote(step))
                          step.setVelocityD(1.0);
                  });
    }

    void multiplyVelocity(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 3))
            return;
        // Velocities are scaled and clamped to 0..1: 0.6 times a factor of 2 gives 1.0.
        const double factor = PageScriptValues::numberItem(items, 2);
        call.walk(call.range(items),
                  [factor](int, StepData& step)
                  {
                      if (isNote(step))
                          step.setVelocityD(juce::jlimit(0.0, 1.0, step.velocity * factor));
                  });
    }

    void setMaximumNoteLength(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 3))
            return;
        const int maximum = PageScriptValues::integerItem(items, 2);
        const auto range = call.range(items);

        // The counter starts as it would after a stop.
        int counter = PageScriptActions::silentCount;
        call.walk(range,
                  [&](int position, StepData& step)
                  {
                      // An empty first step of the range becomes a stop before counting, so it
                      // counts as silentCount.
                      if (position == range.first && isEmptyStep(step))
                          step.setStop();
                      // Steps since the last note: 0 at a note, silentCount at a stop, otherwise
                      // the running counter. With maximum 2, a note at 0 and empty steps after it,
                      // position 1 counts 1 and position 2 counts 2, which gets a stop, so the
                      // note lasts two steps.
                      const int count = isNote(step) ? 0 : (isStop(step) ? PageScriptActions::silentCount : counter);
                      counter = count + 1;
                      if (count >= maximum && isEmptyStep(step))
                      {
                          step.setStop();
                          counter = PageScriptActions::silentCount;
                      }
                  });
    }

    void randomizeNoteLength(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 4))
            return;
        const juce::int64 minimum = PageScriptValues::integerItem(items, 2);
        const juce::int64 maximum = PageScriptValues::integerItem(items, 3);
        // Number of lengths from minimum to maximum: minimum 2 and maximum 4 give 3, while a
        // maximum below the minimum gives 0. The 64-bit type keeps large items from overflowing.
        const juce::int64 span = std::max(maximum + 1, minimum) - minimum;

        auto random = call.random();
        juce::int64 stopPosition = -1;
        call.walk(call.range(items),
                  [&](int position, StepData& step)
                  {
                      // Each note sets where its stop goes: its position plus minimum plus a draw
                      // over span. A later note that comes before that position moves it. Old
                      // stops after the first note are emptied, while stops before it are kept.
                      if (isNote(step))
                          stopPosition = position + minimum + PageScriptValues::drawBelow(random, span);
                      else if (position == stopPosition)
                          step.setStop();
                      else if (stopPosition != -1 && isStop(step))
                          step.setEmpty();
                  });
    }

    void randomizeVelocity(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::atLeast, 3))
            return;
        const double amount = PageScriptValues::numberItem(items, 2);
        const int direction = PageScriptValues::integerItem(items, 3);

        auto random = call.random();
        call.walk(call.range(items),
                  [&](int, StepData& step)
                  {
                      if (!isNote(step))
                          return;
                      // Direction 0 lowers by up to amount, 1 raises by up to amount, and any
                      // other value moves between minus and plus half of amount.
                      const double change = random.nextDouble() * amount;
                      double velocity = 0.0;
                      if (direction == 0)
                          velocity = step.velocity - change;
                      else if (direction == 1)
                          velocity = step.velocity + change;
                      else
                          velocity = step.velocity + change - amount * 0.5;
                      // The floor of 0.01 keeps every note's velocity above zero.
                      step.setVelocityD(juce::jlimit(0.01, 1.0, velocity));
                  });
    }

    void dontUseSameTriggerTwice(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::atLeast, 2))
            return;
        int previous = 1000;
        bool alternate = false;
        call.walk(call.range(items),
                  [&](int, StepData& step)
                  {
                      if (!isNote(step))
                          return;
                      if (step.noteValue != previous)
                      {
                          previous = step.noteValue;
                          return;
                      }
                      // Values 5, 5, 5, 5 become 5, 6, 5, 4: the second 5 rises, the third now
                      // differs from the 6 and stays, and the fourth falls because alternate is
                      // set. At or below 0 the move is always upward and alternate stays set.
                      const int delta = alternate && previous > 0 ? -1 : 1;
                      step.setNoteValue(addToNoteValue(previous, delta));
                      alternate = !alternate || previous <= 0;
                      previous = addToNoteValue(previous, delta);
                  });
    }

    void reduceToMaximumAmountOfNotes(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::atLeast, 3))
            return;
        // Items 0 and 1 give the range, item 2 the most notes, and item 3 is passed on only as
        // nonzero or zero.
        call.transformer().reduceToMaximumAmountOfNotes(fractionItem(items, 0), fractionItem(items, 1),
                                                        PageScriptValues::integerItem(items, 2),
                                                        PageScriptValues::integerItem(items, 3) != 0);
    }

    void reduceToRelativeMaximumAmountOfNotes(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::atLeast, 3))
            return;

        int notes = 0;
        // Counts the notes of the whole pattern, not just the range. With 10 notes and 0.35 as
        // item 2, wanted is 3.5 and the maximum 3; fewer than two notes give a maximum of 1.
        call.walk({0, call.pattern.length - 1}, [&](int, StepData& step) { notes += isNote(step) ? 1 : 0; });

        int maximum = 1;
        if (notes >= 2)
        {
            // Bounded before the conversion: fractions above 1 keep every note, below 0 one.
            const double wanted = juce::jlimit(0.0, (double) notes, PageScriptValues::numberItem(items, 2) * notes);
            maximum = std::max(1, (int) wanted);
        }
        call.transformer().reduceToMaximumAmountOfNotes(fractionItem(items, 0), fractionItem(items, 1), maximum,
                                                        PageScriptValues::integerItem(items, 3) != 0);
    }

    void clearArea(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 3))
            return;
        // The two range fractions, plus a mode that is passed on unchanged.
        call.transformer().clearArea(fractionItem(items, 0), fractionItem(items, 1),
                                     PageScriptValues::integerItem(items, 2));
    }

    void keepOnlyArea(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 3))
            return;
        const double from = fractionItem(items, 0);
        const double to = fractionItem(items, 1);
        const int mode = PageScriptValues::integerItem(items, 2);
        auto transformer = call.transformer();
        // Each side is cleared only where the range stops short of the pattern's start or end; the
        // second clear starts just past `to`.
        if (from != 0.0)
            transformer.clearArea(0.0, from, mode);
        if (to != 1.0)
            transformer.clearArea(to + 0.01, 1.0, mode);
    }

    // A known name that does nothing, so run still reports it as handled.
    void noOperation(const Call&) {}

    void invertPattern(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 2))
            return;
        const auto range = call.range(items);
        call.walk(range,
                  [&](int position, StepData& step)
                  {
                      // An empty first step is made a stop and then, being a stop, is turned into
                      // a note below; other empty steps stay empty.
                      if (position == range.first && isEmptyStep(step))
                          step.setStop();
                      if (isNote(step))
                          step.setStop();
                      else if (isStop(step))
                          step.setNote();
                  });
    }

    int slotOf(const Items& items)
    {
        // Clamped into 0..maxSlot before it indexes the state's slots.
        return juce::jlimit(0, PageScriptActions::maxSlot, PageScriptValues::integerItem(items, 0));
    }

    void copyPatternToSlot(const Call& call)
    {
        const auto items = call.items();
        if (hasItems(items, Count::exactly, 1))
            call.state.slots[(size_t) slotOf(items)] = call.pattern.getPatternString();
    }

    void pastePatternFromSlot(const Call& call)
    {
        const auto items = call.items();
        if (hasItems(items, Count::exactly, 1))
            call.pattern.setFromPatternString(call.state.slots[(size_t) slotOf(items)]);
    }

    void curveAction(const Call& call, PageScriptCurves::Kind kind)
    {
        // The curve reads its own items inside PageScriptCurves::run.
        PageScriptCurves::run(call.state, call.pattern, kind, call.items());
    }

    void pitchCurve(const Call& call)
    {
        curveAction(call, PageScriptCurves::Kind::pitch);
    }
    void pitchCurveFromCollection(const Call& call)
    {
        curveAction(call, PageScriptCurves::Kind::pitchFromCollection);
    }
    void velocityCurve(const Call& call)
    {
        curveAction(call, PageScriptCurves::Kind::velocity);
    }
    void velocityCurveFromCollection(const Call& call)
    {
        curveAction(call, PageScriptCurves::Kind::velocityFromCollection);
    }

    void noteWalkAtEnd(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 4))
            return;
        // The direction names become digits before reading; text that reads as none of 0 to 5
        // falls to the default case, which walks up from 0 like UP_FROM_ZERO.
        const auto direction = PageScriptValues::readInteger(items[3]
                                                                 .replace("UP_FROM_START", "0")
                                                                 .replace("UP_TO_END", "1")
                                                                 .replace("DOWN_FROM_START", "2")
                                                                 .replace("DOWN_TO_END", "3")
                                                                 .replace("UP_FROM_ZERO", "4")
                                                                 .replace("DOWN_TO_ZERO", "5"));
        const auto positions = call.notePositions(call.range(items));
        if (positions.size() < 2)
            return;
        // Only the last n notes of the range change; n is capped at the number of notes.
        const int n = std::min(PageScriptValues::integerItem(items, 2), (int) positions.size());
        if (n <= 0)
            return;

        const auto walkedFrom = positions.size() - (size_t) n;
        // stepAt gives a step here because every position came from walk, which lists only
        // positions that hold one.
        const int first = PageScriptActions::stepAt(call.pattern, positions[walkedFrom])->noteValue;
        const int last = PageScriptActions::stepAt(call.pattern, positions.back())->noteValue;

        int start = 0;
        int increment = 1;
        // With the last three notes running from 5 to 9: UP_FROM_START gives 5, 6, 7; UP_TO_END
        // gives 7, 8, 9; DOWN_FROM_START gives 5, 4, 3; DOWN_TO_END gives 11, 10, 9; UP_FROM_ZERO
        // gives 0, 1, 2; DOWN_TO_ZERO gives 2, 1, 0.
        switch (direction)
        {
            case 0: start = first; break;
            case 1: start = last - n + 1; break;
            case 2: start = first, increment = -1; break;
            case 3: start = last + n - 1, increment = -1; break;
            case 4: start = 0; break;
            case 5: start = n - 1, increment = -1; break;
            default: break;
        }

        for (size_t k = walkedFrom; k < positions.size(); ++k)
        {
            // The 64-bit offset is clamped by addToNoteValue.
            const auto offset = (juce::int64)(k - walkedFrom) * increment;
            PageScriptActions::stepAt(call.pattern, positions[k])->setNoteValue(addToNoteValue(start, offset));
        }
    }

    void changeSomeNotes(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 5))
            return;
        auto positions = call.notePositions(call.range(items));
        if (positions.empty())
            return;

        // At least one note and never more than there are: no note is chosen twice.
        const double wanted =
            juce::jlimit(0.0, (double) positions.size(), PageScriptValues::numberItem(items, 2) * positions.size());
        // For example, 8 notes with 0.3 as item 2 give 2.4, so 2 changes.
        const int changes = std::max(1, (int) wanted);
        const int maximumStep = PageScriptValues::integerItem(items, 3);
        const bool upwardsOnly = PageScriptValues::integerItem(items, 4) != 0;

        auto random = call.random();
        for (int k = 0; k < changes && !positions.empty(); ++k)
        {
            const auto index = (size_t) PageScriptValues::drawBelow(random, (juce::int64) positions.size());
            auto* step = PageScriptActions::stepAt(call.pattern, positions[index]);
            const auto distance = PageScriptValues::drawBelow(random, maximumStep) + 1;
            // With upwardsOnly set, && skips this draw, so the random sequence, and every later
            // choice, differs from a run without it.
            const bool down = !upwardsOnly && PageScriptValues::drawBelow(random, 2) == 1;
            step->setNoteValue(addToNoteValue(step->noteValue, down ? -distance : distance));
            positions.erase(positions.begin() + (std::ptrdiff_t) index);
        }
    }

    void resetNoteValues(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::atLeast, 2))
            return;
        // Item 2 defaults to 1, so the octave shift is reset unless that item is given as 0.
        const bool withOctave = PageScriptValues::integerItem(items, 2, 1) != 0;
        call.walk(call.range(items),
                  [withOctave](int, StepData& step)
                  {
                      if (!isNote(step))
                          return;
                      step.setNoteValue(0);
                      if (withOctave)
                          step.setOctaveShift(0);
                  });
    }

    void makeFirstNoteZero(const Call& call)
    {
        const auto items = call.items();
        if (!hasItems(items, Count::exactly, 2))
            return;
        const auto positions = call.notePositions(call.range(items));
        // Only the first note of the range changes.
        if (!positions.empty())
            PageScriptActions::stepAt(call.pattern, positions.front())->setNoteValue(0);
    }

    // Maps a script name to the function that run calls.
    struct Action
    {
        const char* name;
        void (*run)(const Call&);
    };

    // run searches this table in order by exact name; a name that is not listed makes run return
    // false.
    constexpr Action actions[] = {
        {"replaceWithPattern", replaceWithPattern},
        {"multiplyLength", multiplyLength},
        {"setOctave", setOctave},
        {"shiftOctave", shiftOctave},
        {"setPatternNoteLength", setPatternNoteLength},
        {"setRndSource", setRndSource},
        {"multiplyLengthUntilMinimumLength", multiplyLengthUntilMinimumLength},
        {"multiplyLengthUntilLength", multiplyLengthUntilLength},
        {"stretchPatternByFactor", stretchPatternByFactor},
        {"shrinkPatternByFactor", shrinkPatternByFactor},
        {"removeStopSymbols", removeStopSymbols},
        {"removeVelocityChanges", removeVelocityChanges},
        {"multiplyVelocity", multiplyVelocity},
        {"setMaximumNoteLength", setMaximumNoteLength},
        {"randomizeNoteLength", randomizeNoteLength},
        {"randomizeVelocity", randomizeVelocity},
        {"dontUseSameTriggerTwice", dontUseSameTriggerTwice},
        {"reduceToMaximumAmountOfNotes", reduceToMaximumAmountOfNotes},
        {"reduceToRelativeMaximumAmountOfNotes", reduceToRelativeMaximumAmountOfNotes},
        {"clearArea", clearArea},
        {"keepOnlyArea", keepOnlyArea},
        {"noOperation", noOperation},
        {"invertPattern", invertPattern},
        {"copyPatternToSlot", copyPatternToSlot},
        {"pastePatternFromSlot", pastePatternFromSlot},
        {"pitchCurve", pitchCurve},
        {"pitchCurveFromCollection", pitchCurveFromCollection},
        {"velocityCurve", velocityCurve},
        {"velocityCurveFromCollection", velocityCurveFromCollection},
        {"noteWalkAtEnd", noteWalkAtEnd},
        {"changeSomeNotes", changeSomeNotes},
        {"resetNoteValues", resetNoteValues},
        {"makeFirstNoteZero", makeFirstNoteZero},
    };
}

// Returns true for every listed name, even when the action's items are wrong and it does nothing;
// returns false with no target pattern or with an unknown name.
bool PageScriptActions::run(PageScriptState& state, const juce::String& name, const juce::String& value)
{
    auto* pattern = state.targetPattern();
    jassert(pattern != nullptr);
    if (pattern == nullptr)
        return false;

    for (const auto& action : actions)
    {
        if (name == action.name)
        {
            // The Call is a temporary, bound to this pattern and value only for the action's run.
            action.run(Call{state, *pattern, value});
            return true;
        }
    }
    return false;
}

PageScriptActions::Range PageScriptActions::rangeOf(const PatternModel& pattern, double from, double to) noexcept
{
    // For an empty pattern lastPosition is 0, so every range is position 0 alone.
    const int lastPosition = std::max(0, pattern.length - 1);
    const auto position = [lastPosition](double fraction)
    {
        // Catches zero, negatives and NaN. Positions truncate: with 16 steps, 0.5 gives 7 and 1.0
        // gives 15. A from above to gives a range in which walk visits nothing.
        if (!(fraction > 0.0))
            return 0;
        return (int) (std::min(fraction, 1.0) * lastPosition);
    };
    return {position(from), position(to)};
}

StepData* PageScriptActions::stepAt(PatternModel& pattern, int position)
{
    // May give no step; walk checks for that and visits only positions where a step comes back.
    return pattern.getStepDataForStep(position, false);
}
