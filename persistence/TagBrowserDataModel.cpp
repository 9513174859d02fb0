#include "persistence/TagBrowserDataModel.h"

#include "core/StringTools.h"

#include "core/FolderWalk.h"
#include "core/ProgressTask.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

    /** The modification-time texts of one scan. The text depends only on the whole second, and
        presets written together (a package unpacked, the factory content installed) share it, so
        the text of the last second asked for is kept. */
    class ModificationTimeTexts
    {
    public:
        const juce::String& of(juce::int64 millisecondsSince1970)
        {
            const auto second = millisecondsSince1970 / 1000;
            if (!hasText || second != lastSecond)
            {
                lastText = TagBrowserDataModel::formatModificationTime(millisecondsSince1970);
                lastSecond = second;
                hasText = true;
            }
            return lastText;
        }

    private:
        juce::int64 lastSecond = 0;
        juce::String lastText;
        bool hasText = false;
    };

    /** Hashes and compares strings by their UTF-8 bytes, which they hold already, instead of
        character by character: the same result for the valid UTF-8 every string holds. */
    struct BytesHash
    {
        size_t operator()(const juce::String& text) const noexcept
        {
            return std::hash<std::string_view>()(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
    };

    struct BytesEqual
    {
        bool operator()(const juce::String& a, const juce::String& b) const noexcept
        {
            return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) == 0;
        }
    };

    /** The categories of the entries a scan keeps and the names of their tags, gathered as the
        scan puts each entry in: a pass over the entries afterwards copies each once more. What
        was seen is looked up in hash sets, not in the lists: a search of a list per tag made a
        library of many packages (each its own "Package" tag) cost the square of its presets. */
    class CategoryNames
    {
    public:
        void add(const juce::Array<TagInfo>& tags)
        {
            for (const auto& tag : tags)
            {
                if (tag.category.isEmpty())
                    continue;
                auto [category, isNew] = seen.try_emplace(tag.category);
                if (isNew)
                    categories.add(tag.category);
                if (category->second.insert(tag.name).second)
                    names.getReference(tag.category).add(tag.name);
            }
        }

        /** Gives `next` the categories and category tags gathered, sorted; true when they differ
            from those of `previous`. Once, after the last `add`. */
        bool fill(TagBrowserDataModel::Database& next, const TagBrowserDataModel::Database& previous)
        {
            categories.sort(false);
            next.categories = categories;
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

    private:
        juce::StringArray categories;
        juce::HashMap<juce::String, juce::StringArray> names{TagBrowserDataModel::hashSlots};
        std::unordered_map<juce::String, std::unordered_set<juce::String, BytesHash, BytesEqual>, BytesHash, BytesEqual>
            seen;
    };

    /** Bytes kept in memory, for the framework's XML writer: it hands over a document byte by
        byte, which a MemoryOutputStream takes through two virtual calls and a size check each. */
    class ByteBuffer : public juce::OutputStream
    {
    public:
        explicit ByteBuffer(size_t expectedSize) { bytes.reserve(expectedSize); }

        bool writeByte(char byte) override
        {
            bytes.push_back(byte);
            return true;
        }
        bool write(const void* data, size_t size) override
        {
            const auto end = bytes.size();
            bytes.resize(end + size);
            std::memcpy(bytes.data() + end, data, size);
            return true;
        }
        bool writeRepeatedByte(juce::uint8 byte, size_t count) override
        {
            bytes.insert(bytes.end(), count, (char) byte);
            return true;
        }
        juce::int64 getPosition() override { return (juce::int64) bytes.size(); }
        bool setPosition(juce::int64) override { return false; }
        void flush() override {}

        std::vector<char> bytes;
    };

    juce::String joinTags(const juce::Array<TagInfo>& tags)
    {
        // Many presets have one tag (their package's): it needs no list to join.
        if (tags.size() == 1)
            return tags.getReference(0).toString();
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

    // As many slots as twice the elements, as a scan builds its map: the scan looks up every key.
    next->files.remapTable(juce::jmax(hashSlots, 2 * xml->getNumChildElements()));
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
    bool filesChanged = false;
    bool stopped = false;

    // What killed writes left goes by a walk of its own that follows no link: such names are
    // common to many programs, and only the folder's own tree is the product's. The presets are
    // listed through links (a linked package is listed like any other), the pattern applied
    // ignoring case: presets saved as "Bass.PGE" are found too. The listing gives each preset's
    // modification time as it meets the file, instead of a look at it by its whole path again.
    AtomicBinaryFile::removeStaleTemporaries(baseDirectory, baseDirectory, AtomicBinaryFile::Depth::withSubfolders);
    FolderWalk::Options listing;
    listing.wildcard = filePattern;
    listing.ignoreCase = true;
    const auto presets = FolderWalk::findWithModificationTimes(baseDirectory, listing);
    int previousEntriesListed = 0;
    ModificationTimeTexts timeTexts;
    CategoryNames categoryNames;
    // The entries in the order they were put in, for the database file: the map's own order
    // goes through its entries far apart in memory.
    std::vector<FileEntry> written;
    written.reserve(presets.size());
    // Room for every preset at once (growing by doubling hashes every key again each time), and
    // twice the slots: each entry met in a slot is another key to compare, in memory far away.
    next->files.remapTable(juce::jmax(hashSlots, 2 * (int) presets.size()));
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (progress != nullptr)
        {
            if (progress->shouldExit())
            {
                stopped = true;
                break;
            }
            progress->setProgress((double) i / (double) presets.size());
        }

        // The path below the folder is the key (getStringWithoutBaseDirectory of the whole path).
        const auto& [key, modified] = presets[i];
        const auto& timeText = timeTexts.of(modified);
        // One look-up: a key the database does not hold gives an empty entry, which no time
        // matches.
        if (auto known = previous->files[key]; known.hashData.isNotEmpty())
        {
            ++previousEntriesListed;
            if (isUpToDate(known, timeText, modified))
            {
                categoryNames.add(known.tags);
                auto& stored = next->files.getReference(key);
                stored = std::move(known);
                written.push_back({key, &stored});
                continue;
            }
        }

        FileInfo info;
        info.hashData = timeText;
        if (tagGenerator != nullptr)
        {
            // The walk's own path: a name such as "~x.pge" is no path to resolve.
            const auto& base = baseDirectory.getFullPathName();
            const auto file =
                juce::File::createFileWithoutCheckingPath(base + (base.endsWithChar('/') ? "" : "/") + key);
            for (const auto& text : tagGenerator->generateTags(file, selectionMessage))
                info.tags.add(TagInfo::fromString(text));
        }
        categoryNames.add(info.tags);
        auto& stored = next->files.getReference(key);
        stored = std::move(info);
        written.push_back({key, &stored});
        filesChanged = true;
    }

    // The entries of presets not listed now stay while their files exist (one that no longer
    // matches the pattern, one beyond the walk's bounds, all of them when the job was stopped).
    // Each preset is listed once, so when as many were known (with a time) as the database held,
    // none is left.
    for (juce::HashMap<juce::String, FileInfo>::Iterator it(previous->files);
         previousEntriesListed < previous->files.size() && it.next();)
    {
        const auto& key = it.getKey();
        if (next->files.contains(key))
            continue;
        if (key.isNotEmpty() && baseDirectory.getChildFile(key).existsAsFile())
        {
            auto kept = it.getValue();
            categoryNames.add(kept.tags);
            auto& stored = next->files.getReference(key);
            stored = std::move(kept);
            written.push_back({key, &stored});
        }
        else
            filesChanged = true;
    }

    const bool categoriesChanged = categoryNames.fill(*next, *previous);

    const bool changed = filesChanged || categoriesChanged;
    if (!changed && !databaseFileOutdated.load())
        return;

    if (changed)
        publish(next);
    jassert(written.size() == (size_t) next->files.size());
    // The file holds what a whole scan found. A stopped scan (the application quits) leaves it as
    // it was: an opening that finds the file scans on the message thread, expecting little to do,
    // while the first scan, and one after new content, run behind a panel. The next whole scan
    // writes it.
    if (stopped)
        databaseFileOutdated.store(true);
    else
        databaseFileOutdated.store(!writeDatabaseFile(written));
    if (changed)
        sendActionMessage(tagDataChangeMessage);
}

bool TagBrowserDataModel::isUpToDate(const FileInfo& info, const juce::String& timeText,
                                     juce::int64 modificationTime) const
{
    return BytesEqual()(info.hashData, timeText) ||
           info.hashData == formatModificationTime(modificationTime + modificationTimeToleranceMs) ||
           info.hashData == formatModificationTime(modificationTime - modificationTimeToleranceMs);
}

bool TagBrowserDataModel::writeDatabaseFile(const std::vector<FileEntry>& entries) const
{
    // The names are made once: each use of a name given as text looks it up in the framework's
    // pool of names.
    static const juce::Identifier fileElement("file"), fileNameAttribute("fileName"), hashDataAttribute("hashData"),
        tagsAttribute("tags");

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = databaseLineWrapLength;
    juce::XmlElement root("files");
    ByteBuffer bytes(entries.size() * 128);
    if (entries.empty())
    {
        root.writeTo(bytes, format);
    }
    else
    {
        // The framework writes the document. Written whole, it needs an element per file at once,
        // with an allocation for it and for each attribute. Instead one element, refilled for
        // each file, is written inside the root alone: between the root's tags it comes out as
        // the bytes it has inside the whole document, with its line break and indentation. The
        // order of the elements means nothing to a reader.
        auto* element = root.createNewChildElement(fileElement);
        const juce::String openingTag = "<files>";
        const auto closingTag = juce::String(format.newLineChars) + "</files>" + format.newLineChars;
        const auto withoutHeader = format.withoutHeader();
        ByteBuffer alone(1024);
        bool first = true;
        for (const auto& [key, info] : entries)
        {
            element->setAttribute(fileNameAttribute, key);
            element->setAttribute(hashDataAttribute, info->hashData);
            element->setAttribute(tagsAttribute, joinTags(info->tags));
            alone.bytes.clear();
            root.writeTo(alone, first ? format : withoutHeader);
            // The first keeps the header and the root's opening tag; none keeps the closing tag.
            // A framework that framed the element otherwise fails the write: the old file stays.
            const auto skipped = first ? 0 : (size_t) openingTag.getNumBytesAsUTF8();
            const auto closing = (size_t) closingTag.getNumBytesAsUTF8();
            if (alone.bytes.size() < skipped + closing ||
                std::memcmp(alone.bytes.data() + alone.bytes.size() - closing, closingTag.toRawUTF8(), closing) != 0 ||
                std::memcmp(alone.bytes.data(), openingTag.toRawUTF8(), skipped) != 0)
            {
                jassertfalse;
                return false;
            }
            bytes.write(alone.bytes.data() + skipped, alone.bytes.size() - skipped - closing);
            first = false;
        }
        bytes.write(closingTag.toRawUTF8(), closingTag.getNumBytesAsUTF8());
    }

    // A failed or short write keeps the old database.
    return AtomicBinaryFile::write(baseDirectory.getChildFile(databaseFileName), bytes.bytes.data(),
                                   bytes.bytes.size());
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
