#pragma once

#include "core/PageModel.h"

#include <memory>
#include <mutex>

class LoadSave;
class ModelContext;

/** The one working page (number 424242) on which page action scripts run.

    A page registers its 30 patterns in the plug-in model's registry, which never hands an id out
    twice and keeps every pattern until teardown; a fresh page per script run would let the
    registry grow with every render of a chord-dependent page. So every run borrows this page,
    which is built once and reset to the state of a freshly built page before each run.

    The page is quiet for its whole life: script runs never notify the host, never post page
    messages and, since the page is not one of the twelve played pages, never touch the running
    engine.

    Runs are serialised by the lease's lock (the render worker and the message thread may both
    prepare patches). Owned by the generator model; must be destroyed before the model context
    (the plug-in model) whose registry holds its patterns.
*/
class PageScriptScratchPage
{
public:
    /** The page is built at the first lease, in `context`; `loadSave` reads and writes the page
        XML of script runs. */
    PageScriptScratchPage(ModelContext* context, LoadSave* loadSave);
    ~PageScriptScratchPage();

    /** Exclusive use of the working page for one script run; the page is reset when the lease is
        taken. */
    class Lease
    {
    public:
        PageModel& page() const noexcept { return *leased; }
        LoadSave& loadSave() const noexcept { return *persistence; }

    private:
        friend class PageScriptScratchPage;
        Lease(std::unique_lock<std::mutex> heldLock, PageModel& page, LoadSave& pageXml)
            : lock(std::move(heldLock)), leased(&page), persistence(&pageXml)
        {
        }

        std::unique_lock<std::mutex> lock;
        PageModel* leased;
        LoadSave* persistence;
    };

    /** Waits for a running script to finish, resets the page and hands it out. Any thread but the
        audio thread. */
    Lease lease();

    /** How many pages were built for script runs in the life of this object (0 or 1). Any
        thread. */
    int getPagesBuilt() const;

private:
    /** Brings the page back to what the page constructor leaves: default page settings and 30
        default, inactive, untouched patterns in their original order. */
    void reset(PageModel& page) const;

    ModelContext* const model;
    LoadSave* const loadSave;
    mutable std::mutex mutex;
    std::unique_ptr<PageModel> page;
    /** The pattern ids in the order the constructor gave them. */
    juce::Array<int> originalPatternIds;
    int pagesBuilt = 0;

    JUCE_DECLARE_NON_COPYABLE(PageScriptScratchPage)
};
