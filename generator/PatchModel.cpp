/*
 * Builds a patch from its script text and feeds its pages to the generator host.
 * setModelFromScript reads the keys and cuts the page sections into records. preparePages later
 * runs each record and loads it into the host's page of the same number, ending on page 0. The
 * flag setters swap atomics and broadcast only on a change, while render results share one mutex
 * with a serial counter, so readers get a matching file and number. Tags grow only while
 * tagsAreEditable holds.
 */
#include "generator/PatchModel.h"

#include "core/PageModel.h"
#include "core/StringTools.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorModel.h"
#include "generator/PageScriptInterpreter.h"
#include "generator/PageScriptScratchPage.h"
#include "generator/PageScriptValues.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/LoadSave.h"

PatchModel::PatchModel(PluginModel* owningPluginModel, GeneratorModel* owningGeneratorModel)
    : pluginModel(owningPluginModel), generatorModel(owningGeneratorModel)
{
}

PatchModel::~PatchModel()
{
    for (const auto& file : dragFiles)
        if (file.existsAsFile())
            file.deleteFile();
}

void PatchModel::sendMessage(const juce::String& message)
{
    // A patch with no generator model always broadcasts; otherwise the model's atomic switch is
    // read at each send.
    if (generatorModel == nullptr || generatorModel->messagesEnabled.load())
        sendActionMessage(message);
}

void PatchModel::setName(const juce::String& newName)
{
    if (newName == name)
        return;
    name = newName;
    sendMessage("pmNewName");
}

void PatchModel::setIsCurrentlyAvailable(bool available)
{
    // exchange stores the new value and returns the old one in one step, so the message goes out
    // only when the value really changed.
    if (isCurrentlyAvailable.exchange(available) != available)
        sendMessage("pmAvailabilityChanged");
}

void PatchModel::setIsShowing(bool showing)
{
    if (isShowing.exchange(showing) != showing)
        sendMessage("pmShowingChanged");
}

void PatchModel::setIsDataGenerated(bool generated, bool silently)
{
    // With silently set, the flag is still stored; only the broadcast is dropped.
    if (isDataGenerated.exchange(generated) != generated && !silently)
        sendMessage("pmGeneratedDataChanged");
}

void PatchModel::setMidiFile(const juce::MidiFile& file)
{
    {
        const std::lock_guard<std::mutex> lock(renderResultLock);
        midiFile = file;
        // Bumped under the same lock as the file, so getMidiFile(serial) always sees a file
        // together with the serial of the store that wrote it.
        ++renderSerial;
    }
    // Sent after the lock is released, so the lock covers only the copy.
    sendMessage("pmNewMidiFile");
}

void PatchModel::setRenderResult(const juce::MidiFile& file, int loopLength, int ticksPerQuarter,
                                 const juce::Array<ChordChangeInfo>& chordChanges)
{
    {
        const std::lock_guard<std::mutex> lock(renderResultLock);
        midiFile = file;
        loopLengthInTicks = loopLength;
        ticksPerQuarterNote = ticksPerQuarter;
        chordChangeInfos = chordChanges;
        ++renderSerial;
    }
    sendMessage("pmNewMidiFile");
}

juce::MidiFile PatchModel::getMidiFile() const
{
    const std::lock_guard<std::mutex> lock(renderResultLock);
    return midiFile;
}

juce::MidiFile PatchModel::getMidiFile(juce::uint64& serial) const
{
    const std::lock_guard<std::mutex> lock(renderResultLock);
    serial = renderSerial;
    return midiFile;
}

//==================================================================================================
// Patch script

void PatchModel::setModelFromScript(const juce::String& newScript)
{
    if (newScript == script)
        return;

    // Keys start from these defaults, with the name defaulting to the current name, so a script
    // lacking a key keeps them; the tags are not cleared, so earlier tags remain.
    scriptValues = {
        {nameKey, name}, {tagsKey, {}}, {additionalTagsKey, {}}, {numberOfBeatsKey, "1"}, {typeKey, "simple"}};
    pages.clear();
    script = newScript;

    juce::StringArray lines;
    lines.addLines(script);
    for (const auto& untrimmed : lines)
    {
        const auto line = untrimmed.trim();
        for (auto& [key, value] : scriptValues)
            if (line.contains(key + ":"))
                value = line.fromFirstOccurrenceOf(":", false, false).trim();
    }

    const auto scriptName = scriptValues[nameKey];
    // Assigned directly rather than through setName, so no pmNewName is sent.
    name = generatorModel != nullptr ? generatorModel->generateUniqueNameForPatchModel(scriptName) : scriptName;

    addTags(scriptValues[tagsKey]);
    addTags(scriptValues[additionalTagsKey]);

    // The untrimmed lines are passed, so an indented "Page " line does not start a section.
    cutPages(lines);
    sendMessage("pmNewScript");
}

void PatchModel::cutPages(const juce::StringArray& lines)
{
    juce::String section;
    bool inPage = false;
    // Text before the first "Page " line only resets the section and is dropped. For example,
    // lines Name, Page 1, a, Page 2, b give the records "Page 1\na\nPage 2\n" and "Page 2\nb\n".
    for (int k = 0; k < lines.size(); ++k)
    {
        const auto& line = lines[k];
        section << line << "\n";
        // The last line also closes the open section, so the final page is kept; a script with no
        // "Page " line yields no records.
        if (!line.startsWith("Page ") && k != lines.size() - 1)
            continue;

        // A "Page " line closes the section before it and belongs to both.
        if (inPage && section.containsIgnoreCase("page "))
            pages.add(new PatchPageModel(this, pages.size(), section));
        section = line + "\n";
        inPage = true;
    }
}

void PatchModel::addTags(const juce::String& text)
{
    if (!tagsAreEditable)
        return;
    // Each piece is trimmed before the duplicate check, so " rock" and "rock" count once.
    for (const auto& piece : StringTools::getStringArrayFromString(text, ","))
        tags.addIfNotAlreadyThere(piece.trim());
}

void PatchModel::addTag(const juce::String& tag)
{
    if (tagsAreEditable)
        tags.addIfNotAlreadyThere(tag.trim());
}

void PatchModel::replaceTags(const juce::StringArray& newTags, bool editable)
{
    // Once the tags are frozen, even this call cannot change them or make them editable again.
    if (!tagsAreEditable)
        return;
    tags.clear();
    for (const auto& tag : newTags)
        tags.add(tag.trim());
    tagsAreEditable = editable;
}

int PatchModel::getNumberOfBeats() const
{
    const auto found = scriptValues.find(numberOfBeatsKey);
    // readInteger gives 0 for a value without leading digits, such as "four"; "3 beats" gives 3.
    return found != scriptValues.end() ? PageScriptValues::readInteger(found->second) : 1;
}

//==================================================================================================
// Pages

PageScriptScratchPage* PatchModel::getScratchPage() const
{
    return generatorModel != nullptr ? generatorModel->pageScriptScratchPage.get() : nullptr;
}

GeneratorHost* PatchModel::getHost() const
{
    return generatorModel != nullptr ? &generatorModel->host : nullptr;
}

PageModel* PatchModel::loadPageRecord(int index, std::optional<int> chordHash)
{
    // The model has no page beyond its twelfth; further sections are ignored.
    auto* host = getHost();
    // This also rejects negative indices. Callers pass only indices below pages.size(), which
    // getUnchecked below relies on.
    if (host == nullptr || !juce::isPositiveAndBelow(index, maxPreparedPages))
        return nullptr;

    // The record is loaded into whichever page the host reports as current, so the number must be
    // set first.
    host->setCurrentPageNumber(index, false);
    auto* page = host->getCurrentPage();
    if (page == nullptr)
        return nullptr;

    auto& record = *pages.getUnchecked(index);
    // The record is brought up to date from its script with chordHash before it is loaded into the
    // page.
    record.generateOdxStringEtcFromOriginalScript(chordHash);
    record.loadPageInto(*page, host->getLoadSave());
    if (record.pitch != 0)
    {
        // Summed in 64 bits so an extreme pitch cannot overflow before clamping to +/-
        // maxOctaveShift; a shift of 1 plus a pitch of 2 gives 3 when that is within range.
        const auto shifted = (juce::int64) page->octaveShift + record.pitch;
        page->setOctaveShift((int) juce::jlimit((juce::int64) -PageModel::maxOctaveShift,
                                                (juce::int64) PageModel::maxOctaveShift, shifted));
    }
    return page;
}

void PatchModel::addTagsFromPagesAlgorithmically()
{
    auto* host = getHost();
    if (pages.isEmpty() || host == nullptr)
        return;
    // Every page is loaded even when the tags are frozen; the editable check only decides whether
    // its words are kept.
    for (int j = 0; j < pages.size(); ++j)
        if (auto* page = loadPageRecord(j))
            for (const auto& word : LoadSave::generateTags(page, false))
                if (tagsAreEditable)
                    tags.addIfNotAlreadyThere(word.trim());
    // Leaves the host on page 0, as preparePages does.
    host->setCurrentPageNumber(0, false);
}

void PatchModel::preparePages(std::optional<int> chordHash)
{
    auto* host = getHost();
    if (host == nullptr)
        return;
    if (!pages.isEmpty())
    {
        // Records past the twelfth are rejected inside loadPageRecord, so the loop may run over
        // all of them.
        for (int j = 0; j < pages.size(); ++j)
            loadPageRecord(j, chordHash);
        host->setCurrentPageNumber(0, false);
        return;
    }
    // Only a patch with no page records reaches the script-itself path.
    loadPageFromScriptItself(*host);
}

void PatchModel::loadPageFromScriptItself(GeneratorHost& host)
{
    // "simple:" is matched case-insensitively and takes precedence over "FromFile:", which must
    // match case exactly.
    const bool isSimple = script.containsIgnoreCase("simple:");
    const juce::String fromFile = "FromFile:";
    if (!isSimple && !script.contains(fromFile))
        return;

    host.setCurrentPageNumber(0, false);
    auto* page = host.getCurrentPage();
    if (page == nullptr)
        return;

    if (isSimple)
    {
        PageScriptInterpreter::loadPageFromText(*page, host.getLoadSave(), script);
        return;
    }

    juce::StringArray lines;
    lines.addLines(script);
    lines.trim();
    lines.removeEmptyStrings();
    juce::String path;
    // When several lines name a file, the last one wins, with every "FromFile:" in it removed.
    for (const auto& line : lines)
        if (line.contains(fromFile))
            path = line.replace(fromFile, "").trim();

    // Only a full path names a file; anything else would be resolved against the working folder.
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
        host.getLoadSave().setPageModelFromFile(page, juce::File(path), false, true);
}

juce::Array<PositionStringPair> PatchModel::getVelocityRequirements(int, int) const
{
    return {{0, pages.size() == 1 ? pages.getFirst()->velocityRequirement : juce::String("fixed 100")}};
}

juce::Array<PositionStringPair> PatchModel::getInputRequirements(int, int) const
{
    return {{0, pages.size() == 1 ? pages.getFirst()->inputRequirement : juce::String("chords")}};
}

bool PatchModel::writeMidiFileToFile(const juce::File& file) const
{
    return writeMidiFile(getMidiFile(), file);
}

bool PatchModel::writeMidiFile(const juce::MidiFile& midi, const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    // Nothing is written to disk if writing the MIDI into memory fails.
    if (!midi.writeTo(bytes, 1))
        return false;
    return AtomicBinaryFile::write(file, bytes.getData(), bytes.getDataSize());
}
