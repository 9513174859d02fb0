#pragma once

#include <juce_core/juce_core.h>

/** How page action scripts read their values. Script values are data from outside (the embedded
    generator script, developer page files), so every reader gives a defined, bounded result for
    any text.
*/
class PageScriptValues
{
public:
    /** Numbers are bounded to +/- this value, so that no arithmetic on them leaves the finite
        range (the scripts use fractions, factors and curve points near 0..1). */
    static constexpr double maxNumberMagnitude = 1.0e6;

    /** The integer at the start of `text` after leading white space (an optional sign, then
        digits); 0 when there is none. Values beyond the 32-bit range saturate. Any thread. */
    static int readInteger(const juce::String& text);

    /** The decimal number at the start of `text` after leading white space; 0 when there is none
        or when it is not finite. Bounded to +/- maxNumberMagnitude. Any thread. */
    static double readNumber(const juce::String& text);

    /** The decimal number at the start of `text` after leading white space, unbounded: a number
        too large for a double reads as infinity with its sign, so a comparison with it holds as
        the text says; 0 when there is no number. For thresholds, never for arithmetic. Any
        thread. */
    static double readThreshold(const juce::String& text);

    /** The comma-separated items of an action value (a last item that is empty after trimming is
        dropped; the others keep their white space). Any thread. */
    static juce::StringArray splitItems(const juce::String& value);

    /** Item `index` of an action's items read as an integer; `fallback` when there is no such
        item. Any thread. */
    static int integerItem(const juce::StringArray& items, int index, int fallback = 0);

    /** Item `index` of an action's items read as a number; 0 when there is no such item. Any
        thread. */
    static double numberItem(const juce::StringArray& items, int index);

    /** The absolute value, except that the most negative 32-bit value stays as it is (the
        seeding arithmetic of stored scripts depends on that). Any thread. */
    static int wrappingAbs(int value) noexcept;

    /** The index that a 32-bit draw picks in a list of `size` entries: |draw| mod size, or -1
        (nothing) for the most negative draw or an empty list. Any thread. */
    static int pickIndex(int draw, int size) noexcept;

    /** The framework's bounded draw (the unsigned 32-bit draw times `bound`, shifted right by 32
        bits) that also takes its draw for a bound of 0 or less and then gives 0, so the sequence
        of later draws never depends on the bound. Any thread. */
    static juce::int64 drawBelow(juce::Random& random, juce::int64 bound) noexcept;

    /** Seeds `random` from the string hash of `text` and draws the seed that the scripts use:
        the generator's seed becomes |hash|, one 32-bit draw x gives |x| mod 99991, and the
        generator is seeded again with that value, which is returned. Any thread. */
    static int seedFromText(const juce::String& text, juce::Random& random);

    /** The divisor of the seeds drawn by seedFromText. */
    static constexpr int seedModulus = 99991;
};
