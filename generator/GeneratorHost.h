#pragma once

#include <juce_core/juce_core.h>

class LoadSave;
class ModelContext;
class PageModel;

/** The plug-in instance as the generator sees it: the settings variables, the page engine's
    clock, the notices shown to the user, and the pages and page XML that patches are prepared
    in. The plug-in model implements it
    (`PluginModelGeneratorHost`); tests may build their own.
*/
class GeneratorHost
{
public:
    enum class NoticeIcon
    {
        none,
        warning
    };

    virtual ~GeneratorHost() = default;

    /** The value text of a settings variable ("automaticSoundsFromNames"), parts added with "+="
        joined by a line feed; empty when there is none. Any thread after construction. */
    virtual juce::String getStringVariable(const juce::String& key) const = 0;

    /** The integer value of a settings variable typed "int " ("generateTagsAndWriteThemToFile");
        0 when there is none. Any thread after construction. */
    virtual int getIntVariable(const juce::String& key) const = 0;

    /** True in developer mode (the settings folder held "devMode.txt" when the instance was
        built). Any thread. */
    virtual bool isDeveloperMode() const = 0;

    /** The generator script embedded in the product (its bytes read as Latin-1 up to the first
        zero byte); empty when the product has none. Any thread. */
    virtual juce::String getEmbeddedGeneratorScript() const = 0;

    /** The tempo the page engine renders the generator's patches at, in beats per minute; the
        engine takes it the next time it recomputes its timing. Any thread (never waits). */
    virtual void setGeneratorTempo(double beatsPerMinute) = 0;

    /** Has the page engine recompute its tempo values now (samples per tick from the generator's
        tempo), as a render does before it starts. The thread that renders (no render may run
        elsewhere meanwhile). */
    virtual void recalculateEngineTiming() = 0;

    /** Shows a notice with one "OK" button and returns at once (the window stays until the user
        dismisses it). Message thread. */
    virtual void showNotice(NoticeIcon icon, const juce::String& title, const juce::String& message) = 0;

    /** The instance's pattern registry; the page scripts build their one working page in it.
        Any thread. */
    virtual ModelContext& getModelContext() = 0;

    /** The instance's page and pattern XML reader and writer. Thread of the caller (the render
        thread or the message thread, one at a time). */
    virtual LoadSave& getLoadSave() = 0;

    /** Switches the current page (0 to 11) as the plug-in model does; unless forced, the current
        page is not switched again. The thread that prepares a patch. */
    virtual void setCurrentPageNumber(int pageNumber, bool force) = 0;

    /** The current page, or null. Any thread. */
    virtual PageModel* getCurrentPage() = 0;
};
