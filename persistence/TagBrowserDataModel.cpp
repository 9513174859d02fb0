#include "persistence/TagBrowserDataModel.h"

#include "core/StringTools.h"

#include "core/BackgroundRelease.h"
#include "core/FolderWalk.h"
#include "core/ProgressTask.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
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
        ~BusyFlag() { release(); }
        void release()
        {
            if (std::exchange(acquired, false))
                flag.store(false);
        }
        bool acquired = false;

    private:
        std::atomic<bool>& flag;
        JUCE_DECLARE_NON_COPYABLE(BusyFlag)
    };

    /** How many entries the long loops of a scan and of a read of the database file go through
        between their looks at whether the job is to stop: a few thousandths of a second of work.
        A loop of fewer entries never looks. */
    constexpr size_t entriesBetweenStopLooks = 4096;

    /** The entries a scan sorts at once before it merges them, looking at whether to stop between
        two such pieces and between two merges. */
    constexpr size_t entriesSortedAtOnce = 4 * entriesBetweenStopLooks;

    /** How many bytes of the database file a read takes in between its looks at whether the job
        is to stop: a millisecond of reading or so, and as much memory filled the first time. */
    constexpr size_t bytesReadBetweenStopLooks = (size_t) 1 << 20;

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

    /** Orders strings by their UTF-8 bytes: the order of their characters' codes, as
        juce::String::compare gives it. */
    bool bytesLess(const juce::String& a, const juce::String& b) noexcept
    {
        return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) < 0;
    }

    /** Numbers the distinct tags of a database's entries in the order they are met, adding each
        to `tags` at its number. Tags read or tagged together share their texts (TagTexts): a
        tag's texts are looked up first, and its content only when they are new. */
    class TagNumbers
    {
    public:
        explicit TagNumbers(std::vector<TagInfo>& numbered) : tags(numbered) {}

        int of(const TagInfo& tag)
        {
            const Texts texts{tag.category.toRawUTF8(), tag.name.toRawUTF8()};
            if (const auto found = byTexts.find(texts); found != byTexts.end())
                return found->second;
            const auto [number, isNew] = byContent.try_emplace(tag, (int) tags.size());
            if (isNew)
                tags.push_back(tag);
            byTexts.emplace(texts, number->second);
            return number->second;
        }

    private:
        using Texts = std::pair<const char*, const char*>;
        struct TextsHash
        {
            size_t operator()(const Texts& texts) const noexcept
            {
                return std::hash<const void*>()(texts.first) * 31 + std::hash<const void*>()(texts.second);
            }
        };
        struct ContentHash
        {
            size_t operator()(const TagInfo& tag) const noexcept
            {
                return BytesHash()(tag.category) * 31 + BytesHash()(tag.name);
            }
        };
        struct ContentEqual
        {
            bool operator()(const TagInfo& a, const TagInfo& b) const noexcept
            {
                return BytesEqual()(a.category, b.category) && BytesEqual()(a.name, b.name);
            }
        };

        std::vector<TagInfo>& tags;
        std::unordered_map<Texts, int, TextsHash> byTexts;
        std::unordered_map<TagInfo, int, ContentHash, ContentEqual> byContent;
    };

    /** Appends `text` in lower case (juce::String::toLowerCase) to `bytes`, as UTF-8. */
    void appendLowerCase(const juce::String& text, std::string& bytes)
    {
        const std::string_view utf8(text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return (unsigned char) c >= 0x80; }))
        {
            const auto lower = text.toLowerCase();
            bytes.append(lower.toRawUTF8(), lower.getNumBytesAsUTF8());
            return;
        }
        // Most keys are ASCII: no string is made for them.
        for (const char c : utf8)
            bytes.push_back(c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c);
    }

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

    /** The tags of the entries read from a database file or tagged by a scan, each text once:
        presets share most of their tags (those of their analysis, their package's), and a tag
        made once is handed to every entry that holds it without a copy of its texts. */
    class TagTexts
    {
    public:
        const TagInfo& tagOf(std::string_view text)
        {
            auto found = tags.find(text);
            if (found == tags.end())
                found = tags.emplace(std::string(text),
                                     TagInfo::fromString(juce::String::fromUTF8(text.data(), (int) text.size())))
                            .first;
            return found->second;
        }

        /** The tags of a "tags" attribute, split at each comma outside double quotation marks
            (as juce::StringArray::addTokens splits it: none for an empty text). */
        void add(const juce::String& text, juce::Array<TagInfo>& into)
        {
            const std::string_view bytes(text.toRawUTF8(), text.getNumBytesAsUTF8());
            if (bytes.find('"') != std::string_view::npos)
            {
                juce::StringArray pieces;
                pieces.addTokens(text, ",", "\"");
                into.ensureStorageAllocated(pieces.size());
                for (const auto& piece : pieces)
                    into.add(tagOf(std::string_view(piece.toRawUTF8(), piece.getNumBytesAsUTF8())));
                return;
            }
            if (bytes.empty())
                return;
            into.ensureStorageAllocated(1 + (int) std::count(bytes.begin(), bytes.end(), ','));
            for (size_t start = 0;;)
            {
                const auto comma = bytes.find(',', start);
                into.add(tagOf(bytes.substr(start, comma == std::string_view::npos ? comma : comma - start)));
                if (comma == std::string_view::npos)
                    return;
                start = comma + 1;
            }
        }

    private:
        std::map<std::string, TagInfo, std::less<>> tags;
    };

    /** What the framework's parser copies to grow the attribute values of an element as written
        (`bytes`), as XmlDocumentCheck counts it or a little more: each value's references times
        its bytes and closing quotation mark. The writer puts every quotation mark inside a value
        as a reference. */
    std::uint64_t referenceCopyCost(const char* bytes, size_t size)
    {
        std::uint64_t cost = 0;
        for (size_t i = 0; i < size; ++i)
        {
            if (bytes[i] != '"')
                continue;
            const auto start = ++i;
            std::uint64_t references = 0;
            for (; i < size && bytes[i] != '"'; ++i)
                references += bytes[i] == '&' ? 1 : 0;
            cost += references * (i - start + 1);
        }
        return cost;
    }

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

class TagBrowserDataModel::StopLooks
{
public:
    explicit StopLooks(ProgressTask* job) : progress(job) {}

    /** Looks now; true once the job has asked to stop. */
    bool now() { return stopped = stopped || (progress != nullptr && progress->shouldExit()); }

    /** Looks at the `entry`-th entry of a loop (counted from 1) when it is one to look at. */
    bool at(size_t entry) { return entry % entriesBetweenStopLooks == 0 && now(); }

    /** The job has asked to stop (at a look). */
    bool stopped = false;

private:
    ProgressTask* const progress;
};

TagBrowserDataModel::TagBrowserDataModel(TagGenerator* generator, const juce::File& folder)
    : TagBrowserDataModel(generator, folder,
                          {maxDatabaseEntries, maxDatabaseFileBytes, XmlDocumentCheck::maxReferenceCopyBytes})
{
}

TagBrowserDataModel::TagBrowserDataModel(TagGenerator* generator, const juce::File& folder, FileLimits limits)
    : baseDirectory(folder), fileLimits(limits), tagGenerator(generator),
      current(BackgroundRelease::makeShared<Database>())
{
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

bool TagBrowserDataModel::publish(std::shared_ptr<Database> next, std::vector<FileEntry> entries, StopLooks& stop)
{
    // The browser's listing, made here on the scan's thread (for 200,000 presets in about a
    // third of a second), which the message thread never spends. `entries` may name a key twice.
    // They are sorted in pieces that are then merged, so that a stop is seen between two of them.
    const auto keyLess = [](const FileEntry& a, const FileEntry& b) { return bytesLess(a.key, b.key); };
    const auto at = [&entries](size_t index) { return entries.begin() + (std::ptrdiff_t) index; };
    const auto count = entries.size();
    for (size_t first = 0; first < count; first += entriesSortedAtOnce)
    {
        const auto last = std::min(count, first + entriesSortedAtOnce);
        std::sort(at(first), at(last), keyLess);
        if (last < count && stop.now())
            return false;
    }
    for (size_t width = entriesSortedAtOnce; width < count; width *= 2)
        for (size_t first = 0; first + width < count; first += 2 * width)
        {
            std::inplace_merge(at(first), at(first + width), at(std::min(count, first + 2 * width)), keyLess);
            if (stop.now())
                return false;
        }
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const FileEntry& a, const FileEntry& b) { return BytesEqual()(a.key, b.key); }),
                  entries.end());
    jassert(entries.size() == (size_t) next->files.size());

    // The listing takes room for every entry at once: a look before it, as in the loops.
    if (entries.size() >= entriesBetweenStopLooks && stop.now())
        return false;
    auto& listing = next->listing;
    listing = {};
    listing.keys.reserve(entries.size());
    listing.lowerCaseKeyStarts.reserve(entries.size() + 1);
    listing.tagStarts.reserve(entries.size() + 1);
    TagNumbers numbers(listing.tags);
    size_t listed = 0;
    for (const auto& [key, info] : entries)
    {
        if (stop.at(++listed))
            return false;
        listing.keys.push_back(key);
        listing.lowerCaseKeyStarts.push_back(listing.lowerCaseKeys.size());
        appendLowerCase(key, listing.lowerCaseKeys);
        listing.lowerCaseKeys.push_back('\0');
        listing.tagStarts.push_back(listing.tagNumbers.size());
        for (const auto& tag : info->tags)
            listing.tagNumbers.push_back(numbers.of(tag));
    }
    listing.lowerCaseKeyStarts.push_back(listing.lowerCaseKeys.size());
    listing.tagStarts.push_back(listing.tagNumbers.size());

    const juce::ScopedLock lock(publishLock);
    current = std::move(next);
    return true;
}

std::vector<int> TagBrowserDataModel::Database::Listing::rowsWith(const juce::String& lowerCaseSearch,
                                                                  const juce::Array<TagInfo>& activeTags) const
{
    // Each active tag as its number: a tag no entry carries lets no row through.
    std::vector<int> wanted;
    for (const auto& tag : activeTags)
    {
        const auto found = std::find(tags.begin(), tags.end(), tag);
        if (found == tags.end())
            return {};
        wanted.push_back((int) (found - tags.begin()));
    }

    const auto carriesAll = [this, &wanted](size_t row)
    {
        const auto first = tagNumbers.begin() + (std::ptrdiff_t) tagStarts[row];
        const auto last = tagNumbers.begin() + (std::ptrdiff_t) tagStarts[row + 1];
        return std::all_of(wanted.begin(), wanted.end(),
                           [first, last](int number) { return std::find(first, last, number) != last; });
    };

    std::vector<int> rows;
    if (lowerCaseSearch.isEmpty())
    {
        rows.reserve(keys.size());
        for (size_t row = 0; row < keys.size(); ++row)
            if (carriesAll(row))
                rows.push_back((int) row);
        return rows;
    }

    // One look through all keys at once. Both texts are UTF-8, where a text contained in another
    // is so byte by byte; a match never reaches over the zero byte that ends a key.
    const std::string_view all(lowerCaseKeys);
    const std::string_view search(lowerCaseSearch.toRawUTF8(), lowerCaseSearch.getNumBytesAsUTF8());
    for (auto at = all.find(search); at != std::string_view::npos;)
    {
        const auto next = std::upper_bound(lowerCaseKeyStarts.begin(), lowerCaseKeyStarts.end(), at);
        const auto row = (size_t) (next - lowerCaseKeyStarts.begin()) - 1;
        if (carriesAll(row))
            rows.push_back((int) row);
        at = all.find(search, *next);
    }
    return rows;
}

//==============================================================================
TagBrowserDataModel::FilteredPresets::FilteredPresets(std::shared_ptr<const Database> shownDatabase,
                                                      const juce::File& presetsFolder, std::vector<int> shownRows)
    : database(std::move(shownDatabase)), folder(presetsFolder),
      rows(std::make_shared<const std::vector<int>>(std::move(shownRows)))
{
}

juce::String TagBrowserDataModel::FilteredPresets::operator[](int index) const
{
    if (index < 0 || index >= size())
        return {};
    return folder.getChildFile(database->listing.keys[(size_t) (*rows)[(size_t) index]]).getFullPathName();
}

int TagBrowserDataModel::FilteredPresets::indexOf(const juce::String& fullPath) const
{
    // The rows are in the order of their keys: the key of the path is looked for by halves.
    const auto base = folder.getFullPathName() + "/";
    if (size() == 0 || !fullPath.startsWith(base))
        return -1;
    const auto key = fullPath.substring(base.length());
    const auto& keys = database->listing.keys;
    const auto found = std::lower_bound(rows->begin(), rows->end(), key,
                                        [&keys](int row, const juce::String& wanted)
                                        { return bytesLess(keys[(size_t) row], wanted); });
    const auto index = (int) (found - rows->begin());
    return (*this)[index] == fullPath ? index : -1;
}

bool TagBrowserDataModel::FilteredPresets::operator==(const FilteredPresets& other) const
{
    if (size() != other.size())
        return false;
    return size() == 0 || (database == other.database && folder == other.folder && *rows == *other.rows);
}

//==============================================================================
bool TagBrowserDataModel::initFilesFromDatabase()
{
    BusyFlag busy(scanning);
    StopLooks neverStops(nullptr);
    return busy.acquired && readDatabaseFile(neverStops);
}

bool TagBrowserDataModel::readDatabaseFile(StopLooks& stop)
{
    const auto file = baseDirectory.getChildFile(databaseFileName);
    if (!file.existsAsFile())
    {
        databaseFileRead.store(true);
        return false;
    }

    // Read as text first: the text is checked as UTF-8 (else taken as 8-bit), which the
    // framework's direct file parser skips, and stray bytes in names would then corrupt memory.
    // A large library's file is tens of megabytes: it is read, checked and copied in pieces that
    // look at the stop, each filling memory touched for the first time (a page fault a page, which
    // costs far more on some machines). The file's bytes go as soon as they are text, the text
    // once it is parsed. The parse of a large library's file takes most of a second; a job asked
    // to stop before it leaves it.
    std::unique_ptr<juce::XmlElement> xml;
    {
        const RegularFile::Reader reader(file);
        const auto size = reader.getSize();
        bool whole = reader.getOutcome() == RegularFile::Outcome::read && (juce::uint64) size <= fileLimits.bytes;
        juce::MemoryBlock data;
        if (whole)
            data.setSize((size_t) size);
        // A file of one piece is read at once, as a loop of few entries goes without a look.
        const bool inPieces = (size_t) size > bytesReadBetweenStopLooks;
        for (juce::int64 position = 0; whole && position < size;)
        {
            if (inPieces && stop.now())
                return false;
            const auto piece = (size_t) std::min((juce::int64) bytesReadBetweenStopLooks, size - position);
            const auto got = reader.readAt(position, static_cast<char*>(data.getData()) + position, piece);
            // A file that ends before the size it had when opened is no whole file.
            whole = got > 0;
            position += got;
        }
        if (whole)
        {
            const auto text =
                StringTools::textFromBytes(data.getData(), data.getSize(), [&stop] { return stop.now(); });
            data.reset();
            if (!text.has_value() || stop.now())
                return false;
            XmlDocumentCheck::Limits limits;
            limits.maxElements = (size_t) fileLimits.entries + 1;
            limits.maxAttributes = 3 * (size_t) fileLimits.entries;
            limits.maxCopiedBytes = fileLimits.copiedBytes;
            juce::String error;
            xml = LoadSave::parseXmlDocument(*text, fileLimits.bytes, limits, error);
        }
    }
    // What the file holds takes room for every entry at once: a look before it, as in the loops.
    if (xml != nullptr && (size_t) xml->getNumChildElements() >= entriesBetweenStopLooks && stop.now())
    {
        BackgroundRelease::free(std::move(xml));
        return false;
    }
    databaseFileRead.store(true);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("files"))
    {
        // Damaged (a write cut short by an older version, a hostile import): the next scan
        // replaces it, even when no preset changed.
        databaseFileOutdated.store(true);
        return false;
    }

    const auto previous = getDatabase();
    auto next = BackgroundRelease::makeShared<Database>();
    next->categories = previous->categories;
    for (juce::HashMap<juce::String, juce::StringArray>::Iterator it(previous->categoryTags); it.next();)
        next->categoryTags.set(it.getKey(), it.getValue());

    // As many slots as twice the elements, as a scan builds its map: the scan looks up every key.
    next->files.remapTable(juce::jmax(hashSlots, 2 * xml->getNumChildElements()));
    TagTexts tagTexts;
    std::vector<FileEntry> entries;
    entries.reserve((size_t) xml->getNumChildElements());
    juce::String lastTime;
    // Each element goes once it is read: the elements and the entries are never held whole
    // together. Stopped, the read leaves the elements it has not read, and the entries, to the
    // release thread: they take as long to free as to read.
    for (size_t read = 1; auto* element = xml->getFirstChildElement(); ++read)
    {
        if (stop.at(read))
        {
            BackgroundRelease::free(std::move(xml));
            databaseFileRead.store(false);
            return false;
        }
        if (element->getTagName().equalsIgnoreCase("file") && element->hasAttribute("fileName") &&
            element->hasAttribute("hashData") && element->hasAttribute("tags"))
        {
            const auto key = element->getStringAttribute("fileName").replaceCharacter('\\', '/');
            if (isSafeKey(key))
            {
                FileInfo info;
                // Presets written together share their time: they share its text too.
                const auto& time = element->getStringAttribute("hashData");
                if (!BytesEqual()(time, lastTime))
                    lastTime = time;
                info.hashData = lastTime;
                tagTexts.add(element->getStringAttribute("tags"), info.tags);
                // A key met again replaces its entry.
                auto& stored = next->files.getReference(key);
                stored = std::move(info);
                entries.push_back({key, &stored});
            }
        }
        xml->removeChildElement(element, true);
    }

    if (!publish(std::move(next), std::move(entries), stop))
    {
        databaseFileRead.store(false);
        return false;
    }
    return true;
}

//==============================================================================
void TagBrowserDataModel::scanBaseDirectoryNonThreaded(ProgressTask* progress)
{
    requestScan();
    scanWhileAsked(progress, std::numeric_limits<int>::max());
}

bool TagBrowserDataModel::scanUnlessManyToTag(ProgressTask* progress, int mostPresetsToTag)
{
    requestScan();
    return scanWhileAsked(progress, mostPresetsToTag) != ScanOutcome::manyToTag;
}

void TagBrowserDataModel::requestScan()
{
    scanAsked.store(true);
}

void TagBrowserDataModel::makeRequestedScans(ProgressTask* progress)
{
    scanWhileAsked(progress, std::numeric_limits<int>::max());
}

TagBrowserDataModel::ScanOutcome TagBrowserDataModel::scanWhileAsked(ProgressTask* progress, int mostPresetsToTag)
{
    // Whoever holds the busy flag makes every scan asked for until it lets the flag go, and looks
    // once more after that: a scan asked for in between (a preset saved while a worker scans) is
    // made by this thread or by the one that took the flag since.
    auto outcome = ScanOutcome::scanned;
    for (;;)
    {
        BusyFlag busy(scanning);
        if (!busy.acquired)
            return outcome;
        while (scanAsked.exchange(false))
        {
            outcome = scanOnce(progress, mostPresetsToTag);
            // A stopped scan, or one left to a progress window, leaves what is asked meanwhile to
            // the next scan.
            if (outcome != ScanOutcome::scanned)
                return outcome;
        }
        busy.release();
        if (!scanAsked.load())
            return outcome;
    }
}

TagBrowserDataModel::ScanOutcome TagBrowserDataModel::scanOnce(ProgressTask* progress, int mostPresetsToTag)
{
    StopLooks stop(progress);
    if (!databaseFileRead.load())
    {
        readDatabaseFile(stop);
        if (stop.stopped)
            return ScanOutcome::stopped;
    }

    const auto previous = getDatabase();
    bool filesChanged = false;

    // What killed writes left goes by a walk of its own that follows no link: such names are
    // common to many programs, and only the folder's own tree is the product's. The presets are
    // listed through links (a linked package is listed like any other), the pattern applied
    // ignoring case: presets saved as "Bass.PGE" are found too. The listing gives each preset's
    // modification time as it meets the file, instead of a look at it by its whole path again.
    // Both walks end at a stop (a large library's take the better part of a second).
    const auto walkShouldStop = [&stop] { return stop.now(); };
    AtomicBinaryFile::removeStaleTemporaries(baseDirectory, baseDirectory, AtomicBinaryFile::Depth::withSubfolders,
                                             AtomicBinaryFile::staleTemporaryAgeMs, walkShouldStop);
    if (stop.stopped)
        return ScanOutcome::stopped;
    FolderWalk::Options listing;
    listing.wildcard = filePattern;
    listing.ignoreCase = true;
    listing.entries = FolderWalk::maxLibraryEntries;
    listing.folders = FolderWalk::maxLibraryFolders;
    listing.shouldStop = walkShouldStop;
    const auto presets = FolderWalk::findWithModificationTimes(baseDirectory, listing);
    if (stop.stopped)
        return ScanOutcome::stopped;
    ModificationTimeTexts timeTexts;
    if ((size_t) mostPresetsToTag < presets.size())
    {
        int toTag = 0;
        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (stop.at(i + 1))
                return ScanOutcome::stopped;
            const auto& [key, modified] = presets[i];
            const auto known = previous->files[key];
            if (known.hashData.isEmpty() || !isUpToDate(known, timeTexts.of(modified), modified))
                if (++toTag > mostPresetsToTag)
                    return ScanOutcome::manyToTag;
        }
    }
    // The database takes room for every preset at once, and an allocation may take seconds (a
    // heap a fork left copy-on-write): a look before it, as in the loops.
    if (presets.size() >= entriesBetweenStopLooks && stop.now())
        return ScanOutcome::stopped;
    auto next = BackgroundRelease::makeShared<Database>();
    int previousEntriesListed = 0;
    CategoryNames categoryNames;
    TagTexts tagTexts;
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
            if (stop.now())
                break;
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
            const auto texts = tagGenerator->generateTags(file, selectionMessage);
            info.tags.ensureStorageAllocated(texts.size());
            for (const auto& text : texts)
                info.tags.add(tagTexts.tagOf(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8())));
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
    // none is left. Stopped meanwhile, the scan publishes nothing (the database stays as it was).
    size_t looked = 0;
    for (juce::HashMap<juce::String, FileInfo>::Iterator it(previous->files);
         previousEntriesListed < previous->files.size() && it.next();)
    {
        if (stop.at(++looked))
            return ScanOutcome::stopped;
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
    jassert(written.size() == (size_t) next->files.size());
    if (changed && !publish(next, written, stop))
        return ScanOutcome::stopped;
    // The file holds what a whole scan found. A stopped scan (the application quits) leaves it as
    // it was; the next whole scan writes it. The file holds no categories: categories found anew
    // (as by the first scan of a database, which reads none) are no reason to write it, but a
    // file gone from under the entries is.
    if (stop.stopped)
    {
        if (filesChanged)
            databaseFileOutdated.store(true);
    }
    else if (filesChanged || databaseFileOutdated.load() ||
             (!written.empty() && !baseDirectory.getChildFile(databaseFileName).existsAsFile()))
    {
        databaseFileOutdated.store(!writeDatabaseFile(written, stop));
    }
    if (changed)
        sendActionMessage(tagDataChangeMessage);
    return stop.stopped ? ScanOutcome::stopped : ScanOutcome::scanned;
}

bool TagBrowserDataModel::isUpToDate(const FileInfo& info, const juce::String& timeText,
                                     juce::int64 modificationTime) const
{
    return BytesEqual()(info.hashData, timeText) ||
           info.hashData == formatModificationTime(modificationTime + modificationTimeToleranceMs) ||
           info.hashData == formatModificationTime(modificationTime - modificationTimeToleranceMs);
}

bool TagBrowserDataModel::writeDatabaseFile(const std::vector<FileEntry>& entries, StopLooks& stop) const
{
    // The names are made once: each use of a name given as text looks it up in the framework's
    // pool of names.
    static const juce::Identifier fileElement("file"), fileNameAttribute("fileName"), hashDataAttribute("hashData"),
        tagsAttribute("tags");

    // The file's bytes take room for every entry at once: a look before it, as in the loops.
    if (entries.size() >= entriesBetweenStopLooks && stop.now())
        return false;
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = databaseLineWrapLength;
    juce::XmlElement root("files");
    ByteBuffer bytes(juce::jmin(entries.size() * 512, fileLimits.bytes));

    // The framework writes the document. Written whole, it needs an element per file at once,
    // with an allocation for it and for each attribute. Instead one element, refilled for each
    // file, is written inside the root alone: between the root's tags it comes out as the bytes
    // it has inside the whole document, with its line break and indentation. The order of the
    // elements means nothing to a reader. The header is what the root written with it has before
    // the root written without it. A framework that framed the element otherwise fails the
    // write: the old file stays.
    auto* element = root.createNewChildElement(fileElement);
    const juce::String openingTag = "<files>";
    const auto closingTag = juce::String(format.newLineChars) + "</files>" + format.newLineChars;
    const auto opening = (size_t) openingTag.getNumBytesAsUTF8();
    const auto closing = (size_t) closingTag.getNumBytesAsUTF8();
    const auto withoutHeader = format.withoutHeader();
    ByteBuffer alone(1024);
    // Writes the root alone, without the header; true when it is framed as expected.
    const auto writeAlone = [&]
    {
        alone.bytes.clear();
        root.writeTo(alone, withoutHeader);
        return alone.bytes.size() >= opening + closing &&
               std::memcmp(alone.bytes.data(), openingTag.toRawUTF8(), opening) == 0 &&
               std::memcmp(alone.bytes.data() + alone.bytes.size() - closing, closingTag.toRawUTF8(), closing) == 0;
    };
    ByteBuffer withHeader(1024);
    root.writeTo(withHeader, format);
    if (!writeAlone() || withHeader.bytes.size() < alone.bytes.size() ||
        !std::equal(alone.bytes.begin(), alone.bytes.end(),
                    withHeader.bytes.end() - (std::ptrdiff_t) alone.bytes.size()))
    {
        jassertfalse;
        return false;
    }
    bytes.write(withHeader.bytes.data(), withHeader.bytes.size() - alone.bytes.size());
    const auto headerBytes = bytes.bytes.size();
    bytes.write(openingTag.toRawUTF8(), opening);

    // Entries beyond the file's limits are left out: the reader takes no more. Stopped, the
    // writer writes nothing (the file of a large library takes a second or more to make).
    int written = 0;
    std::uint64_t copied = 0;
    size_t made = 0;
    for (const auto& [key, info] : entries)
    {
        if (written == fileLimits.entries)
            break;
        if (stop.at(++made))
            return false;
        element->setAttribute(fileNameAttribute, key);
        element->setAttribute(hashDataAttribute, info->hashData);
        element->setAttribute(tagsAttribute, joinTags(info->tags));
        if (!writeAlone())
        {
            jassertfalse;
            return false;
        }
        const auto entryBytes = alone.bytes.size() - opening - closing;
        const auto cost = referenceCopyCost(alone.bytes.data() + opening, entryBytes);
        if (bytes.bytes.size() + entryBytes + closing > fileLimits.bytes || copied + cost > fileLimits.copiedBytes)
            continue;
        bytes.write(alone.bytes.data() + opening, entryBytes);
        copied += cost;
        ++written;
    }

    if (written > 0)
    {
        bytes.write(closingTag.toRawUTF8(), closing);
    }
    else
    {
        // The document of no entries: an empty root.
        root.deleteAllChildElements();
        bytes.bytes.resize(headerBytes);
        root.writeTo(bytes, withoutHeader);
    }

    // A large library's file takes a while to reach the disk too: a stop seen now writes nothing.
    if (made >= entriesBetweenStopLooks && stop.now())
        return false;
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
    // Most keys are plain (a database file holds a key per preset): without ".." anywhere, and
    // with a letter or digit, which makes its part neither "." nor blank.
    const std::string_view bytes(key.toRawUTF8(), key.getNumBytesAsUTF8());
    const auto isLetterOrDigit = [](char c)
    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (bytes.find("..") == std::string_view::npos && std::any_of(bytes.begin(), bytes.end(), isLetterOrDigit))
        return true;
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
