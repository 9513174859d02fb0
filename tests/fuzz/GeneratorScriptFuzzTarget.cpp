// Fuzz target: the generator script that builds the patch library. Whatever the text, reading it
// returns with a library of at most the patches its sections may spawn, sorted by name, and
// reading the same text again gives the same library.

#include "FuzzDialogs.h"
#include "FuzzScratchHome.h"
#include "app/PluginModel.h"
#include "core/StringTools.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "persistence/LoadSave.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    GeneratorModel& generator()
    {
        static fuzz_support::CountingDialogs dialogs;
        static PluginModel instance;
        UserDialogs::setForTesting(&dialogs);
        return *GeneratorModel::of(instance);
    }

    juce::StringArray library(const GeneratorModel& g)
    {
        juce::StringArray patches;
        for (const auto* patch : g.patchModels)
            patches.add(patch->name + "\n" + patch->script);
        return patches;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copied first: the framework reads UTF-16 in place and expects it aligned.
    const juce::MemoryBlock bytes(data, size);
    const auto script = LoadSave::textFromOutside(StringTools::textFromBytes(bytes.getData(), bytes.getSize()));

    auto& g = generator();
    g.loadPatchesFromScript(script);
    const auto first = library(g);
    for (int i = 1; i < g.patchModels.size(); ++i)
        check(g.patchModels[i - 1]->name.compare(g.patchModels[i]->name) <= 0);

    g.loadPatchesFromScript(script);
    check(library(g) == first);
    return 0;
}
