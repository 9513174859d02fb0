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
#include "support/RestoredChangeNumber.h"

using namespace testing_support;

namespace
{
    /** One edit of each kind of input of the sub-project's elements, in the order the test makes
        them. */
    std::vector<StateEdit> vrennStateEdits(PluginModel& m, SubProjectVrenn& v)
    {
        return {
            // A parameter of the shown page reaches the state with the page generated for it (the
            // view generates it once the change check runs; see the test below).
            {"a number of the shown page",
             [&v]
             {
                 v.velocity.setValue(0.3, -1, true);
                 v.generatePendingChange();
             }},
            {"a number of another page", [&v] { v.maxLength.setValue(5, 7, false); }},
            {"a text of another page", [&v] { v.deterministic.setValue("something else", 4, false); }},
            {"a parameter reset",
             [&v]
             {
                 v.velocity.init(-1);
                 v.generatePendingChange();
             }},
            {"a new seed of the shown page", [&v] { v.createNewRndSeed(); }},
            {"a generation of the shown page",
             [&v]
             {
                 v.maxLength.setValue(3, -1, false);
                 v.generate();
             }},
            {"the current page", [&m] { m.setCurrentPageNumber(6, false); }},
            {"a step of the current page",
             [&m]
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
    expectEachEditSavedOnAHostThreadAfterTheNextTick(processor, vrennStateEdits(model, *vrenn),
                                                     [&] { return chunkOf(model.loadSave->getXml()); });
}

TEST(HostStateEditsVrenn, AParameterOfTheShownPageIsStoredWithThePageGeneratedForIt)
{
    const VrennInstances instances;
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto* vrenn = dynamic_cast<SubProjectVrenn*>(model.subProject.get());
    ASSERT_NE(vrenn, nullptr);
    model.timerCallback();
    const auto before = savedOnAHostThread(processor);

    // Until the view generates the page, a host thread stores the state from before the change:
    // the old parameters with the page they made, which a reopen shows as it was.
    vrenn->maxLength.setValue(3, -1, true);
    ASSERT_TRUE(vrenn->hasPendingChange());
    model.timerCallback();
    EXPECT_EQ(savedOnAHostThread(processor), before);

    vrenn->generatePendingChange();
    EXPECT_FALSE(vrenn->hasPendingChange());
    model.timerCallback();
    const auto saved = savedOnAHostThread(processor);
    EXPECT_NE(saved, before);
    EXPECT_EQ(saved, chunkOf(model.loadSave->getXml()));
}

TEST(HostStateEditsVrenn, AHostReadsTheRestoredChangeNumberAtOnceAndHearsNothingOfItsRestore)
{
    const VrennInstances instances;
    constexpr int restoredNumber = 305;
    expectTheRestoredChangeNumberReadAtOnce(editedPageEngineState(restoredNumber), restoredNumber,
                                            [](PluginModel& model) { model.getPage(5)->setSwing(0.61); });
}
