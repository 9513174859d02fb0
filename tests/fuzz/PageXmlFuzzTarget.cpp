// Fuzz target: the page and pattern XML readers, on text as files and containers bring it.
// The first byte chooses the reader and its flags:
//   bit 0 withPageSettings, bit 1 withChannels / withChannel, bit 2 pattern reader, bit 3 stepsOnly.
// The rest is the document. After any load the model must hold values within its bounds, and a
// page written, read back and written again must give the same element (step options may come
// back in another order: a step writes them in the order of its hash slots). A document the
// reader accepts is never nested deeper than the check before the parser allows.

#include "FuzzPluginModel.h"
#include "FuzzScratchHome.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StringTools.h"
#include "persistence/LoadSave.h"
#include "persistence/XmlDocumentCheck.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using fuzz_support::check;
    using fuzz_support::sortStepOptions;

    /** Levels of elements (the root is 1), text elements not counted, without recursion. */
    int depthOf(const juce::XmlElement& root)
    {
        int deepest = 0;
        std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};
        while (!pending.empty())
        {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            deepest = std::max(deepest, depth);
            for (const auto* child : element->getChildIterator())
                if (!child->isTextElement())
                    pending.emplace_back(child, depth + 1);
        }
        return deepest;
    }

    void checkBounds(PluginModel& m, PageModel& page)
    {
        for (auto* pattern : page.getPatternModels())
        {
            check(pattern->length >= 1 && pattern->length <= PatternModel::maxLength);
            check(pattern->noteLength >= PatternModel::minNoteLength);
            check(pattern->channel >= PatternModel::minChannel && pattern->channel <= PatternModel::maxChannel);
            check(pattern->active == 0 || pattern->active == 1);
            (void) pattern->getPatternString();
        }
        check(page.patternIDs.size() == PageModel::patternsPerPage);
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
    if (size == 0)
        return 0;
    const auto flags = data[0];
    const bool withPageSettings = (flags & 1) != 0;
    const bool withChannels = (flags & 2) != 0;
    const bool patternReader = (flags & 4) != 0;
    const bool stepsOnly = (flags & 8) != 0;

    auto& m = fuzz_support::pluginModel();
    auto& loadSave = *m.loadSave;
    auto& page = *m.getPage(0);

    // Copied first: the framework reads UTF-16 in place and expects it aligned, as the buffers
    // of files and streams are.
    const juce::MemoryBlock document(data + 1, size - 1);
    juce::String reason;
    const auto xml =
        LoadSave::parseXmlDocument(StringTools::textFromBytes(document.getData(), document.getSize()), reason);
    if (xml == nullptr)
        return 0;
    // One level more than the check counts: an element without children of the deepest level.
    check(depthOf(*xml) <= XmlDocumentCheck::maxNestingDepth + 1);

    if (patternReader)
        loadSave.setPatternModelFromXml(m.getPatternModelForId(page.patternIDs[0]), *xml, stepsOnly, withChannels);
    else
        loadSave.setPageModelFromXml(&page, *xml, withPageSettings, withChannels);
    checkBounds(m, page);

    const auto written = loadSave.getXmlForPageModel(&page, 0, true);
    auto& copy = *m.getPage(1);
    check(loadSave.setPageModelFromXml(&copy, *written, true, true));
    checkBounds(m, copy);
    auto again = loadSave.getXmlForPageModel(&copy, 0, true);
    sortStepOptions(*written);
    sortStepOptions(*again);
    check(again->isEquivalentTo(written.get(), false));
    return 0;
}
