#pragma once

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace testing_support
{
    /** Listens, as a view would, to every broadcaster of the plug-in model's pages (each page, its
        scale and input transformer, each of its patterns with their transformers and steps) and
        to the model itself, and counts the messages delivered, by kind of sender. Every message
        counted here is one message posted to the message thread for each listener of its
        sender. Message thread. */
    class AnnouncementCounter
    {
    public:
        explicit AnnouncementCounter(PluginModel& model)
        {
            listen(model, "plug-in model");
            for (auto* page : model.pages)
            {
                listen(*page, "page");
                listen(page->scaleModel, "page scale");
                listen(page->inputTransformer, "page transformer");
                for (auto* pattern : page->getPatternModels())
                {
                    listen(*pattern, "pattern");
                    listen(pattern->inputTransformer, "pattern transformer");
                    for (int s = 0; s < pattern->getNumberOfStoredSteps(); ++s)
                        listen(*pattern->getStoredStep(s), "step");
                }
            }
        }

        ~AnnouncementCounter()
        {
            for (auto& [broadcaster, listener] : listening)
                broadcaster->removeActionListener(listener);
        }

        /** Messages delivered so far, all kinds together. */
        int total() const
        {
            int sum = 0;
            for (const auto& [kind, counter] : counters)
                sum += counter->count;
            return sum;
        }

        /** "kind: count" of each kind that sent anything. */
        juce::String byKind() const
        {
            juce::StringArray texts;
            for (const auto& [kind, counter] : counters)
                if (counter->count > 0)
                    texts.add(kind + ": " + juce::String(counter->count));
            return texts.joinIntoString(", ");
        }

    private:
        struct Counter : juce::ActionListener
        {
            void actionListenerCallback(const juce::String&) override { ++count; }
            int count = 0;
        };

        void listen(juce::ActionBroadcaster& broadcaster, const juce::String& kind)
        {
            auto& counter = counters[kind];
            if (counter == nullptr)
                counter = std::make_unique<Counter>();
            broadcaster.addActionListener(counter.get());
            listening.emplace_back(&broadcaster, counter.get());
        }

        std::map<juce::String, std::unique_ptr<Counter>> counters;
        std::vector<std::pair<juce::ActionBroadcaster*, Counter*>> listening;
    };
}
