/*
 * Test base that adds to PageScriptFixture the model's generator model, loads patch scripts into
 * it and finds the loaded patches by name.
 */
#pragma once

#include "PageScriptFixture.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"

namespace testing_support
{
    /** A plug-in model of the generator flavour whose generator model reads the scripts given. */
    struct LibraryFixture : PageScriptFixture
    {
        /* Bound once, when the fixture is built, from the fixture's model, and shared by every
           helper and test. */
        GeneratorModel& generator = *GeneratorModel::of(model);

        void load(const juce::String& script) { generator.loadPatchesFromScript(script); }

        juce::StringArray names() const
        {
            juce::StringArray result;
            for (auto* patch : generator.patchModels)
                result.add(patch->name);
            return result;
        }

        /* Returns the first patch whose name equals the given one exactly, case included, or
           nullptr when there is none. */
        PatchModel* patch(const juce::String& name) const
        {
            for (auto* p : generator.patchModels)
                if (p->name == name)
                    return p;
            return nullptr;
        }

        /** The patterns drawn into a patch's script, in script order. */
        static juce::StringArray drawnPatterns(const PatchModel& patch)
        {
            /* Takes the text after the first ": " of each replaceWithPattern line, up to THEN when
               the line has one, otherwise to the end of the line. */
            juce::StringArray drawn;
            juce::StringArray lines;
            lines.addLines(patch.script);
            for (const auto& line : lines)
                if (line.startsWith("Action replaceWithPattern: "))
                    drawn.add(
                        line.fromFirstOccurrenceOf(": ", false, false).upToFirstOccurrenceOf("THEN", false, false));
            return drawn;
        }
    };
}
