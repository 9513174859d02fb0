#pragma once

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"

#include <juce_core/juce_core.h>

#include <string>

namespace testing_support
{
    /** A step options text "{r(...)}" written in exactly `bytes` bytes (at least 6): as many values
        of 1 as fit, the first one widened to fill the rest. */
    inline juce::String optionsOfWrittenBytes(size_t bytes)
    {
        const size_t valueBytes = bytes - 5; // "{r(" and ")}"
        std::string values = valueBytes % 2 == 0 ? "11" : "1";
        while (values.size() < valueBytes)
            values += ",1";
        return juce::String("{r(") + values + ")}";
    }

    /** Makes `page` as large as a page is written: every pattern active and touched, 512 steps
        long, every step a note with its fields at their widest and options written in
        `optionBytes` (by default as long as a step holds). The page is quiet meanwhile: nothing is
        announced. */
    inline void fillFullestPage(PageModel& page, size_t optionBytes = StepData::maxExtraDataBytes)
    {
        const auto options = optionsOfWrittenBytes(optionBytes);
        page.quiet = true;
        for (auto* pattern : page.getPatternModels())
        {
            pattern->setActive(1, true);
            pattern->setLength(PatternModel::maxLength);
            for (int position = 0; position < PatternModel::maxLength; ++position)
            {
                auto* step = pattern->getStepDataForStep(position, false);
                step->setNote();
                step->setNoteValue(-StepData::maxNoteValue);
                step->setOctaveShift(-StepData::maxOctaveShift);
                step->setStrum(-StepData::maxStrum);
                step->setVelocityD(0.000012345678901234);
                step->setExtraDataValuesFromString(options);
            }
        }
        page.quiet = false;
    }
}
