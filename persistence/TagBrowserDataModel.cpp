#include "persistence/TagBrowserDataModel.h"

#include "core/StringTools.h"

#include "core/ProgressTask.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
    /** Sets a busy flag for one scope when it was clear; `acquired` tells whether it was. */
    class BusyFlag
    {
    public:
        explicit BusyFlag(std::atomic<bool>& flagToSet) : flag(flagToSet)
        {
            bool expected = false;
            acquired = flag.compare_exchange_strong(expected, true);
        }
        ~BusyFlag()
        {
            if (acquired)
                flag.store(false);
        }
        bool acquired = false;

    private:
        std::atomic<bool>& flag;
        JUCE_DECLARE_NON_COPYABLE(BusyFlag)
    };

    void copyFiles(const juce::HashMap<juce::String, FileInfo>& from, juce::HashMap<juce::String, FileInfo>& to)
    {
        for (juce::HashMap<juce::String, FileInfo>::Iterator it(from); it.next();)
            to.set(it.getKey(), it.getValue());
    }

    juce::StringArray sortedKeys(const juce::HashMap<juce::String, FileInfo>& files)
    {
        juce::StringArray keys;
        for (juce::HashMap<juce::String, FileInfo>::Iterator it(files); it.next();)
            keys.add(it.getKey());
        keys.sort(false);
        return keys;
    }

    juce::String joinTags(const juce::Array<TagInfo>& tags)
    {
        juce::StringArray texts;
        for (const auto& tag : tags)
            texts.add(tag.toString());
        return texts.joinIntoString(",");
    }
}

TagBrowserDataModel::TagBrowserDataModel(TagGenerator* generator, const juce::File& folder)
    : baseDirectory(folder), tagGenerator(generator), current(std::make_shared<Database>())
{
    initFilesFromDatabase();
}

TagBrowserDataModel::~TagBrowserDataModel()
{
    jassert(!isScanning());
}

std::shared_ptr<const TagBrowserDataModel::Database> TagBrowserDataModel::getDatabase() const
{
    const juce::ScopedLock lock(publishLock);
    return current;
}

void TagBrowserDataModel::publish(std::shared_ptr<const Database> next)
{
    const juce::ScopedLock lock(publishLock);
    current = std::move(next);
}

//==============================================================================
bool TagBrowserDataModel::initFilesFromDatabase()
{
    BusyFlag busy(scanning);
    if (!busy.acquired)
        return false;

    // Read as text first: the text is checked as UTF-8 (else taken as 8-bit), which the
    // framework's direct file parser skips, and stray bytes in names would then corrupt memory.
    const auto file = baseDirectory.getChildFile(databaseFileName);
    if (!file.existsAsFile())
        return false;
    juce::MemoryBlock data;
    juce::String error;
    const auto xml = RegularFile::read(file, LoadSave::maxXmlDocumentBytes, data)
                         ? LoadSave::parseXmlDocument(StringTools::textFromBytes(data.getData(), data.getSize()), error)
                         : nullptr;
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("files"))
    {
        // Damaged (a write cut short by an older version, a hostile import): the next scan
        // replaces it, even when no preset changed.
        databaseFileOutdated.store(true);
        return false;
    }

    const auto previous = getDatabase();
    auto next = std::make_shared<Database>();
    next->categories = previous->categories;
    for (juce::HashMap<juce::String, juce::StringArray>::Iterator it(previous->categoryTags); it.next();)
        next->categoryTags.set(it.getKey(), it.getValue());

    for (const auto* element : xml->getChildIterator())
    {
        if (!element->getTagName().equalsIgnoreCase("file") || !element->hasAttribute("fileName") ||
            !element->hasAttribute("hashData") || !element->hasAttribute("tags"))
            continue;

        const auto key = element->getStringAttribute("fileName").replaceCharacter('\\', '/');
        if (!isSafeKey(key))
            continue;

        FileInfo info;
        info.hashData = element->getStringAttribute("hashData");
        juce::StringArray tagTexts;
        tagTexts.addTokens(element->getStringAttribute("tags"), ",", "\"");
        for (const auto& text : tagTexts)
            info.tags.add(TagInfo::fromString(text));
        next->files.set(key, info);
    }

    publish(std::move(next));
    return true;
}

//==============================================================================
void TagBrowserDataModel::scanBaseDirectoryNonThreaded(ProgressTask* progress)
{
    BusyFlag busy(scanning);
    if (!busy.acquired)
        return;

    const auto previous = getDatabase();
    auto next = std::make_shared<Database>();
    copyFiles(previous->files, next->files);
    bool filesChanged = false;

    // What killed writes left goes by a walk of its own that follows no link: such names are
    // common to many programs, and only the folder's own tree is the product's. The presets are
    // listed through links (a linked package is listed like any other), the pattern applied
    // ignoring case: presets saved as "Bass.PGE" are found too.
    AtomicBinaryFile::removeStaleTemporaries(baseDirectory, baseDirectory, AtomicBinaryFile::Depth::withSubfolders);
    const auto presets = RegularFile::findFiles(baseDirectory, filePattern, true);
    std::unordered_set<juce::String> listed;
    for (int i = 0; i < presets.size(); ++i)
    {
        if (progress != nullptr)
        {
            if (progress->shouldExit())
                break;
            progress->setProgress((double) i / (double) presets.size());
        }

        const auto& file = presets.getReference(i);
        const auto key = getStringWithoutBaseDirectory(file.getFullPathName());
        listed.insert(key);
        // getLastModificationTime gives time 0 for a file that cannot be examined.
        const auto modified = file.getLastModificationTime().toMilliseconds();

        if (next->files.contains(key) && !isUpToDate(next->files[key], modified))
            next->files.remove(key);

        if (!next->files.contains(key))
        {
            FileInfo info;
            info.hashData = formatModificationTime(modified);
            if (tagGenerator != nullptr)
                for (const auto& text : tagGenerator->generateTags(file, selectionMessage))
                    info.tags.add(TagInfo::fromString(text));
            next->files.set(key, info);
            filesChanged = true;
        }
    }

    // A file listed just now exists: only the others are looked for.
    juce::StringArray vanished;
    for (juce::HashMap<juce::String, FileInfo>::Iterator it(next->files); it.next();)
        if (it.getKey().isEmpty() ||
            (listed.count(it.getKey()) == 0 && !baseDirectory.getChildFile(it.getKey()).existsAsFile()))
            vanished.add(it.getKey());
    for (const auto& key : vanished)
        next->files.remove(key);
    filesChanged = filesChanged || !vanished.isEmpty();

    const bool categoriesChanged = rebuildCategories(*next, *previous);

    const bool changed = filesChanged || categoriesChanged;
    if (!changed && !databaseFileOutdated.load())
        return;

    if (changed)
        publish(next);
    databaseFileOutdated.store(!writeDatabaseFile(*next));
    if (changed)
        sendActionMessage(tagDataChangeMessage);
}

bool TagBrowserDataModel::isUpToDate(const FileInfo& info, juce::int64 modificationTime) const
{
    return info.hashData == formatModificationTime(modificationTime) ||
           info.hashData == formatModificationTime(modificationTime + modificationTimeToleranceMs) ||
           info.hashData == formatModificationTime(modificationTime - modificationTimeToleranceMs);
}

bool TagBrowserDataModel::rebuildCategories(Database& next, const Database& previous)
{
    // What was seen is looked up in hash sets, not in the lists: a search of a list per tag made
    // a library of many packages (each its own "Package" tag) cost the square of its presets.
    juce::HashMap<juce::String, juce::StringArray> names(hashSlots);
    std::unordered_map<juce::String, std::unordered_set<juce::String>> seen;
    for (juce::HashMap<juce::String, FileInfo>::Iterator it(next.files); it.next();)
    {
        for (const auto& tag : it.getValue().tags)
        {
            if (tag.category.isEmpty())
                continue;
            auto [category, isNew] = seen.try_emplace(tag.category);
            if (isNew)
                next.categories.add(tag.category);
            if (category->second.insert(tag.name).second)
                names.getReference(tag.category).add(tag.name);
        }
    }
    next.categories.sort(false);
    bool changed = next.categories != previous.categories;

    for (const auto& category : next.categories)
    {
        auto& categoryNames = names.getReference(category);
        categoryNames.sort(false);
        if (previous.categoryTags.contains(category) && previous.categoryTags[category] != categoryNames)
            changed = true;
        next.categoryTags.set(category, categoryNames);
    }
    return changed;
}

bool TagBrowserDataModel::writeDatabaseFile(const Database& database) const
{
    // Built from the last key to the first, each element put in front: adding one at the end
    // walks every element before it.
    juce::XmlElement root("files");
    const auto keys = sortedKeys(database.files);
    for (int i = keys.size(); --i >= 0;)
    {
        const auto info = database.files[keys[i]];
        auto element = std::make_unique<juce::XmlElement>("file");
        element->setAttribute("fileName", keys[i]);
        element->setAttribute("hashData", info.hashData);
        element->setAttribute("tags", joinTags(info.tags));
        root.prependChildElement(element.release());
    }

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = databaseLineWrapLength;
    const auto text = root.toString(format);

    // A failed or short write keeps the old database.
    return AtomicTextFile::write(baseDirectory.getChildFile(databaseFileName), text);
}

//==============================================================================
juce::String TagBrowserDataModel::getStringWithoutBaseDirectory(const juce::String& fullPath) const
{
    const auto base = baseDirectory.getFullPathName();
    const bool underBase =
        fullPath.startsWith(base) &&
        (fullPath.length() == base.length() || fullPath[base.length()] == '/' || fullPath[base.length()] == '\\');
    // Keys use "/" whatever the platform; a backslash is an ordinary file-name character on Linux.
    const auto separator = juce::File::getSeparatorChar();
    if (!underBase)
        return fullPath.replaceCharacter(separator, '/');

    auto key = fullPath.substring(base.length());
    if (key.startsWithChar('/') || key.startsWithChar('\\'))
        key = key.substring(1);
    return key.replaceCharacter(separator, '/');
}

juce::String TagBrowserDataModel::formatModificationTime(juce::int64 millisecondsSince1970)
{
    return juce::Time(millisecondsSince1970).toString(true, true, true, true);
}

bool TagBrowserDataModel::isSafeKey(const juce::String& key)
{
    if (key.isEmpty() || juce::File::isAbsolutePath(key) || key.startsWithChar('/') || key.startsWithChar('\\'))
        return false;
    juce::StringArray parts;
    parts.addTokens(key.replaceCharacter('\\', '/'), "/", "");
    parts.removeEmptyStrings();
    // A key of "." parts only names the folder itself, not a file in it.
    bool namesSomethingBelow = false;
    for (const auto& part : parts)
        namesSomethingBelow = namesSomethingBelow || part != ".";
    return namesSomethingBelow && !parts.contains("..");
}

//==============================================================================
void TagBrowserDataModel::addOrRemoveSearchTag(const TagInfo& tag)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (activeSearchTags.contains(tag))
        activeSearchTags.removeAllInstancesOf(tag);
    else
        activeSearchTags.add(tag);
    sendActionMessage(searchTagChangeMessage);
}

juce::Array<TagInfo> TagBrowserDataModel::getActiveSearchTagsForCategory(const juce::String& category) const
{
    juce::Array<TagInfo> result;
    for (const auto& tag : activeSearchTags)
        if (tag.category == category)
            result.add(tag);
    return result;
}
