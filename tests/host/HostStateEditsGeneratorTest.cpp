// Whatever the user changes of the generator's state, a host's save on a thread of its own stores
// the change once the plug-in model's timer ticked after it: the timer tells every change of the
// settings and of the chord progression from an idle state, in which it builds nothing.

#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"

#include "support/HostStateThreads.h"

#include <functional>

using namespace testing_support;

namespace
{
    /** The state the message thread stores for the generator as it is now, built whole. */
    juce::MemoryBlock generatorStateBuiltWhole(GeneratorModel& generator)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(*generator.getXmlFromModel(), chunk);
        return chunk;
    }

    struct GeneratorStateEdit
    {
        const char* name;
        std::function<void(GeneratorModel&)> edit;
    };

    /** A ".cps" text of two chords: original "^" transformed. */
    constexpr const char* twoChords = "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:N48,100:0|N52,100:0|N55,100:0|"
                                      "n48:384|n52:384|n55:384|N50,100:384|N53,100:384|n50:768|n53:768|;"
                                      "^bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:N36,100:0|N52,100:0|"
                                      "N55,100:0|n36:384|n52:384|n55:384|N38,100:384|N53,100:384|n38:768|n53:768|;";

    /** One edit of each kind of input of the state, in the order the test makes them. */
    std::vector<GeneratorStateEdit> generatorStateEdits()
    {
        return {
            {"the swing", [](GeneratorModel& g) { g.setSwing(0.62); }},
            {"the swing grid", [](GeneratorModel& g) { g.setSwingType(GeneratorModel::eighthSwingType); }},
            {"the octave", [](GeneratorModel& g) { g.setOctaveShift(-2); }},
            {"the chord hash", [](GeneratorModel& g) { g.setHashCodeForChordsAndScale(1234); }},
            {"the search text", [](GeneratorModel& g) { g.setSearchString("arp"); }},
            {"a selected tag", [](GeneratorModel& g) { g.selectTag(g.allTags[0], true); }},
            {"the scale root", [](GeneratorModel& g) { g.scaleModel.setRootNote(9); }},
            {"the scale", [](GeneratorModel& g) { g.scaleModel.setScaleNumber(1); }},
            {"the output level", [](GeneratorModel& g) { g.setOutputGainValue(0.4f); }},
            {"the chord progression",
             [](GeneratorModel& g) { g.loadChordProgressionFromDataString(twoChords, false); }},
            {"the screen page", [](GeneratorModel& g) { g.setCurrentPageIndex(GeneratorModel::pagePatches); }},
            {"the active patch", [](GeneratorModel& g) { g.setActivePatchModel(g.patchModels[1]); }},
        };
    }
}

TEST(HostStateEditsGenerator, AHostThreadsSaveStoresEveryKindOfEditAfterTheTimersNextTick)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto& generator = *GeneratorModel::of(model);
    ASSERT_FALSE(generator.allTags.isEmpty());
    ASSERT_GT(generator.patchModels.size(), 1);
    model.timerCallback();

    for (const auto& c : generatorStateEdits())
    {
        const auto before = savedOnAHostThread(processor);
        c.edit(generator);
        model.timerCallback();
        const auto saved = savedOnAHostThread(processor);
        EXPECT_NE(saved, before) << c.name << ": the edit is stored";
        EXPECT_EQ(saved, generatorStateBuiltWhole(generator)) << c.name << ": the state as the generator holds it";
    }
}
