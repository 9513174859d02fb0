/*
 * Implements the step pattern: reading and writing its pattern string, growing and shortening its
 * steps, its setters, copying from another pattern and the special chord-change step. A setter
 * stores a changed value, bumps the page's content generation through changed(), may restart the
 * running input notes and sends its message unless quiet. Steps made before the pattern has a page
 * hold null counters until setPage wires them to the page. Steps appended later are wired as they
 * are made. init, doReset and copyFrom reuse the setters, so their messages follow the same rules.
 */
#include "core/PatternModel.h"

#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/StringTools.h"

namespace
{
    /** Removes every occurrence of `flag`, ignoring case; true when there was one. */
    bool takeFlag(juce::String& text, const char* flag)
    {
        // Every flag holds "_", which no step token does: a text without one is passed quickly.
        jassert(juce::String(flag).containsChar('_'));
        if (!text.containsChar('_') || !text.containsIgnoreCase(flag))
            return false;
        // In one pass: a pattern text from a file may hold the flag any number of times.
        text = StringTools::replace(text, flag, {}, true);
        return true;
    }

    /** `sendUnlessQuiet` for a fixed message, which is made a string only when it is sent: the
        patterns of quiet pages (renders, bulk loads) change by the thousand. */
    void sendLiteralUnlessQuiet(PatternModel& pattern, const char* message)
    {
        if (!pattern.isQuiet())
            pattern.sendActionMessage(message);
    }
}

PatternModel::PatternModel(const juce::String& patternString, ModelContext* owner) : model(owner)
{
    steps.ensureStorageAllocated(maxLength);
    // These four steps are made while page is still null, so setPage must attach them later.
    extendStepDataMemoryIfNeeded(minStepStorage);
    setFromPatternString(patternString);
    // From here on the transformer's messages reach actionListenerCallback and are re-sent as the
    // pattern's own.
    inputTransformer.addActionListener(this);
}

PatternModel::~PatternModel()
{
    steps.clear(true);
    inputTransformer.removeActionListener(this);
}

bool PatternModel::isQuiet() const noexcept
{
    // A pattern without a page is never quiet and so always sends its messages.
    return page != nullptr && page->quiet.load(std::memory_order_relaxed);
}

void PatternModel::sendUnlessQuiet(const juce::String& message)
{
    if (!isQuiet())
        sendActionMessage(message);
}

void PatternModel::changed() noexcept
{
    if (page != nullptr)
        page->contentChanged();
}

void PatternModel::settingsChanged() noexcept
{
    if (page != nullptr)
        page->settingsGeneration.fetch_add(1, std::memory_order_relaxed);
}

void PatternModel::setPage(PageModel* newPage) noexcept
{
    page = newPage;
    // Rewires the transformer and every step already stored to the new page's quiet flag and
    // counters. A null page leaves them all with null pointers.
    inputTransformer.setQuietFlag(quietFlag());
    inputTransformer.setChangeCounter(page != nullptr ? &page->settingsGeneration : nullptr);
    for (auto* step : steps)
        attachStep(*step);
}

const std::atomic<bool>* PatternModel::quietFlag() const noexcept
{
    return page != nullptr ? &page->quiet : nullptr;
}

void PatternModel::attachStep(StepData& step) noexcept
{
    step.setChangeCounter(stepChangeCounter());
    step.setQuietFlag(quietFlag());
}

std::atomic<unsigned>* PatternModel::stepChangeCounter() const noexcept
{
    return page != nullptr ? &page->contentGeneration : nullptr;
}

void PatternModel::restartInputNotes()
{
    // Nothing restarts while quiet, without a model or page, or when the engine does not play this
    // page.
    if (model != nullptr && !isQuiet() && page != nullptr && page->isPlayedByEngine())
        model->restartInputNotesOfPage(page->index);
}

void PatternModel::setFromPatternString(const juce::String& patternString)
{
    juce::String text = patternString;

    // Full chord is tested first, so when both mode flags are present it wins. A string without
    // flags leaves mode, input source and note length as they were.
    if (takeFlag(text, "MODE_FULL_CHORD"))
        setMode(modeFullChord);
    else if (takeFlag(text, "MODE_INPUT"))
        setMode(modeInput);
    if (takeFlag(text, "SET_AS_CHILD"))
        setInputSource(-1);
    if (takeFlag(text, "LENGTH_THIRTYSECOND"))
        setNoteLength(thirtySecondNoteLength);

    juce::StringArray tokens;
    tokens.addTokens(text.trim(), "|", "");

    // The length follows the token count, bounded by setLength to 1..512, which also grows the
    // storage before the tokens are read.
    setLength(tokens.size());
    // Tokens beyond the stored steps are ignored: 600 tokens give length 512, and only the first
    // 512 are read.
    const int readable = juce::jmin(tokens.size(), steps.size());
    for (int i = 0; i < readable; ++i)
        steps.getUnchecked(i)->setFromString(tokens[i]);
}

juce::String PatternModel::getPatternString() const
{
    juce::String text;
    for (int i = 0; i < length && i < steps.size(); ++i)
    {
        if (i > 0)
            text << "|";
        text << steps.getUnchecked(i)->getString();
    }
    return text;
}

void PatternModel::extendStepDataMemoryIfNeeded(int numberOfSteps)
{
    numberOfSteps = juce::jmin(numberOfSteps, maxLength);
    while (steps.size() < numberOfSteps)
    {
        attachStep(*steps.add(new StepData("-", steps.size())));
    }
}

void PatternModel::setLength(int newLength)
{
    newLength = juce::jlimit(1, maxLength, newLength);
    if (newLength == length)
        return;

    const int oldLength = length;
    if (newLength < oldLength)
    {
        // Dropped steps are emptied and lose their extra data, which init relies on. Their storage
        // stays for a later growth.
        for (int i = oldLength - 1; i >= newLength; --i)
        {
            if (auto* step = steps[i])
            {
                step->setEmpty();
                step->clearExtraData();
            }
        }
    }
    else
    {
        extendStepDataMemoryIfNeeded(newLength);
        // Repeats the old steps when the new length is a multiple. Going from 4 to 12 fills steps
        // 4..11 from i % 4. A length of 1 never repeats, and going from 4 to 6 leaves steps 4 and
        // 5 as stored.
        if (oldLength != 1 && newLength % oldLength == 0)
            for (int i = oldLength; i < newLength; ++i)
                steps.getUnchecked(i)->copyNoteFieldsFrom(*steps.getUnchecked(i % oldLength));
    }

    length = newLength;
    changed();
    sendLiteralUnlessQuiet(*this, "lengthChange");

    if (displayStepOffset >= length)
    {
        // Moves the editor to the last page that still shows a step: length 20 with offset 32
        // gives 19 / 16 * 16 = 16.
        displayStepOffset = (length - 1) / displayPageSteps * displayPageSteps;
        sendLiteralUnlessQuiet(*this, "displayStepOffsetChange");
    }
}

StepData* PatternModel::getStepDataForStep(int step, bool copy)
{
    // The index wraps by the length, so step 5 of a 4-step pattern is step 1. A negative step
    // gives a negative position and returns null.
    const int position = step % length;
    if (position < 0 || position >= steps.size())
        return nullptr;
    auto* data = steps.getUnchecked(position);
    if (copy && data->isNote)
        specialChordChangeStep.copyNoteFieldsFrom(*data);
    return data;
}

StepData* PatternModel::getStepDataForSpecialChordChanges()
{
    // The first level whose code is not chordChangeNone wins: the pattern, then the page, then the
    // model.
    int code = inputTransformer.getChordChangeValue();
    if (code == InputTransformer::chordChangeNone && page != nullptr)
        code = page->inputTransformer.getChordChangeValue();
    if (code == InputTransformer::chordChangeNone && model != nullptr)
        code = model->getInstanceChordChangeValue();

    switch (code)
    {
        case InputTransformer::chordChangeStopAllNotes:
            specialChordChangeStep.clearExtraData();
            specialChordChangeStep.setStop();
            break;
        case InputTransformer::chordChangeTriggerZero:
            specialChordChangeStep.clearExtraData();
            specialChordChangeStep.setNote();
            break;
        case InputTransformer::chordChangeStopNonChordNotes:
            specialChordChangeStep.clearExtraData();
            specialChordChangeStep.setStopNonChordNotes();
            break;
        // Any other code leaves the special step as it was, including note fields copied by
        // getStepDataForStep.
        default: break;
    }
    return &specialChordChangeStep;
}

void PatternModel::init(bool stepsOnly, bool withChannel)
{
    // The steps beyond the length are empty already (every shortening empties what it drops), so
    // only those that play are emptied: a pattern once made long keeps its storage, and a page
    // load resets every pattern.
    for (int i = 0; i < juce::jmin(length, steps.size()); ++i)
        steps.getUnchecked(i)->setEmpty();
    // The special step goes back to a plain note before the default pattern is read.
    specialChordChangeStep.setNote();
    setFromPatternString(defaultPatternString);
    setDisplayStepOffset(0);

    if (stepsOnly)
        return;

    setWeight(10);
    // setActive with touch false never clears the mark, so it is cleared explicitly at the end.
    setActive(0, false);
    setStartHere(0);
    setInputSource(0);
    setRepeat(0);
    setOctShift(0);
    // The gate has no setter. It is reset by hand and counted in the settings generation, not the
    // content generation.
    if (gate != 1.0)
    {
        gate = 1.0;
        settingsChanged();
        sendLiteralUnlessQuiet(*this, "gateChange");
    }
    setMode(modeInput);
    setNoteLength(24);
    inputTransformer.reset();
    if (withChannel)
        setChannel(1);
    hasBeenTouched = 0;
}

void PatternModel::doReset()
{
    // init(false, ...) has just made the pattern inactive. The block below then activates and
    // touches it directly, with the same bump, restart and message that setActive gives.
    init(false, true);
    if (active == 0)
    {
        hasBeenTouched = 1;
        active = 1;
        changed();
        restartInputNotes();
        sendLiteralUnlessQuiet(*this, "activeChange");
    }
    sendLiteralUnlessQuiet(*this, "doReset");
}

void PatternModel::actionListenerCallback(const juce::String& message)
{
    sendUnlessQuiet(message);
}

void PatternModel::setDisplayStepOffset(int offset)
{
    // Example: 500 is clamped to 496 = 31 * 16 and taken, while 20 is refused and the offset keeps
    // its value.
    offset = juce::jlimit(0, maxLength - displayPageSteps, offset);
    if (offset % displayPageSteps != 0 || offset == displayStepOffset)
        return;
    displayStepOffset = offset;
    sendLiteralUnlessQuiet(*this, "displayStepOffsetChange");
}

void PatternModel::setWeight(int newWeight)
{
    newWeight = juce::jmax(minWeight, newWeight);
    if (newWeight == weight)
        return;
    weight = newWeight;
    changed();
    sendLiteralUnlessQuiet(*this, "weightChange");
}

void PatternModel::setActive(int value, bool touch)
{
    if (value == active)
        return;
    if (touch)
        hasBeenTouched = 1;
    active = value;
    changed();
    restartInputNotes();
    sendLiteralUnlessQuiet(*this, "activeChange");
}

void PatternModel::setStartHere(int value)
{
    if (value == startHere)
        return;
    startHere = value;
    changed();
    sendLiteralUnlessQuiet(*this, "startHereChange");
}

void PatternModel::setInputSource(int source)
{
    if (source == inputSource)
        return;
    inputSource = source;
    changed();
    restartInputNotes();
    sendLiteralUnlessQuiet(*this, "inputSourceChange");
}

void PatternModel::setRepeat(int value)
{
    if (value == repeat)
        return;
    repeat = value;
    changed();
    sendLiteralUnlessQuiet(*this, "repeatChange");
}

void PatternModel::setOctShift(int shift)
{
    shift = juce::jlimit(-maxOctShift, maxOctShift, shift);
    if (shift == octShift)
        return;
    octShift = shift;
    changed();
    sendLiteralUnlessQuiet(*this, "octShiftChange");
}

void PatternModel::setMode(int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    changed();
    sendLiteralUnlessQuiet(*this, "modeChange");
}

void PatternModel::setNoteLength(int ticks)
{
    ticks = juce::jlimit(minNoteLength, maxNoteLength, ticks);
    if (ticks == noteLength)
        return;
    noteLength = ticks;
    changed();
    sendLiteralUnlessQuiet(*this, "noteLengthChange");
}

void PatternModel::setChannel(int newChannel)
{
    newChannel = juce::jlimit(minChannel, maxChannel, newChannel);
    if (newChannel == channel)
        return;
    // The restart is requested while the old channel is still stored.
    restartInputNotes();
    channel = newChannel;
    changed();
    sendLiteralUnlessQuiet(*this, "inputSourceChange");
}

void PatternModel::copyFrom(const PatternModel& origin)
{
    // This return is needed because init would otherwise wipe the origin before reading it.
    if (&origin == this)
        return;

    init(false, true);
    // An origin neither active nor touched leaves this pattern reset, with length 4 from the
    // default pattern string.
    if (origin.active != 1 && origin.hasBeenTouched != 1)
        return;

    // setActive marks the pattern touched, and the next line replaces that mark with the origin's.
    setActive(origin.active, true);
    hasBeenTouched = origin.hasBeenTouched;
    setWeight(origin.weight);
    setStartHere(origin.startHere);
    setInputSource(origin.inputSource);
    setRepeat(origin.repeat);
    inputTransformer.setValuesFromString(origin.inputTransformer.getDataString());
    setOctShift(origin.octShift);
    if (origin.gate != gate)
    {
        gate = origin.gate;
        sendLiteralUnlessQuiet(*this, "gateChange");
    }
    setMode(origin.mode);
    setNoteLength(origin.noteLength);
    setChannel(origin.channel);
    // setLength also grows the storage, so `to` exists for every position below origin.length.
    setLength(origin.length);

    for (int position = 0; position < origin.length; ++position)
    {
        const auto* from = origin.steps[position];
        auto* to = steps[position];
        if (from == nullptr || to == nullptr)
            continue;
        // Both stop kinds become a plain stop. Extra data is copied for every kind, and note
        // values only for notes.
        if (from->isNote)
            to->setNote();
        else if (from->isStop || from->isStopNonChordNotes)
            to->setStop();
        else
            to->setEmpty();
        to->setExtraDataValuesFromString(from->getExtraDataString());
        if (!from->isNote)
            continue;
        to->setNoteValue(from->noteValue);
        to->setOctaveShift(from->octaveShift);
        to->setStrum(from->strum);
        to->setVelocityD(from->velocity);
    }
}
