#pragma once

#include "app/PluginModel.h"

#include <memory>

/** Builds the sub-project a product asks for; `PluginModel::subProjectFactory` is set to
    `SubProjectFactory::create` by the plug-in entry and by the test programs of the sub-project
    products. Message thread. */
class SubProjectFactory
{
public:
    /** The sub-project `which` for `model`; null for a flavour object that is no sub-project. */
    static std::unique_ptr<SubProjectServices> create(PluginModel& model, PluginModel::FlavourObject which);
};
