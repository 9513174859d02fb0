/*
 * Turns script text into bounded numbers and makes deterministic draws, with no shared state, so
 * any thread may call these.
 */
#include "generator/PageScriptValues.h"

#include "core/StringTools.h"

#include <climits>
#include <cmath>

int PageScriptValues::readInteger(const juce::String& text)
{
    return StringTools::readLeadingInteger(text);
}

double PageScriptValues::readNumber(const juce::String& text)
{
    const double value = StringTools::readDouble(text);
    // Infinity and NaN become 0 rather than a bound: "1e400" gives 0, while "5e9" is clamped to
    // 1e6.
    if (!std::isfinite(value))
        return 0.0;
    return juce::jlimit(-maxNumberMagnitude, maxNumberMagnitude, value);
}

double PageScriptValues::readThreshold(const juce::String& text)
{
    const double value = StringTools::readDouble(text);
    return std::isnan(value) ? 0.0 : value;
}

juce::StringArray PageScriptValues::splitItems(const juce::String& value)
{
    return StringTools::getStringArrayFromString(value, ",");
}

int PageScriptValues::integerItem(const juce::StringArray& items, int index, int fallback)
{
    return index < items.size() ? readInteger(items[index]) : fallback;
}

double PageScriptValues::numberItem(const juce::StringArray& items, int index)
{
    return index < items.size() ? readNumber(items[index]) : 0.0;
}

int PageScriptValues::wrappingAbs(int value) noexcept
{
    // Negating INT_MIN would overflow, so it is returned unchanged and stays negative.
    if (value >= 0 || value == INT_MIN)
        return value;
    return -value;
}

int PageScriptValues::pickIndex(int draw, int size) noexcept
{
    if (size <= 0)
        return -1;
    const int magnitude = wrappingAbs(draw);
    // Only INT_MIN gets here as a negative value; pickIndex(-7, 3), for example, gives 7 % 3 = 1.
    if (magnitude < 0)
        return -1;
    return magnitude % size;
}

juce::int64 PageScriptValues::drawBelow(juce::Random& random, juce::int64 bound) noexcept
{
    // The draw is taken before the bound check, so every call advances the generator exactly once.
    const auto draw = (juce::uint64)(juce::uint32) random.nextInt();
    if (bound <= 0)
        return 0;
    // Bounds above the 32-bit range cannot come from the scripts' integers; keep them exact.
    const auto limited = (juce::uint64) std::min(bound, (juce::int64) UINT_MAX);
    // Scaling keeps the result in [0, bound): a draw of 2^31 with bound 10 gives (2^31 * 10) >> 32
    // = 5.
    return (juce::int64)((draw * limited) >> 32);
}

int PageScriptValues::seedFromText(const juce::String& text, juce::Random& random)
{
    random.setSeed(wrappingAbs(text.hashCode()));
    // The remainder keeps the sign of |x|, which is negative only for the most negative draw.
    const int seed = wrappingAbs(random.nextInt()) % seedModulus;
    random.setSeed(seed);
    return seed;
}
