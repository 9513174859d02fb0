#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class PatternModel;
class StepData;

/** Edits one pattern in place: repeats, stretches, shrinks, clears, thins out, fills, re-pitches,
    re-voices and re-times its steps. The random operations seed a fresh generator with the
    transformer's seed each time, so the same seed on the same pattern always gives the same
    result; the seed -1 draws a new seed for every operation.

    Every change goes through the pattern's and the steps' own operations, so their change
    messages reach the views. Operations marked "active only" do nothing on an inactive pattern.
    Fractions select steps: a range end f is step int(f * (length - 1)), a start s is step
    int(s * length), both kept inside the pattern.

    A short-lived tool of its caller (generator scripts, sub-projects, views); use it on the
    thread that edits the pattern (message thread, or the generator's thread while it builds a
    patch).
*/
class PatternTransformer
{
public:
    /** The seed that asks for a new random seed at every operation. */
    static constexpr int randomSeed = -1;
    /** Bar length in steps for straight and for triplet note lengths. */
    static constexpr int straightBarSteps = 16;
    static constexpr int tripletBarSteps = 12;
    /** Velocities that `addSomeNotes` draws above this become full velocity. */
    static constexpr double fullVelocityThreshold = 0.98;
    /** `randomizeVelocity` never goes below this velocity. */
    static constexpr double minRandomVelocity = 0.02;
    /** `randomizeVelocity` leaves a step alone when its new velocity would be this low. */
    static constexpr double ignoredVelocityBelow = -900.0;
    /** `sanitizeVelocity` treats a loudest velocity below this as this. */
    static constexpr double minLoudestVelocity = 0.01;

    /** A transformer for `pattern` (may be null: then every operation does nothing). `owner` is
        the object it works for, kept for the caller; the operations never use it. */
    PatternTransformer(const void* owner, PatternModel* pattern, int seed);

    /** Active only. Repeats the pattern n times; nothing when the result would be longer than
        512 steps; n of 0 or less leaves one step. */
    void multiplyLength(int n);

    /** Puts f - 1 empty steps after every step (0|1 with f = 2 gives 0|-|1|-); f below 2 does
        nothing. The result is cut at 512 steps. */
    void stretchPatternByFactor(int f);

    /** Merges every f steps into one: the group's first note step, else its last stop step,
        else its last step. Steps after the last whole group are dropped; f below 2 does nothing. */
    void shrinkPatternByFactor(int f);

    /** Empties the steps of the range from..to (fractions of length - 1); with mode 1 the range's
        first step becomes a stop step instead. A range whose start lies after its end does
        nothing. */
    void clearArea(double from, double to, int mode);

    /** Removes random note steps of the range from..to (fractions of length - 1), turning them
        into stop steps (asStop) or empty steps, until at most `maximum` are left. */
    void reduceToMaximumAmountOfNotes(double from, double to, int maximum, bool asStop);

    /** Active only. Moves the note value of int(fraction * note steps from start), at least one,
        random note steps by 1 to maxChange (up only, or up or down at random). */
    void changeSomeNotes(double start, double fraction, int maxChange, bool upOnly);

    /** Active only. Turns int(fraction * candidates), at least one, random note steps from start
        into stop steps (asStop) or empty steps; the first step of every bar is never touched. */
    void removeSomeNotes(double start, double fraction, bool asStop);

    /** Active only. Sets the pattern's own chord-change action to none, then empties every note
        step from start and drops its step options. The flags do not change the result. */
    void removeAllNotes(double start, bool = false, bool = false, bool = false);

    /** Active only. Drops the step options of every step from start. */
    void removeAllExtraData(double start);

    /** Active only. Turns min(count, candidates) random empty steps from start (only even
        indexes with evenOnly) into note steps with a note value in lowNote..highNote and a
        velocity in velocityMin..velocityMax (above 0.98 gives 1.0). */
    void addSomeNotes(double start, int count, int lowNote, int highNote, bool evenOnly, double velocityMin,
                      double velocityMax);

    /** Active only. Varies the velocity of every note step: a full-velocity step drops by up to
        `drop`, any other moves up or down by up to `change`; results are kept in 0.02..1.0.
        The two further values do not change the result. */
    void randomizeVelocity(double drop, double change, double = 0.0, double = 0.0);

    /** Gives every note a random length of minSteps..maxSteps steps by stop steps: a stop step
        where the note ends, other stop steps after the first note removed. A note that follows
        sooner cuts the one before. The first value does not change the result. */
    void randomizeNoteLength(double, int minSteps, int maxSteps);

    /** Moves a straight pattern onto a triplet grid: with a length that is a multiple of 4,
        every four steps become three (the first, the second, then the fourth when the third is
        empty and the fourth is not, else the third); the note length becomes its triplet
        counterpart. A triplet note length is left alone. */
    void tripletize();

    /** No note sounds longer than n steps: between two notes only the first stop step after the
        first one remains, an existing one or else one put on the n-th empty step; before the
        first note only the first stop step remains. */
    void setStopSymbols(int n);

    /** Scales the velocities of the note steps so that the loudest has 1.0. */
    void sanitizeVelocity();

    /** True for the step lengths in ticks that make up triplet grids (2, 4, 8, 16, 32, 64). */
    static bool isTripletNoteLength(int ticks) noexcept;

    /** The triplet counterpart of a straight step length (6 -> 8, 24 -> 32, 48 to 384 -> 64,
        any other -> 16). */
    static int tripletCounterpart(int ticks) noexcept;

    const void* getOwner() const noexcept { return owner; }
    PatternModel* getPattern() const noexcept { return pattern; }
    int getSeed() const noexcept { return seed; }

private:
    juce::Random makeRandom() const;
    /** An integer draw below `width`, treating a width of 0 or less as 1 (the draw is still
        taken, so the sequence of later draws does not depend on the width). */
    static int drawBelow(juce::Random& random, int width);
    /** Takes a random entry out of a non-empty list (the others keep their order). */
    static StepData* drawFromList(juce::Random& random, std::vector<StepData*>& list);
    /** The note steps from `first` up to (not including) `end`; with `skipBeatSteps` the first
        step of every bar is left out, so operations never touch the beat. */
    std::vector<StepData*> noteSteps(int first, int end, bool skipBeatSteps) const;
    /** How many of `available` notes an operation touches: the fraction, at least one. */
    static int drawCount(size_t available, double fraction);
    /** Turns a note step into a stop or an empty step. */
    static void silence(StepData* step, bool asStop);

    bool isActive() const noexcept;
    int length() const noexcept;
    StepData* step(int index) const;
    int startStep(double fraction) const noexcept;
    int rangeStep(double fraction) const noexcept;
    int barSteps() const noexcept;

    const void* owner;
    PatternModel* pattern;
    int seed;
};
