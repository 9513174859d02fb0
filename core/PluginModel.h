#pragma once

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternRegistry.h"
#include "engine/ChannelNotePair.h"
#include "engine/InputNote.h"
#include "engine/InputTransformer.h"
#include "engine/MidiMessageOwner.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The model of one plug-in instance and the composition root of everything that is not user
    interface: it builds and owns the pages, the registry of their patterns and the sub-models,
    keeps the current page number and the internal change number that tells the host that the
    project changed.

    It broadcasts short messages ("pageChange", "internalChangeNumberChange", ...) that are
    delivered asynchronously on the message thread, listens to instance-wide messages and runs
    the page engine's watchdog timer.

    Built and destroyed on the message thread. The registry is grown from any thread that builds
    pages and read by the page engine on its own thread without waiting.
*/
class RandomSource;
class Sequencer;

class PluginModel : public juce::ActionBroadcaster, public juce::ActionListener, public juce::Timer
{
public:
    //==============================================================================================
    // Limits and fixed values

    /** The pages the user edits and the page engine plays: numbers 0 to numberOfPages - 1. */
    static constexpr int numberOfPages = 12;
    /** After construction no change is reported to the host until this many milliseconds have
        passed, so that loading a project does not mark it as modified. */
    static constexpr double hostNoticeQuietPeriodMs = 10500.0;
    /** The internal change number cycles through 0 to internalChangeNumberCycle - 1. */
    static constexpr int internalChangeNumberCycle = 998;
    /** What the first pattern of page 0 plays in a new instance. */
    static constexpr const char* firstPagePatternString = "0|-|1|-|2|-";

    //==============================================================================================
    // Construction and teardown

    /** Builds the whole model (pages, their patterns and the sub-models). Message thread. */
    PluginModel();
    /** Tears the model down: pages, patterns, then the sub-models. Message thread. */
    ~PluginModel() override;

    //==============================================================================================
    // Pattern registry

    /** The registered pattern with that id, or null when there is none. Any thread, real-time
        safe (never waits, never allocates). */
    PatternModel* getPatternModelForId(int id) const noexcept;

    /** Builds a new pattern from the pattern string, gives it the next free id (ids are never
        reused) and registers it. Returns the pattern, owned by the registry, or null when the
        registry is full. Any thread (the registration is guarded); not real-time safe. */
    PatternModel* createNewPatternModelAndAddItToTheMap(const juce::String& patternString);

    /** How many patterns are registered. Any thread. */
    int getNumberOfPatternModels() const noexcept { return patternModels.size(); }

    //==============================================================================================
    // Pages and page switching

    /** The page with that number (0 to 11), or null for any other number. Any thread. */
    PageModel* getPage(int pageNumber) const noexcept { return pages[pageNumber]; }

    /** The page shown and played. Any thread. */
    PageModel* getCurrentPage() const noexcept { return pages[currentPageNumber.load()]; }

    /** Switches the current page. A request for another page first notifies the host (even if
        the switch is then refused); with `force` false the current page is not switched again;
        while `pageChangeAllowed` is false nothing switches. A switch hard-stops the running
        sequencers and sends "pageChange". A number outside 0 to 11 is ignored. Any thread (the
        message is posted to the message thread). */
    void setCurrentPageNumber(int pageNumber, bool force);

    //==============================================================================================
    // Change notices to the host

    /** Advances the internal change number (cycling 0 to 997) and sends
        "internalChangeNumberChange"; nothing while the current page is quiet or during the quiet
        period after construction. Any thread. */
    void informHostAboutChanges();

    /** Sets the internal change number from the host side; sends "internalChangeNumberChange"
        when it changed. Any thread. */
    void setInternalChangeNumber(int number);

    //==============================================================================================
    // Instance messages

    /** Receives the messages shared between instances. Message thread. */
    void actionListenerCallback(const juce::String& message) override;

    //==============================================================================================
    // Page engine (operations the models call; the engine fills them in)

    /** The page engine's watchdog. Message thread. */
    void timerCallback() override;

    /** Stops every running sequencer at once and lets the held input notes start new ones on
        the (new) current page. Thread of the caller. */
    void hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();

    /** Takes the input notes away from the running sequencers so they can follow a change;
        `stopNotes` also ends the notes they play. Thread of the caller. */
    void removeAllInputNotesFromRunningSequencers(bool stopNotes);

    /** Lets running notes follow a change of pattern or page structure: the input notes leave
        the running sequencers, every sequencer of trigger type 2 is asked to stop and the held
        input notes start new sequencers at the next tick. Thread of the caller. */
    void restartInputNotes();

    /** Puts the tick clock back to its start state (hard-stopping the sequencers when an input
        note came in the last ticks). Thread of the caller. */
    void resetTickClock();

    //==============================================================================================
    // Instance-wide input chord transformer (built first of all members)

    /** Its text form is kept in the settings file. */
    InputTransformer inputTransformer;

    //==============================================================================================
    // Pages, current page and host notice state

    /** The clipboard page, built before the 12 pages, so its patterns hold ids 0 to 29. */
    std::unique_ptr<PageModel> clipboardPage;
    /** Pages 0 to 11; page n holds the pattern ids 30 * (n + 1) to 30 * (n + 1) + 29. */
    juce::OwnedArray<PageModel> pages;
    /** The page shown and played, 0 to 11. */
    std::atomic<int> currentPageNumber{0};
    /** While false, `setCurrentPageNumber` switches nothing (the pattern editor of a
        sub-project holds the page). */
    std::atomic<bool> pageChangeAllowed{true};
    /** Advanced on every user-visible change, 0 to 997; mirrored to the host. */
    std::atomic<int> internalChangeNumber{0};
    /** Milliseconds on `Clock::nowMs()` at construction; starts the host notice quiet period. */
    double constructionTime = 0.0;
    /** Becomes true, once and for good, with the first change notice after the quiet period. */
    std::atomic<bool> hostNoticesEnabled{false};
    /** Set first thing in teardown; sequencers destroyed while it is set skip their clean-up. */
    std::atomic<bool> shuttingDown{false};

    //==============================================================================================
    // Page engine state
    //
    // Written by the thread that runs the block processing (the audio thread live, the generator's
    // worker thread offline); the flags marked "any thread" are also set from other threads.

    /** Slots of the engine's hash maps. */
    static constexpr int engineMapSlots = 101;
    /** Tick resolution of all MIDI work. */
    static constexpr int defaultTicksPerQuarter = 96;
    /** Timing without host information. */
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr double defaultTempo = 120.0;
    /** The last input note counts as long past at construction (milliseconds before it). */
    static constexpr double initialInputAgeMs = 2000.0;

    /** Running sequencers, in creation order; owned. */
    juce::OwnedArray<Sequencer> sequencers;
    /** Input notes held down, keyed by note number (input channel ignored). */
    juce::HashMap<int, InputNote> heldInputNotes{engineMapSlots};
    /** True when some held note has no sequencer. Any thread. */
    std::atomic<bool> inputNotesWaiting{false};
    /** Notes sounding at the output: the note-on that started each (channel, note) and its owner. */
    juce::HashMap<ChannelNotePair, MidiMessageOwner, ChannelNotePair::Hash> playingNotes{engineMapSlots};
    /** Note-ons held back by one tick, with their velocity. */
    juce::HashMap<ChannelNotePair, int, ChannelNotePair::Hash> deferredNoteOns{engineMapSlots};
    /** The host's transport for the current block; every field zero until the host fills it. */
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;
    /** Ticks per quarter note. */
    int ticksPerQuarter = defaultTicksPerQuarter;
    /** Samples per second. */
    double sampleRate = defaultSampleRate;
    /** Beats per minute in use. */
    double tempo = defaultTempo;
    /** sampleRate x 60 / tempo / ticksPerQuarter. */
    double samplesPerTick = defaultSampleRate * 60.0 / defaultTempo / defaultTicksPerQuarter;
    /** tempo / (60 x sampleRate). */
    double quartersPerSample = defaultTempo / (60.0 * defaultSampleRate);
    /** Number of the current tick; -1 = no tick yet. */
    juce::int64 tickCounter = -1;
    /** Host position in quarters that counts as tick 0; negative = not fixed yet. */
    double startPosition = -1.0;
    /** Samples processed before the current block since the last tick-clock reset. */
    juce::uint64 blockStartSample = 0;
    /** Sample position (same origin) of the next tick of the free-running sample clock. */
    double nextTickSample = 0.0;
    /** Ticks since the last input note-on; -1 = none since the last reset. */
    juce::int64 ticksSinceNoteOn = -1;
    /** Host jumps back (loops) in the current playback. */
    int jumpBackCount = 0;
    /** The current playback started at a position that is not a whole beat. */
    bool startedOffBeat = false;
    /** A playback (host playing, or an offline render) is under way. */
    bool playbackStarted = false;
    /** Time of the last input note event, milliseconds on `Clock::nowMs()`. */
    double lastInputTime = 0.0;
    /** Set by the generator for the duration of an offline render. Any thread. */
    std::atomic<bool> offlineRender{false};
    /** Set by another thread to abandon a running offline render; cleared when a block starts. */
    std::atomic<bool> abortRender{false};
    /** Where new sequencers take their random numbers from; null lets each seed a generator of
        its own. Set it (tests, repeatable renders) while no sequencer runs; not owned.
    */
    RandomSource* engineRandomSource = nullptr;

private:
    /** Every pattern of every page, owned until teardown. */
    PatternRegistry patternModels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginModel)
};
