#include "core/StringTools.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    juce::String textOf(const std::string& bytes)
    {
        return juce::String(juce::CharPointer_UTF8(bytes.data()), juce::CharPointer_UTF8(bytes.data() + bytes.size()));
    }

    /** Longest ASCII text that `replaceInBytes` searches for; at each position of the text it
        compares at most that many bytes. */
    constexpr size_t longestBytewiseSearch = 64;

    /** True when the framework's comparison of the characters of `bytes` finds what a comparison
        of the bytes finds, for an ASCII text to find: no byte may lead an over-long form of an
        ASCII character or of 0 (C0 and C1, or E0 and F0 before too few bits). Only these lead
        bytes are looked for, each with the C library's search. */
    bool bytesCompareAsCharacters(std::string_view bytes)
    {
        for (const char lead : {'\xc0', '\xc1', '\xe0', '\xf0'})
            if (bytes.find(lead) != std::string_view::npos)
                return false;
        return true;
    }

    /** StringTools::replace for an ASCII `find`, case-sensitive, where bytesCompareAsCharacters. */
    juce::String replaceInBytes(const juce::String& text, std::string_view bytes, std::string_view find,
                                const juce::String& insert)
    {
        auto at = bytes.find(find);
        if (at == std::string_view::npos)
            return text;
        const std::string_view inserted(insert.toRawUTF8());
        std::string result;
        result.reserve(bytes.size());
        size_t from = 0;
        for (; at != std::string_view::npos; at = bytes.find(find, from))
        {
            result.append(bytes.substr(from, at - from)).append(inserted);
            from = at + find.size();
        }
        result.append(bytes.substr(from));
        return textOf(result);
    }

    /** StringTools::replace character by character, as the framework decodes them, with the
        search of Knuth, Morris and Pratt: for each length of a partial match, the longest shorter
        one it ends with, so that no character of the text is compared again after a mismatch. */
    juce::String replaceInCharacters(const juce::String& text, const juce::String& toFind, const juce::String& toInsert,
                                     bool ignoreCase)
    {
        // The framework compares letters by their upper case when it ignores case.
        const auto key = [ignoreCase](juce::juce_wchar c)
        { return ignoreCase ? juce::CharacterFunctions::toUpperCase(c) : c; };

        std::vector<juce::juce_wchar> find;
        for (auto p = toFind.getCharPointer(); !p.isEmpty();)
            find.push_back(key(p.getAndAdvance()));
        std::vector<size_t> fallback(find.size(), 0);
        for (size_t i = 1, length = 0; i < find.size(); ++i)
        {
            while (length > 0 && find[i] != find[length])
                length = fallback[length - 1];
            if (find[i] == find[length])
                ++length;
            fallback[i] = length;
        }

        const std::string_view inserted(toInsert.toRawUTF8());
        std::string result;
        bool replaced = false;
        auto copiedUpTo = text.getCharPointer(); // the first byte not yet in `result`
        auto matchStart = copiedUpTo;            // the first character of the partial match
        size_t matched = 0;
        for (auto p = copiedUpTo; !p.isEmpty();)
        {
            const auto at = p;
            const auto c = key(p.getAndAdvance());
            // The framework's search ends at a character that decodes to 0 (an over-long form).
            if (c == 0)
                break;
            while (matched > 0 && find[matched] != c)
            {
                const auto shorter = fallback[matched - 1];
                for (auto dropped = matched - shorter; dropped > 0; --dropped)
                    ++matchStart;
                matched = shorter;
            }
            if (find[matched] != c)
                continue;
            if (matched++ == 0)
                matchStart = at;
            if (matched == find.size())
            {
                if (!replaced)
                    result.reserve(std::strlen(text.toRawUTF8()));
                replaced = true;
                result.append(copiedUpTo.getAddress(), (size_t) (matchStart.getAddress() - copiedUpTo.getAddress()));
                result.append(inserted);
                copiedUpTo = p;
                matched = 0;
            }
        }
        if (!replaced)
            return text;
        result.append(copiedUpTo.getAddress());
        return textOf(result);
    }
}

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

std::optional<juce::String> StringTools::textFromBytes(const void* data, size_t size,
                                                       const std::function<bool()>& shouldStop)
{
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };
    if (stopped())
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(data);
    if (bytes == nullptr || size <= bytesBetweenStopLooks || size > (size_t) std::numeric_limits<int>::max() ||
        juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data))
        return textFromBytes(data, size);

    // As the framework takes UTF-8: after a byte-order mark, up to the first zero byte, when what
    // lies before it is valid. A piece ends before a byte that begins a character, so that each
    // is checked as it is within the whole.
    const size_t start = juce::CharPointer_UTF8::isByteOrderMark(data) ? 3 : 0;
    size_t end = start;
    for (bool last = false; !last;)
    {
        if (end > start && stopped())
            return std::nullopt;
        auto pieceEnd = std::min(size, end + bytesBetweenStopLooks);
        while (pieceEnd < size && ((unsigned char) bytes[pieceEnd] & 0xc0) == 0x80)
            ++pieceEnd;
        const auto* zero = static_cast<const char*>(std::memchr(bytes + end, 0, pieceEnd - end));
        const auto checkedEnd = zero != nullptr ? (size_t) (zero - bytes) : pieceEnd;
        if (!juce::CharPointer_UTF8::isValidString(bytes + end, (int) (checkedEnd - end)))
            return stopped() ? std::nullopt : std::optional<juce::String>(textFromBytes(data, size));
        end = checkedEnd;
        last = zero != nullptr || end == size;
    }

    // Copied into the text's own storage, which nothing else shares yet.
    const auto length = end - start;
    juce::String text;
    if (length == 0)
        return text;
    text.preallocateBytes(length);
    auto* destination = text.getCharPointer().getAddress();
    for (size_t copied = 0; copied < length; copied += bytesBetweenStopLooks)
    {
        if (copied > 0 && stopped())
            return std::nullopt;
        std::memcpy(destination + copied, bytes + start + copied, std::min(bytesBetweenStopLooks, length - copied));
    }
    destination[length] = 0;
    return text;
}

juce::String StringTools::replace(const juce::String& text, const juce::String& toFind, const juce::String& toInsert,
                                  bool ignoreCase)
{
    jassert(toFind.isNotEmpty());
    if (toFind.isEmpty())
        return text;
    // The bytes up to the terminating zero: the framework counts a text's bytes by decoding its
    // characters, which misjudges over-long forms.
    const std::string_view bytes(text.toRawUTF8());
    const std::string_view find(toFind.toRawUTF8());
    const bool asciiFind = std::all_of(find.begin(), find.end(), [](char c) { return (unsigned char) c < 0x80; });
    if (!ignoreCase && asciiFind && find.size() <= longestBytewiseSearch && bytesCompareAsCharacters(bytes))
        return replaceInBytes(text, bytes, find, toInsert);
    return replaceInCharacters(text, toFind, toInsert, ignoreCase);
}
