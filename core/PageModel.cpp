/*
 * Implements one page on top of its ModelContext, which owns the page's patterns and receives its
 * engine and host notices. The constructor registers the patterns and hands the input transformer
 * the page's quiet flag and settings counter. Each setter returns early on an unchanged value,
 * then stores it and moves `contentGeneration` (and with it the context's instance-wide counter).
 * It touches the running engine only for a page the engine plays, and finally calls `announce`,
 * which is skipped while quiet. The pattern queries walk `patternIDs` through the context's
 * registry and skip ids it no longer knows.
 */
#include "core/PageModel.h"

#include "core/ModelContext.h"
#include "core/PatternModel.h"

#include <cmath>

PageModel::PageModel(ModelContext* owner, int pageIndex) : index(pageIndex), model(owner)
{
    // The constructor dereferences `model` right away to register patterns.
    jassert(model != nullptr);
    patternIDs.ensureStorageAllocated(patternsPerPage);
    for (int i = 0; i < patternsPerPage; ++i)
    {
        // A full registry yields null: the pattern is skipped, so the page may end up with fewer
        // than 30 ids.
        if (auto* pattern = model->createNewPatternModelAndAddItToTheMap(PatternModel::defaultPatternString))
        {
            pattern->setPage(this);
            patternIDs.add(pattern->id);
            ownPatternIds[(size_t) numberOfOwnPatterns++] = pattern->id;
        }
    }
    // The transformer shares the page's quiet flag and settings counter, and its messages come
    // back through actionListenerCallback.
    inputTransformer.setQuietFlag(&quiet);
    inputTransformer.setChangeCounter(&settingsGeneration);
    inputTransformer.addActionListener(this);
    scaleModel.setChangeCounter(&settingsGeneration);
}

PageModel::~PageModel()
{
    inputTransformer.removeActionListener(this);
}

void PageModel::announce(const juce::String& message)
{
    // The value stays stored; only the notice and the message are dropped.
    if (quiet.load(std::memory_order_relaxed))
        return;
    model->informHostAboutChanges();
    sendActionMessage(message);
}

void PageModel::contentChanged() noexcept
{
    // Both counters move, so a reader of the page or of the whole instance sees the change.
    contentGeneration.fetch_add(1, std::memory_order_relaxed);
    model->pageContentChanged();
}

bool PageModel::isPlayedByEngine() const noexcept
{
    // The scratch page (42), the clipboard (1234) and the patch page (424242) fall outside 0 to
    // 11, so this returns false for them.
    return index >= 0 && index < numberOfPlayedPages;
}

void PageModel::restartInputNotes()
{
    if (isPlayedByEngine())
        model->restartInputNotesOfPage(index);
}

void PageModel::init(bool withPageSettings, bool withChannels)
{
    // This runs first and unconditionally, so the generation moves even when every setter below
    // finds its value unchanged.
    contentChanged();
    if (withPageSettings)
    {
        setSwing(defaultSwing);
        setSwingType(defaultSwingType);
        setOctaveShift(0);
        setPresetName({});
        setDeterministicFactor(defaultDeterministicFactor);
        scaleModel.init();
        setTags({});
    }

    setArpType(0);
    inputTransformer.reset();
    for (auto* pattern : getPatternModels())
        pattern->init(false, withChannels);
}

juce::Array<PatternModel*> PageModel::getPatternModels() const
{
    juce::Array<PatternModel*> patterns;
    patterns.ensureStorageAllocated(patternIDs.size());
    for (int id : patternIDs)
        if (auto* pattern = model->getPatternModelForId(id))
            patterns.add(pattern);
    return patterns;
}

juce::Array<int> PageModel::getActiveToplevelPatternIDs(bool onlyStartHere) const
{
    juce::Array<int> ids;
    for (int id : patternIDs)
    {
        auto* pattern = model->getPatternModelForId(id);
        // Only `active == 1` counts; an input source of -1 marks a child, which is no top-level
        // pattern.
        if (pattern == nullptr || pattern->active != 1 || pattern->inputSource < 0)
            continue;
        if (onlyStartHere && pattern->startHere == 0)
            continue;
        ids.add(id);
    }
    return ids;
}

// Example: active patterns top, child, top, child at positions 0 to 3. Group 1 gives 3. Group 0
// stops at position 2 and gives 1.
int PageModel::getLastPositionOfToplevelPattern(int group) const
{
    if (group < 0)
        return -1;

    int toplevelSeen = 0;
    int last = -1;
    bool inGroup = false;
    for (int position = 0; position < patternIDs.size(); ++position)
    {
        auto* pattern = model->getPatternModelForId(patternIDs.getUnchecked(position));
        if (pattern == nullptr || pattern->active != 1)
            continue;
        if (pattern->inputSource >= 0)
        {
            // The next active top-level pattern closes the current group, so its last member is
            // already known.
            if (inGroup)
                return last;
            inGroup = toplevelSeen == group;
            ++toplevelSeen;
            if (inGroup)
                last = position;
        }
        else if (inGroup)
        {
            last = position;
        }
    }
    // Returns -1 when fewer top-level patterns exist than `group + 1`. Inactive patterns never end
    // a group nor count as its last.
    return inGroup ? last : -1;
}

void PageModel::sendNewMessageToAllPatterns(const juce::String& message)
{
    for (auto* pattern : getPatternModels())
        if (!pattern->isQuiet())
            pattern->sendActionMessage(message);
}

void PageModel::actionListenerCallback(const juce::String& message)
{
    announce(message);
}

void PageModel::setPresetName(const juce::String& name)
{
    if (name == presetName)
        return;
    presetName = name;
    // Name and tags have their own counter and leave `contentGeneration` alone, since the engine
    // does not read them.
    nameAndTagsGeneration.fetch_add(1, std::memory_order_relaxed);
    announce("presetNameChange");
}

void PageModel::setTags(const juce::String& newTags)
{
    if (newTags == tags)
        return;
    tags = newTags;
    nameAndTagsGeneration.fetch_add(1, std::memory_order_relaxed);
    announce("tagsChange");
}

void PageModel::setSwing(double newSwing)
{
    // A NaN would pass jlimit's comparisons unchanged, so it is rejected before bounding.
    if (!std::isfinite(newSwing))
        return;
    newSwing = juce::jlimit(minSwing, maxSwing, newSwing);
    // Compared after bounding: 1.3 on a page already at 1.0 is no change.
    if (newSwing == swing)
        return;
    swing = newSwing;
    contentChanged();
    announce("swingChange");
}

void PageModel::setSwingType(int newSwingType)
{
    if (newSwingType == swingType)
        return;
    swingType = newSwingType;
    contentChanged();
    // Only a played page clears the running input notes, and this happens before `announce`, so
    // also while quiet.
    if (isPlayedByEngine())
        model->removeAllInputNotesFromRunningSequencers(true);
    announce("swingTypeChange");
}

void PageModel::setOctaveShift(int shift)
{
    // Example: 12 becomes 10 and -15 becomes -10.
    shift = juce::jlimit(-maxOctaveShift, maxOctaveShift, shift);
    if (shift == octaveShift)
        return;
    octaveShift = shift;
    contentChanged();
    announce("octShiftChange");
}

void PageModel::setDeterministicFactor(int factor)
{
    if (factor == deterministicFactor)
        return;
    deterministicFactor = factor;
    contentChanged();
    announce("deterministicFactorChange");
}

void PageModel::setArpType(int type)
{
    if (type == arpType)
        return;
    arpType = type;
    contentChanged();
    restartInputNotes();
    announce("arpTypeChange");
}

void PageModel::setPatternTriggerType(int type)
{
    if (type == patternTriggerType)
        return;
    patternTriggerType = type;
    contentChanged();
    restartInputNotes();
    // Only a switch to chords-sequence on a played page resets the tick clock.
    if (type == triggerChordsSequence && isPlayedByEngine())
        model->resetTickClock();
    announce("patternTriggerTypeChange");
}
