// A long import shows the framework's progress window, whose Cancel stops the search before
// anything is written.

#include "app/DatastringImportFlow.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

namespace
{
    /** Stands in for the user: notes the first modal alert window (the progress window) and
        presses its Cancel button; any later alert is noted and dismissed with its last button. */
    class CancellingUser : private juce::Timer
    {
    public:
        CancellingUser() { startTimer(10); }

        juce::String progressTitle;
        bool pressedCancel = false;
        juce::StringArray laterAlerts;

    private:
        void timerCallback() override
        {
            auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr || alert == seen)
                return;
            seen = alert;
            juce::Button* lastButton = nullptr;
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::Button*>(child))
                    lastButton = button;
            if (progressTitle.isEmpty())
            {
                progressTitle = alert->getName();
                pressedCancel = lastButton != nullptr && lastButton->getButtonText() == "Cancel";
            }
            else
            {
                laterAlerts.add(alert->getName());
            }
            if (lastButton != nullptr)
                lastButton->triggerClick();
        }

        juce::Component* seen = nullptr;
    };

    /** Two presets with the most pieces between them, about as long as an import text may be. */
    juce::String twoPresetsAroundTheMostPieces()
    {
        const auto preset = [](const char* name)
        {
            return "File: " + juce::String(name) + ".pge\n" +
                   LoadSave::convertStringToDatastring("<page name=\"" + juce::String(name) + "\"/>", "mvp1") + "\n";
        };
        return preset("a") + juce::String::repeatedString("odxsodxe", LoadSave::maxImportTextLength / 8 - 64 * 1024) +
               preset("b");
    }
}

TEST(DatastringImportWindow, aLongImportShowsTheProgressWindowAndItsCancelStopsIt)
{
    LoadSave::createFolderTree();
    PluginModel model;
    const auto text = twoPresetsAroundTheMostPieces();
    const auto presets = LoadSave::presetsDirectory();

    // Cancelled at once, long before the search could end: nothing is asked, written or shown.
    CancellingUser user;
    DatastringImportFlow::handleOdxString(model.getPage(0), text, true);
    EXPECT_EQ(user.progressTitle, BuildFlavour::productName() + ": Importing data...");
    EXPECT_TRUE(user.pressedCancel);
    EXPECT_TRUE(user.laterAlerts.isEmpty()) << user.laterAlerts.joinIntoString(", ");
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE(presets.findChildFiles(juce::File::findFiles, true, "*.pge").isEmpty());
}
