#pragma once

#include "persistence/TagGenerator.h"

#include <atomic>
#include <functional>
#include <map>

namespace testing_support
{
    /** A tag generator that answers from a table by file name (default: one tag) and counts
        its calls. `onGenerate` runs inside each call, on the scanning thread. */
    class FakeTagGenerator : public TagGenerator
    {
    public:
        juce::StringArray generateTags(const juce::File& file, const juce::String& text) override
        {
            if (onGenerate)
                onGenerate(file);
            {
                const juce::ScopedLock lock(callsLock);
                taggedFiles.add(file.getFileName());
                texts.add(text);
            }
            ++calls;
            const auto found = tagsByFileName.find(file.getFileName());
            return found != tagsByFileName.end() ? found->second : juce::StringArray(defaultTag);
        }

        juce::String getPackageTagStringForFileOrDirectory(const juce::File&) override { return {}; }

        juce::StringArray getTaggedFiles() const
        {
            const juce::ScopedLock lock(callsLock);
            return taggedFiles;
        }

        std::map<juce::String, juce::StringArray> tagsByFileName;
        juce::String defaultTag = "Kind:Default";
        std::function<void(const juce::File&)> onGenerate;
        std::atomic<int> calls{0};
        juce::StringArray texts;

    private:
        juce::CriticalSection callsLock;
        juce::StringArray taggedFiles;
    };
}
