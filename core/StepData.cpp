#include "core/StepData.h"

#include "core/StringTools.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

static_assert(std::char_traits<char>::length(StepData::validExtraDataKeys) == (size_t) StepData::extraDataSlots,
              "one slot of the written-bytes count per key that is written");

namespace
{
    /** True when the text holds nothing but "-" and the digits 0 to 9 (the empty text too). */
    bool consistsOfMinusAndDigits(const juce::String& text)
    {
        return text.containsOnly("-0123456789");
    }

    using Chars = juce::String::CharPointerType;

    bool before(Chars a, Chars b)
    {
        return a.getAddress() < b.getAddress();
    }

    /** White space as juce::String::trim sees it, ASCII answered without the C library. */
    bool isWhitespace(juce::juce_wchar c)
    {
        return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : juce::CharacterFunctions::isWhitespace(c);
    }

    /** Narrows [begin, end) to leave out white space at both ends. */
    void trim(Chars& begin, Chars& end)
    {
        while (before(begin, end) && isWhitespace(*begin))
            ++begin;
        while (before(begin, end))
        {
            auto last = end;
            --last;
            if (!isWhitespace(*last))
                break;
            end = last;
        }
    }

    /** A value of step options: [begin, end) trimmed, read as StringTools::readLeadingInteger
        reads it when it holds only "-" and digits, else 0. */
    int integerOf(Chars begin, Chars end)
    {
        trim(begin, end);
        for (auto c = begin; before(c, end); ++c)
            if (*c != '-' && (*c < '0' || *c > '9'))
                return 0;
        const bool negative = before(begin, end) && *begin == '-';
        if (negative)
            ++begin;
        // One past the largest int: the magnitude of the smallest, and where the digits stop adding.
        constexpr auto limit = (juce::int64) std::numeric_limits<int>::max() + 1;
        juce::int64 magnitude = 0;
        for (; before(begin, end) && *begin >= '0' && *begin <= '9'; ++begin)
            magnitude = juce::jmin(limit, magnitude * 10 + (*begin - '0'));
        return (int) (negative ? -magnitude : juce::jmin(magnitude, limit - 1));
    }

    /** The velocity percentage that a note token carries: truncated towards zero (V7 = 100/127
        writes 78), except that a product within rounding error of a whole percentage counts as
        that percentage, so every percentage that was read is written back unchanged (0.29 * 100
        is just below 29 in double precision). */
    juce::int64 velocityPercentage(double velocity)
    {
        const double scaled = velocity * 100.0;
        const double nearest = std::round(scaled);
        if (std::abs(scaled - nearest) < 1.0e-6)
            return (juce::int64) nearest;
        return (juce::int64) std::trunc(scaled);
    }

    /** The characters `value` is written in, as std::to_chars writes it. */
    size_t decimalLength(int value)
    {
        size_t length = value < 0 ? 2 : 1;
        for (auto magnitude = std::abs((juce::int64) value); magnitude >= 10; magnitude /= 10)
            ++length;
        return length;
    }

    /** An options text without the "{", "}" and spaces that reading leaves out wherever they
        stand (all single bytes in UTF-8). */
    std::string bodyOf(const juce::String& text)
    {
        std::string body;
        body.reserve(std::strlen(text.toRawUTF8()));
        for (const auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
            if (*byte != '{' && *byte != '}' && *byte != ' ')
                body.push_back(*byte);
        return body;
    }

    /** Calls `piece` with [begin, end) of every piece of an options body, each without its ")". */
    template <typename Piece> void forEachPiece(const std::string& body, Piece&& piece)
    {
        auto start = Chars(body.c_str());
        const auto stop = start.findTerminatingNull();
        for (;;)
        {
            auto end = start;
            while (before(end, stop) && *end != ')')
                ++end;
            piece(start, end);
            if (!before(end, stop))
                break;
            start = ++end;
        }
    }

    /** Narrows a piece to its key, which it returns, and its values (the key and the character
        after it skipped); false for a piece that is only white space. */
    bool splitPiece(Chars& begin, Chars& end, juce::juce_wchar& key)
    {
        trim(begin, end);
        if (!before(begin, end))
            return false;
        key = *begin;
        for (int skipped = 0; skipped < 2 && before(begin, end); ++skipped)
            ++begin;
        trim(begin, end);
        return true;
    }

    /** Calls `value` with each value of a piece's values [begin, end), read as integerOf reads
        it; nothing for empty values text. */
    template <typename Value> void forEachValue(Chars begin, Chars end, Value&& value)
    {
        if (!before(begin, end))
            return;
        for (;;)
        {
            auto valueEnd = begin;
            while (before(valueEnd, end) && *valueEnd != ',')
                ++valueEnd;
            value(integerOf(begin, valueEnd));
            if (!before(valueEnd, end))
                break;
            begin = ++valueEnd;
        }
    }

    /** Where `key` stands among the keys that are written, or -1. */
    int validKeyPosition(juce::juce_wchar key)
    {
        const char* found = key > 0 && key < 0x80 ? std::strchr(StepData::validExtraDataKeys, (int) key) : nullptr;
        return found != nullptr ? (int) (found - StepData::validExtraDataKeys) : -1;
    }

    /** The text of an option's one-character key. Each key a step writes has one text that every
        step shares: a page holds up to eight options on each of thousands of steps, and a text of
        its own per option would be as many allocations. */
    juce::String keyText(juce::juce_wchar key)
    {
        static const auto writtenKeys = []
        {
            std::array<juce::String, StepData::extraDataSlots> texts;
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i] = juce::String::charToString((juce::juce_wchar) StepData::validExtraDataKeys[i]);
            return texts;
        }();
        const int position = validKeyPosition(key);
        return position >= 0 ? writtenKeys[(size_t) position] : juce::String::charToString(key);
    }

    /** The hash slot in which an option is written (its one-character key's code modulo the slot
        count), or -1 for one that is not written (another key, no values, a chance of 0). */
    int writtenSlotOf(const StepData::ExtraDataEntry& entry)
    {
        auto key = entry.key.getCharPointer();
        const auto character = key.getAndAdvance();
        if (character == 0 || *key != 0 || entry.values.isEmpty() || entry.values.getFirst() == 0 ||
            validKeyPosition(character) < 0)
            return -1;
        return (int) character % StepData::extraDataSlots;
    }

    /** What the braces add around the written options. */
    constexpr size_t braceBytes = 2;

    /** True when options read from `givenBytes` of text are surely written in at most `bound`
        bytes, without counting: reading writes each value in at most the bytes it was given in,
        or in one byte ("0") where it was given in none, beside a comma or a ")" it was given
        with; the braces may be new. */
    bool writtenInAtMost(size_t givenBytes, size_t bound)
    {
        return 2 * givenBytes + braceBytes <= bound;
    }

    /** The bytes of one written option "k(v,...,v)"; 0 for one that is not written (a key
        outside the valid ones, no values, a chance of 0). */
    size_t writtenOptionBytes(juce::juce_wchar key, const juce::Array<int>& values)
    {
        if (values.isEmpty() || values.getFirst() == 0 || validKeyPosition(key) < 0)
            return 0;
        size_t bytes = 3 + (size_t) values.size() - 1; // key, brackets, commas
        for (const auto value : values)
            bytes += decimalLength(value);
        return bytes;
    }

    /** The text between `opening` and the first ")" after it, or false when there is none. */
    bool findParenthesised(const juce::String& token, const juce::String& opening, juce::String& inner)
    {
        const int start = token.indexOf(opening);
        if (start < 0)
            return false;
        const int close = token.indexOfChar(start + opening.length(), ')');
        if (close < 0)
            return false;
        inner = token.substring(start + opening.length(), close);
        return true;
    }
}

StepData::StepData(const juce::String& token, int stepIndex) : index(stepIndex)
{
    if (token != "-")
        setFromString(token);
}

StepData::~StepData() = default;

void StepData::changed() noexcept
{
    if (changeCounter != nullptr)
        changeCounter->fetch_add(1, std::memory_order_relaxed);
}

void StepData::announce(const juce::String& message)
{
    if (quietFlag == nullptr || !quietFlag->load(std::memory_order_relaxed))
        sendActionMessage(message);
}

void StepData::setKind(Kind kind)
{
    changed();
    isEmpty = kind == Kind::empty;
    isStop = kind == Kind::stop;
    isNote = kind == Kind::note;
    isStopNonChordNotes = kind == Kind::stopNonChordNotes;
    stepType = kind == Kind::empty ? 0 : (kind == Kind::note ? 2 : 1);
}

void StepData::setEmpty()
{
    setKind(Kind::empty);
    static const juce::String message("setEmptyChange"); // built once: sent for every step of a loaded page
    announce(message);
}

void StepData::setStop()
{
    setKind(Kind::stop);
    static const juce::String message("setStopChange"); // built once: sent for every step of a loaded page
    announce(message);
}

void StepData::setNote()
{
    setKind(Kind::note);
    noteValue = 0;
    octaveShift = 0;
    strum = 0;
    velocity = 1.0;
    static const juce::String message("setNoteChange"); // built once: sent for every step of a loaded page
    announce(message);
}

void StepData::setStopNonChordNotes()
{
    setKind(Kind::stopNonChordNotes);
    static const juce::String message("setStopNonChordNotesChange"); // built once: sent for every step of a loaded page
    announce(message);
}

template <typename Value> void StepData::assignAndAnnounce(Value& field, Value value, const juce::String& message)
{
    if (value == field)
        return;
    field = value;
    changed();
    announce(message);
}

void StepData::setNoteValue(int value)
{
    static const juce::String message("noteValueChange"); // built once: sent for every step of a loaded page
    assignAndAnnounce(noteValue, juce::jlimit(-maxNoteValue, maxNoteValue, value), message);
}

void StepData::setOctaveShift(int shift)
{
    static const juce::String message("octaveShiftChange"); // built once: sent for every step of a loaded page
    assignAndAnnounce(octaveShift, juce::jlimit(-maxOctaveShift, maxOctaveShift, shift), message);
}

void StepData::setVelocityD(double newVelocity)
{
    if (!std::isfinite(newVelocity))
        return;
    static const juce::String message("velocityChange"); // built once: sent for every step of a loaded page
    assignAndAnnounce(velocity, juce::jlimit(0.0, maxVelocity, newVelocity), message);
}

void StepData::setStrum(int value)
{
    static const juce::String message("strumChange"); // built once: sent for every step of a loaded page
    assignAndAnnounce(strum, juce::jlimit(-maxStrum, maxStrum, value), message);
}

void StepData::setActivityLight(int on)
{
    if (on != 0)
    {
        activityLight.fetch_add(1);
    }
    else
    {
        int current = activityLight.load();
        while (current > 0 && !activityLight.compare_exchange_weak(current, current - 1))
        {
        }
    }
    static const juce::String message("activityLight"); // built once: sent for every step of a loaded page
    sendActionMessage(message);
}

void StepData::setFromString(const juce::String& tokenText, int)
{
    juce::String token = tokenText.trim();

    juce::String extraDataText;
    const int open = token.indexOfChar('{');
    if (open >= 0)
    {
        const int close = token.indexOfChar(open, '}');
        if (close >= 0)
            extraDataText = token.substring(open, close + 1);
    }
    // A token may come from a file (a sub-project's own pattern) and hold a mark any number of
    // times: each mark is taken out in one pass over the token.
    if (extraDataText.isNotEmpty())
        token = StringTools::replace(token, extraDataText, {});

    if (token == "#")
    {
        setStop();
    }
    else if (token == "-")
    {
        setEmpty();
    }
    else
    {
        setNote();

        if (token.containsChar('B'))
        {
            struct OctaveMark
            {
                const char* text;
                int shift;
            };
            static constexpr OctaveMark marks[] = {{"B(2)", 2}, {"B(-1)", -1}, {"B(-2)", -2}, {"B", 1}};
            for (auto& mark : marks)
            {
                if (token.contains(mark.text))
                {
                    setOctaveShift(mark.shift);
                    token = StringTools::replace(token, mark.text, {});
                    break;
                }
            }
        }

        juce::String inner;
        if (findParenthesised(token, "V(", inner))
        {
            token = StringTools::replace(token, "V(" + inner + ")", {});
            if (inner.containsOnly("0123456789"))
            {
                // Digits only, so the value is never negative; long digit runs saturate.
                setVelocityD((double) StringTools::readLeadingInteger(inner) / 100.0);
            }
        }

        if (token.containsChar('V'))
        {
            for (int k = 1; k <= 9; ++k)
            {
                const juce::String mark = "V" + juce::String(k);
                if (token.contains(mark))
                {
                    setVelocityD(fixedVelocities[k - 1]);
                    token = StringTools::replace(token, mark, {});
                }
            }
        }

        if (findParenthesised(token, "S(", inner))
        {
            token = StringTools::replace(token, "S(" + inner + ")", {});
            if (consistsOfMinusAndDigits(inner))
                setStrum(StringTools::readLeadingInteger(inner));
        }

        if (consistsOfMinusAndDigits(token))
            setNoteValue(StringTools::readLeadingInteger(token));
    }

    // A group whose options would be written longer than a step may hold is dropped, as other
    // text a token cannot use is.
    if (!setExtraDataValuesFromString(extraDataText))
        clearExtraData();
    static const juce::String message("completeChange"); // built once: sent for every step of a loaded page
    announce(message);
}

juce::String StepData::getString() const
{
    const juce::String extra = getExtraDataString();
    if (!isNote)
        return (isStop ? "#" : "-") + extra;

    juce::String token(noteValue);
    if (octaveShift == 1)
        token << "B";
    else if (octaveShift != 0)
        token << "B(" << octaveShift << ")";
    const auto percentage = velocityPercentage(velocity);
    if (percentage != 100)
        token << "V(" << percentage << ")";
    if (strum != 0)
        token << "S(" << strum << ")";
    return token + extra;
}

void StepData::clearExtraData()
{
    if (extraData.empty())
        return;
    extraData.clear();
    changed();
    static const juce::String message("extradataChange"); // built once: sent for every step of a loaded page
    announce(message);
}

bool StepData::setExtraDataValuesFromString(const juce::String& text)
{
    // One pass over the text, without a string per value: a page may hold many long lists.
    const auto body = bodyOf(text);

    // The pieces go into a list of their own, with an index of its keys once it is long: each
    // piece finds its key in constant time however many distinct keys the text names.
    PendingExtraData pending;
    // Room for one option per piece, up to the keys that are written, so that the list of a step's
    // usual options is allocated once instead of growing piece by piece.
    if (!body.empty())
    {
        const auto pieces = (size_t) std::count(body.begin(), body.end(), ')') + (body.back() != ')' ? 1 : 0);
        pending.entries.reserve(juce::jmin((size_t) extraDataSlots, pieces));
    }
    forEachPiece(body, [&pending](Chars begin, Chars end) { readExtraDataPiece(begin, end, pending); });

    auto entries = pending.takeEntries();
    if (!writtenInAtMost(body.size(), maxExtraDataBytes))
    {
        size_t written = 0;
        for (const auto& entry : entries)
            written += writtenOptionBytes(entry.key[0], entry.values);
        if (written > 0 && written + braceBytes > maxExtraDataBytes)
            return false;
    }

    clearExtraData();
    if (!pending.changed)
        return true;
    extraData = std::move(entries);
    changed();
    static const juce::String message("extradataChange"); // built once: sent for every step of a loaded page
    announce(message);
    return true;
}

void StepData::readExtraDataPiece(juce::String::CharPointerType begin, juce::String::CharPointerType end,
                                  PendingExtraData& pending)
{
    juce::juce_wchar key = 0;
    if (!splitPiece(begin, end, key))
        return;

    juce::Array<int> read;
    if (before(begin, end))
    {
        int commas = 0;
        for (auto c = begin; before(c, end); ++c)
            commas += *c == ',' ? 1 : 0;
        read.ensureStorageAllocated(commas + 1);
    }
    forEachValue(begin, end, [&read](int value) { read.add(value); });
    // The framework's list allocates half as much again as it is asked for; a long list a step
    // keeps (every step of a page may hold one) gives that room back.
    constexpr int smallestAllocation = 8;
    if (read.size() > smallestAllocation)
        read.minimiseStorageOverheads();
    pending.store(key, std::move(read));
}

size_t StepData::writtenExtraDataBytes(const juce::String& text)
{
    // Reading keeps each key's last list, so only the last piece of each written key counts.
    size_t lastOfKey[extraDataSlots] = {};
    forEachPiece(bodyOf(text),
                 [&](Chars begin, Chars end)
                 {
                     juce::juce_wchar key = 0;
                     if (!splitPiece(begin, end, key))
                         return;
                     const int position = validKeyPosition(key);
                     if (position < 0)
                         return;
                     size_t bytes = 0, values = 0;
                     bool chance = true;
                     forEachValue(begin, end,
                                  [&](int value)
                                  {
                                      chance = chance && (values > 0 || value != 0);
                                      bytes += decimalLength(value);
                                      ++values;
                                  });
                     lastOfKey[position] = values > 0 && chance ? bytes + 3 + values - 1 : 0;
                 });
    size_t written = 0;
    for (const auto bytes : lastOfKey)
        written += bytes;
    return written > 0 ? written + braceBytes : 0;
}

bool StepData::extraDataTextFits(const juce::String& text)
{
    return writtenInAtMost(text.getNumBytesAsUTF8(), maxExtraDataBytes) ||
           writtenExtraDataBytes(text) <= maxExtraDataBytes;
}

//==================================================================================================

StepData::ExtraDataEntry* StepData::PendingExtraData::find(juce::juce_wchar key)
{
    if (entries.size() - removed <= linearSearchLimit && positions.empty())
    {
        // A removed entry's key is empty: its first character, 0, matches no key.
        for (auto& entry : entries)
            if (*entry.key.getCharPointer() == key)
                return &entry;
        return nullptr;
    }
    if (positions.empty())
        index();
    const auto found = positions.find(key);
    return found != positions.end() ? &entries[found->second] : nullptr;
}

void StepData::PendingExtraData::index()
{
    positions.clear();
    positions.reserve(entries.size() - removed);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key.isNotEmpty())
            positions.emplace(entries[i].key[0], i);
}

void StepData::PendingExtraData::store(juce::juce_wchar key, juce::Array<int> values)
{
    // As storeExtraDataValue does for one option, except that a removed option leaves a gap in
    // its place (an empty key), closed up once the gaps outnumber the options.
    auto* existing = find(key);
    if (existing != nullptr && existing->values == values)
        return;
    changed = true;

    if (values.isEmpty() || values.getFirst() != 0)
    {
        if (existing != nullptr)
        {
            existing->values = std::move(values);
            return;
        }
        entries.push_back({keyText(key), std::move(values)});
        if (!positions.empty())
            positions.emplace(key, entries.size() - 1);
        return;
    }
    if (existing == nullptr)
        return;

    existing->key.clear();
    existing->values.clear();
    positions.erase(key);
    ++removed;
    if (removed > linearSearchLimit && removed * 2 > entries.size())
    {
        closeGaps();
        if (!positions.empty())
            index();
    }
}

void StepData::PendingExtraData::closeGaps()
{
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const ExtraDataEntry& entry) { return entry.key.isEmpty(); }),
        entries.end());
    removed = 0;
}

std::vector<StepData::ExtraDataEntry> StepData::PendingExtraData::takeEntries()
{
    closeGaps();
    return std::move(entries);
}

StepData::ExtraDataEntry* StepData::findEntry(const juce::String& key)
{
    for (auto& entry : extraData)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

const juce::Array<int>* StepData::getExtraDataValues(const juce::String& key) const
{
    for (auto& entry : extraData)
        if (entry.key == key)
            return &entry.values;
    return nullptr;
}

bool StepData::setExtraDataValue(const juce::String& key, const juce::Array<int>& values)
{
    return storeExtraDataValue(key, values);
}

size_t StepData::writtenExtraDataBytesWithout(const juce::String& skippedKey) const
{
    size_t written = 0;
    for (const auto& entry : extraData)
        if (entry.key != skippedKey && entry.key.length() == 1)
            written += writtenOptionBytes(entry.key[0], entry.values);
    return written;
}

bool StepData::storeExtraDataValue(const juce::String& key, juce::Array<int> values)
{
    auto* existing = findEntry(key);
    if (existing != nullptr && existing->values == values)
        return true;
    if (key.length() == 1)
    {
        const auto written = writtenExtraDataBytesWithout(key) + writtenOptionBytes(key[0], values);
        if (written > 0 && written + braceBytes > maxExtraDataBytes)
            return false;
    }

    if (values.isEmpty() || values.getFirst() != 0)
    {
        if (existing != nullptr)
            existing->values = std::move(values);
        else
            extraData.push_back({key, std::move(values)});
    }
    else if (existing != nullptr)
    {
        extraData.erase(extraData.begin() + (existing - extraData.data()));
    }
    changed();
    static const juce::String message("extradataChange"); // built once: sent for every step of a loaded page
    announce(message);
    return true;
}

template <typename Visitor> void StepData::visitWrittenEntries(Visitor&& visitor) const
{
    // Options are written by hash slot (a one-character key's slot is its character code
    // modulo the slot count), the most recently added option of a slot first. The slot of each of
    // a step's usual few options is found once, not once per slot.
    constexpr size_t fewEntries = 16;
    std::array<int, fewEntries> slots{};
    const bool few = extraData.size() <= fewEntries;
    for (size_t i = 0; few && i < extraData.size(); ++i)
        slots[i] = writtenSlotOf(extraData[i]);
    for (int slot = 0; slot < extraDataSlots; ++slot)
        for (size_t i = extraData.size(); i-- > 0;)
            if ((few ? slots[i] : writtenSlotOf(extraData[i])) == slot)
                visitor(extraData[i]);
}

juce::String StepData::getExtraDataString() const
{
    // Built as bytes in one buffer, braces included: a step may hold long lists, and the
    // framework's string grows by no more than each addition needs.
    std::string text;
    visitWrittenEntries(
        [&text](const ExtraDataEntry& entry)
        {
            if (text.empty())
            {
                text.reserve(maxExtraDataBytes);
                text += '{';
            }
            text += (char) entry.key[0]; // the keys that are written are ASCII
            text += '(';
            char digits[16];
            for (int i = 0; i < entry.values.size(); ++i)
            {
                if (i > 0)
                    text += ',';
                const auto written = std::to_chars(digits, digits + sizeof(digits), entry.values.getUnchecked(i));
                text.append(digits, written.ptr);
            }
            text += ')';
        });
    if (text.empty())
        return {};
    text += '}';
    return juce::String::fromUTF8(text.data(), (int) text.size());
}

bool StepData::extraDataMatchesWrittenEntriesOf(const StepData& other) const
{
    // A copy through the text form leaves exactly the other step's written options, added in
    // their written order. When that is what this step already holds, copying changes nothing;
    // checking it builds no text, so replaying the same step needs no allocation.
    size_t position = 0;
    bool same = true;
    other.visitWrittenEntries(
        [&](const ExtraDataEntry& entry)
        {
            same = same && position < extraData.size() && extraData[position].key == entry.key &&
                   extraData[position].values == entry.values;
            ++position;
        });
    return same && position == extraData.size();
}

void StepData::copyNoteFieldsFrom(const StepData& source)
{
    if (&source == this)
        return;
    changed();
    isEmpty = source.isEmpty;
    isStop = source.isStop;
    isNote = source.isNote;
    isStopNonChordNotes = source.isStopNonChordNotes;
    stepType = source.stepType;
    noteValue = source.noteValue;
    octaveShift = source.octaveShift;
    strum = source.strum;
    velocity = source.velocity;

    if (extraData.empty() && !source.hasExtraData())
        return;
    if (!extraDataMatchesWrittenEntriesOf(source))
        setExtraDataValuesFromString(source.getExtraDataString());
}
