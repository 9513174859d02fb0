#include "app/PluginModel.h"

#include "app/MidiConverterModel.h"
#include "app/PluginModelGeneratorHost.h"
#include "app/PluginModelLoadSaveHost.h"

#include "app/SettingsHelper.h"
#include "core/BuildFlavour.h"
#include "core/Clock.h"
#include "core/MessageThread.h"
#include "engine/MidiFileRecorder.h"
#include "engine/Sequencer.h"
#include "generator/GeneratorModel.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"

#include <algorithm>
#include <iterator>

//==================================================================================================
// Construction and teardown

PluginModel::PluginModel(const PreviewSynthServices::Factory& makePreviewSynth)
{
    // Built so far: the bases (timer not running), the instance-wide input transformer and the
    // members with their defaults.

    // The preview synthesizer, looking for its SoundFonts while it is built; its sound is chosen
    // once the factory content (with the "Grand Piano" SoundFont) is installed.
    if (makePreviewSynth)
        previewSynth = makePreviewSynth();
    previewNoteSink = previewSynth.get();

    //---------------------------------------------------------------------------------------------
    // Settings shared with the other instances of the process, then the settings variables.
    SettingsHelper::registerInstance(this);
    loadVariables();

    constructionTime = Clock::nowMs();
    lastInputTime = constructionTime - PageEngine::initialInputAgeMs;
    hostPosition.bpm = 0.0;
    hostPosition.timeSigNumerator = 0;
    hostPosition.timeSigDenominator = 0;
    hostPosition.frameRate = {};

    //---------------------------------------------------------------------------------------------
    // Folder tree, saved settings and developer mode.

    loadSaveHost = std::make_unique<PluginModelLoadSaveHost>(*this);
    loadSave = std::make_unique<LoadSave>(*loadSaveHost);
    loadSave->previewSound = previewSynth.get();
    LoadSave::createFolderTree(); // failures show up in the write test below
    loadSave->loadSettings();
    devMode = LoadSave::settingsDirectory().getChildFile(devModeFileName).existsAsFile();

    clipboardPage = std::make_unique<PageModel>(this, PageModel::clipboardPageIndex);

    //---------------------------------------------------------------------------------------------
    // Factory content: installed at once, without a progress window, when it is due (in every
    // variant but "0", which installs when its window first opens).
    versionManager = std::make_unique<VersionManager>(LoadSave::baseDirectory());
    versionManager->addActionListener(this);
    versionManager->installDuringConstructionIfDue();

    // The generator flavour sounds its patches from the start: SoundFont sound when there is any
    // SoundFont (searched again when the synthesizer found none, so a first start that just
    // installed the factory SoundFont uses it), else sine-wave sound.
    if (previewSynth != nullptr && BuildFlavour::productVariant() == "2")
    {
        if (previewSynth->getAvailableSoundFontNames().isEmpty())
            previewSynth->setUsingSineWaveSound();
        else
            previewSynth->setUsingSoundFontSound();
    }

    //---------------------------------------------------------------------------------------------
    // Preset tag database over the presets folder, tagged by `loadSave`; its first scan reads
    // "fileData.xml".
    tagBrowserDataModel = std::make_unique<TagBrowserDataModel>(loadSave.get(), LoadSave::presetsDirectory());

    pages.ensureStorageAllocated(numberOfPages);
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
        pages.add(new PageModel(this, pageNumber));

    if (auto* firstPattern = getPatternModelForId(pages.getFirst()->patternIDs.getFirst()))
    {
        firstPattern->setActive(1, true);
        firstPattern->setFromPatternString(firstPagePatternString);
    }

    //---------------------------------------------------------------------------------------------
    // Settings-folder write test.
    testSettingsFolder();

    midiConverterModel = std::make_unique<MidiConverterModel>(this);

    //---------------------------------------------------------------------------------------------
    // Flavour objects.
    switch (flavourObjectFor(BuildFlavour::productName(), BuildFlavour::productVariant()))
    {
        case FlavourObject::subProjectVrenn:
        case FlavourObject::subProjectZantiphon:
            buildSubProject(flavourObjectFor(BuildFlavour::productName(), BuildFlavour::productVariant()));
            break;
        case FlavourObject::generatorModel:
        {
            // It sounds what it plays through this model's preview synthesizer; its host-synced
            // player is attached by the audio processor, which owns the clock that drives it.
            generatorHost = std::make_unique<PluginModelGeneratorHost>(*this);
            auto generator = std::make_unique<GeneratorModel>(this, *generatorHost);
            generator->setPreviewSynth(previewSynth.get());
            generatorModel = std::move(generator);
            break;
        }
        case FlavourObject::none: break;
    }

    // The page engine's timing without host transport: sample rate 44100 and tempo 120, or the
    // generator's tempo (`generatorTempo`, published by the generator model) in variant "2".
    pageEngine.updateTiming();
    pageEngine.publishPageSnapshots();
    // A host may save before the message thread runs again.
    publishHostState();

    // The page engine (with its recorder and working storage) was built with the members; its
    // timer (notices, the watchdog and the publication of edits) runs for the model's life. It
    // starts last: a host may construct the model on a thread of its own while the message thread
    // runs, and the timer reads the pages.
    startTimer(noticeIntervalMs);
}

PluginModel::SubProjectFactory PluginModel::subProjectFactory = nullptr;

void PluginModel::buildSubProject(FlavourObject which)
{
    if (subProjectFactory == nullptr)
        return;
    subProject = subProjectFactory(*this, which);
    if (subProject == nullptr)
        return;
    loadSave->subProjectXml = subProject->getPageXml();

    // Shows page 0 (filling it when it never was), then visits every page once, so that each page
    // that was never filled is generated now, and ends on page 0.
    subProject->setPageNumber(0, true);
    subProject->pointHeaderAtCurrentPage();
    subProject->calculateGenerateButtonActiveState();
    for (int pageNumber = 0; pageNumber <= numberOfPages; ++pageNumber)
    {
        setCurrentPageNumber(pageNumber % numberOfPages, false);
        subProject->pointHeaderAtCurrentPage();
        subProject->calculateGenerateButtonActiveState();
    }
}

PluginModel::~PluginModel()
{
    shuttingDown = true;
    stopTimer();
    // A job still running behind its panel, or unseen, reads the folders and the database: it
    // ends first (an unseen one is asked to stop).
    closeDialogsInEditor();
    windowOpeningJob.reset();
    presetScanJob.reset();

    // The generator's render worker reads pages through the persistence service: it stops first.
    generatorModel.reset();
    if (loadSave != nullptr)
        loadSave->subProjectXml = nullptr;
    subProject.reset();
    midiConverterModel.reset();
    // The running sequencers stay with the engine's pool, which deletes them after the pages
    // without touching their steps.

    while (!pages.isEmpty())
        pages.remove(0);
    patternModels.deleteAllPatterns();

    midiFileRecorder.reset();
    loadSave.reset();
    tagBrowserDataModel.reset(); // keeps its tag generator pointer only until here, unused

    if (versionManager != nullptr)
        versionManager->removeActionListener(this);
    versionManager.reset();

    clipboardPage.reset();

    SettingsHelper::deregisterInstance(this);

    previewNoteSink = nullptr;
    previewSynth.reset();
    // The remaining members (variables, clipboards, input transformer) go by themselves, then the
    // bases.
}

// Declared with the generator model, which cannot see this class.
GeneratorModel* GeneratorModel::of(const PluginModel& owner)
{
    return dynamic_cast<GeneratorModel*>(owner.generatorModel.get());
}

PluginModel::FlavourObject PluginModel::flavourObjectFor(const juce::String& productName,
                                                         const juce::String& productVariant)
{
    if (productVariant == "1")
    {
        if (productName == "Vrenn")
            return FlavourObject::subProjectVrenn;
        if (productName == "Zantiphon")
            return FlavourObject::subProjectZantiphon;
        return FlavourObject::none;
    }
    if (productVariant == "2")
        return FlavourObject::generatorModel;
    return FlavourObject::none;
}

//==================================================================================================
// Settings variables

void PluginModel::loadVariables()
{
    SettingsVariables reader(stringSettings, intVariables, doubleVariables, colourVariables);
    reader.readText(SettingsVariables::assembleText(BuildFlavour::productName(), BuildFlavour::productVariant()));
}

int PluginModel::getIntVariable(const juce::String& key) const
{
    return intVariables.contains(key) ? intVariables[key] : 0;
}

double PluginModel::getDoubleVariable(const juce::String& key) const
{
    return doubleVariables.contains(key) ? doubleVariables[key] : 0.0;
}

juce::Colour PluginModel::getColourVariable(const juce::String& key) const
{
    return colourVariables.contains(key) ? colourVariables[key] : juce::Colours::black;
}

//==================================================================================================
// Settings folder

void PluginModel::testSettingsFolder()
{
    settingsErrorText = {};
    const auto& settingsFolder = LoadSave::settingsDirectory();
    const auto testFile = settingsFolder.getChildFile(writeTestFileName);

    // Always written, so that a stale test file from an earlier start proves nothing. A folder
    // of that name is never replaced: it belongs to the user.
    // Through the checked writer: the framework's own replacement asserts when its temporary file
    // could not be written, which is just what this test expects to happen now and then.
    const bool written = !testFile.isDirectory() && AtomicTextFile::write(testFile, {});
    if (written && testFile.existsAsFile())
        return;

    settingsFolderNotWritable = true;
    settingsErrorText = juce::String("Error: It is not possible to write to the settings directory.\nThis is a severe "
                                     "error that means that the product won't work properly.") +
                        "\n\nSettings directory:\n" + settingsFolder.getFullPathName() + "\n\n" + supportLine;
}

//==================================================================================================
// Pages and page switching

void PluginModel::setCurrentPageNumber(int pageNumber, bool force)
{
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return;

    // A quiet page is a working copy no view shows (the generator's renders): switching to it
    // tells neither the host nor the views.
    const auto* target = pageNumber < pages.size() ? pages[pageNumber] : nullptr;
    const bool announce = target == nullptr || !target->quiet.load();
    if (announce && pageNumber != currentPageNumber.load())
        informHostAboutChanges();
    if (!force && pageNumber == currentPageNumber.load())
        return;
    if (!pageChangeAllowed.load())
        return;

    hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();
    currentPageNumber = pageNumber;
    // The sub-project follows on the message thread: here, or when the timer posts the switch that
    // a page-switch note made on the audio thread.
    if (subProject != nullptr && isMessageThread())
        subProject->setPageNumber(pageNumber, false);
    if (announce)
        postPageChange();
}

void PluginModel::pageSwitchNoteReceived(int pageNumber) noexcept
{
    setCurrentPageNumber(pageNumber, true);
}

bool PluginModel::isMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

void PluginModel::postPageChange()
{
    // Posting takes the message queue's lock and allocates: the audio thread leaves it to the
    // timer.
    if (isMessageThread())
        sendActionMessage(pageChangeMessage);
    else
        pendingPageChanges.fetch_add(1);
}

//==================================================================================================
// Change notices to the host

void PluginModel::informHostAboutChanges()
{
    // The thread first: only the message thread reads the hold.
    if (MessageThread::isCurrentOrAbsent() && restoreHoldingHostNotices != 0)
    {
        ++hostNoticesHeldThisRound;
        return;
    }
    if (auto* page = getCurrentPage(); page != nullptr && page->quiet.load())
        return;

    if (!hostNoticesEnabled.load())
    {
        if (Clock::nowMs() - constructionTime <= hostNoticeQuietPeriodMs)
            return;
        hostNoticesEnabled = true;
    }

    int current = internalChangeNumber.load();
    int next = 0;
    do
    {
        // The host may have set any number; the cycle continues from within its range.
        next = (juce::negativeAwareModulo(current, internalChangeNumberCycle) + 1) % internalChangeNumberCycle;
    } while (!internalChangeNumber.compare_exchange_weak(current, next));

    if (isMessageThread())
        sendActionMessage("internalChangeNumberChange");
    else
        pendingHostNotices.fetch_add(1);
}

void PluginModel::setInternalChangeNumber(int number)
{
    if (internalChangeNumber.exchange(number) != number)
        sendActionMessage("internalChangeNumberChange");
}

//==================================================================================================
// Instance messages

void PluginModel::actionListenerCallback(const juce::String& message)
{
    if (message == SettingsHelper::updateSettingsMessage)
        reloadSharedSettings();
    else if (message == tagBrowserDoubleclickMessage)
        setMainScreenPage(0);
    else if (tagBrowserDataModel != nullptr && message == tagBrowserDataModel->getSelectionMessage())
    {
        // A preset that cannot be loaded shows its alert; the page view scrolls up all the same.
        loadPageFromFilename(getCurrentPage(), tagBrowserDataModel->getSelectedFile());
        sendActionMessage(scrollSequencerPageToTopMessage);
    }
}

void PluginModel::reloadSharedSettings()
{
    if (lookAndFeel != nullptr)
        lookAndFeel->setThemeFromSettings();
    tellThemePictureNotice();
    loadSave->loadSettings();
    if (editor != nullptr)
        editor->repaint();
}

//==================================================================================================
// The page engine

const juce::MidiBuffer& PluginModel::processBlock(int numSamples, juce::MidiBuffer& input,
                                                  juce::AudioBuffer<float>* audio, PluginModel* patchPluginModel,
                                                  const juce::Array<ChordChangeInfo>*)
{
    return pageEngine.processBlock(numSamples, input, audio, patchPluginModel);
}

void PluginModel::calculateTickAdder(bool followHost)
{
    pageEngine.calculateTickAdder(followHost);
}

void PluginModel::hostStopsPlaying()
{
    pageEngine.hostStopsPlaying();
}

void PluginModel::timerCallback()
{
    if (const int n = pendingPageChanges.exchange(0); n > 0)
    {
        if (subProject != nullptr)
            subProject->setPageNumber(currentPageNumber.load(), false);
        for (int i = 0; i < n; ++i)
            sendActionMessage(pageChangeMessage);
    }
    if (pendingHostNotices.exchange(0) > 0)
        sendActionMessage("internalChangeNumberChange");
    showActivityLights();
    tellFoldersListedInPart();
    pageEngine.watchdog();
    // A state restored on a host's thread is taken here, and the state is published again when
    // something in it changed; saves on any thread read what is published.
    refreshPublishedHostState();
    // The edits of the last interval reach the live engine. A generator's render edits the pages
    // on its own thread (and publishes them there): only while none runs are they read here.
    auto* generator = GeneratorModel::of(*this);
    if (generator == nullptr)
    {
        pageEngine.publishPageSnapshots();
    }
    else if (generator->renderLock.try_lock())
    {
        pageEngine.publishPageSnapshots();
        generator->renderLock.unlock();
    }
}

void PluginModel::showActivityLights()
{
    const auto* published = pageEngine.activityLights.takeNewest();
    if (published == nullptr)
        return;
    std::vector<StepData*> lit(published->steps.begin(), published->steps.begin() + published->size);
    std::sort(lit.begin(), lit.end());

    // A step lit by two sequencers counts twice: the differences are taken as multisets.
    std::vector<StepData*> switchedOff, switchedOn;
    std::set_difference(litStepsShown.begin(), litStepsShown.end(), lit.begin(), lit.end(),
                        std::back_inserter(switchedOff));
    std::set_difference(lit.begin(), lit.end(), litStepsShown.begin(), litStepsShown.end(),
                        std::back_inserter(switchedOn));
    for (auto* step : switchedOff)
        step->setActivityLight(0);
    for (auto* step : switchedOn)
        step->setActivityLight(1);
    litStepsShown = std::move(lit);
}

void PluginModel::addInputNoteIfNeeded(int note, Sequencer*, juce::uint8 velocity)
{
    pageEngine.addInputNoteIfNeeded(note, velocity);
}

void PluginModel::addSequencer(Sequencer* sequencer)
{
    pageEngine.addSequencer(sequencer);
}

void PluginModel::removeNoteFromPlayingNotes(int channel, int note)
{
    pageEngine.removeNoteFromPlayingNotes(channel, note);
}

void PluginModel::hardStopAllSequencersAndReuseInputNotesToStartNewSequencers()
{
    pageEngine.hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();
}

void PluginModel::removeAllInputNotesFromRunningSequencers(bool clearHeldNotes)
{
    pageEngine.removeAllInputNotesFromRunningSequencers(clearHeldNotes);
}

void PluginModel::restartInputNotes()
{
    pageEngine.restartInputNotes();
}

void PluginModel::restartInputNotesOfPage(int pageNumber)
{
    pageEngine.restartInputNotesOfPage(pageNumber);
}

void PluginModel::resetTickClock()
{
    pageEngine.resetTickClock();
}

void PluginModel::cleanUpPreviousNotesInTransformers()
{
    pageEngine.cleanUpPreviousNotesInTransformers();
}
