#pragma once

#include "core/InputTransformer.h"
#include "core/ScaleModel.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class ModelContext;
class PatternModel;

/** One page of the page engine: how input notes start its patterns (trigger type, arpeggio type,
    swing, swing grid, octave shift, deterministic factor), its scale, its own chord transformer,
    its preset name and tags, and the ids of its 30 patterns, which live in the plug-in model's
    registry.

    In page order, an active top-level pattern (input source 0 or more) and the active children
    (input source -1) that follow it up to the next active top-level pattern form one pattern
    group; the sequencer chooses among groups.

    Before each message it sends the page tells the host that the project changed. While the
    page is quiet (bulk edits) it stores changes but sends no messages and gives no host notice,
    and its patterns are quiet too.

    Edited on the message thread (or the generator's rendering thread while it loads a patch);
    the page engine reads it on its own thread.
*/
class PageModel : public juce::ActionBroadcaster, public juce::ActionListener
{
public:
    /** Patterns every page builds. */
    static constexpr int patternsPerPage = 30;
    /** The pages the user edits and the page engine plays hold the numbers 0 to this - 1. */
    static constexpr int numberOfPlayedPages = 12;
    /** Page numbers with a meaning of their own. */
    static constexpr int clipboardPageIndex = 1234;
    static constexpr int scratchPageIndex = 42;
    static constexpr int generatorPatchPageIndex = 424242;
    /** Trigger types: 0 "Single notes", 1 "Chords (Restart)", 2 "Chords (Sequence)". */
    static constexpr int triggerSingleNotes = 0;
    static constexpr int triggerChordsRestart = 1;
    static constexpr int triggerChordsSequence = 2;
    /** Octave shifts of the whole page are bounded to +/- this many octaves. */
    static constexpr int maxOctaveShift = 10;
    /** Swing is the position of every second grid step within a pair of steps, bounded to
        this range (0.5 = straight). */
    static constexpr double minSwing = 0.0;
    static constexpr double maxSwing = 1.0;
    /** Defaults. */
    static constexpr double defaultSwing = 0.5;
    static constexpr int defaultSwingType = 16;
    static constexpr int defaultDeterministicFactor = -1;

    /** Builds the page with default settings and registers its 30 patterns with the model
        (`ModelContext::createNewPatternModelAndAddItToTheMap`). Any thread that may build pages;
        the registration is thread-safe. */
    PageModel(ModelContext* model, int pageIndex);
    /** Its patterns stay in the model's registry. */
    ~PageModel() override;

    /** Resets the page: with `withPageSettings` swing, grid, octave shift, preset name,
        deterministic factor, scale and tags; always the arpeggio type, the transformer and every
        pattern (`withChannels` also resets their channels). Message thread. */
    void init(bool withPageSettings, bool withChannels);

    /** The page's patterns in page order; ids without a pattern are skipped. */
    juce::Array<PatternModel*> getPatternModels() const;

    /** Ids, in page order, of the active top-level patterns; with `onlyStartHere` only those
        marked as start candidates. */
    juce::Array<int> getActiveToplevelPatternIDs(bool onlyStartHere) const;

    /** Position in `patternIDs` of the last pattern of pattern group `group` (counted from 0
        among the active top-level patterns); -1 when there is no such group. */
    int getLastPositionOfToplevelPattern(int group) const;

    //==============================================================================================
    // Copies of patterns from another page (through the pattern XML, so a copy carries every
    // setting and step of its source). Message thread; `source` may be any page of the same model.

    /** Copies pattern group `sourceGroup` of `source` (its top-level pattern and every pattern
        after it up to its last active child, active or not) into this page behind the last
        pattern of this page's group `targetGroup`, or at the start when there is no such group.
        Each copy lands in the page's last pattern, whose id moves to the insert position, so the
        page keeps its 30 patterns; a child taken from the end this way switches off the rest of
        its group. Copies behind an existing group become its children (input source -1); copies
        at the start become top-level patterns (input source 0). Nothing happens when the source
        group does not exist or the insert position is not inside the page. `unused` has no
        effect. Returns the patterns of this page that hold the copies.
    */
    juce::Array<PatternModel*> addToplevelGroupFromSecondPage(int targetGroup, PageModel* source, int sourceGroup,
                                                              bool unused);

    /** Copies every active pattern of `source`, in page order, into this page's patterns from
        position `startPosition` on; with `setAsChild` every copy not at position 0 becomes a
        child (input source -1), otherwise a copy keeps its source's input source. Nothing happens
        when the copies would not fit into the page's 30 positions. Returns the patterns that
        received copies, in order.
    */
    juce::Array<PatternModel*> addActivePatternsFromSecondPage(PageModel* source, int startPosition, bool setAsChild);

    /** Every pattern of the page sends `message` through its own broadcaster (unless quiet).
        Message thread. */
    void sendNewMessageToAllPatterns(const juce::String& message);

    /** Re-sends the messages of the page's transformer, after the host notice, unless quiet.
        Message thread. */
    void actionListenerCallback(const juce::String& message) override;

    /** Setters: each does nothing when the value is unchanged; otherwise it stores it and,
        unless quiet, gives the host notice and sends the field's message. Message thread. */
    void setPresetName(const juce::String& name);
    void setTags(const juce::String& newTags);
    /** Bounded to `minSwing`..`maxSwing`; a value that is not finite is ignored. */
    void setSwing(double newSwing);
    /** Also lets the running sequencers drop their input notes (also while quiet). */
    void setSwingType(int newSwingType);
    /** Bounded to +/- `maxOctaveShift`. */
    void setOctaveShift(int shift);
    void setDeterministicFactor(int factor);
    /** Also restarts the running input notes (also while quiet). */
    void setArpType(int type);
    /** Also restarts the running input notes (also while quiet); type 2 also resets the tick
        clock. */
    void setPatternTriggerType(int type);

    /** The owning plug-in model. */
    ModelContext* getModel() const noexcept { return model; }

    /** True for the pages the page engine plays (numbers 0 to 11). Other pages (scratch,
        clipboard, work and patch pages) never play, so their edits leave the running sequencers
        and the tick clock alone; the tag analysis loads its scratch page on the scanning thread.
        Any thread. */
    bool isPlayedByEngine() const noexcept;

    /** Counts up with every change of what the page engine plays from: the page settings, the
        order of the patterns, and the settings and steps of its patterns. The engine publishes a
        new snapshot of the page when it moved. Counted on the thread that edits the page; any
        thread may read it. */
    std::atomic<unsigned> contentGeneration{0};
    void contentChanged() noexcept;

    /** Counts up with every change of what the page's element of the host state holds beyond
        what the page engine plays from and beyond the name and tags (`nameAndTagsGeneration`):
        the scale, and the chord transformers of the page and of its patterns (the engine reads
        those live). Counted on the thread that edits the page; any thread may read it. */
    std::atomic<unsigned> settingsGeneration{0};

    /** Counts up with every change of the preset name and the tags, attributes of the page's
        element of the host state that nothing else reads: a save names the page, and the host
        state then builds the page's attributes again, not its patterns. Counted on the thread
        that edits the page; any thread may read it. */
    std::atomic<unsigned> nameAndTagsGeneration{0};

    /** Moves with every change of what the page's element of the host state holds but its name
        and tags (content and settings generation together). Any thread. */
    unsigned getStateGeneration() const noexcept
    {
        return contentGeneration.load(std::memory_order_relaxed) + settingsGeneration.load(std::memory_order_relaxed);
    }

    /** The page's number: 0 to 11, 1234 clipboard/work page, 42 scratch, 424242 patch page. */
    const int index;
    /** While set, the page and its patterns send no messages and the page gives no host notice.
        Any thread. */
    std::atomic<bool> quiet{false};
    /** Set by the sub-project framework once it filled the page; stored in page files. */
    bool subProjectGeneratedDataBefore = false;
    /** How input notes start sequencers: 0, 1 or 2 (see the trigger type constants). */
    int patternTriggerType = triggerChordsRestart;
    /** Ids of the page's patterns in page order. */
    juce::Array<int> patternIDs;

    /** The ids of the patterns the page built, in the order it built them. Group copies reorder
        `patternIDs`, but the page keeps these patterns for good, so any thread may read them
        while the message thread edits the page. */
    int getNumberOfOwnPatterns() const noexcept { return numberOfOwnPatterns; }
    int getOwnPatternId(int i) const noexcept
    {
        return ownPatternIds[(size_t) juce::jlimit(0, patternsPerPage - 1, i)];
    }
    /** 0 "ARP_CONSTANT_DIRECTION", 1 "ARP_OCTAVE_CYCLE". */
    int arpType = 0;
    /** 0.5 = no swing; the page header offers 0.5 to 0.8. */
    double swing = defaultSwing;
    /** Swing grid: 16 or 8. */
    int swingType = defaultSwingType;
    /** Octave shift of the whole page, in octaves. */
    int octaveShift = 0;
    juce::String presetName;
    /** -1 chooses pattern groups at random; other values make the choice repeatable. */
    int deterministicFactor = defaultDeterministicFactor;
    /** The page's preset tags. */
    juce::String tags;
    ScaleModel scaleModel;
    /** Its text is stored in page files as "inputTransform". */
    InputTransformer inputTransformer;

private:
    /** Host notice and message, both skipped while quiet. */
    void announce(const juce::String& message);
    void restartInputNotes();
    /** Switches off the group that ends the page: every pattern from the last active top-level
        pattern with input source 0 (or from position 0) to the end. Returns where it starts. */
    int switchOffLastGroup();

    ModelContext* const model;
    std::array<int, patternsPerPage> ownPatternIds{};
    int numberOfOwnPatterns = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageModel)
};
