#pragma once

#include <juce_core/juce_core.h>

/** The operating system's clipboard for plain text, through which pages travel to and from other
    programs. The real implementation uses `juce::SystemClipboard`; tests install a fake, so no
    test touches the user's clipboard.
*/
class TextClipboard
{
public:
    virtual ~TextClipboard() = default;

    /** Replaces the clipboard's content with `text`. Message thread. */
    virtual void copyText(const juce::String& text) = 0;

    /** The clipboard's plain text; empty when it holds none. Message thread. */
    virtual juce::String getText() = 0;

    /** The clipboard in use: the system's unless a test has installed its own. */
    static TextClipboard& get();

    /** Installs `clipboard` (not owned) in place of the system's; nullptr restores it. Test
        set-up only. */
    static void setForTesting(TextClipboard* clipboard);
};
