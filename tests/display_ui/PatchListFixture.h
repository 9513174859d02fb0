#pragma once

#include "generator/GeneratorFakes.h"
#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
    /** A generator-flavour plug-in model whose library holds the patches a test adds, with their
        tags, colours and clusters prepared as the library reader leaves them. */
    struct PatchListFixture : GeneratorFixture
    {
        /** Adds patches named "p0", "p1", ... each with the tags given for it. */
        void addPatches(const std::vector<juce::StringArray>& tagsPerPatch)
        {
            for (const auto& tags : tagsPerPatch)
            {
                auto* patch = addPatch("p" + juce::String(generator->patchModels.size()));
                patch->tags = tags;
            }
        }

        void addPlainPatches(int count)
        {
            for (int i = 0; i < count; ++i)
                addPatch("p" + juce::String(generator->patchModels.size()));
        }

        /** Tags, colours and clusters as after reading a library (`clusters` as the settings
            variable writes them), then the filter. */
        void prepareTags(const juce::String& clusters = {})
        {
            pluginModel.stringSettings.set(GeneratorModel::automaticTagsVariable, {});
            pluginModel.stringSettings.set(GeneratorModel::tagClustersVariable, clusters);
            generator->prepareTags();
            generator->filterPatches();
        }

        PatchModel* patch(int index) const { return generator->patchModels[index]; }

        ~PatchListFixture()
        {
            // Deliver what the models posted while the views still exist in the test's scope.
            generator->stopRendering();
        }
    };

    /** A mouse event on `component` with `mods`, for calling handlers directly. */
    inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &component, &component, now, {5.0f, 5.0f}, now, 1, false);
    }
}
