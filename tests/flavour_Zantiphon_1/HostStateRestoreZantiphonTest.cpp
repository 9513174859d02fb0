// A host that restores the chord-transforming product's state reads the restored change number at
// once, on any thread and at any time after the instance was built, and hears nothing of its own
// restore.

#include "subprojects/SubProjectFactory.h"

#include "support/RestoredChangeNumber.h"

using namespace testing_support;

namespace
{
    /** Every instance built while it exists has the chord-transforming sub-project, as the
        product's. */
    struct ZantiphonInstances
    {
        ZantiphonInstances() { PluginModel::subProjectFactory = SubProjectFactory::create; }
        ~ZantiphonInstances() { PluginModel::subProjectFactory = nullptr; }
    };
}

TEST(HostStateRestoreZantiphon, AHostReadsTheRestoredChangeNumberAtOnceAndHearsNothingOfItsRestore)
{
    const ZantiphonInstances instances;
    constexpr int restoredNumber = 733;
    expectTheRestoredChangeNumberReadAtOnce(editedPageEngineState(restoredNumber), restoredNumber,
                                            [](PluginModel& model) { model.getPage(5)->setSwing(0.61); });
}
