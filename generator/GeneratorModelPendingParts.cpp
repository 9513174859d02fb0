// Entry points of the generator model whose work belongs to the patch library reader, the tag
// filter and the patch renderer. Until those exist the library is empty, so there is nothing to
// load, tag, filter or render; these keep the call sites in place.

#include "generator/GeneratorModel.h"

void GeneratorModel::loadFullListOfPatches() {}

void GeneratorModel::prepareTags() {}

void GeneratorModel::filterPatches() {}

juce::String GeneratorModel::getTagClusterKeyForTag(const juce::String&) const
{
    return {};
}

void GeneratorModel::generatePatchesOutput(bool, bool, bool, const juce::String&) {}
