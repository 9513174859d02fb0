// Entry point of the generator model whose work belongs to the patch renderer. Until it exists
// there is nothing to render; this keeps the call sites in place.

#include "generator/GeneratorModel.h"

void GeneratorModel::generatePatchesOutput(bool, bool, bool, const juce::String&) {}
