#include "persistence/LoadSave.h"

#include "core/PageModel.h"
#include "persistence/LoadSaveHost.h"

#include <array>

namespace
{
    /** Where the failures of the loads on this thread go while a caller collects them for itself;
        null: into `lastErrorMessage`.
    */
    thread_local juce::String* capturedErrorOfThisThread = nullptr;

    /** The state's last "general" element, the one a restore takes (each sets everything it
        stands for, so the last wins), or null. */
    const juce::XmlElement* lastGeneralOf(const juce::XmlElement& state)
    {
        const juce::XmlElement* last = nullptr;
        for (auto* child : state.getChildIterator())
            if (child->getTagName().equalsIgnoreCase("general"))
                last = child;
        return last;
    }

    /** The change number a "general" element sets: 0 when it names none. */
    int changeNumberOf(const juce::XmlElement& general)
    {
        int number = 0;
        LoadSave::readIntAttribute(general, "internalChangeNumber", number);
        return number;
    }
}

LoadSave::ScopedErrorCapture::ScopedErrorCapture(juce::String& destination) : previous(capturedErrorOfThisThread)
{
    capturedErrorOfThisThread = &destination;
}

LoadSave::ScopedErrorCapture::~ScopedErrorCapture()
{
    capturedErrorOfThisThread = previous;
}

void LoadSave::setLastError(const juce::String& reason)
{
    if (capturedErrorOfThisThread != nullptr)
        *capturedErrorOfThisThread = reason;
    else
        lastErrorMessage = reason;
}

LoadSave::LoadSave(LoadSaveHost& owningInstance) : host(owningInstance) {}

LoadSave::~LoadSave() = default;

//==================================================================================================
// Page-engine state

juce::XmlElement LoadSave::getXml() const
{
    {
        const std::lock_guard<std::mutex> lock(snapshotLock);
        if (stateSnapshot != nullptr)
            return *stateSnapshot;
    }

    // A change of the sub-project's parameters is generated a moment after it was made; a state
    // written in between would hold the new values beside the old page, and a restore of it
    // would generate a page the saving instance never showed.
    if (subProjectXml != nullptr)
        subProjectXml->generatePendingChange();
    return buildStateFromModels();
}

juce::XmlElement LoadSave::buildStateFromModels() const
{
    juce::XmlElement state(projectName);
    state.addChildElement(getGeneralXml().release());
    for (int pageNumber = 0; pageNumber < numberOfStatePages; ++pageNumber)
        if (auto* page = host.getPage(pageNumber))
            state.addChildElement(getXmlForPageModel(page, pageNumber, true).release());

    return state;
}

std::unique_ptr<juce::XmlElement> LoadSave::getGeneralXml() const
{
    auto general = std::make_unique<juce::XmlElement>("general");
    general->setAttribute("version", version);
    general->setAttribute("numberOfPages", numberOfStatePages);
    general->setAttribute("currentPageNumber", host.getCurrentPageNumber());
    general->setAttribute("internalChangeNumber", host.getInternalChangeNumber());
    if (previewSound != nullptr)
    {
        general->setAttribute("soundNumber", previewSound->getSoundNumber());
        general->setAttribute("soundName", previewSound->getSoundName());
    }
    return general;
}

bool LoadSave::setStateFromXml(const juce::XmlElement& state)
{
    if (!state.getTagName().equalsIgnoreCase(projectName))
        return false;

    // Each "general" sets everything it stands for and each page load resets its page first, so
    // only the last of each counts: the others are passed over (a page reset costs thousands of
    // steps, a sound switch may load a SoundFont).
    const auto* lastGeneral = lastGeneralOf(state);
    std::array<const juce::XmlElement*, numberOfStatePages> loadedPage{};
    auto pageIndexOf = [](const juce::XmlElement& child)
    {
        int index = -1;
        const bool isPage = child.getTagName().equalsIgnoreCase("page") && readIntAttribute(child, "index", index);
        return isPage && juce::isPositiveAndBelow(index, numberOfStatePages) ? index : -1;
    };
    for (auto* child : state.getChildIterator())
    {
        if (const int index = pageIndexOf(*child); index >= 0)
        {
            // A step's options longer than a step holds are left out of that step (its reader
            // refuses them) rather than the whole page: the rest of the user's page comes back.
            if (juce::String reason; canReadPage(*child, reason, LongStepOptions::dropOptions))
                loadedPage[(size_t) index] = child;
            else
                setLastError(reason);
        }
    }

    for (auto* child : state.getChildIterator())
    {
        if (child == lastGeneral)
        {
            // What the element leaves out reads as 0: the first page, change number 0, the sound
            // off. The model ignores page numbers outside 0 to 11.
            int pageNumber = 0, soundNumber = 0;
            readIntAttribute(*child, "currentPageNumber", pageNumber);
            readIntAttribute(*child, "soundNumber", soundNumber);
            host.setCurrentPageNumber(pageNumber, false);
            host.setInternalChangeNumber(changeNumberOf(*child));
            if (previewSound != nullptr)
                previewSound->setSound(soundNumber, child->getStringAttribute("soundName"));
        }
        else if (const int index = pageIndexOf(*child); index >= 0 && loadedPage[(size_t) index] == child)
        {
            if (auto* page = host.getPage(index))
                readPage(*page, *child, true, true); // canReadPage took it above
        }
    }

    host.repaintEverything();
    return true;
}

bool LoadSave::readRestoredChangeNumber(const juce::XmlElement& state, int& number)
{
    if (!state.getTagName().equalsIgnoreCase(projectNameText))
        return false;
    const auto* lastGeneral = lastGeneralOf(state);
    if (lastGeneral == nullptr)
        return false;
    number = changeNumberOf(*lastGeneral);
    return true;
}

void LoadSave::takeStateSnapshot()
{
    // Built outside the lock from the live models (no snapshot is set while building).
    clearStateSnapshot();
    std::shared_ptr<const juce::XmlElement> snapshot = std::make_unique<juce::XmlElement>(buildStateFromModels());
    const std::lock_guard<std::mutex> lock(snapshotLock);
    stateSnapshot = std::move(snapshot);
    stateSnapshotGeneration.fetch_add(1, std::memory_order_relaxed);
}

void LoadSave::clearStateSnapshot()
{
    std::shared_ptr<const juce::XmlElement> old;
    {
        const std::lock_guard<std::mutex> lock(snapshotLock);
        old = std::move(stateSnapshot);
        stateSnapshot = nullptr;
        if (old != nullptr)
            stateSnapshotGeneration.fetch_add(1, std::memory_order_relaxed);
    }
}

std::shared_ptr<const juce::XmlElement> LoadSave::getStateSnapshot() const
{
    const std::lock_guard<std::mutex> lock(snapshotLock);
    return stateSnapshot;
}

bool LoadSave::hasStateSnapshot() const
{
    const std::lock_guard<std::mutex> lock(snapshotLock);
    return stateSnapshot != nullptr;
}
