#include "core/PluginModel.h"

#include "core/Clock.h"
#include "engine/MidiFileRecorder.h"
#include "engine/Sequencer.h"

//==================================================================================================
// Construction and teardown

PluginModel::PluginModel()
{
    // Built so far: the bases (timer not running) and the instance-wide input transformer.
    // Next in order: the preview synth, its sound choice by flavour, the registration with the
    // settings shared between instances and the settings variables.

    constructionTime = Clock::nowMs();
    lastInputTime = constructionTime - initialInputAgeMs;
    hostPosition.bpm = 0.0;
    hostPosition.timeSigNumerator = 0;
    hostPosition.timeSigDenominator = 0;
    hostPosition.frameRate = {};

    // Next in order: the persistence service, the folder tree, the saved settings and the
    // developer-mode marker.

    clipboardPage = std::make_unique<PageModel>(this, PageModel::clipboardPageIndex);

    // Next in order: the factory-content installer and the preset tag database.

    // The MIDI recorder, then the page engine's working storage, reserved once so that the block
    // processing does not allocate while it runs; the watchdog timer runs for the model's life.
    midiFileRecorder = std::make_unique<MidiFileRecorder>();
    sequencers.ensureStorageAllocated(reservedSequencers);
    tickEvents.ensureStorageAllocated(reservedTickEvents);
    outputBuffer.ensureSize((size_t) reservedOutputBytes);
    startTimer(watchdogIntervalMs);

    pages.ensureStorageAllocated(numberOfPages);
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
        pages.add(new PageModel(this, pageNumber));

    if (auto* firstPattern = getPatternModelForId(pages.getFirst()->patternIDs.getFirst()))
    {
        firstPattern->setActive(1, true);
        firstPattern->setFromPatternString(firstPagePatternString);
    }

    // Next in order: the settings-folder write test, the MIDI converter model, the flavour's
    // sub-project or generator model.

    // The page engine's timing without host transport.
    updateTiming();
}

PluginModel::~PluginModel()
{
    shuttingDown = true;
    stopTimer();

    // First the flavour objects and the MIDI converter model, then the running sequencers.
    sequencers.clear(true);

    while (!pages.isEmpty())
        pages.remove(0);
    patternModels.deleteAllPatterns();

    midiFileRecorder.reset();

    // Then the persistence service, the tag database and the factory-content installer.

    clipboardPage.reset();

    // Last the registration with the settings shared between instances; the remaining members
    // follow by themselves.
}

//==================================================================================================
// Pattern registry

PatternModel* PluginModel::getPatternModelForId(int id) const noexcept
{
    return patternModels.find(id);
}

PatternModel* PluginModel::createNewPatternModelAndAddItToTheMap(const juce::String& patternString)
{
    // Built outside the registration lock: building a pattern allocates and posts messages.
    auto pattern = std::make_unique<PatternModel>(PatternModel::defaultPatternString, this);
    pattern->setFromPatternString(patternString);
    return patternModels.add(std::move(pattern));
}

//==================================================================================================
// Pages and page switching

void PluginModel::setCurrentPageNumber(int pageNumber, bool force)
{
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return;

    if (pageNumber != currentPageNumber.load())
        informHostAboutChanges();
    if (!force && pageNumber == currentPageNumber.load())
        return;
    if (!pageChangeAllowed.load())
        return;

    hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();
    currentPageNumber = pageNumber;
    // A sub-project follows the page here (variant "1").
    sendActionMessage("pageChange");
}

//==================================================================================================
// Change notices to the host

void PluginModel::informHostAboutChanges()
{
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

    sendActionMessage("internalChangeNumberChange");
}

void PluginModel::setInternalChangeNumber(int number)
{
    if (internalChangeNumber.exchange(number) != number)
        sendActionMessage("internalChangeNumberChange");
}

//==================================================================================================
// Instance messages

void PluginModel::actionListenerCallback(const juce::String&)
{
    // Messages shared between instances ("updateSettingsInAllInstances") arrive here; their
    // handling belongs to the shared-settings part of the model.
}
