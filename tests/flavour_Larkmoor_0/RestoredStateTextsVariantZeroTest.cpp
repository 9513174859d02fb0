// What a restored state costs in memory: the fullest state holds 184,320 steps of a few values
// each, kept three times while the host's call runs (the parsed chunk, the models and the state
// published from them). Each keeps one text per repeated value rather than a copy for each step.

#include "app/PublishedHostState.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

namespace
{
    /** The step elements of pattern `position` of page `pageNumber` in a state element. */
    juce::Array<const juce::XmlElement*> stepsOfState(const juce::XmlElement& state, int pageNumber, int position)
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

    /** The state of an instance whose pages 0 and 4 hold patterns of five steps, three alike. */
    juce::MemoryBlock stateOfRepeatedSteps()
    {
        PentaroAudioProcessor source;
        for (int pageNumber : {0, 4})
        {
            auto* page = source.pluginModel.getPage(pageNumber);
            page->quiet = true;
            for (auto* pattern : page->getPatternModels())
            {
                pattern->setActive(1, true);
                pattern->setFromPatternString("3V(90)S(4){n(50,2)v(50,2)r(40)}|3V(90)S(4){n(50,2)v(50,2)r(40)}|"
                                              "-2B{m(30,1)}|#|3V(90)S(4){n(50,2)v(50,2)r(40)}");
            }
            page->quiet = false;
        }
        juce::MemoryBlock chunk;
        source.getStateInformation(chunk);
        return chunk;
    }

    /** The alike steps 0, 1 and 4 of pattern 7 of page 4 share every text but their positions, and
        a number is one text wherever it stands and whatever it stands for. */
    void expectOneTextPerValue(const juce::XmlElement& state)
    {
        const auto steps = stepsOfState(state, 4, 7);
        const auto otherSteps = stepsOfState(state, 0, 29);
        ASSERT_EQ(steps.size(), 5);
        ASSERT_EQ(otherSteps.size(), 5);
        for (const char* name : {"stepType", "extraData", "noteValue", "octaveShift", "strum", "velocity"})
        {
            EXPECT_TRUE(shareText(*steps[0], *steps[1], name)) << name;
            EXPECT_TRUE(shareText(*steps[1], *steps[4], name)) << name;
        }
        for (const char* name : {"stepType", "noteValue", "octaveShift", "strum"})
            EXPECT_TRUE(shareText(*steps[0], *otherSteps[0], name)) << name;
        for (int step = 0; step < steps.size(); ++step)
            EXPECT_TRUE(shareText(*steps[step], *otherSteps[step], "index")) << step;
        EXPECT_EQ(steps[2]->getStringAttribute("octaveShift").getCharPointer(),
                  otherSteps[3]->getStringAttribute("stepType").getCharPointer())
            << "1 as an octave shift and as a kind";
    }
}

TEST(RestoredStateTextsVariantZero, AParsedStateKeepsOneTextPerRepeatedStepValue)
{
    // As the host's call reads it, before the models take it.
    const auto chunk = stateOfRepeatedSteps();
    const auto state = LoadSave::parseStateChunk(chunk.getData(), chunk.getSize());
    ASSERT_NE(state, nullptr);
    expectOneTextPerValue(*state);
    // One text per value across the whole state: the options and velocities of other pages too.
    const auto steps = stepsOfState(*state, 4, 7);
    const auto otherSteps = stepsOfState(*state, 0, 29);
    ASSERT_EQ(steps.size(), 5);
    ASSERT_EQ(otherSteps.size(), 5);
    for (const char* name : {"extraData", "velocity"})
        EXPECT_TRUE(shareText(*steps[0], *otherSteps[4], name)) << name;

    // Every value stays as the text has it: of a repeated name the first is shared, as the reader
    // takes it, the others kept.
    const juce::String text =
        R"(<MORVANTIC><page index="2"><pattern index="0" active="1" length="16"><patternsteps length="16">)"
        R"(<step index="1" stepType="2" noteValue="5" noteValue="6" NoteValue="5"/>)"
        R"(<step index="5" stepType="2" noteValue="5"/></patternsteps></pattern></page></MORVANTIC>)";
    const auto reference = juce::parseXML(text);
    ASSERT_NE(reference, nullptr);
    juce::MemoryBlock handMade;
    juce::AudioProcessor::copyXmlToBinary(*reference, handMade);
    const auto read = LoadSave::parseStateChunk(handMade.getData(), handMade.getSize());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEquivalentTo(reference.get(), false)) << read->toString();
    const auto handMadeSteps = stepsOfState(*read, 2, 0);
    ASSERT_EQ(handMadeSteps.size(), 2);
    EXPECT_TRUE(shareText(*handMadeSteps[0], *handMadeSteps[1], "noteValue"));
    EXPECT_TRUE(shareText(*handMadeSteps[0], *handMadeSteps[1], "stepType"));
}

TEST(RestoredStateTextsVariantZero, RestoredStepsKeepOneTextPerRepeatedValue)
{
    const auto chunk = stateOfRepeatedSteps();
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

    // The state published from the models.
    const auto published = model.getPublishedHostState();
    ASSERT_NE(published, nullptr);
    expectOneTextPerValue(*published->createElement()); // a copy keeps the texts it copies shared
}
