#include "core/ModelContext.h"

#include "core/PatternModel.h"

PatternModel* ModelContext::createNewPatternModelAndAddItToTheMap(const juce::String& patternString)
{
    // Built outside the registration lock: building a pattern allocates and posts messages.
    auto pattern = std::make_unique<PatternModel>(PatternModel::defaultPatternString, this);
    pattern->setFromPatternString(patternString);
    return patternModels.add(std::move(pattern));
}
