// Whatever the user changes of the generator's state, a host's save on a thread of its own stores
// the change once the plug-in model's timer ticked after it: the timer tells every change of the
// settings and of the chord progression from an idle state, in which it builds nothing.

#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"

#include "support/ChordProgressionSetup.h"
#include "support/HostStateThreads.h"

using namespace testing_support;

namespace
{
    /** One edit of each kind of input of the state, in the order the test makes them. */
    std::vector<StateEdit> generatorStateEdits(GeneratorModel& g)
    {
        return {
            {"the swing", [&g] { g.setSwing(0.62); }},
            {"the swing grid", [&g] { g.setSwingType(GeneratorModel::eighthSwingType); }},
            {"the octave", [&g] { g.setOctaveShift(-2); }},
            {"the chord hash", [&g] { g.setHashCodeForChordsAndScale(1234); }},
            {"the search text", [&g] { g.setSearchString("arp"); }},
            {"a selected tag", [&g] { g.selectTag(g.allTags[0], true); }},
            {"the scale root", [&g] { g.scaleModel.setRootNote(9); }},
            {"the scale", [&g] { g.scaleModel.setScaleNumber(1); }},
            {"the output level", [&g] { g.setOutputGainValue(0.4f); }},
            {"the chord progression", [&g] { g.loadChordProgressionFromDataString(twoChordsText, false); }},
            {"the screen page", [&g] { g.setCurrentPageIndex(GeneratorModel::pagePatches); }},
            {"the active patch", [&g] { g.setActivePatchModel(g.patchModels[1]); }},
        };
    }
}

TEST(HostStateEditsGenerator, AHostThreadsSaveStoresEveryKindOfEditAfterTheTimersNextTick)
{
    PentaroAudioProcessor processor;
    auto& generator = *GeneratorModel::of(processor.pluginModel);
    ASSERT_FALSE(generator.allTags.isEmpty());
    ASSERT_GT(generator.patchModels.size(), 1);
    expectEachEditSavedOnAHostThreadAfterTheNextTick(processor, generatorStateEdits(generator),
                                                     [&] { return chunkOf(*generator.getXmlFromModel()); });
}
