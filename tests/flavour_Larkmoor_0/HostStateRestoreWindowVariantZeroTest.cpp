// With the plug-in's window open, its views hear of everything a restore changes and pass some of
// it on to the host's change notices (a pattern's row tells its page): a host that restores must
// still hear nothing of its own restore, and read the restored change number at once.

#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/RestoredChangeNumber.h"

using namespace testing_support;

TEST(HostStateRestoreWindowVariantZero, AHostHearsNothingOfItsRestoreWhileTheWindowIsOpen)
{
    // The rows of the pattern view pass the changes of their patterns on to the page, and so to
    // the host, a message after the pattern's own: those of a restore must not reach it. Once the
    // quiet period is over, where the host hears of changes; the message thread applies a
    // restore on either thread, whichever reads it.
    FakeUserDialogs dialogs;
    FakeFirstStartDialog firstStart;
    constexpr int restoredNumber = 97;
    const auto state = editedPageEngineState(restoredNumber);
    std::mt19937 random(62);
    for (const auto& threads : everyRestoreAndReadThreads)
        if (!threads.readOnAHostThread)
            expectTheRestoredChangeNumberReadAtOnce(
                state, restoredNumber, [](PluginModel& model) { model.getPage(5)->setSwing(0.61); },
                longAfterTheQuietPeriod, threads, random,
                [](PentaroAudioProcessor& processor)
                { return std::make_unique<PentaroAudioProcessorEditor>(processor); });
}
