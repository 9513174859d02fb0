// A host that restores the converter flavour's state reads the restored change number at once, on
// any thread and at any time after the instance was built, and hears nothing of its own restore.

#include "support/RestoredChangeNumber.h"

using namespace testing_support;

TEST(HostStateRestoreVariantThree, AHostReadsTheRestoredChangeNumberAtOnceAndHearsNothingOfItsRestore)
{
    constexpr int restoredNumber = 58;
    expectTheRestoredChangeNumberReadAtOnce(editedPageEngineState(restoredNumber), restoredNumber,
                                            [](PluginModel& model) { model.getPage(5)->setSwing(0.61); });
}
