/*
 * Maps a flavour object to a newly built sub-project bound to the given model, and returns null
 * for any flavour that is no sub-project.
 */
#include "subprojects/SubProjectFactory.h"

#include "subprojects/SubProjectVrenn.h"
#include "subprojects/SubProjectZantiphon.h"

std::unique_ptr<SubProjectServices> SubProjectFactory::create(PluginModel& model, PluginModel::FlavourObject which)
{
    switch (which)
    {
        case PluginModel::FlavourObject::subProjectVrenn: return std::make_unique<SubProjectVrenn>(&model);
        case PluginModel::FlavourObject::subProjectZantiphon: return std::make_unique<SubProjectZantiphon>(&model);
        case PluginModel::FlavourObject::generatorModel:
        case PluginModel::FlavourObject::none: break;
    }
    // Reached for generatorModel and none, so the caller gets an empty pointer.
    return {};
}
