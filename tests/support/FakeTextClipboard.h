#pragma once

#include "app/TextClipboard.h"

namespace testing_support
{
    /** An in-memory clipboard in place of the system's. Installs itself for the life of the
        object. */
    class FakeTextClipboard : public TextClipboard
    {
    public:
        FakeTextClipboard() { TextClipboard::setForTesting(this); }
        ~FakeTextClipboard() override { TextClipboard::setForTesting(nullptr); }

        void copyText(const juce::String& newText) override { text = newText; }
        juce::String getText() override { return text; }

        juce::String text;
    };
}
