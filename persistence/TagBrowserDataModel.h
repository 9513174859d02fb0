#pragma once

#include "core/FolderWalk.h"
#include "persistence/FileInfo.h"
#include "persistence/TagGenerator.h"
#include "persistence/XmlDocumentCheck.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ProgressTask;

/** The preset tag database of one plug-in instance: the page presets under the presets folder
    with their tags, the tag categories with their names, and the browser's search state.

    Tagging a preset costs a page read and an analysis, so the tags are kept in "fileData.xml" in
    the scanned folder together with each file's modification time; a scan re-tags only presets
    that are new or changed, drops vanished ones and rewrites the file when any entry changed.
    The file is read by the first scan (or initFilesFromDatabase), on the scan's thread: a large
    library's file takes a second or more to read.

    Threads: a scan runs on a worker thread (ScanTask, the window's opening, the scan a saved
    preset asks for), never on the message thread. It builds a new Database on its own, with the
    list of its entries sorted for the browser, and publishes it in one step, so readers on other
    threads always see a complete state (getDatabase). Only one scan or read of the file runs at a
    time; a scan asked for meanwhile (requestScan) is made by the running one once it is done. The
    search state belongs to the browser view and is message-thread only. Every Database goes to
    the release thread (BackgroundRelease) when its last holder lets go of it, whichever thread
    that is: the message thread as the browser takes a newer state, a scan that must end soon.

    Messages (asynchronous, on the message thread): "tagDataChange" after a scan that changed
    anything, "searchTagChange" when the active search tags change. The browser view and the
    plug-in model also send "searchStringChange" and "rescanPackageBrowser" through it.
*/
class TagBrowserDataModel : public juce::ActionBroadcaster
{
public:
    static constexpr const char* databaseFileName = "fileData.xml";
    static constexpr const char* defaultFilePattern = "*.pge";
    static constexpr const char* defaultSelectionMessage = "newPresetSelected";
    static constexpr const char* tagDataChangeMessage = "tagDataChange";
    static constexpr const char* searchTagChangeMessage = "searchTagChange";

    /** Slots of the hash maps of files and of category tags. */
    static constexpr int hashSlots = 101;

    /** A stored modification time this far (ms) before or after the file's counts as unchanged:
        file systems and copies round times to whole or even seconds. */
    static constexpr juce::int64 modificationTimeToleranceMs = 1000;

    /** Line length after which the writer of "fileData.xml" puts further attributes on a new line. */
    static constexpr int databaseLineWrapLength = 60;

    /** The most entries "fileData.xml" holds, which its writer keeps to and its reader takes: one
        for each preset a scan lists, and a scan lists no more files than its walk of the folder
        reads names (FolderWalk::maxLibraryEntries). */
    static constexpr int maxDatabaseEntries = FolderWalk::maxLibraryEntries;

    /** The bytes an entry of "fileData.xml" takes on average at most. A preset of the page-engine
        flavour's start page in a package ("Package 12/Preset 345.pge") takes about 370 with its
        eleven tags; longer names and the user's own tags take more. */
    static constexpr size_t averageEntryBytes = 512;

    /** The largest "fileData.xml", which its writer keeps to and its reader takes (153.6 MB). */
    static constexpr size_t maxDatabaseFileBytes = (size_t) maxDatabaseEntries * averageEntryBytes;

    /** What "fileData.xml" may hold: the writer leaves out the entries beyond it (their presets
        are tagged again by the next scan that lists them), the reader refuses a file beyond it. */
    struct FileLimits
    {
        int entries;
        size_t bytes;
        /** What the framework's parser may copy to grow the values that hold references
            (XmlDocumentCheck::Limits::maxCopiedBytes): a name or tag beyond ASCII is written
            with a reference for each character. */
        std::uint64_t copiedBytes;
    };

    /** One published state of the database; never changed once published. */
    struct Database
    {
        /** Key: the file's path relative to the scanned folder, with "/" separators. */
        juce::HashMap<juce::String, FileInfo> files{hashSlots};

        /** Every non-empty category found in `files`, once each, sorted by character code. */
        juce::StringArray categories;

        /** For each entry of `categories`: the names of its tags in `files`, once each, sorted. */
        juce::HashMap<juce::String, juce::StringArray> categoryTags{hashSlots};

        /** The entries of `files` as the browser lists them, sorted by key (by character code),
            with what it filters them by laid out one after the other: made by the thread that
            publishes the database, so that the browser filters them on the message thread
            without sorting, copying or reaching into the entries. */
        struct Listing
        {
            /** The keys, sorted; the rows of the listing are numbered in this order. */
            std::vector<juce::String> keys;
            /** The keys in lower case one after the other, each followed by a zero byte: the one
                of row i begins at lowerCaseKeyStarts[i] (which has a last element more). */
            std::string lowerCaseKeys;
            std::vector<size_t> lowerCaseKeyStarts;
            /** Every tag of the entries, once. */
            std::vector<TagInfo> tags;
            /** The tags of row i, as their numbers in `tags`: tagNumbers from tagStarts[i] up to
                tagStarts[i + 1]. */
            std::vector<int> tagNumbers;
            std::vector<size_t> tagStarts;

            /** The rows whose key in lower case contains `lowerCaseSearch` (every row when it is
                empty) and whose entry carries every tag of `activeTags` (category and name
                equal), ascending. */
            std::vector<int> rowsWith(const juce::String& lowerCaseSearch,
                                      const juce::Array<TagInfo>& activeTags) const;
        };
        Listing listing;
    };

    /** The presets that pass the browser's search: rows of one published database's listing, in
        their order. Copies share the rows and keep the database. */
    class FilteredPresets
    {
    public:
        FilteredPresets() = default;
        /** The rows numbered `shownRows` (ascending) of `database`, whose folder is `folder`. */
        FilteredPresets(std::shared_ptr<const Database> database, const juce::File& folder, std::vector<int> shownRows);

        int size() const { return rows == nullptr ? 0 : (int) rows->size(); }

        /** The full path of the preset in row `index`: the folder joined with its key; "" beyond
            the rows. */
        juce::String operator[](int index) const;

        /** The row of the preset with the full path `fullPath`, or -1. */
        int indexOf(const juce::String& fullPath) const;

        /** The same rows of the same database. */
        bool operator==(const FilteredPresets& other) const;

    private:
        std::shared_ptr<const Database> database;
        juce::File folder;
        std::shared_ptr<const std::vector<int>> rows;
    };

    /** Builds the database of the presets under `baseDirectory` (the presets folder), empty:
        `baseDirectory`/"fileData.xml" is read by the first scan. `tagGenerator` (not owned, may
        be null: files are then stored without tags) must outlive the database. Message thread.
    */
    TagBrowserDataModel(TagGenerator* tagGenerator, const juce::File& baseDirectory);

    /** The same with other limits of "fileData.xml" than maxDatabaseEntries, maxDatabaseFileBytes
        and XmlDocumentCheck::maxReferenceCopyBytes. */
    TagBrowserDataModel(TagGenerator* tagGenerator, const juce::File& baseDirectory, FileLimits fileLimits);

    /** No scan may run: whoever starts one on a thread waits for it first. */
    ~TagBrowserDataModel() override;

    //==============================================================================
    /** The current state: files, categories and category tags. Any thread; the result stays
        valid and unchanged while held, also when a scan publishes a newer state. */
    std::shared_ptr<const Database> getDatabase() const;

    /** Replaces the files with those of "fileData.xml". Categories stay until the next scan.
        Returns false and keeps everything when the file is missing, beyond the file limits or
        malformed, its root is not "files" (any letter case), or a scan is running; a file that
        exists but cannot be read so is rewritten by the next scan. "file" elements lacking
        "fileName", "hashData" or "tags", and those whose file name is absolute or climbs out of
        the folder with "..", are skipped. A scan reads the file by itself the first time. Any
        thread.
    */
    bool initFilesFromDatabase();

    /** Brings the files, categories, category tags and "fileData.xml" up to date with the
        preset files under the folder (matched by the file pattern, ignoring letter case, in all
        subfolders, through links too), and removes the temporary files that imports and saves
        killed while they wrote left in the folder and in its subfolders reached without a link
        (never in a folder a link leads to). The first scan reads "fileData.xml" first. Reports
        progress to `progress` when given and stops early when it asks the job to exit: it looks
        before each preset it tags, before each name and folder its walks of the folder take,
        before each megabyte of the file it reads and decodes, once every few thousand entries in
        its other loops (the entries it reads from the file, keeping the entries it did not list,
        sorting, publishing, writing the file), and, in a large library, before each allocation
        that takes room for every entry, so that a large library's scan ends soon after a stop
        (the framework's parse of the file has no look). A scan stopped while tagging publishes
        what it has, unless one of its other looks follows (a large library): stopped there, it
        publishes nothing more. A stopped scan leaves "fileData.xml"
        as it was (the next whole scan writes it). The file is written only when an entry
        changed. Sends "tagDataChange" when anything changed. While another scan runs this
        returns at once, and the running one goes over the folder again once it is done. Any
        thread; the product scans on worker threads only (a ScanTask's, a job's).
    */
    void scanBaseDirectoryNonThreaded(ProgressTask* progress);

    /** Asks for a scan and returns at once: the scan that runs makes it once it is done (unless
        it is stopped), or else the next scan started (makeRequestedScans, or any other). Any
        thread. */
    void requestScan();

    /** Makes the scans asked for (requestScan) as scanBaseDirectoryNonThreaded makes them, and
        those asked for while they run; returns at once when none is asked for, or when another
        scan runs (which makes them). A worker thread. */
    void makeRequestedScans(ProgressTask* progress);

    /** The scan of scanBaseDirectoryNonThreaded when at most `mostPresetsToTag` presets are new
        or changed (or their entries could not be read); otherwise returns false at once, having
        tagged nothing and changed nothing (the file was read, when it had not been). True when it
        scanned, was stopped, or left the scan to the one running. For a scan that runs unseen
        and leaves a long one to a progress window. Any thread but the message thread.
    */
    bool scanUnlessManyToTag(ProgressTask* progress, int mostPresetsToTag);

    /** True while a scan runs. Any thread. */
    bool isScanning() const { return scanning.load(); }

    /** The key of the preset with the full path `fullPath`: the path relative to the scanned
        folder with "/" separators and no leading separator. A path outside the folder keeps its
        full form (with "/" separators), so it never names a file inside. Any thread.
    */
    juce::String getStringWithoutBaseDirectory(const juce::String& fullPath) const;

    /** The modification-time text stored for a file modified at `millisecondsSince1970`: local
        time as "5 Mar 2021 14:07:09". Any thread.
    */
    static juce::String formatModificationTime(juce::int64 millisecondsSince1970);

    /** True when `key`, read from a database file, may name a file under the folder: not empty,
        not absolute, without a ".." part and not only "." parts (the folder itself). Any
        thread.
    */
    static bool isSafeKey(const juce::String& key);

    const juce::File& getBaseDirectory() const { return baseDirectory; }
    const juce::String& getFilePattern() const { return filePattern; }
    const juce::String& getSelectionMessage() const { return selectionMessage; }
    /** The source of the presets' tags (not owned; may be null). */
    TagGenerator* getTagGenerator() const { return tagGenerator; }

    //==============================================================================
    // Search state of the browser view. Message thread only; a scan does not touch it.

    /** Switches `tag` off when an equal tag is active (every equal entry goes), otherwise
        switches it on at the end of the list. Sends "searchTagChange" in either case. */
    void addOrRemoveSearchTag(const TagInfo& tag);

    /** Switches every search tag off, without a message (the caller announces it). */
    void clearSearchTags() { activeSearchTags.clear(); }

    /** The active search tags, in the order they were switched on. */
    const juce::Array<TagInfo>& getActiveSearchTags() const { return activeSearchTags; }

    /** The active search tags whose category is `category` (case-sensitive), in their order. */
    juce::Array<TagInfo> getActiveSearchTagsForCategory(const juce::String& category) const;

    /** The browser's search text; the view sends "searchStringChange" after changing it. */
    const juce::String& getSearchText() const { return searchText; }
    void setSearchText(const juce::String& text) { searchText = text; }

    /** The presets that pass the current search, filled by the view. */
    FilteredPresets& getFilteredFiles() { return filteredFiles; }

    /** Full path of the preset the user selected last; read on the selection message. */
    const juce::String& getSelectedFile() const { return selectedFile; }
    void setSelectedFile(const juce::String& fullPath) { selectedFile = fullPath; }

    /** Whether a starter has scanned since this instance was built; a switch to the browser
        screen scans only while it is false. */
    bool getHasBeenScanned() const { return hasBeenScanned; }
    void setHasBeenScanned() { hasBeenScanned = true; }

private:
    enum class ScanOutcome
    {
        scanned,
        stopped,
        manyToTag
    };
    /** Whether the job of a scan has asked it to stop: looked at before each preset the scan
        tags, and once every few thousand entries of its other loops. Defined with the scan. */
    class StopLooks;

    /** One scan: scanned, stopped by `progress`, or nothing done because more than
        `mostPresetsToTag` presets are to be tagged. The caller holds the busy flag. */
    ScanOutcome scanOnce(ProgressTask* progress, int mostPresetsToTag);
    /** Every scan asked for so far (requestScan), and those asked for while they run; then the
        busy flag goes. Nothing when another thread holds it. */
    ScanOutcome scanWhileAsked(ProgressTask* progress, int mostPresetsToTag);
    /** Reads "fileData.xml" into the files (initFilesFromDatabase); false unless it was read,
        as when `stop` saw the job ask to stop first. The caller holds the busy flag. */
    bool readDatabaseFile(StopLooks& stop);
    /** True when `info` was tagged at `modificationTime` (whose text is `timeText`), or within
        the tolerance of it. */
    bool isUpToDate(const FileInfo& info, const juce::String& timeText, juce::int64 modificationTime) const;
    /** A record of the database and its key, in the map that holds it. */
    struct FileEntry
    {
        juce::String key;
        const FileInfo* info;
    };
    /** Writes "fileData.xml" holding `entries` (every entry of the database, in their order), as
        many as the file limits let in: an entry that would take the file past them is left out.
        False when it could not be written, or `stop` saw the job ask to stop (the old file
        stays). */
    bool writeDatabaseFile(const std::vector<FileEntry>& entries, StopLooks& stop) const;
    /** Makes the listing of `next` from `entries` (every entry of its files, in any order, a
        key perhaps more than once) and makes it the current state. False, with nothing
        published, when `stop` saw the job ask to stop. */
    bool publish(std::shared_ptr<Database> next, std::vector<FileEntry> entries, StopLooks& stop);

    const juce::File baseDirectory;
    const FileLimits fileLimits;
    const juce::String filePattern{defaultFilePattern};
    const juce::String selectionMessage{defaultSelectionMessage};
    TagGenerator* const tagGenerator;

    mutable juce::CriticalSection publishLock;
    std::shared_ptr<const Database> current;

    /** Set while a scan or a read of the database file runs. */
    std::atomic<bool> scanning{false};

    /** A scan was asked for and has not begun yet: the one that holds the busy flag makes it. */
    std::atomic<bool> scanAsked{false};

    /** "fileData.xml" was read (or found missing or unreadable) since the database was built. */
    std::atomic<bool> databaseFileRead{false};

    /** "fileData.xml" does not hold the database: a write failed, or the file was found
        unreadable. The next scan writes it even when nothing changed. */
    std::atomic<bool> databaseFileOutdated{false};

    juce::String searchText;
    juce::Array<TagInfo> activeSearchTags;
    FilteredPresets filteredFiles;
    juce::String selectedFile;
    bool hasBeenScanned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TagBrowserDataModel)
};
