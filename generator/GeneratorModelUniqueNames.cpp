#include "generator/GeneratorModel.h"

juce::String GeneratorModel::generateUniqueNameForPatchModel(const juce::String& name)
{
    auto [entry, isNew] = nameUseCounts.try_emplace(name, 1);
    if (isNew)
        return name;
    // A numbered name may already be taken ("pads 002" written in the script before a second
    // "pads"): count on until the name is unused, and remember the one handed out.
    for (;;)
    {
        const int count = ++entry->second;
        const auto candidate = name + " " + juce::String(count).paddedLeft('0', 3);
        if (nameUseCounts.try_emplace(candidate, 1).second)
            return candidate;
    }
}
