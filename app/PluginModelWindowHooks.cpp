#include "app/PluginModel.h"

#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"
#include "app/MidiConverterViewHost.h"
#include "app/ScanTask.h"
#include "app/WorkerTask.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "persistence/LoadSave.h"

namespace
{
    constexpr const char* rescanPackageBrowserMessage = "rescanPackageBrowser";
    constexpr int presetBrowserScreen = 1;
}

void PluginModel::setMainScreenPage(int screen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (screen == mainScreenPage)
        return;

    if (screen == presetBrowserScreen && tagBrowserDataModel != nullptr && !tagBrowserDataModel->getHasBeenScanned())
    {
        ScanTask(tagBrowserDataModel.get()).runThread();
        tagBrowserDataModel->setHasBeenScanned();
    }

    mainScreenPage = screen;
    sendActionMessage(PluginModel::mainScreenPageChangeMessage);
}

void PluginModel::theUiOpens()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (uiOpened)
        return;
    uiOpened = true;

    // Asked twice on purpose: the first answer decides how the preset database starts, the second
    // whether the content is (still) due right now.
    const bool newContent = versionManager->shouldWork(false);
    if (versionManager->shouldWork(false))
        WorkerTask::runInProgressWindow(*versionManager);

    // Only the flavour with the main screen keeps its preset database up to date on opening.
    if (BuildFlavour::productVariant() != "0" || tagBrowserDataModel == nullptr)
        return;

    const bool databaseExists =
        tagBrowserDataModel->getBaseDirectory().getChildFile(TagBrowserDataModel::databaseFileName).existsAsFile();
    if (databaseExists && newContent)
    {
        tagBrowserDataModel->initFilesFromDatabase();
        ScanTask(tagBrowserDataModel.get()).runThread();
    }
    else if (databaseExists)
    {
        tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
    }
    else
    {
        ScanTask(tagBrowserDataModel.get()).runThread();
    }
    tagBrowserDataModel->setHasBeenScanned();
    tagBrowserDataModel->sendActionMessage(rescanPackageBrowserMessage);
}

void PluginModel::theUiOpensAndIsVisibleNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (generatorModel != nullptr)
        generatorModel->signalThatUiOpens();

    if (!uiVisible)
    {
        uiVisible = true;
        if (subProject != nullptr)
            subProject->showBoardingInstructions();
    }

    if (boardingInstructionsPending)
    {
        boardingInstructionsPending = false;
        showFirstStartDialog();
    }
}

juce::File PluginModel::getExampleChordProgressionFile() const
{
    auto name = stringSettings["demoFileName"];
    // The name comes from the product's own variables text; anything that reaches out of the
    // folder is treated like a missing name.
    if (name.isEmpty() || name.containsAnyOf("/\\") || name == "..")
        name = missingExampleFileName;
    return Tools::getBaseDirectory(BuildFlavour::productName(), false)
        .getChildFile("data")
        .getChildFile("chord progressions")
        .getChildFile(name);
}

void PluginModel::showFirstStartDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto pictureFile = LoadSave::dataDirectory().getChildFile(firstStartPictureFileName);
    if (!pictureFile.existsAsFile())
        return;
    const auto picture = juce::ImageFileFormat::loadFrom(pictureFile);
    if (!picture.isValid())
        return; // an unreadable picture is treated like a missing one: a dialog without it says nothing

    const auto exampleFile = getExampleChordProgressionFile();
    const int result = FirstStartDialog::get().runModal(picture, exampleFile.existsAsFile(), editor);

    // The file is checked again: it may have gone while the dialog was open.
    if (result == FirstStartDialogContent::resultStartWithExample && exampleFile.existsAsFile() &&
        generatorModel != nullptr)
        generatorModel->loadChordProgressionFromDataString(exampleFile.loadFileAsString().trim(), false);
}

void PluginModel::showMidiConverterComponent(PatternModel* pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* viewHost = dynamic_cast<MidiConverterViewHost*>(editor);
    if (pattern == nullptr || viewHost == nullptr || midiConverterModel == nullptr)
        return;

    midiConverterModel->setTargetPattern(pattern, pattern->getPatternString());
    midiConverterModel->setTicksPerStep(pattern->noteLength);
    midiConverterModel->setPatternModelToCurrentState();
    viewHost->showMidiConverterView();
}
