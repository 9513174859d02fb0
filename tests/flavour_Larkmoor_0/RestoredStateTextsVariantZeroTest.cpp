// What a restored state costs in memory: the fullest state holds 184,320 steps of a few values
// each, kept three times while the host's call runs (the parsed chunk, the models and the state
// published from them). The models and the published state keep one text per repeated value
// rather than a copy for each step.

#include "app/PublishedHostState.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "host/PentaroAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    /** The step elements of pattern `position` of page `pageNumber` in a state element. */
    juce::Array<const juce::XmlElement*> publishedSteps(const juce::XmlElement& state, int pageNumber, int position)
    {
        juce::Array<const juce::XmlElement*> steps;
        for (const auto* page : state.getChildWithTagNameIterator("page"))
            if (page->getIntAttribute("index") == pageNumber)
                for (const auto* pattern : page->getChildWithTagNameIterator("pattern"))
                    if (pattern->getIntAttribute("index") == position)
                        if (const auto* list = pattern->getChildByName("patternsteps"))
                            for (const auto* step : list->getChildIterator())
                                steps.add(step);
        return steps;
    }

    /** True when both elements hold `name` in one text, not two copies of it. */
    bool shareText(const juce::XmlElement& a, const juce::XmlElement& b, const char* name)
    {
        const auto& first = a.getStringAttribute(name);
        const auto& second = b.getStringAttribute(name);
        return first.isNotEmpty() && first == second && first.getCharPointer() == second.getCharPointer();
    }
}

TEST(RestoredStateTextsVariantZero, RestoredStepsKeepOneTextPerRepeatedValue)
{
    juce::MemoryBlock chunk;
    {
        PentaroAudioProcessor source;
        for (int pageNumber : {0, 4})
        {
            auto* page = source.pluginModel.getPage(pageNumber);
            page->quiet = true;
            for (auto* pattern : page->getPatternModels())
            {
                pattern->setActive(1, true);
                pattern->setFromPatternString("3V(90)S(4){n(50,2)v(50,2)r(40)}|3V(90)S(4){n(50,2)v(50,2)r(40)}|-2B{m("
                                              "30,1)}|#|3V(90)S(4){n(50,2)v(50,2)r(40)}");
            }
            page->quiet = false;
        }
        source.getStateInformation(chunk);
    }

    PentaroAudioProcessor processor;
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());

    // The models: each option key in one text, whichever step holds it.
    auto& model = processor.pluginModel;
    auto* first = model.getPatternModelForId(model.getPage(4)->patternIDs[7])->getStepDataForStep(0, false);
    auto* last = model.getPatternModelForId(model.getPage(0)->patternIDs[29])->getStepDataForStep(4, false);
    ASSERT_EQ(first->extraData.size(), 3u);
    ASSERT_EQ(last->extraData.size(), 3u);
    for (size_t i = 0; i < first->extraData.size(); ++i)
    {
        EXPECT_EQ(first->extraData[i].key, last->extraData[i].key) << i;
        EXPECT_EQ(first->extraData[i].key.getCharPointer(), last->extraData[i].key.getCharPointer())
            << "key " << first->extraData[i].key;
    }

    // The state published from the models: equal values of the steps of a pattern in one text, and
    // every number in one text wherever it stands.
    const auto published = model.getPublishedHostState();
    ASSERT_NE(published, nullptr);
    const auto state = published->createElement(); // a copy keeps the texts it copies shared
    const auto steps = publishedSteps(*state, 4, 7);
    const auto otherSteps = publishedSteps(*state, 0, 29);
    ASSERT_EQ(steps.size(), 5);
    ASSERT_EQ(otherSteps.size(), 5);
    for (const char* name : {"stepType", "extraData", "noteValue", "octaveShift", "strum", "velocity"})
    {
        EXPECT_TRUE(shareText(*steps[0], *steps[1], name)) << name;
        EXPECT_TRUE(shareText(*steps[1], *steps[4], name)) << name;
    }
    for (int step = 0; step < steps.size(); ++step)
        EXPECT_TRUE(shareText(*steps[step], *otherSteps[step], "index")) << step;
    EXPECT_TRUE(shareText(*steps[0], *otherSteps[4], "noteValue"));
    EXPECT_EQ(steps[2]->getStringAttribute("octaveShift").getCharPointer(),
              otherSteps[3]->getStringAttribute("stepType").getCharPointer())
        << "1 as an octave shift and as a kind";
}
