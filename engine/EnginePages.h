#pragma once

class InputTransformer;
class PageModel;
class PatternModel;

/** What the page engine sees of the pages it plays: the pages by number, the current page, the
    registry of their patterns and the instance-wide input chord transformer, plus the one request
    the engine makes of their owner, a page switch by a note.

    The plug-in model implements it over its twelve pages; a render worker implements it over
    pages of its own. The engine never reads more of its owner than this.
*/
class EnginePages
{
public:
    virtual ~EnginePages() = default;

    /** The page with that number (0 to 11), or null for any other number. Engine thread;
        real-time safe. */
    virtual PageModel* getPage(int pageNumber) const noexcept = 0;

    /** The number of the page that new sequencers play. Engine thread; real-time safe. */
    virtual int getCurrentPageNumber() const noexcept = 0;

    /** A number that moves whenever the content of any of the pages moves (their
        `PageModel::contentGeneration`) or another page object takes a number: the engine looks
        for changed pages only when it moved. Any thread; real-time safe. */
    virtual unsigned getPagesContentGeneration() const noexcept = 0;

    /** The registered pattern with that id, or null. Engine thread; real-time safe. */
    virtual PatternModel* getPatternModelForId(int id) const noexcept = 0;

    /** The chord transformer that applies when neither the pattern nor the page has a chain.
        Engine thread (it keeps the previous chord). */
    virtual InputTransformer& getInstanceInputTransformer() noexcept = 0;

    /** A page-switch note asked for page `pageNumber` (the current one included). The owner
        switches as its own page switch does and posts its notices later when called off the
        message thread. Engine thread; real-time safe. */
    virtual void pageSwitchNoteReceived(int pageNumber) noexcept = 0;
};
