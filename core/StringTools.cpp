#include "core/StringTools.h"

#include <limits>

juce::StringArray StringTools::getStringArrayFromString(const juce::String& text, const juce::String& breakCharacters)
{
    juce::StringArray tokens;
    tokens.addTokens(text, breakCharacters, juce::StringRef());
    // A text that ends with a break character (or with one and trailing blanks) carries no
    // last token; the tokens before it keep their exact form.
    if (!tokens.isEmpty() && tokens[tokens.size() - 1].trim().isEmpty())
        tokens.remove(tokens.size() - 1);
    return tokens;
}

int StringTools::readLeadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // One past the largest int: the magnitude of the smallest, and where the digits stop adding.
    constexpr auto limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;
    while (p.isDigit())
        magnitude = juce::jmin(limit, magnitude * 10 + (p.getAndAdvance() - '0'));
    return (int) (negative ? -magnitude : juce::jmin(magnitude, limit - 1));
}

double StringTools::readDouble(const juce::String& text)
{
    // The framework's own walk: white space, a sign, digits with at most one decimal point, then
    // an exponent of a sign and digits.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    for (bool point = false; p.isDigit() || (!point && *p == '.'); ++p)
        point = point || *p == '.';
    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();
    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    const auto digits = p;
    while (*p == '0')
        ++p;
    // Five digits are beyond every exponent a double can have (and far from the int overflow).
    constexpr int mostExponentDigits = 5;
    int significant = 0;
    while (p.isDigit() && significant <= mostExponentDigits)
    {
        ++p;
        ++significant;
    }
    if (significant <= mostExponentDigits)
        return text.getDoubleValue();
    return (juce::String(text.getCharPointer(), digits) + "99999").getDoubleValue();
}

juce::String StringTools::textFromBytes(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};
    if (size == 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
        return {};
    return juce::String::createStringFromData(data, (int) size);
}
