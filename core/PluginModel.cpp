#include "core/PluginModel.h"

#include "core/Clock.h"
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

    // Next in order: the factory-content installer, the preset tag database and the MIDI recorder.

    pages.ensureStorageAllocated(numberOfPages);
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
        pages.add(new PageModel(this, pageNumber));

    if (auto* firstPattern = getPatternModelForId(pages.getFirst()->patternIDs.getFirst()))
    {
        firstPattern->setActive(1, true);
        firstPattern->setFromPatternString(firstPagePatternString);
    }

    // Next in order: the settings-folder write test, the MIDI converter model, the flavour's
    // sub-project or generator model, and the page engine's timing without host transport.
}

PluginModel::~PluginModel()
{
    shuttingDown = true;

    // First the flavour objects and the MIDI converter model, then the running sequencers.
    sequencers.clear(true);

    while (!pages.isEmpty())
        pages.remove(0);
    patternModels.deleteAllPatterns();

    // Then the MIDI recorder, the persistence service, the tag database and the factory-content
    // installer.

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

//==================================================================================================
// Page engine: the engine fills these in; until then the model runs without sequencers.

void PluginModel::timerCallback() {}

void PluginModel::hardStopAllSequencersAndReuseInputNotesToStartNewSequencers() {}

void PluginModel::removeAllInputNotesFromRunningSequencers(bool) {}

void PluginModel::restartInputNotes() {}

void PluginModel::resetTickClock() {}
