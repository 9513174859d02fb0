/*
 * Serves the plain-text clipboard through one shared object: get returns whatever a test installed
 * with setForTesting, and otherwise a system clipboard that forwards to juce::SystemClipboard on
 * the message thread.
 */
#include "app/TextClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
    class SystemTextClipboard final : public TextClipboard
    {
    public:
        void copyText(const juce::String& text) override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            juce::SystemClipboard::copyTextToClipboard(text);
        }

        juce::String getText() override
        {
            JUCE_ASSERT_MESSAGE_THREAD
            return juce::SystemClipboard::getTextFromClipboard();
        }
    };

    // Not owned. nullptr means the system clipboard is in use.
    std::atomic<TextClipboard*> installedClipboard{nullptr};
}

TextClipboard& TextClipboard::get()
{
    if (auto* clipboard = installedClipboard.load())
        return *clipboard;
    // Built the first time get is reached with nothing installed.
    static SystemTextClipboard systemClipboard;
    return systemClipboard;
}

void TextClipboard::setForTesting(TextClipboard* clipboard)
{
    installedClipboard.store(clipboard);
}
