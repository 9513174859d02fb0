// Fuzz target: the host-state reader, on the text a host hands back as the plug-in's state.
// After any restore the model must hold a page number within its pages and every page its
// patterns; a state written, restored and written again must give the same element (step
// options may come back in another order: a step writes them in the order of its hash slots;
// the change number is not compared).

#include "FuzzPluginModel.h"
#include "FuzzScratchHome.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/StringTools.h"
#include "persistence/LoadSave.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{
    using fuzz_support::check;
    using fuzz_support::sortStepOptions;

    /** The change number is left out of the comparison: the restored pages count as changes
        once the quiet period after the model's construction has passed, and advance it. */
    void forgetChangeNumber(juce::XmlElement& state)
    {
        if (auto* general = state.getChildByName("general"))
            general->removeAttribute("internalChangeNumber");
    }

    void checkModel(PluginModel& m)
    {
        check(juce::isPositiveAndBelow(m.currentPageNumber.load(), PluginModel::numberOfPages));
        for (int pageNumber = 0; pageNumber < PluginModel::numberOfPages; ++pageNumber)
            check(m.getPage(pageNumber)->patternIDs.size() == PageModel::patternsPerPage);
        check(m.getNumberOfPatternModels() == 13 * PageModel::patternsPerPage);
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& m = fuzz_support::pluginModel();
    auto& loadSave = *m.loadSave;

    // Copied first: the framework reads UTF-16 in place and expects it aligned, as the buffers
    // of files and streams are.
    const juce::MemoryBlock document(data, size);
    juce::String reason;
    const auto xml =
        LoadSave::parseXmlDocument(StringTools::textFromBytes(document.getData(), document.getSize()), reason);
    if (xml == nullptr)
        return 0;

    loadSave.setStateFromXml(*xml);
    checkModel(m);

    auto written = loadSave.getXml();
    check(loadSave.setStateFromXml(written));
    checkModel(m);
    auto again = loadSave.getXml();
    sortStepOptions(written);
    sortStepOptions(again);
    forgetChangeNumber(written);
    forgetChangeNumber(again);
    check(again.isEquivalentTo(&written, false));
    return 0;
}
