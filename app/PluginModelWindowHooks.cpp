#include "app/PluginModel.h"

#include "app/DatastringImportFlow.h"
#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"
#include "app/MidiConverterViewHost.h"
#include "app/PictureDecoder.h"
#include "app/ScanTask.h"
#include "app/WorkerTask.h"
#include "core/BuildFlavour.h"
#include "core/FolderWalk.h"
#include "core/Tools.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

#include <atomic>
#include <memory>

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

    // While the window's opening scans the database (unseen, behind the window), the browser shows
    // what it finds when it is done.
    if (screen == presetBrowserScreen && tagBrowserDataModel != nullptr && !tagBrowserDataModel->getHasBeenScanned() &&
        !windowOpeningJobsRunning)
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
    windowOpeningJobsRunning = true;

    // Asked twice on purpose: the first answer decides how the preset database starts, the second
    // whether the content is (still) due right now.
    const bool newContent = versionManager->shouldWork(false);
    if (!versionManager->shouldWork(false))
        return startPresetDatabase(newContent);

    auto* installer = versionManager.get();
    runWindowOpeningJob(
        WorkerTask::getWindowTitle(), [installer](ProgressTask& progress) { WorkerTask(*installer).run(progress); },
        [this, newContent]
        {
            sendActionMessage(soundFontsInstalledMessage);
            startPresetDatabase(newContent);
        });
}

void PluginModel::startPresetDatabase(bool newContent)
{
    // Only the flavour with the main screen keeps its preset database up to date on opening.
    if (BuildFlavour::productVariant() != "0" || tagBrowserDataModel == nullptr)
        return windowOpeningJobsFinished();

    auto* database = tagBrowserDataModel.get();
    const auto scanned = [this, database]
    {
        database->setHasBeenScanned();
        database->sendActionMessage(rescanPackageBrowserMessage);
        windowOpeningJobsFinished();
    };
    const auto scanInWindow = [this, database, scanned]
    {
        runWindowOpeningJob(
            ScanTask::getWindowTitle(), [database](ProgressTask& progress) { ScanTask(database).run(progress); },
            scanned);
    };

    // A database file holds the library as the last whole scan found it: little is expected to
    // have changed, and the scan runs unseen behind the open window, the file read first on its
    // thread (a second or more for a large library). When it finds many presets to tag (new
    // ones, or entries a stopped scan did not write), it leaves them to the scan behind the
    // panel. Without the file (the first start) or after new content, the panel shows at once.
    const bool databaseExists =
        database->getBaseDirectory().getChildFile(TagBrowserDataModel::databaseFileName).existsAsFile();
    if (!databaseExists || newContent)
        return scanInWindow();

    auto manyToTag = std::make_shared<std::atomic<bool>>(false);
    runWindowOpeningJob(
        {},
        [database, manyToTag](ProgressTask& progress)
        { manyToTag->store(!database->scanUnlessManyToTag(&progress, mostPresetsTaggedUnseen)); },
        [manyToTag, scanned, scanInWindow]
        {
            if (manyToTag->load())
                scanInWindow();
            else
                scanned();
        });
}

void PluginModel::runWindowOpeningJob(const juce::String& title, std::function<void(ProgressTask&)> job,
                                      std::function<void()> then)
{
    // A job that ran here and now goes straight on; after a job on its thread the next step
    // starts from the message loop, so the finished job is never destroyed from inside its own
    // callback. A job without a title runs unseen.
    startingWindowOpeningJob = true;
    auto onFinished = [this, then = std::move(then)]
    {
        if (startingWindowOpeningJob)
            return then();
        juce::MessageManager::callAsync(
            [safe = juce::WeakReference<PluginModel>(this), then]
            {
                if (safe != nullptr)
                    then();
            });
    };
    auto& dialogs = UserDialogs::get();
    auto running = title.isEmpty() ? dialogs.startInBackground(std::move(job), std::move(onFinished))
                                   : dialogs.startWithProgress(title, std::move(job), editor, std::move(onFinished));
    startingWindowOpeningJob = false;
    if (running != nullptr)
        windowOpeningJob = std::move(running);
}

void PluginModel::windowOpeningJobsFinished()
{
    windowOpeningJobsRunning = false;
    if (std::exchange(firstStartDialogWaiting, false))
        showFirstStartDialog();
    showNoticeAfterOpening();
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
        showNoticeAfterOpening();
    }
    tellThemePictureNotice();
}

void PluginModel::tellThemePictureNotice()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (lookAndFeel == nullptr || editor == nullptr || subProject == nullptr || !subProject->drawsThemePicture())
        return;
    const auto notice = lookAndFeel->takeThemePictureNotice();
    if (notice.isEmpty())
        return;
    // Shown in the window without waiting for an answer: the host's call goes on at once.
    themePictureNotice = UserDialogs::get().askQuestionInWindow(
        UserDialogs::Icon::info, ThemedLookAndFeel::themePictureNoticeTitle, notice, juce::StringArray("OK"), editor,
        [safe = juce::WeakReference<PluginModel>(this)](int)
        {
            // Called by the notice itself: it goes later.
            if (safe != nullptr)
                if (auto* closed = safe->themePictureNotice.release())
                    juce::MessageManager::callAsync([closed] { delete closed; });
        });
}

void PluginModel::tellAfterTheWindowOpens(UserDialogs::Icon icon, const juce::String& title,
                                          const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (editor == nullptr)
        return;
    noticeWaitingForOpening = WaitingNotice{icon, title, message};
    showNoticeAfterOpening();
}

void PluginModel::showNoticeAfterOpening()
{
    // Shown before the first-start dialog or a progress panel, it would lie under them until
    // they close, or be shown without taking input.
    if (!noticeWaitingForOpening.has_value() || editor == nullptr || windowOpeningJobsRunning ||
        firstStartDialogWaiting || boardingInstructionsPending || firstStartDialog != nullptr)
        return;
    const auto notice = *std::exchange(noticeWaitingForOpening, std::nullopt);
    noticeAfterOpening = UserDialogs::get().askQuestionInWindow(
        notice.icon, notice.title, notice.message, juce::StringArray("OK"), editor,
        [safe = juce::WeakReference<PluginModel>(this)](int)
        {
            // Called by the notice itself: it goes later.
            if (safe != nullptr)
                if (auto* closed = safe->noticeAfterOpening.release())
                    juce::MessageManager::callAsync([closed] { delete closed; });
        });
}

juce::String PluginModel::foldersListedInPartText(const juce::StringArray& folders)
{
    const auto count = [](int number)
    {
        auto text = juce::String(number);
        for (int i = text.length() - 3; i > 0; i -= 3)
            text = text.substring(0, i) + "," + text.substring(i);
        return text;
    };
    const auto bounds =
        "more than " + count(FolderWalk::maxEntries) + " entries or " + count(FolderWalk::maxFolders) + " folders.";
    if (folders.size() == 1)
        return "Only part of the folder \"" + folders[0] +
               "\" is listed: together with what its links lead to, it holds " + bounds;
    return "Only part of these folders is listed: together with what their links lead to, each holds " + bounds +
           "\n\n" + folders.joinIntoString("\n");
}

void PluginModel::tellFoldersListedInPart()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (editor == nullptr || foldersListedInPartNotice != nullptr)
        return;
    const auto folders = FolderWalk::takeFoldersListedInPart();
    if (folders.isEmpty())
        return;
    foldersListedInPartNotice =
        UserDialogs::get().askQuestionInWindow(UserDialogs::Icon::info, foldersListedInPartTitle,
                                               foldersListedInPartText(folders), juce::StringArray("OK"), editor,
                                               [safe = juce::WeakReference<PluginModel>(this)](int)
                                               {
                                                   // Called by the notice itself: it goes later.
                                                   if (safe != nullptr)
                                                       if (auto* closed = safe->foldersListedInPartNotice.release())
                                                           juce::MessageManager::callAsync([closed] { delete closed; });
                                               });
}

juce::String PluginModel::getFirstStartPictureFileName() const
{
    if (generatorModel != nullptr)
        return firstStartPictureFileName;
    if (BuildFlavour::productVariant() == "3")
        return {};
    return pageSequencerFirstStartPictureFileName;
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
    // The picture may be part of the content still being installed.
    if (windowOpeningJobsRunning)
    {
        firstStartDialogWaiting = true;
        return;
    }
    const auto pictureName = getFirstStartPictureFileName();
    if (firstStartDialog != nullptr || pictureName.isEmpty())
        return;
    // An unreadable picture (no PNG, too large, no regular file) is treated like a missing one: a
    // dialog without it says nothing.
    const auto picture = PictureDecoder::read(LoadSave::dataDirectory().getChildFile(pictureName));
    if (!picture.isValid())
        return;

    // The example is a chord progression: only a flavour with the chord views can show it, even
    // where the shared product folder holds the file.
    const auto exampleFile = getExampleChordProgressionFile();
    const bool offerExample = generatorModel != nullptr && exampleFile.existsAsFile();
    // The example replaces the progression of the state the dialog opened on: not a restored one.
    auto shown = FirstStartDialog::get().show(
        picture, offerExample, editor,
        [safe = juce::WeakReference<PluginModel>(this), exampleFile, ticket = stateGeneration.take()](int result)
        {
            if (safe != nullptr)
                safe->closeFirstStartDialog(result, exampleFile, ticket.isCurrent());
        });
    if (shown != nullptr)
        firstStartDialog = std::move(shown);
}

void PluginModel::closeFirstStartDialog(int result, const juce::File& exampleFile, bool stateAsOpened)
{
    // Called by the dialog itself (or at once by a dialog that shows nothing): it goes later.
    if (auto* closed = firstStartDialog.release())
        juce::MessageManager::callAsync([closed] { delete closed; });

    // The file is read again: it may have gone, or been replaced, while the dialog was open.
    if (result == FirstStartDialogContent::resultStartWithExample && stateAsOpened && generatorModel != nullptr)
    {
        juce::String text;
        if (RegularFile::loadText(exampleFile, maxExampleFileBytes, text) == RegularFile::Outcome::read)
            generatorModel->loadChordProgressionFromDataString(text.trim(), false);
    }
    showNoticeAfterOpening();
}

void PluginModel::closeDialogsInEditor()
{
    DatastringImportFlow::stopSavingFor(this);
    // A page's or a pattern's chooser was asked for in the editor: it goes with it, unanswered.
    activeFileChooser.reset();
    firstStartDialog.reset();
    themePictureNotice.reset();
    foldersListedInPartNotice.reset();
    noticeAfterOpening.reset();
    noticeWaitingForOpening.reset();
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
