#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <unordered_map>
#include <vector>

/** One step of a step pattern: nothing (empty), stop the sounding notes, or play a note with its
    attributes, plus its step options (the extra data). Also reads and writes the step token, the
    text form of one step ("0", "-", "#", "1V(72)S(3)", "-2{r(100)}").

    Edited on the message thread; the sequencer reads the fields from the engine's thread and
    lights the step from there. Every change is announced as a short action message through the
    step's own broadcaster, whatever the state of the step's page.

    Values that can reach the step from outside (files, scripts) are bounded by the setters so
    that the note arithmetic of the engine stays within range.
*/
class StepData : public juce::ActionBroadcaster
{
public:
    /** The step-option keys that are written out, in no particular order. */
    static constexpr const char* validExtraDataKeys = "-#rnvosm";
    /** Hash slots of the extra data; decides the order in which options are written. */
    static constexpr int extraDataSlots = 8;

    /** Note values reach at most this far from the note array's offset entry. */
    static constexpr int maxNoteValue = 1000;
    /** Octave shifts are bounded to +/- this many octaves. */
    static constexpr int maxOctaveShift = 10;
    /** Strums are bounded to +/- this value (the spread grows with its 3.4th power). */
    static constexpr int maxStrum = 100;
    /** Velocities are fractions of full velocity from 0 up to this value. */
    static constexpr double maxVelocity = 10.0;

    /** Most bytes the written options of a step take (getExtraDataString, braces included). The
        eight options of the step option panel at their widest, "-", "#" and "r" with a chance of
        up to 100 and the other five with an effect code of up to three characters besides, take
        2 + 3 * 6 + 5 * 10 = 70 bytes; the bound leaves room for as many values again pasted by
        hand, and keeps the fullest page and the fullest state well within the bounds of their
        readers (derived at LoadSave::maxFullestPageStepBytes). Options that would be written in
        more are refused where they enter a step. */
    static constexpr size_t maxExtraDataBytes = 128;

    /** The velocities of the fixed velocity marks "V1" to "V9". */
    static constexpr double fixedVelocities[9] = {14.0 / 127.0,  28.0 / 127.0,  42.0 / 127.0,
                                                  56.0 / 127.0,  71.0 / 127.0,  85.0 / 127.0,
                                                  100.0 / 127.0, 113.0 / 127.0, 1.0};

    /** One step option: a one-character key and its values (chance in percent first). */
    struct ExtraDataEntry
    {
        juce::String key;
        juce::Array<int> values;
    };

    /** A new empty step with the given index; unless the token is exactly "-", it then reads the
        token (so the empty token gives note 0). Message thread or the thread that builds the
        pattern. */
    StepData(const juce::String& token, int stepIndex);
    ~StepData() override;

    /** Makes the step empty; other fields stay. Always sends "setEmptyChange". */
    void setEmpty();
    /** Makes the step a stop step; other fields stay. Always sends "setStopChange". */
    void setStop();
    /** Makes the step a note step with note value 0, octave shift 0, strum 0 and velocity 1.0
        (no messages of their own); extra data stays. Always sends "setNoteChange". */
    void setNote();
    /** Makes the step a stop-non-chord-notes step (the chord-change step only); other fields
        stay. Always sends "setStopNonChordNotesChange". */
    void setStopNonChordNotes();

    /** Sets the note value (bounded to +/- maxNoteValue); sends "noteValueChange" when it changed.
        Message thread. */
    void setNoteValue(int value);
    /** Sets the octave shift (bounded to +/- maxOctaveShift); sends "octaveShiftChange" when it
        changed. Message thread. */
    void setOctaveShift(int shift);
    /** Sets the velocity fraction (bounded to 0..maxVelocity; a value that is not finite is
        ignored); sends "velocityChange" when it changed. Message thread. */
    void setVelocityD(double newVelocity);
    /** Sets the strum (bounded to +/- maxStrum); sends "strumChange" when it changed. Message
        thread. */
    void setStrum(int value);

    /** Adds one light when `on` is non-zero, removes one otherwise (never below 0); always sends
        "activityLight". Message thread: the plug-in model's timer switches the lights to the steps
        the page engine published as lit. */
    void setActivityLight(int on);

    /** Reads a step token: kind, note value, octave, velocity, strum and the extra-data group.
        Every token yields a step; unreadable parts are dropped. Ends with "completeChange".
        The second argument is not used. Message thread. */
    void setFromString(const juce::String& token, int unused = 0);

    /** Writes the step token; fixed velocities come back as percentages. Any thread that may
        read the step. */
    juce::String getString() const;

    /** Replaces all extra data from extra-data text such as "{r(100)n(50,103)}": empties it, then
        sets the option that each piece names in turn, as setExtraDataValue does. Sends
        "extradataChange" once for the emptying (when there was any) and once more when any piece
        changed anything. Takes time linear in the text's length, however many distinct keys it
        names. Refuses (false, nothing changed) a text whose options would be written in more than
        maxExtraDataBytes. Message thread. */
    bool setExtraDataValuesFromString(const juce::String& text);

    /** Sets the values of one option; a list whose first value is 0 removes the option. Sends
        "extradataChange" unless the option already holds exactly these values. Refuses (false,
        nothing changed) values that would make the step's written options longer than
        maxExtraDataBytes. Message thread. */
    bool setExtraDataValue(const juce::String& key, const juce::Array<int>& values);

    /** The bytes getExtraDataString would write for the options that `text` gives a step read
        with setExtraDataValuesFromString; 0 when it gives none that are written. Linear in the
        text's length. Any thread. */
    static size_t writtenExtraDataBytes(const juce::String& text);

    /** True when the options of `text` are no longer written than maxExtraDataBytes; a short text
        is answered without reading it. Any thread. */
    static bool extraDataTextFits(const juce::String& text);

    /** Writes the options that take effect as extra-data text ("{...}"), or "" when there are
        none. */
    juce::String getExtraDataString() const;

    /** The values of an option, or null when the step has none under that key. Any thread that
        may read the step. */
    const juce::Array<int>* getExtraDataValues(const juce::String& key) const;

    /** True when any option is stored (also ones that are never written). */
    bool hasExtraData() const { return !extraData.empty(); }

    /** Copies kind, note value, octave shift, strum and velocity from another step without
        messages, and the extra data that the other step would write out (with this step's
        messages, sent only when the extra data changes). Used for repeated pattern sections, the
        pattern's chord-change step and a step moved onto another by drag and drop. */
    void copyNoteFieldsFrom(const StepData& source);

    /** Empties the extra data; sends "extradataChange" when there was any. */
    void clearExtraData();

    /** Exactly one of the four kind flags is set; `stepType` is what files store for the kind:
        0 empty, 1 stop (also stop non chord notes), 2 note. */
    bool isEmpty = true;
    bool isStop = false;
    bool isNote = false;
    bool isStopNonChordNotes = false;
    int stepType = 0;

    /** Which note of the pattern's note array the step plays (0 = the first; may be negative). */
    int noteValue = 0;
    /** Octaves added to the note. */
    int octaveShift = 0;
    /** Fraction of full velocity; 1.0 plays the input velocity. */
    double velocity = 1.0;
    /** Spread of the notes of a chord step; 0 plays them together. */
    int strum = 0;

    /** The step options in the order they were first added. */
    std::vector<ExtraDataEntry> extraData;

    /** The step's position in its pattern. */
    int index = 0;

    /** How many playing sequencers currently light the step; never below 0. */
    std::atomic<int> activityLight{0};

    /** Every change of what the page engine plays from (kind, note fields, options) counts up
        `counter`: the owning page's content generation, set by the pattern that holds the step
        (null: nothing counts). Thread of the step's owner. */
    void setChangeCounter(std::atomic<unsigned>* counter) noexcept { changeCounter = counter; }

    /** While `*flag` is true (the owning page is quiet) the step sends no messages of its
        changes; set by the pattern that holds the step (null: it always sends). Thread of the
        step's owner. */
    void setQuietFlag(const std::atomic<bool>* flag) noexcept { quietFlag = flag; }

private:
    enum class Kind
    {
        empty,
        stop,
        note,
        stopNonChordNotes
    };

    void setKind(Kind kind);
    ExtraDataEntry* findEntry(const juce::String& key);

    /** The options of a step options text while it is read: the rules of setExtraDataValue, with
        the keys found through an index once the list is longer than a few entries (only while
        reading: a stored step keeps its plain list). */
    struct PendingExtraData
    {
        /** Up to this many options, a key is looked for along the list. */
        static constexpr size_t linearSearchLimit = 16;

        std::vector<ExtraDataEntry> entries;
        /** Where each key's entry stands in `entries`; empty while the list is short. */
        std::unordered_map<juce::juce_wchar, size_t> positions;
        /** Entries removed again, left as gaps (an empty key) until they are closed up. */
        size_t removed = 0;
        /** Whether any piece changed the options (as setExtraDataValue would announce it). */
        bool changed = false;

        ExtraDataEntry* find(juce::juce_wchar key);
        void store(juce::juce_wchar key, juce::Array<int> values);
        /** The options in the order they were first added, without gaps. */
        std::vector<ExtraDataEntry> takeEntries();

    private:
        void index();
        void closeGaps();
    };

    /** Sets the option that one piece "k(v,v,...)" of a step options text names (without its
        ")"). */
    static void readExtraDataPiece(juce::String::CharPointerType begin, juce::String::CharPointerType end,
                                   PendingExtraData& pending);
    /** setExtraDataValue with the values handed over. */
    bool storeExtraDataValue(const juce::String& key, juce::Array<int> values);
    /** The bytes the step's options are written in, leaving out `skippedKey`'s. */
    size_t writtenExtraDataBytesWithout(const juce::String& skippedKey) const;
    bool extraDataMatchesWrittenEntriesOf(const StepData& other) const;

    template <typename Visitor> void visitWrittenEntries(Visitor&& visitor) const;
    /** Stores `value` in `field` when it differs from it: counts the change and sends `message`. */
    template <typename Value> void assignAndAnnounce(Value& field, Value value, const juce::String& message);
    void changed() noexcept;
    /** Sends `message` unless the owning page is quiet. */
    void announce(const juce::String& message);

    std::atomic<unsigned>* changeCounter = nullptr;
    const std::atomic<bool>* quietFlag = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepData)
};
