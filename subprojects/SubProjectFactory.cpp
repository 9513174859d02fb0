#include "subprojects/SubProjectFactory.h"

#include "subprojects/SubProjectVrenn.h"

std::unique_ptr<SubProjectServices> SubProjectFactory::create(PluginModel& model, PluginModel::FlavourObject which)
{
    switch (which)
    {
        case PluginModel::FlavourObject::subProjectVrenn: return std::make_unique<SubProjectVrenn>(&model);
        case PluginModel::FlavourObject::subProjectZantiphon: // built with the chord-transforming sub-project
        case PluginModel::FlavourObject::generatorModel:
        case PluginModel::FlavourObject::none: break;
    }
    return {};
}
