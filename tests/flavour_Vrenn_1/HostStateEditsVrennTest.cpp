// Whatever the user changes of a sub-project product's state, a host's save on a thread of its own
// stores the change once the plug-in model's timer ticked after it: beside the pages, the
// sub-project's element of each page (seed, checksum, the parameters' values) tells the timer that
// it changed.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectVrenn.h"

#include "support/HostStateThreads.h"

#include <functional>

using namespace testing_support;

namespace
{
    /** The state the message thread stores for the models as they are now, built whole. */
    juce::MemoryBlock vrennStateBuiltWhole(PluginModel& model)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(model.loadSave->getXml(), chunk);
        return chunk;
    }

    struct VrennStateEdit
    {
        const char* name;
        std::function<void(PluginModel&, SubProjectVrenn&)> edit;
    };

    /** One edit of each kind of input of the sub-project's elements, in the order the test makes
        them. */
    std::vector<VrennStateEdit> vrennStateEdits()
    {
        return {
            {"a number of the shown page",
             [](PluginModel&, SubProjectVrenn& v) { v.velocity.setValue(0.3, -1, true); }},
            {"a number of another page", [](PluginModel&, SubProjectVrenn& v) { v.maxLength.setValue(5, 7, false); }},
            {"a text of another page",
             [](PluginModel&, SubProjectVrenn& v) { v.deterministic.setValue("something else", 4, false); }},
            {"a parameter reset", [](PluginModel&, SubProjectVrenn& v) { v.velocity.init(-1); }},
            {"a new seed of the shown page", [](PluginModel&, SubProjectVrenn& v) { v.createNewRndSeed(); }},
            {"a generation of the shown page",
             [](PluginModel&, SubProjectVrenn& v)
             {
                 v.maxLength.setValue(3, -1, false);
                 v.generate();
             }},
            {"the current page", [](PluginModel& m, SubProjectVrenn&) { m.setCurrentPageNumber(6, false); }},
            {"a step of the current page",
             [](PluginModel& m, SubProjectVrenn&)
             {
                 auto& pattern = *m.getPatternModelForId(m.getCurrentPage()->patternIDs[0]);
                 pattern.getStepDataForStep(0, false)->setExtraDataValue("v", {100, 20});
             }},
        };
    }

    /** Every instance built while it exists has the rhythm sub-project, as the product's. */
    struct VrennInstances
    {
        VrennInstances() { PluginModel::subProjectFactory = SubProjectFactory::create; }
        ~VrennInstances() { PluginModel::subProjectFactory = nullptr; }
    };
}

TEST(HostStateEditsVrenn, AHostThreadsSaveStoresEveryKindOfEditAfterTheTimersNextTick)
{
    const VrennInstances instances;
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto* vrenn = dynamic_cast<SubProjectVrenn*>(model.subProject.get());
    ASSERT_NE(vrenn, nullptr);
    model.timerCallback();

    for (const auto& c : vrennStateEdits())
    {
        const auto before = savedOnAHostThread(processor);
        c.edit(model, *vrenn);
        model.timerCallback();
        const auto saved = savedOnAHostThread(processor);
        EXPECT_NE(saved, before) << c.name << ": the edit is stored";
        EXPECT_EQ(saved, vrennStateBuiltWhole(model)) << c.name << ": the state as the models hold it";
    }
}
