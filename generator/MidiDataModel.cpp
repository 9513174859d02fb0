#include "generator/MidiDataModel.h"

#include "core/KeyValueStringPair.h"
#include "core/StringTools.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace
{
    /** Tempo in general notation with at most six significant digits ("120", "92.5"), with a
        decimal point whatever locale the host process has chosen. */
    juce::String formatTempo(double bpm)
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(6) << bpm;
        return out.str();
    }

    /** The number at the start of `text`, or 0 when it has none or one longer than any tempo needs.
        The framework's reading counts the digits of an exponent in an int and overflows on a long
        digit string ("1e9999999999"), so such texts never reach it. */
    double readLeadingNumber(const juce::String& text)
    {
        constexpr int maxDigits = 40;
        constexpr int maxExponentDigits = 4;
        auto p = text.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;
        int digits = 0;
        for (; p.isDigit() || *p == '.'; ++p)
            digits += p.isDigit() ? 1 : 0;
        if (digits > maxDigits)
            return 0.0;
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            while (*p == '0')
                ++p;
            int exponentDigits = 0;
            for (; p.isDigit(); ++p)
                ++exponentDigits;
            if (exponentDigits > maxExponentDigits)
                return 0.0;
        }
        return StringTools::readDouble(text);
    }
}

juce::String MidiDataModel::getString() const
{
    // A stream grows its buffer geometrically; appending to a string copies it every time.
    juce::MemoryOutputStream events;
    for (const auto* event : sequence)
    {
        const auto& message = event->message;
        const auto tick = (juce::int64) event->message.getTimeStamp();
        if (message.isNoteOn())
            events << "N" << message.getNoteNumber() << "," << (int) message.getVelocity() << ":" << tick << "|";
        else if (message.isNoteOff())
            events << "n" << message.getNoteNumber() << ":" << tick << "|";
    }

    juce::String text;
    text << "bpm:" << formatTempo(bpm) << ";mt:" << numerator << ";mb:" << denominator << ";tpq:" << ticksPerQuarter
         << ";sRoot:" << scale.getRootNote() << ";sScale:" << scale.getScaleNumber() << ";data:" << events.toString()
         << ";";
    return text;
}

bool MidiDataModel::setFromString(const juce::String& text)
{
    bpm = 0.0;
    numerator = defaultNumerator;
    denominator = defaultDenominator;
    ticksPerQuarter = defaultTicksPerQuarter;
    sequence.clear();
    scale.init();

    // The events of every "data" piece are gathered and put in time order once: the pieces of a
    // text may overlap in time, and a sequence inserts each event added before its end after a
    // search from the end, which takes the square of the events for pieces that overlap.
    std::vector<juce::MidiMessage> events;
    bool whole = true;
    for (auto piece : juce::StringArray::fromTokens(text, ";", ""))
    {
        piece = piece.removeCharacters("\n");
        const int colon = piece.indexOfChar(':');
        if (colon < 0)
            continue;
        const auto key = piece.substring(0, colon).trim();
        const auto value = piece.substring(colon + 1).trim();

        if (key == "bpm")
        {
            // A tempo the text cannot give as a number ("1e999") reads like no number; a negative
            // zero ("-0", "-1e-999") as zero, which is written back as "0".
            const double read = readLeadingNumber(value);
            bpm = std::isfinite(read) && read != 0.0 ? read : 0.0;
        }
        else if (key == "mt")
            numerator = StringTools::readLeadingInteger(value);
        else if (key == "mb")
            denominator = StringTools::readLeadingInteger(value);
        else if (key == "tpq")
            ticksPerQuarter = StringTools::readLeadingInteger(value);
        else if (key == "sRoot")
            scale.setRootNote(StringTools::readLeadingInteger(value));
        else if (key == "sScale")
            scale.setScaleNumber(StringTools::readLeadingInteger(value));
        else if (key == "data")
            whole = readEvents(value, events) && whole;
    }

    // Stable: events of one tick keep the order of the text, a later piece's after an earlier
    // one's, as they always came out of the sequence's own insertion.
    std::stable_sort(events.begin(), events.end(),
                     [](const juce::MidiMessage& a, const juce::MidiMessage& b)
                     { return a.getTimeStamp() < b.getTimeStamp(); });
    // In time order, each event is appended where the sequence's search from the end starts.
    for (auto& message : events)
        sequence.addEvent(std::move(message));
    return whole;
}

bool MidiDataModel::readEvents(const juce::String& list, std::vector<juce::MidiMessage>& events)
{
    // A text with more than one "data" piece counts all of them.
    bool whole = true;
    for (auto entry : juce::StringArray::fromTokens(list, "|", ""))
    {
        entry = entry.trim();
        const bool noteOn = entry.startsWithChar('N');
        if (!noteOn && !entry.startsWithChar('n'))
            continue;
        const int colon = entry.indexOfChar(':');
        if (colon < 0)
            continue;
        if (events.size() >= (size_t) maxEvents)
        {
            whole = false;
            break;
        }

        const auto head = entry.substring(0, colon).trim();
        // Time stamps from outside are kept within the progression's limits, so that a render
        // over them stays bounded; bringing them into range keeps note-ons and note-offs paired.
        const int tick = juce::jlimit(0, maxTick, StringTools::readLeadingInteger(entry.substring(colon + 1).trim()));

        juce::MidiMessage message;
        if (noteOn)
        {
            const auto noteAndVelocity = KeyValueStringPair::fromString(head.substring(1), ',');
            const int note = StringTools::readLeadingInteger(noteAndVelocity.key) & 127;
            const int velocity =
                juce::jmin(127, (int) (juce::uint8) StringTools::readLeadingInteger(noteAndVelocity.value));
            message = juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity);
        }
        else
        {
            message = juce::MidiMessage::noteOff(1, StringTools::readLeadingInteger(head.substring(1)) & 127,
                                                 (juce::uint8) 0);
        }
        message.setTimeStamp(tick);
        events.push_back(message);
    }
    return whole;
}
