#pragma once

#include "app/PluginModel.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

/** What the fuzz targets that read into a whole plug-in model share. */
namespace fuzz_support
{
    /** The model the inputs are read into: built once, as every load resets the pages it reads
        into. Call after LLVMFuzzerInitialize (the model makes its folders under HOME). */
    inline PluginModel& pluginModel()
    {
        static PluginModel instance;
        return instance;
    }

    /** Stops the run as a crash when `condition` is false, so the fuzzer keeps the input. */
    inline void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    /** Step options sorted, so that elements that differ only in their order compare equal: a
        step writes its options in the order of its hash slots. */
    inline void sortStepOptions(juce::XmlElement& xml)
    {
        if (xml.hasAttribute("extraData"))
        {
            juce::StringArray options;
            options.addTokens(xml.getStringAttribute("extraData").removeCharacters("{}"), ")", {});
            options.removeEmptyStrings();
            options.sort(false);
            xml.setAttribute("extraData", "{" + options.joinIntoString(")") + ")}");
        }
        for (auto* child : xml.getChildIterator())
            sortStepOptions(*child);
    }
}
