#pragma once

#include "core/InputTransformer.h"
#include "core/StepData.h"

#include <juce_events/juce_events.h>

class ModelContext;
class PageModel;

/** One step pattern of a page: its steps, of which the first `length` play, the settings that
    say how and when it plays, its own input chord transformer and the special chord-change step.
    Its text form is the pattern string: step tokens joined by "|" ("0|-|-|-"), optionally with
    the flags "MODE_FULL_CHORD", "MODE_INPUT", "SET_AS_CHILD" and "LENGTH_THIRTYSECOND".

    Every pattern lives in the plug-in model's registry; its page holds only its id. The pattern
    is quiet while its page is quiet: then it stores changes but sends no messages and leaves
    running notes alone. Its steps always send their messages.

    Edited on the message thread (or the generator's rendering thread while it loads a patch);
    the sequencer reads it on the engine's thread and writes the special step there. The step
    array is reserved for `maxLength` steps up front, so growing it never moves the storage the
    engine reads.
*/
class PatternModel : public juce::ActionBroadcaster, public juce::ActionListener
{
public:
    /** Most steps that play; longer lengths become this. */
    static constexpr int maxLength = 512;
    /** The step array never holds fewer steps than this. */
    static constexpr int minStepStorage = 4;
    /** The pattern string of a new pattern. */
    static constexpr const char* defaultPatternString = "0|-|-|-";
    /** The 16-step editor pages through the steps in pages of this many. */
    static constexpr int displayPageSteps = 16;
    /** Octave shifts of the whole pattern are bounded to +/- this many octaves. */
    static constexpr int maxOctShift = StepData::maxOctaveShift;
    /** MIDI channels. */
    static constexpr int minChannel = 1;
    static constexpr int maxChannel = 16;
    /** Step lengths in ticks (96 per quarter note) are bounded to this range. */
    static constexpr int minNoteLength = 1;
    static constexpr int maxNoteLength = 96 * 4 * 16;
    /** Weights in the group choice are never negative. */
    static constexpr int minWeight = 0;
    /** Modes: 1 "Input", 2 "Input (together)" (the whole chord at once), ... 8. */
    static constexpr int modeInput = 1;
    static constexpr int modeFullChord = 2;
    /** Note length of the flag "LENGTH_THIRTYSECOND", in ticks. */
    static constexpr int thirtySecondNoteLength = 12;

    /** Builds a pattern with the default settings and four empty steps, then reads the pattern
        string. `model` may be null for a short-lived pattern that only normalises a string. */
    PatternModel(const juce::String& patternString, ModelContext* model);
    ~PatternModel() override;

    /** Reads a pattern string: flags first (case-insensitive, never reset a field), then the
        tokens; the length becomes the number of tokens (1 to 512). Message thread. */
    void setFromPatternString(const juce::String& patternString);

    /** The tokens of steps 0 to length - 1 joined by "|"; flags are never written. */
    juce::String getPatternString() const;

    /** Sets the number of steps that play, bounded to 1..512. Shortening empties the dropped
        steps; growing to a multiple of the old length repeats the pattern. Sends "lengthChange"
        unless quiet. Message thread. */
    void setLength(int newLength);

    /** Appends empty steps until the array holds `numberOfSteps` (at most `maxLength`); never
        removes steps or changes the length. Message thread. */
    void extendStepDataMemoryIfNeeded(int numberOfSteps);

    /** The step at `step` modulo the length, or null when there is none. With `copy`, a note step
        is also copied into the special chord-change step. Engine thread or message thread. */
    StepData* getStepDataForStep(int step, bool copy);

    /** Applies the chord-change code of the pattern's transformer, else its page's, else the
        model's, to the special step and returns it. A pattern without a page skips the page's
        code. Engine thread. */
    StepData* getStepDataForSpecialChordChanges();

    /** Back to the default pattern; unless `stepsOnly` also the settings, the transformer and
        the touched mark; `withChannel` also resets the channel. Message thread. */
    void init(bool stepsOnly, bool withChannel);

    /** Becomes a copy of `origin`: everything a pattern file keeps (settings, channel, own
        transformer, length and steps) through the ordinary setters, so the usual messages follow.
        A pattern that was neither active nor touched copies as a reset pattern, as it is stored.
        Message thread. */
    void copyFrom(const PatternModel& origin);

    /** `init` of everything, then active and touched; sends "doReset" unless quiet. Message
        thread. */
    void doReset();

    /** Re-sends the messages of the own transformer unless quiet. Message thread. */
    void actionListenerCallback(const juce::String& message) override;

    /** Setters: each does nothing when the value is unchanged; otherwise stores it and, unless
        quiet, sends the field's message. Message thread. */
    /** Below 0 gives 0, beyond the last editor page gives 496; then ignored unless a multiple
        of 16. */
    void setDisplayStepOffset(int offset);
    /** Bounded to `minWeight` and above. */
    void setWeight(int newWeight);
    /** With `touch`, a change of the active state marks the pattern as touched. Restarts the
        running input notes. */
    void setActive(int value, bool touch);
    void setStartHere(int value);
    /** Restarts the running input notes. */
    void setInputSource(int source);
    void setRepeat(int value);
    /** Bounded to +/- `maxOctShift`. */
    void setOctShift(int shift);
    void setMode(int newMode);
    /** Bounded to `minNoteLength`..`maxNoteLength` ticks. */
    void setNoteLength(int ticks);
    /** Bounded to 1..16. Announced as "inputSourceChange"; restarts the running input notes
        first. */
    void setChannel(int newChannel);

    /** The pattern's page, or null before its page's constructor set it. */
    PageModel* getPage() const noexcept { return page; }
    /** Called by the page's constructor; from then on every change of what the page engine
        plays from (settings, steps) counts up the page's content generation, and every other
        change of what the pattern's element of the host state holds (its chord transformer, the
        gate) the page's settings generation. */
    void setPage(PageModel* newPage) noexcept;
    /** The plug-in model the pattern belongs to (may be null for a page-less pattern). */
    ModelContext* getModel() const noexcept { return model; }

    /** True while the pattern's page is quiet. Any thread. */
    bool isQuiet() const noexcept;

    /** Number of steps in the array (at least `length`). */
    int getNumberOfStoredSteps() const noexcept { return steps.size(); }

    /** The step at array position `index` (not wrapped by the length), or null outside the
        array. The step editors show steps beyond the length this way. Message thread. */
    StepData* getStoredStep(int index) const noexcept { return steps[index]; }

    /** Steps that play, 1 to `maxLength`. */
    int length = 1;
    /** Key in the plug-in model's registry; 0 until registered. */
    int id = 0;
    /** Relative weight when the sequencer chooses among pattern groups. */
    int weight = 10;
    /** 1 = active. */
    int active = 0;
    /** Non-zero marks a start candidate. */
    int startHere = 0;
    /** -1 = child of the nearest active top-level pattern above it; 0 or more = top-level. */
    int inputSource = 0;
    /** Repeat mode; the pattern row offers 0, -1 and -2. */
    int repeat = 0;
    /** Octave shift of the whole pattern, in octaves. */
    int octShift = 0;
    /** Stored in pattern files and reset by `init`. */
    double gate = 1.0;
    /** How the pattern uses the input notes, 1 to 8. */
    int mode = modeInput;
    /** Length of one step in ticks (24 = sixteenth notes). */
    int noteLength = 24;
    /** MIDI channel of the pattern's notes, 1 to 16. */
    int channel = 1;
    /** 1 once the active state was changed with the touch flag (files keep touched patterns). */
    int hasBeenTouched = 0;
    /** The pattern's own chord transformer; its text is stored as "inputTransform". */
    InputTransformer inputTransformer;
    /** First step the 16-step editor shows: a multiple of 16 from 0 to 496. */
    int displayStepOffset = 0;
    /** Played in place of an empty step when the chord changes on a page of trigger type 2. */
    StepData specialChordChangeStep{"", 0};

private:
    void restartInputNotes();
    void changed() noexcept;
    void settingsChanged() noexcept;
    std::atomic<unsigned>* stepChangeCounter() const noexcept;
    /** The page's quiet flag, or null without a page. */
    const std::atomic<bool>* quietFlag() const noexcept;
    /** Gives a step of this pattern the page's change counter and quiet flag. */
    void attachStep(StepData& step) noexcept;
    void sendUnlessQuiet(const juce::String& message);

    juce::OwnedArray<StepData> steps;
    ModelContext* model = nullptr;
    PageModel* page = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternModel)
};
