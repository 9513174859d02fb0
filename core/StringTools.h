#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** Stateless text helpers shared by the readers of files, scripts and settings and by the preset
    views. */
class StringTools
{
public:
    /** Splits `text` at every one of `breakCharacters` (no quote characters). Tokens are kept
        untrimmed and empty tokens stay, except that a last token that is empty after trimming
        is dropped. An empty text gives no tokens. Any thread.
    */
    static juce::StringArray getStringArrayFromString(const juce::String& text, const juce::String& breakCharacters);

    /** The integer at the start of `text`, read as the C `atoi` does: leading white space, an
        optional sign, then decimal digits; 0 when no digit follows. Numbers beyond the int range
        saturate at its limits instead of overflowing. Any thread; no allocation.
    */
    static int readLeadingInteger(const juce::String& text);

    /** The number at the start of `text`, read as juce::String::getDoubleValue reads it (0 when
        none), without the framework's overflow on an exponent of many digits: such an exponent
        reads as the largest one that tells infinity and zero apart, which gives what the framework
        meant. Every number the system reads from outside goes through here. Any thread.
    */
    static double readDouble(const juce::String& text);

    /** The text of `size` bytes of a file or a payload, decoded as
        juce::String::createStringFromData does (UTF-16 or UTF-8 by their byte-order marks, UTF-8
        when valid, else 8-bit). The framework reads one byte past bytes that hold nothing but a
        UTF-8 byte-order mark; those give an empty text here. Any thread.
    */
    static juce::String textFromBytes(const void* data, size_t size);

    /** How many bytes `textFromBytes` with a stop checks or copies between two looks at the
        stop: a millisecond of work or so. */
    static constexpr size_t bytesBetweenStopLooks = (size_t) 1 << 20;

    /** The text of `textFromBytes`, for a large payload on a thread that its owner may ask to
        stop (a worker at a quit): the bytes are checked and copied in pieces of
        bytesBetweenStopLooks, and `shouldStop` is asked before each; once it answers true the
        result is nothing. A payload the framework does not take as UTF-8 (with a UTF-16
        byte-order mark, or not valid UTF-8) is decoded whole after its check. Any thread.
    */
    static std::optional<juce::String> textFromBytes(const void* data, size_t size,
                                                     const std::function<bool()>& shouldStop);

    /** What `text.replace(toFind, toInsert, ignoreCase)` gives (each occurrence of `toFind`,
        taken from the left, the search going on after it, compared character by character as
        the framework decodes them, letter case ignored as it ignores it), in time linear in the
        lengths of the text and of `toFind`: the framework's replace copies the whole text for
        each occurrence, so that a text of many occurrences takes their number times its length.
        `toFind` is not empty. Any thread.
    */
    static juce::String replace(const juce::String& text, const juce::String& toFind, const juce::String& toInsert,
                                bool ignoreCase = false);
};
