/*
 * Runs a page section's script on the patch's scratch page and keeps the result, then builds pages
 * from that stored container text. The run builds a seed environment, leases the scratch page for
 * the interpreter and copies the result into the public fields; loadPageInto turns odxString into
 * a page.
 */
#include "generator/PatchPageModel.h"

#include "generator/GeneratorModel.h"
#include "generator/PageScriptInterpreter.h"
#include "generator/PageScriptScratchPage.h"
#include "generator/PatchModel.h"
#include "persistence/LoadSave.h"

PatchPageModel::PatchPageModel(PatchModel* patch, int index, const juce::String& script)
    : pageIndex(index), originalScript(script), patchModel(patch), pluginModel(patch->pluginModel),
      generatorModel(patch->generatorModel)
{
}

void PatchPageModel::generateOdxStringEtcFromOriginalScript(std::optional<int> chordHash)
{
    // A run whose result reported repeatable is not redone.
    if (isGenerated.load())
        return;

    PageScriptEnvironment environment;
    environment.patchName = patchModel->name;
    environment.pageIndex = pageIndex;
    if (generatorModel != nullptr)
    {
        environment.chordHash = chordHash.value_or(generatorModel->hashCodeForChordsAndScale.load());
        const auto* collections = &generatorModel->patternCollections;
        // Captures the map's address, so lookups see its contents at call time; an unknown name
        // yields an empty list.
        environment.patternCollection = [collections](const juce::String& name)
        {
            const auto found = collections->find(name);
            return found != collections->end() ? found->second : juce::StringArray();
        };
    }

    auto* scratchPage = patchModel->getScratchPage();
    // Without a scratch page nothing runs and the previous result stays.
    if (scratchPage == nullptr)
        return;
    auto lease = scratchPage->lease();
    const auto result = PageScriptInterpreter::run(originalScript, lease.page(), lease.loadSave(), environment);

    odxString = result.odxString;
    pitch = result.pitch;
    velocityRequirement = result.velocityRequirement;
    inputRequirement = result.inputRequirement;
    isGenerated = result.repeatable;
}

bool PatchPageModel::loadPageInto(PageModel& page, LoadSave& loadSave)
{
    // parsedOnce forces the first parse even when odxString equals the initially empty
    // parsedOdxString.
    if (!parsedOnce || parsedOdxString != odxString)
    {
        parsedPage = PageScriptInterpreter::parsePageContainer(odxString);
        parsedOdxString = odxString;
        parsedOnce = true;
    }
    // A container without a page gives false without touching loadSave.
    return parsedPage != nullptr && loadSave.setPageModelFromXml(&page, *parsedPage, false, false);
}
