#include "generator/GeneratorModel.h"

juce::String GeneratorModel::generateUniqueNameForPatchModel(const juce::String& name)
{
    auto [entry, isNew] = nameUseCounts.try_emplace(name, 1);
    if (isNew)
        return name;
    const int count = ++entry->second;
    return name + " " + juce::String(count).paddedLeft('0', 3);
}
