#include "ui/GeneratorMainComponent.h"
#include "ui/GeneratorPatchListPage.h"

// The one place that decides which class fills the generator's patch list page.
std::unique_ptr<GeneratorPatchListPage> createGeneratorPatchListPage(PluginModel& model)
{
    return std::make_unique<GeneratorMainComponent>(&model);
}
