#pragma once

#include "core/PatternRegistry.h"

#include <juce_core/juce_core.h>

#include <atomic>

class PatternModel;

/** The instance that pages and patterns belong to, as they see it: the registry of every
    pattern (by id) and the notices a model edit sends to the running engine and the host.
    The plug-in model is the one implementation in the product; tests may build their own.

    Lookups are real-time safe (see PatternRegistry); the notices may be called from any thread
    that edits models and must never wait.
*/
class ModelContext
{
public:
    virtual ~ModelContext() = default;

    /** The registered pattern with that id, or null when there is none. Any thread, real-time
        safe (never waits, never allocates). */
    PatternModel* getPatternModelForId(int id) const noexcept { return patternModels.find(id); }

    /** Builds a new pattern from the pattern string, gives it the next free id (ids are never
        reused) and registers it. Returns the pattern, owned by the registry, or null when the
        registry is full. Any thread (the registration is guarded); not real-time safe. */
    PatternModel* createNewPatternModelAndAddItToTheMap(const juce::String& patternString);

    /** How many patterns are registered. Any thread. */
    int getNumberOfPatternModels() const noexcept { return patternModels.size(); }

    /** A user-visible change happened: the host should learn that the project changed. Any
        thread. */
    virtual void informHostAboutChanges() = 0;

    /** A pattern or page structure changed under the running notes: they follow it. Any thread. */
    virtual void restartInputNotes() = 0;

    /** A pattern or the structure of page `pageNumber` changed: the notes that play that page
        follow it (the others play on). Without an engine that tells pages apart, all notes
        follow. Any thread. */
    virtual void restartInputNotesOfPage(int pageNumber)
    {
        juce::ignoreUnused(pageNumber);
        restartInputNotes();
    }

    /** Takes the held input notes away from the running sequencers; `clearHeldNotes` also forgets
        them. Any thread. */
    virtual void removeAllInputNotesFromRunningSequencers(bool clearHeldNotes) = 0;

    /** Puts the engine's tick clock back to its start. Any thread. */
    virtual void resetTickClock() = 0;

    /** The chord-change code of the instance-wide input chord transformer; what a pattern falls
        back to when neither it nor its page sets one. Engine thread. */
    virtual int getInstanceChordChangeValue() const noexcept = 0;

    /** Counts up with every change of what the page engine plays from, on any page of the
        instance (see `PageModel::contentGeneration`). Any thread. */
    unsigned getPagesContentGeneration() const noexcept
    {
        return pagesContentGeneration.load(std::memory_order_relaxed);
    }
    /** Called by a page whose content changed. Any thread that edits a page. */
    void pageContentChanged() noexcept { pagesContentGeneration.fetch_add(1, std::memory_order_relaxed); }

protected:
    /** Every pattern of every page, owned until teardown. */
    PatternRegistry patternModels;

private:
    std::atomic<unsigned> pagesContentGeneration{0};
};
