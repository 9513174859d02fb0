#pragma once

#include <juce_core/juce_core.h>

class InputTransformer;
class ModelContext;
class PageModel;

/** What the persistence service of one instance reads from and writes into that instance: the
    pages kept in the host's project, the current page and change number, the instance-wide
    input chord transformer and the folder settings kept in the settings file. The plug-in model
    implements it; the service never sees the model itself.
*/
class LoadSaveHost
{
public:
    virtual ~LoadSaveHost() = default;

    /** The registry and notices the instance's pages and patterns use. Any thread. */
    virtual ModelContext& getModelContext() noexcept = 0;

    /** The page with that number (0 to 11), or null. Any thread. */
    virtual PageModel* getPage(int pageNumber) const noexcept = 0;

    /** The page shown and played, 0 to 11. Any thread. */
    virtual int getCurrentPageNumber() const noexcept = 0;
    /** Switches the page as the plug-in model does (numbers outside 0 to 11 are ignored). */
    virtual void setCurrentPageNumber(int pageNumber, bool force) = 0;

    /** The change number mirrored to the host. Any thread. */
    virtual int getInternalChangeNumber() const noexcept = 0;
    virtual void setInternalChangeNumber(int number) = 0;

    /** Tells every view of the instance to repaint after a restored state. Message thread. */
    virtual void repaintEverything() = 0;

    /** The instance-wide input chord transformer kept in the settings file. Message thread. */
    virtual InputTransformer& getInstanceInputTransformer() noexcept = 0;

    /** A text setting kept in the settings file ("" when there is none). Message thread. */
    virtual juce::String getStringSetting(const juce::String& key) const = 0;
    virtual void setStringSetting(const juce::String& key, const juce::String& value) = 0;

    /** The settings file was written: every instance of the process reads it again. Message
        thread. */
    virtual void settingsWereSaved() = 0;
};
