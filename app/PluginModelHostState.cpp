// The plug-in model's state in the host's project: published for saves on any thread, restored
// on the message thread.

#include "app/PluginModel.h"

#include "core/MessageThread.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"

#include <utility>

bool PluginModel::acceptsHostState(const juce::XmlElement& state) const
{
    if (GeneratorModel::of(*this) != nullptr)
        return state.getTagName().equalsIgnoreCase(GeneratorModel::xmlTag);
    return loadSave != nullptr && state.getTagName().equalsIgnoreCase(LoadSave::projectNameText);
}

bool PluginModel::HostStateSignature::operator==(const HostStateSignature& other) const noexcept
{
    return pages == other.pages && pageNames == other.pageNames && currentPage == other.currentPage &&
           internalChange == other.internalChange && soundNumber == other.soundNumber && soundName == other.soundName &&
           snapshot == other.snapshot && generatorSettings == other.generatorSettings &&
           progression == other.progression && generatorTempo == other.generatorTempo;
}

PluginModel::HostStateSignature PluginModel::hostStateSignature() const
{
    HostStateSignature signature;
    if (auto* generator = GeneratorModel::of(*this))
    {
        signature.generatorSettings = generator->stateGeneration.load(std::memory_order_relaxed);
        signature.progression = generator->chordProgressionModel.stateGeneration.load(std::memory_order_relaxed);
        // The progression texts carry the tempo.
        signature.generatorTempo = generator->bpm;
        return signature;
    }
    if (loadSave == nullptr)
        return signature;
    for (int pageNumber = 0; pageNumber < numberOfPages && pageNumber < pages.size(); ++pageNumber)
    {
        const auto* page = pages.getUnchecked(pageNumber);
        signature.pages[(size_t) pageNumber] =
            page->getStateGeneration() + (subProject != nullptr ? subProject->getPageXmlGeneration(pageNumber) : 0u);
        signature.pageNames[(size_t) pageNumber] = page->nameAndTagsGeneration.load(std::memory_order_relaxed);
    }
    signature.currentPage = currentPageNumber.load();
    signature.internalChange = internalChangeNumber.load();
    if (loadSave->previewSound != nullptr)
    {
        signature.soundNumber = loadSave->previewSound->getSoundNumber();
        signature.soundName = loadSave->previewSound->getSoundName();
    }
    signature.snapshot = loadSave->getStateSnapshotGeneration();
    return signature;
}

std::shared_ptr<const PublishedHostState> PluginModel::stateFromModels()
{
    auto& built = builtHostState;
    const auto now = hostStateSignature();
    if (built.built && now == built.signature)
        return built.state;

    const auto& before = built.signature;
    const bool all = !built.built;
    if (auto* generator = GeneratorModel::of(*this))
    {
        if (all || now.generatorSettings != before.generatorSettings)
            built.general = generator->getGeneralXml();
        if (all || now.progression != before.progression || now.generatorTempo != before.generatorTempo)
            built.progression = generator->chordProgressionModel.getXmlFromModel();
        built.state = std::make_shared<PublishedHostState>(
            GeneratorModel::xmlTag, std::vector<PublishedHostState::Part>{built.general, built.progression});
    }
    else if (loadSave != nullptr)
    {
        if (all || now.currentPage != before.currentPage || now.internalChange != before.internalChange ||
            now.soundNumber != before.soundNumber || now.soundName != before.soundName)
            built.general = loadSave->getGeneralXml();
        std::vector<PublishedHostState::Part> parts{built.general};
        for (int pageNumber = 0; pageNumber < numberOfPages && pageNumber < pages.size(); ++pageNumber)
        {
            const auto index = (size_t) pageNumber;
            auto& page = built.pages[index];
            auto* model = pages.getUnchecked(pageNumber);
            // A save names the page: its attributes are built again, its patterns stay shared.
            const bool childrenChanged = all || page.element == nullptr || now.pages[index] != before.pages[index];
            if (childrenChanged || now.pageNames[index] != before.pageNames[index])
                page.element = loadSave->getXmlForPageAttributes(model, pageNumber, true);
            if (childrenChanged)
            {
                page.children.clear();
                for (auto& child : loadSave->getXmlForPageChildren(model, pageNumber))
                    page.children.emplace_back(std::move(child));
            }
            parts.push_back(page);
        }
        // While the sub-project's pattern editor is open, hosts store the state from before it
        // opened; the parts above stay ready for when it closes.
        if (auto snapshot = loadSave->getStateSnapshot())
            built.state = std::make_shared<PublishedHostState>(std::move(snapshot));
        else
            built.state = std::make_shared<PublishedHostState>(loadSave->projectName, std::move(parts));
    }
    else
    {
        built.state = nullptr;
    }
    built.signature = now;
    built.built = true;
    return built.state;
}

std::shared_ptr<const PublishedHostState> PluginModel::publishHostState()
{
    // An export writes the renders of the settings it began with, which a restore would replace
    // under it: a state handed over meanwhile stays published and is taken once the export ends.
    if (const auto* generator = GeneratorModel::of(*this); generator != nullptr && generator->isExporting())
        return getPublishedHostState();

    std::shared_ptr<const juce::XmlElement> handedOver;
    juce::uint64 handOversBefore = 0;
    {
        const std::lock_guard<std::mutex> lock(hostStateLock);
        handedOver = std::move(pendingHostState);
        pendingHostState = nullptr;
        handOversBefore = hostStateHandOvers;
    }
    auto current = stateFromModels();
    // A state the models hold already is not taken again: taking one reloads every page, which
    // ends the sequences of the notes held while the transport plays. Hosts restore what they
    // saved a moment before: JUCE's LV2 host whenever it prepares to play (it re-creates the
    // plug-in and restores it on its own thread, so the state is taken here some blocks later).
    // The state published from the models is current here, so it is what the models hold.
    if (handedOver != nullptr && (current == nullptr || !current->isEquivalentTo(*handedOver)))
    {
        applyHostState(*handedOver);
        current = stateFromModels();
    }

    // The state replaced is freed once the lock is let go: a host's save on another thread does
    // not wait for that.
    std::shared_ptr<const PublishedHostState> replaced;
    const std::lock_guard<std::mutex> lock(hostStateLock);
    // A state handed over meanwhile is newer than the models: it stays published until the
    // message thread takes it.
    if (hostStateHandOvers == handOversBefore)
        replaced = std::exchange(publishedHostState, current);
    return publishedHostState;
}

std::shared_ptr<const PublishedHostState> PluginModel::getPublishedHostState() const
{
    const std::lock_guard<std::mutex> lock(hostStateLock);
    return publishedHostState;
}

bool PluginModel::hasPendingHostState() const
{
    const std::lock_guard<std::mutex> lock(hostStateLock);
    return pendingHostState != nullptr;
}

bool PluginModel::restoreHostState(std::unique_ptr<juce::XmlElement> state)
{
    if (state == nullptr || !acceptsHostState(*state))
        return false;

    const PublishedHostState::Element handedOver(std::move(state));
    auto published = std::make_shared<const PublishedHostState>(handedOver);
    {
        const std::lock_guard<std::mutex> lock(hostStateLock);
        ++hostStateHandOvers;
        // What this replaces is freed once the lock is let go.
        std::swap(publishedHostState, published);
        pendingHostState = handedOver;
    }
    if (MessageThread::isCurrentOrAbsent())
        publishHostState();
    return true;
}

void PluginModel::applyHostState(const juce::XmlElement& state)
{
    // The host gets back what it saved: the pages' loads and the page switch of the restore,
    // and the messages they send, would each count as a user's change and advance the change
    // number past the restored one. Only the message thread's notices are held; the audio
    // thread's page switches still count.
    // What was opened on the state before (a menu, a chooser, a question, an edit view) answers
    // into nothing from here on: the restore wins.
    stateGeneration.advance();
    const auto restore = holdHostNoticesWhileRestoring();
    const juce::ScopeGuard release{[this, restore] { releaseHostNoticesAfterRestoreMessages(restore, 1); }};
    endStateCopiesForHostRestore();
    // The generator model reads its own element and ignores any other.
    if (auto* generator = GeneratorModel::of(*this))
    {
        generator->setModelFromXml(&state);
        return;
    }
    if (loadSave == nullptr)
        return;
    loadSave->setStateFromXml(state);
    // Every page's "subProject" element went to the sub-project with its page.
    if (subProject != nullptr)
    {
        subProject->pointHeaderAtCurrentPage();
        subProject->calculateGenerateButtonActiveState();
    }
    pageEngine.publishPageSnapshots();
}

void PluginModel::endStateCopiesForHostRestore()
{
    stateCopyViews.call([](StateCopyView& view) { view.endForHostRestore(); });
    // The page the pattern editor would put back and the state it froze for the host's saves
    // belong to the state replaced; so does the pattern the converter writes into.
    releaseHeldPage(false);
    if (midiConverterModel != nullptr)
        midiConverterModel->setTargetPattern(nullptr, {});
}

std::uint64_t PluginModel::holdHostNoticesWhileRestoring()
{
    restoreHoldingHostNotices = stateGeneration.current();
    return restoreHoldingHostNotices;
}

void PluginModel::releaseHostNoticesAfterRestoreMessages(std::uint64_t restore, int round)
{
    if (restoreHoldingHostNotices != restore)
        return; // a later restore holds them until its own messages are delivered
    const bool anotherRound = round == 1 || (hostNoticesHeldThisRound > 0 && round <= maxRestoreMessageRounds);
    hostNoticesHeldThisRound = 0;
    const auto next = [model = juce::WeakReference<PluginModel>(this), restore, round]
    {
        if (auto* alive = model.get())
            alive->releaseHostNoticesAfterRestoreMessages(restore, round + 1);
    };
    // Not posted (no message loop, or it quits): nothing the restore sent arrives any more.
    if (!anotherRound || !juce::MessageManager::callAsync(next))
        restoreHoldingHostNotices = 0;
}

void PluginModel::refreshPublishedHostState()
{
    if (hasPendingHostState())
    {
        publishHostState();
        return;
    }
    // While the sub-project's view waits to generate a changed parameter's page, what is published
    // stays the state from before the change (the old parameters with the page they made): the
    // change is published once its page is generated, as the view does it, a moment later.
    if (builtHostState.built && hostStateSignature() == builtHostState.signature)
        return;
    if (loadSave != nullptr && loadSave->subProjectXml != nullptr && loadSave->subProjectXml->hasPendingChange())
        return;
    publishHostState();
}

std::shared_ptr<const PublishedHostState> PluginModel::publishHostStateForHost()
{
    // A host that saves on the message thread gets the state as the instance shows it an instant
    // later: a changed parameter's page is generated first, so that a reopen shows that page and
    // does not generate one the saving instance never showed.
    if (loadSave != nullptr && loadSave->subProjectXml != nullptr && !hasPendingHostState())
        loadSave->subProjectXml->generatePendingChange();
    return publishHostState();
}
