/*
 * Fills each pattern of the model's current page with a random, evenly spread rhythm shaped by
 * eight per-page parameters. generate reads the shown page's values and clamps the numeric ones,
 * then resets the page. For each pattern slot it picks a length, writes the rhythm string, then
 * applies velocity, thinning, note duration, an optional off-beat shift and finally the step
 * length in ticks. The static helpers hold the arithmetic and need no instance. The generating
 * flag brackets the work so that the view's progress timer can poll it.
 */
#include "subprojects/SubProjectVrenn.h"

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternTransformer.h"
#include "core/StepData.h"
#include "subprojects/SubProjectVrennComponent.h"

#include <vector>

namespace
{
    const juce::StringArray lengthOptions{"All", "Only even", "Only four to the floor"};
    const juce::StringArray inputMappings{"Always same output", "Randomize output each time"};
    const juce::StringArray noteTypes{"1/8", "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T"};

    /** Step length of the pattern while the rhythm is shaped, in ticks (a sixteenth). */
    constexpr int shapingNoteLength = 24;
    /** Repeat value "forever". */
    constexpr int repeatForever = -2;
    /** Pattern mode that plays the input notes. */
    constexpr int playInputNotesMode = 1;
}

SubProjectVrenn::SubProjectVrenn(PluginModel* model)
    : SubProject(model), velocity(this, "velocity", "Velocity range", 200, 25, 347, 69, 0.0, 1.0, 0.0, {}),
      maxLength(this, "maxLength", "Max rhythm length", 200, 25, 48, 69, minRhythmLength, maxRhythmLength, 12, {}),
      offBeatProbability(this, "offBeatProbability", "Offbeat probability", 200, 25, 347, 138, 0.0, 1.0, 0.0, {}),
      lengthType(this, "lengthType", "Length options", 200, 25, 347, 276, lengthOptions, "All", "combobox"),
      noteDuration(this, "noteDuration", "Note duration", 200, 25, 48, 207, minNoteDuration, maxNoteDuration, 2, {}),
      deterministic(this, "deterministic", "Input mapping", 200, 25, 48, 276, inputMappings, "Always same output",
                    "combobox"),
      noteLength(this, "noteLength", "Note type", 200, 25, 48, 138, noteTypes, "1/16", "combobox"),
      dropOutFactor(this, "dropOutFactor", "Thin out factor", 200, 25, 347, 207, 0.0, maxThinOutFactor, 0.0, {})
{
    preferredWidth = viewWidth;
    preferredHeight = viewHeight;
    showOctave = false;
    showHeader = true;
    showSwing = true;
    // Every parameter shows its name in a label under its control.
    for (auto* parameter : parameters)
    {
        parameter->showDisplayName = true;
        parameter->placeLabelBelowControl(labelGap, labelHeightPx);
    }

    // The view must exist before assembleView, which receives it.
    view = std::make_unique<SubProjectVrennComponent>(*this);
    assembleView(*view, nullptr);
}

SubProjectVrenn::~SubProjectVrenn()
{
    view.reset();
    mainComponent = nullptr;
}

//==================================================================================================
// Generation

int SubProjectVrenn::ticksPerStep(const juce::String& noteType)
{
    // Triplet steps are two thirds of the straight ones: 48 becomes 32, 24 becomes 16, and 12
    // becomes 8.
    if (noteType == "1/8")
        return 48;
    if (noteType == "1/8 T")
        return 32;
    if (noteType == "1/16")
        return 24;
    if (noteType == "1/16 T")
        return 16;
    if (noteType == "1/32")
        return 12;
    if (noteType == "1/32 T")
        return 8;
    return 24;
}

bool SubProjectVrenn::isTriplet(const juce::String& noteType)
{
    // Only the last character counts, so "1/8 T" is a triplet and "1/16" is not.
    return noteType.endsWith("T");
}

int SubProjectVrenn::applyLengthOption(const juce::String& option, int candidate, int maxLengthValue, bool triplet)
{
    if (option == "All")
        return candidate;
    if (option == "Only even")
        return candidate % 2 != 0 ? candidate + 1 : candidate;

    // "Only four to the floor" (and any other text).
    if (triplet)
        return candidate <= 3 ? 3 : (candidate <= 6 ? 6 : 12);
    // Below a maximum of 8, the only straight length is 4.
    if (maxLengthValue < 8)
        return 4;
    // The remainder picks from 4, 8 and 16. With maximum 12 the divisor is 2, so 7 gives 8 and 10
    // gives 4, and 16 is never chosen. With maximum 16 the divisor is 3, so 11 gives 16.
    const int divisor = maxLengthValue >= 16 ? 3 : 2;
    static constexpr int lengths[] = {4, 8, 16};
    return lengths[candidate % divisor];
}

juce::String SubProjectVrenn::evenRhythm(int length, int hits)
{
    // A length of zero or less gives an empty vector and an empty string.
    std::vector<bool> isHit((size_t) juce::jmax(0, length));
    // Adds hits at every step and marks a hit each time the sum reaches length, which spreads the
    // hits as evenly as integers allow. Length 8 with 3 hits marks steps 2, 5 and 7.
    int accumulator = 0;
    for (int k = 0; k < length; ++k)
    {
        accumulator += hits;
        if (accumulator >= length)
        {
            accumulator -= length;
            isHit[(size_t) k] = true;
        }
    }
    // The output starts at the first hit, so that example becomes 0|-|-|0|-|0|-|-. With no hit at
    // all, it starts at step 0 and holds only rests.
    int first = 0;
    while (first < length && !isHit[(size_t) first])
        ++first;
    if (first == length)
        first = 0;

    juce::StringArray steps;
    for (int k = 0; k < length; ++k)
        steps.add(isHit[(size_t) ((first + k) % length)] ? "0" : "-");
    return steps.joinIntoString("|");
}

void SubProjectVrenn::shiftPattern(PatternModel& pattern, int steps)
{
    const int length = pattern.length;
    if (length <= 0)
        return;
    // A copy of every step first, so that each step takes an old step's full content.
    std::vector<std::unique_ptr<StepData>> old;
    old.reserve((size_t) length);
    for (int k = 0; k < length; ++k)
    {
        // A step the pattern lacks is copied as a fresh "-" step.
        auto copy = std::make_unique<StepData>("-", k);
        if (auto* step = pattern.getStepDataForStep(k, false))
            copy->copyNoteFieldsFrom(*step);
        old.push_back(std::move(copy));
    }
    for (int k = 0; k < length; ++k)
        if (auto* step = pattern.getStepDataForStep(k, false))
            step->copyNoteFieldsFrom(*old[(size_t) (((k - steps) % length + length) % length)]);
}

void SubProjectVrenn::generate()
{
    // Set first so that the view's timer sees the work as running.
    generating = true;

    // Values of the page the parameters show; out-of-range values (from a hand-edited file) are
    // brought into the controls' ranges.
    const double velocityRange = velocity.getValue(-1);
    const int maximumLength = juce::jlimit(minRhythmLength, maxRhythmLength, maxLength.getValue(-1));
    const double offBeat = offBeatProbability.getValue(-1);
    const auto lengthOption = lengthType.getValue(-1);
    const int duration = juce::jlimit(minNoteDuration, maxNoteDuration, noteDuration.getValue(-1));
    const auto mapping = deterministic.getValue(-1);
    const auto noteType = noteLength.getValue(-1);
    const double thinOut = juce::jlimit(0.0, maxThinOutFactor, dropOutFactor.getValue(-1));

    const int ticks = ticksPerStep(noteType);
    const bool triplet = isTriplet(noteType);
    // The shift in steps is an eighth (48 ticks), or an eighth triplet (32 ticks) for triplet
    // types, divided by the step length. 1/16 gives 2, 1/32 T gives 4, and 1/8 gives 1.
    const int eighthShift = (int) ((triplet ? 32.0 : 48.0) / ticks);

    // With no current page, only the bookkeeping at the end runs.
    if (auto* page = pluginModel->getCurrentPage())
    {
        page->init(false, true);
        page->setPatternTriggerType(PageModel::triggerSingleNotes);
        page->setDeterministicFactor(mapping == "Randomize output each time" ? randomOutputDeterministicFactor
                                                                             : sameOutputDeterministicFactor);

        juce::Random random;
        // A fresh seed on each call makes every generation differ, whatever the page seed.
        random.setSeedRandomly();
        for (int slot = 0; slot < page->patternIDs.size(); ++slot)
        {
            auto* pattern = pluginModel->getPatternModelForId(page->patternIDs[slot]);
            if (pattern == nullptr)
                continue;

            // 1 - 4: length and rhythm.
            const int drawn = random.nextInt(juce::Range<int>(minRhythmLength, maximumLength + 1));
            // Slot 0 always starts from the maximum length before the length option applies.
            const int candidate = slot == 0 ? maximumLength : drawn;
            const int length = applyLengthOption(lengthOption, candidate, maximumLength, triplet);
            // Hits run from 1 to length minus 1, so every rhythm keeps at least one rest. Length 3
            // gives 1 or 2 hits.
            const int hits = random.nextInt(juce::Range<int>(1, length));

            pattern->setLength(length);
            pattern->setFromPatternString(evenRhythm(length, hits));
            pattern->setActive(1, true);
            pattern->setNoteLength(shapingNoteLength);
            pattern->setMode(playInputNotesMode);
            PatternTransformer(this, pattern, -1).setStopSymbols(1);
            pattern->setRepeat(repeatForever);

            if (velocityRange != 0.0)
            {
                PatternTransformer transformer(this, pattern, -1);
                transformer.randomizeVelocity(velocityRange, velocityRange);
                transformer.sanitizeVelocity();
            }

            if (thinOut != 0.0)
            {
                // Estimates how many hits thinning takes: 5 hits at 0.5 gives 2, so notes are
                // removed. 1 hit at 0.5 gives 0, so thinning is skipped. The range check also
                // skips any case that would remove every hit.
                const int removed = (int) (hits * thinOut);
                if (removed >= 1 && removed <= hits - 1)
                    PatternTransformer(this, pattern, -1).removeSomeNotes(0.0, thinOut, true);
            }

            if (duration != 1)
            {
                for (int k = 0; k < pattern->length; ++k)
                {
                    // Steps the first pass marked as stops are emptied, with note value 0, before
                    // stops are set again for the chosen duration.
                    if (auto* step = pattern->getStepDataForStep(k, false); step != nullptr && step->isStop)
                    {
                        step->setEmpty();
                        step->setNoteValue(0);
                    }
                }
                PatternTransformer(this, pattern, -1).setStopSymbols(duration);
            }

            // nextDouble lies in 0 to below 1, so a probability of 0 never shifts and 1 always
            // does.
            if (offBeat > random.nextDouble())
                shiftPattern(*pattern, eighthShift);

            // Shaping runs at sixteenth steps; only here does the pattern take the chosen note
            // type's step length.
            pattern->setNoteLength(ticks);
        }
    }

    generating = false;
    // Stores the shown page's parameter checksum after generating, then recomputes the generate
    // button's state.
    setChecksumForPage(pageNumber, getChecksumForParameters(pageNumber));
    calculateGenerateButtonActiveState();
    pluginModel->informHostAboutChanges();
}
