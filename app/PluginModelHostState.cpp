// The plug-in model's state in the host's project: published for saves on any thread, restored
// on the message thread.

#include "app/PluginModel.h"

#include "core/MessageThread.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"

bool PluginModel::acceptsHostState(const juce::XmlElement& state) const
{
    if (GeneratorModel::of(*this) != nullptr)
        return state.getTagName().equalsIgnoreCase(GeneratorModel::xmlTag);
    return loadSave != nullptr && state.getTagName().equalsIgnoreCase(LoadSave::projectNameText);
}

std::unique_ptr<juce::XmlElement> PluginModel::buildHostState() const
{
    if (auto* generator = GeneratorModel::of(*this))
        return generator->getXmlFromModel();
    if (loadSave != nullptr)
        return std::make_unique<juce::XmlElement>(loadSave->getXml());
    return nullptr;
}

std::shared_ptr<const juce::XmlElement> PluginModel::publishHostState()
{
    std::shared_ptr<const juce::XmlElement> handedOver;
    juce::uint64 handOversBefore = 0;
    {
        const std::lock_guard<std::mutex> lock(hostStateLock);
        handedOver = std::move(pendingHostState);
        pendingHostState = nullptr;
        handOversBefore = hostStateHandOvers;
    }
    std::shared_ptr<const juce::XmlElement> built = buildHostState();
    // A state the models hold already is not taken again: taking one reloads every page, which
    // ends the sequences of the notes held while the transport plays. Hosts restore what they
    // saved a moment before: JUCE's LV2 host whenever it prepares to play (it re-creates the
    // plug-in and restores it on its own thread, so the state is taken here some blocks later).
    if (handedOver != nullptr && (built == nullptr || !built->isEquivalentTo(handedOver.get(), false)))
    {
        applyHostState(*handedOver);
        built = buildHostState();
    }
    publishedSignature = {getPagesContentGeneration(), internalChangeNumber.load(), currentPageNumber.load()};
    ticksSinceHostStatePublished = 0;

    const std::lock_guard<std::mutex> lock(hostStateLock);
    // A state handed over meanwhile is newer than the models: it stays published until the
    // message thread takes it.
    if (hostStateHandOvers == handOversBefore)
        publishedHostState = built;
    return publishedHostState;
}

std::shared_ptr<const juce::XmlElement> PluginModel::getPublishedHostState() const
{
    const std::lock_guard<std::mutex> lock(hostStateLock);
    return publishedHostState;
}

bool PluginModel::hasPendingHostState() const
{
    const std::lock_guard<std::mutex> lock(hostStateLock);
    return pendingHostState != nullptr;
}

void PluginModel::restoreHostState(std::unique_ptr<juce::XmlElement> state)
{
    if (state == nullptr || !acceptsHostState(*state))
        return;

    std::shared_ptr<const juce::XmlElement> handedOver(std::move(state));
    {
        const std::lock_guard<std::mutex> lock(hostStateLock);
        ++hostStateHandOvers;
        publishedHostState = handedOver;
        pendingHostState = handedOver;
    }
    if (MessageThread::isCurrentOrAbsent())
        publishHostState();
}

void PluginModel::applyHostState(const juce::XmlElement& state)
{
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

void PluginModel::refreshPublishedHostState()
{
    const HostStateSignature now{getPagesContentGeneration(), internalChangeNumber.load(), currentPageNumber.load()};
    if (++ticksSinceHostStatePublished >= hostStateRefreshTicks || now != publishedSignature || hasPendingHostState())
        publishHostState();
}
