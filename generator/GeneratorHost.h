#pragma once

#include <juce_core/juce_core.h>

/** The plug-in instance as the generator sees it: the settings variables, the page engine's
    clock and the notices shown to the user. The plug-in model implements it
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
};
