// The host state of the sub-project product Zantiphon with its fullest pages (each page's element holds
// the sub-project's element too): see PageHostStateBenchmarks.h.

#include "subprojects/SubProjectFactory.h"

#include "../PageHostStateBenchmarks.h"

namespace
{
    // Every instance of the product builds its sub-project, as the plug-in entry makes it do.
    [[maybe_unused]] const bool subProjectBuilt = (PluginModel::subProjectFactory = SubProjectFactory::create, true);
}
