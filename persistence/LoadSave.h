#pragma once

#include "core/ProgressTask.h"
#include "persistence/FilenameAndDatastring.h"
#include "persistence/PreviewSoundState.h"
#include "persistence/SubProjectPageXml.h"
#include "persistence/TagGenerator.h"
#include "persistence/XmlDocumentCheck.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class LoadSaveHost;
class ModelContext;
class PageModel;
class PatternModel;

/** The persistence service of one plug-in instance: page and pattern XML (files, clipboards,
    host state, containers), the page-engine state kept in the host's project, and the settings
    file shared by all instances.

    Its static side needs no instance: the folder tree of the product under the user's
    Documents folder, and the datastring container in which pages and other texts travel
    through the clipboard and ".odx" files.

    Failures are returned as false or empty results and leave their reason in
    `lastErrorMessage`; nothing here shows a window.
*/
class LoadSave final : public TagGenerator
{
public:
    /** Tag of the root element of the page-engine state. */
    static constexpr const char* projectNameText = "Morvantic";
    /** Written as "version" into patterns and the state. */
    static constexpr const char* versionText = "1.0";
    /** "versionCode" of pages, and of pages of builds with a sub-project. */
    static constexpr const char* pageVersionCode = "3.0";
    static constexpr const char* subProjectPageVersionCode = "1.0.0";
    /** "versionCode" of patterns. */
    static constexpr const char* patternVersionCode = "1.0";
    /** Pages stored in the page-engine state. */
    static constexpr int numberOfStatePages = 12;

    static constexpr const char* notCompatibleMessage = "File format not compatible.";
    /** The reasons for a file refused before it is read (RegularFile): beyond its reader's
        limit, counted while reading, or a named pipe, a device or a link to one. */
    static constexpr const char* fileTooLargeMessage = "The file is too large.";
    static constexpr const char* notAFileMessage = "This is not a file that can be read.";
    static constexpr const char* newerVersionMessage =
        "The file was saved with a newer version. Please do an update to be able to load the file.";

    /** Built by the plug-in model's constructor for itself; `host` outlives it. Message thread. */
    explicit LoadSave(LoadSaveHost& host);
    ~LoadSave();

    //==============================================================================
    // Page and pattern XML. The readers fill existing pages and patterns through their ordinary
    // setters, so the usual change messages follow; they take no lock and run on the thread of
    // their caller (the message thread, or a generator thread for its own pages).

    /** A new element "page" of `page` (not null) with `index` as its "index"; with
        `withPresetName` false the "presetName" is written empty. */
    std::unique_ptr<juce::XmlElement> getXmlForPageModel(PageModel* page, int index, bool withPresetName) const;

    /** The element of getXmlForPageModel without its children: its tag and its attributes. */
    std::unique_ptr<juce::XmlElement> getXmlForPageAttributes(PageModel* page, int index, bool withPresetName) const;

    /** The children of the element of getXmlForPageModel, in their order: a "pattern" element
        per pattern of `page` (not null) in page order, then the sub-project's element of page
        `index`, if any. */
    std::vector<std::unique_ptr<juce::XmlElement>> getXmlForPageChildren(PageModel* page, int index) const;

    /** A new element "pattern" of `pattern` (not null). Patterns that are neither active nor
        touched are written with "versionCode" and "index" only. */
    std::unique_ptr<juce::XmlElement> getXmlForPatternModel(PatternModel* pattern, int index) const;

    /** Loads a "page" element into `page`. Refuses (false, reason in `lastErrorMessage`, page
        untouched) another tag, a newer version, a step whose options would be written longer
        than a step holds (StepData::maxExtraDataBytes; notCompatibleMessage), and a sub-project
        element that the sub-project would refuse. Otherwise resets the page (`withPageSettings` also its page-wide
       settings, `withChannels` also the patterns' channels), reads what is present and returns true. Of several
       "pattern" elements with one index only the last one that is not newer is read (each load resets its pattern). */
    bool setPageModelFromXml(PageModel* page, const juce::XmlElement& xml, bool withPageSettings, bool withChannels);

    /** Loads a "pattern" element into `pattern`; with `stepsOnly` only its length and steps.
        `withChannel` also reads the channel. A null pattern only checks tag, version and step
        options. False with the reason in `lastErrorMessage`, the pattern untouched, for another
        tag, a newer version or a step whose options would be written longer than a step holds
        (notCompatibleMessage). */
    bool setPatternModelFromXml(PatternModel* pattern, const juce::XmlElement& xml, bool stepsOnly, bool withChannel);

    /** Parses `file` (parseXmlDocument) and loads it with setPageModelFromXml. A file that
        cannot be read or parsed gives false with the reason in `lastErrorMessage` (a file too
        large or no regular file says so) and leaves the page unchanged. Message thread. */
    bool setPageModelFromFile(PageModel* page, const juce::File& file, bool withPageSettings, bool withChannels);

    /** Largest XML document (in UTF-8 bytes) that parseXmlDocument reads; a full page with 30
        patterns of 512 steps takes a few megabytes. */
    static constexpr size_t maxXmlDocumentBytes = 16 * 1024 * 1024;

    /** Parses text from outside (files, containers) as an XML document. Refuses, with a reason
        in `error`, text beyond maxXmlDocumentBytes, a document that is cut off, and, with
        notCompatibleMessage before the framework's parser sees them, shapes that the parser
        cannot survive and markup the system's files never hold (XmlDocumentCheck): elements
        nested deeper than XmlDocumentCheck::maxNestingDepth, references other than the
        predefined entities and complete character references, a document type declaration, and
        processing instructions other than the leading XML declaration. Any thread. */
    static std::unique_ptr<juce::XmlElement> parseXmlDocument(const juce::String& text, juce::String& error);

    /** parseXmlDocument for a document of its own bound: at most `maxBytes` (UTF-8) and the
        elements and attributes `limits` lets through, counted before the parser sees them. Any
        thread. */
    static std::unique_ptr<juce::XmlElement> parseXmlDocument(const juce::String& text, size_t maxBytes,
                                                              const XmlDocumentCheck::Limits& limits,
                                                              juce::String& error);

    /** Largest page-engine state chunk (in UTF-8 bytes of its text) that parseStateChunk reads:
        twelve full pages, each as large as a page file may be. */
    static constexpr size_t maxStateChunkBytes = numberOfStatePages * maxXmlDocumentBytes;

    /** Patterns of a page and steps of a pattern, as many as the models hold
        (PageModel::patternsPerPage, PatternModel::maxLength). */
    static constexpr size_t statePatternsPerPage = 30;
    static constexpr size_t stateStepsPerPattern = 512;

    /** Most bytes one step takes in a page file as juce::XmlElement::toString writes it (two
        spaces of indentation per level, attributes carried onto a new line once a line passes 60
        characters): 6 of indentation, "<step" 5, ' index="511"' 12, ' stepType="2"' 13,
        ' extraData=""' 13 around the options (at most StepData::maxExtraDataBytes), one new line
        of 2 + 11, ' noteValue="-1000"' 18, ' octaveShift="-10"' 18, ' strum="-100"' 13,
        ' velocity=""' 12 around the framework's longest double from 0 to 10 (22, such as
        "0.00001234567890123456"), "/>" 2 and the line end 2: 149 + 128 = 277 bytes. A state chunk
        writes it on one line, without the indentation, the new line and the line end: 256. */
    static constexpr size_t maxStepBytes = 149 + 128;

    /** The steps of the fullest page, 30 patterns of 512 steps each as large as a step is written:
        15,360 * 277 = 4,254,720 bytes, a quarter of a page file (maxXmlDocumentBytes); the fullest
        state holds twelve such pages, 51 MB, again a quarter of a state chunk (maxStateChunkBytes). The
        rest of each bound holds what surrounds the steps: the elements and attributes of the
        patterns and the page (under 20 KB a page; the sub-project's element in variant "1"), and
        the texts among them (tags, preset names, input transforms, the sub-project's values), a
        few kilobytes a page as the product's own flows make them. */
    static constexpr size_t maxFullestPageStepBytes = statePatternsPerPage * stateStepsPerPattern * maxStepBytes;
    static_assert(3 * maxFullestPageStepBytes < maxXmlDocumentBytes);
    static_assert(3 * numberOfStatePages * maxFullestPageStepBytes < maxStateChunkBytes);

    /** Most elements of a page-engine state chunk that parseStateChunk reads: what getXml writes
        at most. The state "Morvantic" and its "general", then for each of the twelve pages the
        "page" and its "subProject", and for each of its 30 patterns the "pattern", its
        "patternsteps" and one "step" for each of up to 512 steps:
        2 + 12 * (2 + 30 * (2 + 512)) = 185,066. The bytes of a chunk may hold far more (a flat
        chunk of empty elements at maxStateChunkBytes holds 48 million, which the framework's
        parser would turn into 2.5 GB of elements); no state the system wrote holds more. */
    static constexpr size_t maxStateElements =
        2 + numberOfStatePages * (2 + statePatternsPerPage * (2 + stateStepsPerPattern));

    /** Most attributes of a page-engine state chunk that parseStateChunk reads, again what getXml
        writes at most: 6 of "general", then for each page 15 of "page", at most
        XmlDocumentCheck::maxDistinctNames of its "subProject" (its own and one per parameter),
        and for each pattern 16 of "pattern", 2 of "patternsteps" and 7 of each step:
        6 + 12 * (15 + 256 + 30 * (16 + 2 + 7 * 512)) = 1,299,978. */
    static constexpr size_t maxStateAttributes =
        6 + numberOfStatePages *
                (15 + XmlDocumentCheck::maxDistinctNames + statePatternsPerPage * (16 + 2 + 7 * stateStepsPerPattern));

    /** Reads a state chunk that the host hands back, in the framework's binary XML form (as
        juce::AudioProcessor::copyXmlToBinary writes it), with the same checks as
        parseXmlDocument. Null for data of another form, cut short or unreadable, for a text
        beyond `maxTextBytes` (the most a state of the flavour can hold), which is refused before
        any of it is looked at, and for a text with more elements or attributes than `limits`
        lets through, which is refused before the framework's parser sees it; the caller then
        ignores the state. Use it in place of juce::AudioProcessor::getXmlFromBinary, whose parser
        a hostile chunk could crash. Any thread. */
    static std::unique_ptr<juce::XmlElement>
    parseStateChunk(const void* data, size_t sizeInBytes, size_t maxTextBytes = maxStateChunkBytes,
                    const XmlDocumentCheck::Limits& limits = {maxStateElements, maxStateAttributes});

    /** Text read from outside (files, clipboard, containers) in the framework's canonical
        UTF-8. The framework's own reading accepts over-long byte sequences that its string
        operations later misjudge and overrun; parseXmlDocument and the datastring reader pass
        their text through this first. Any thread. */
    static juce::String textFromOutside(const juce::String& text);

    /** Reads an integer attribute (name compared exactly) as its leading decimal number with an
        optional sign: 0 when the text starts with none, saturated beyond the int range. False,
        and `result` untouched, when the attribute is absent. Any thread. */
    static bool readIntAttribute(const juce::XmlElement& xml, const char* name, int& result);

    //==============================================================================
    // Page-engine state (kept in the host's project by the page-engine flavours)

    /** The state element "Morvantic": "general" and the twelve pages; while a state snapshot is
        taken, a copy of the snapshot instead. Reads the models: message thread (or the thread
        that builds them, before any other uses them). Hosts' threads read the state that the
        plug-in model publishes instead (PluginModel::getPublishedHostState). */
    juce::XmlElement getXml() const;

    /** The state's first child: "general" with the version, the number of pages, the current
        page, the change number and the preview sound. Reads the model: message thread. */
    std::unique_ptr<juce::XmlElement> getGeneralXml() const;

    /** Restores a state as the host hands it back: ignored (false) unless the root tag is
        "Morvantic" in any letter case. Children in document order: "general" sets the current
        page (a number outside 0-11 is ignored), the change number and the preview sound, each 0
        (the sound off) when its attribute is missing; each
        "page" whose "index" is 0-11 is loaded with all its settings and channels. Of several
        "general" elements only the last counts, and of several "page" elements with one index
        only the last one that setPageModelFromXml would not refuse (each load resets the page).
        Ends with "repaintEverything" from the model. Message thread. */
    bool setStateFromXml(const juce::XmlElement& state);

    /** The change number that setStateFromXml sets for `state`: its last "general" element's
        "internalChangeNumber" (0 when that element has none). False, and `number` untouched, when
        the restore sets none: another root, or no "general" element. Any thread. */
    static bool readRestoredChangeNumber(const juce::XmlElement& state, int& number);

    /** Freezes the current state: getXml returns it until clearStateSnapshot, so a host save
        while the sub-project's pattern editor is open stores the state from before the edit.
        Replaces an earlier snapshot. Message thread. */
    void takeStateSnapshot();

    /** Drops the frozen state; getXml reads the models again. The pattern editor calls it when
        it closes. Message thread. */
    void clearStateSnapshot();

    /** True while a state snapshot is taken. Any thread. */
    bool hasStateSnapshot() const;

    /** The frozen state (shared, never changed), or null while none is taken. Any thread. */
    std::shared_ptr<const juce::XmlElement> getStateSnapshot() const;

    /** Counts up whenever a snapshot is taken or dropped. Any thread. */
    unsigned getStateSnapshotGeneration() const noexcept
    {
        return stateSnapshotGeneration.load(std::memory_order_relaxed);
    }

    //==============================================================================
    // Settings file "settings.xml" in the settings folder

    /** Resets the model's instance-wide input transformer, then reads "settings.xml" into it and
        into the model's folder settings. A missing or unparsable file changes nothing more; a
        wrong root tag sets `lastErrorMessage`. Message thread. */
    void loadSettings();

    /** Writes "settings.xml" from the model (through a temporary file, so a failed write keeps
        the previous file) and tells every instance to read it again. Message thread. */
    void saveSettings();

    //==============================================================================
    // Members

    /** The instance this service reads and writes, not owned. */
    LoadSaveHost& host;
    /** The root tag of the page-engine state, "Morvantic". */
    const juce::String projectName{projectNameText};
    /** "1.0". */
    const juce::String version{versionText};
    /** The reason of the last failed load; only failures write it. Message thread (the loads of
        other threads collect their reasons with a ScopedErrorCapture). */
    juce::String lastErrorMessage;

    /** While it exists, the failures of the loads on the thread that built it go to
        `destination` instead of `lastErrorMessage`: a per-call result for threads other than the
        message thread (the tag scan). Nests. */
    class ScopedErrorCapture
    {
    public:
        explicit ScopedErrorCapture(juce::String& destination);
        ~ScopedErrorCapture();

    private:
        juce::String* const previous;
        ScopedErrorCapture(const ScopedErrorCapture&) = delete;
        ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
    };
    /** The model's sub-project (variant "1" builds), set by the sub-project framework; null in
        every other build. */
    SubProjectPageXml* subProjectXml = nullptr;
    /** The preview synthesizer's sound for the state, set by the preview synthesizer; null until
        one exists. */
    PreviewSoundState* previewSound = nullptr;

    //==============================================================================
    // Folder tree of the product under the user's Documents folder, shared by every instance of
    // the process. Each is fixed at its first use, which comes after main() has started, so a HOME
    // set by the process itself is honoured. Reading them creates nothing on disk. Any thread.

    /** Documents / Ondrevox / product name: the product folder. */
    static const juce::File& baseDirectory();
    /** Product folder / "patterns": pattern files ".ptn". */
    static const juce::File& patternsDirectory();
    /** Product folder / "presets_new": page templates offered for a new page. */
    static const juce::File& presetsNewDirectory();
    /** Product folder / "presets": page presets ".pge", packages, the tag database. */
    static const juce::File& presetsDirectory();
    /** Product folder / "data": SoundFonts, factory chord progressions, pictures. */
    static const juce::File& dataDirectory();
    /** Product folder / "settings": "settings.xml" and marker files. */
    static const juce::File& settingsDirectory();
    /** Documents / Ondrevox / "Shared": beside the product folder, for every product. */
    static const juce::File& baseDirectoryShared();
    /** "Shared" / "lastChordProgressions": recently used chord progressions. */
    static const juce::File& lastChordProgressionsDirectoryShared();

    /** The folder in which a page was last saved; the presets folder at first. The page save
        flow assigns it. Message thread. */
    static juce::File& lastPresetsDirectory();

    /** Creates every folder of the tree that is not a folder yet, in the order product folder,
        "patterns", "presets_new", "presets", "settings", "data", "Shared",
        "lastChordProgressions". Failures are ignored (the plug-in model's write test reports an
        unusable settings folder). Message thread. */
    static void createFolderTree();

    //==============================================================================
    // Datastring container:
    //   "odxs" + typeId + "_" + check + body in groups of 16 + "_" + typeId + "odxe"
    // The body is the payload's UTF-8 bytes as one zlib stream (level 9), in Base64 with every
    // "/" written as "-"; the check is the first byte of the body's MD5 digest in hex.

    /** The marks that open and close a datastring container. */
    static constexpr const char* datastringStartMarker = "odxs";
    static constexpr const char* datastringEndMarker = "odxe";

    /** The file extension of page presets. */
    static constexpr const char* presetExtension = ".pge";

    /** Longest container (in characters) that is unpacked or checked; longer ones are refused. */
    static constexpr int maxDatastringLength = 4 * 1024 * 1024;

    /** Largest payload (in UTF-8 bytes) that is packed or unpacked; a body that inflates to more
        is refused, so a few kilobytes of pasted text can never expand into gigabytes. */
    static constexpr size_t maxPayloadBytes = 16 * 1024 * 1024;

    /** Characters per group of the body in a packed container. */
    static constexpr int datastringGroupLength = 16;

    /** Packs `text` into a container with the type id `typeId` (ASCII without "_"). Returns ""
        for an empty text, for a type id beyond ASCII, and for a payload whose container would be
        refused by the unpacking side (larger than maxPayloadBytes or maxDatastringLength). Any
        thread.
    */
    static juce::String convertStringToDatastring(const juce::String& text, const juce::String& typeId);

    /** Unpacks a container without group blanks or surrounding white space. Returns the payload,
        or "" when the markers, the check, the Base64 or the zlib stream (complete, with a correct
        Adler-32, nothing after it) are not right, the container holds a character beyond ASCII,
        or a size limit is exceeded. Any thread.
    */
    static juce::String convertDatastringToString(const juce::String& datastring);

    /** The type id of a container (white space around it is ignored here), or "" when the
        markers are missing or the id at the end does not repeat the one at the start. Any thread.
    */
    static juce::String getTypeIdFromDatastring(const juce::String& datastring);

    /** True when the container has a type id and its check matches its body; the body is not
        decoded. Same input expectations as convertDatastringToString. Any thread.
    */
    static bool isValidDatastring(const juce::String& datastring);

    /** The two lower-case hex digits of the first MD5 byte of `text` (of as many UTF-8 bytes as
        the text has characters); "" for the empty text. Any thread.
    */
    static juce::String create2charCheckstringFromString(const juce::String& text);

    //==============================================================================
    // Preset lists: the names under which the page presets on disk are shown. The disk is searched
    // on every call; nothing is cached.

    /** The display name of a preset file: its path relative to `baseFolder` (the presets folder
        when null) with every ".pge" removed and no leading separator. A file elsewhere keeps its
        whole path, without the leading "/". Works on the path alone. Any thread. */
    static juce::String getPresetName(const juce::File& file, const juce::File* baseFolder);

    /** The file names, without ".pge", of the page templates ("*.pge" in the templates folder and
        its subfolders), sorted by character code; equal names of different subfolders stay. Any
        thread (reads the disk). */
    static juce::StringArray getPresetsNew();

    /** The names (getPresetName) of the page presets ("*.pge" in the presets folder and its
        subfolders), sorted by character code. The model is not used. Any thread (reads the
        disk). */
    static juce::StringArray getPresetsList(ModelContext* model);

    //==============================================================================
    // Import of container text (".odx" files, the system clipboard, generator pages); the
    // flows with questions and notices are in DatastringImportFlow

    /** Longest import text (in characters) that is searched for containers; longer text holds
        no compatible data. */
    static constexpr int maxImportTextLength = 8 * 1024 * 1024;

    /** The container type ids this build imports: "ztp1" in Zantiphon builds; "mvp1" and "ztp1" in
        Morvantic builds and builds of variant "2"; "theType" in any other. Any thread. */
    static juce::StringArray getAcceptedTypeIds();

    /** The valid containers of an import text, in order, each with the full path of the file it
        would be saved as (always inside the presets folder: pieces whose folder and name would
        leave it, or name the tag database "fileData.xml" there, are dropped), its type id still
        empty. Takes time linear in the text's length. Empty for text longer than
        maxImportTextLength. With `progress`, reports the share of the text searched and
        returns nothing once it should exit. Any thread (reads the disk to resolve links). */
    static juce::Array<FilenameAndDatastring> findDatastringsInText(const juce::String& text,
                                                                    ProgressTask* progress = nullptr);

    /** True when `file` is the tag database "fileData.xml" of the presets folder (letter case
        ignored, for file systems that ignore it); imports must never replace it. Any thread. */
    static bool isTagDatabaseFile(const juce::File& file);

    //==============================================================================
    // Tags of presets and of generator pages

    /** The tags of the page preset `file`: the page's stored tags (split at commas outside
        double quotation marks, kept as they are), then, when the page has an active top-level
        pattern, its automatic tags (PresetTagAnalysis) and its package tag. Empty when the file
        cannot be read as a page. `text` is not used. The file is read into a scratch page of
        its own (page number 42) that never plays, is never shown and stays quiet; a preset that
        cannot be read leaves `lastErrorMessage` as it was. The thread that scans the tag
        database (one at a time).
    */
    juce::StringArray generateTags(const juce::File& file, const juce::String& text) override;

    /** The plain tag words of a generator page ("monophonic", "syncopated", ...; see
        PatchTagWords); "scaleUse" only with `allowScaleUse`. Empty when the page has no active
        top-level pattern. The page is quiet during the call; its earlier quiet state comes back
        afterwards. The thread that owns the page.
    */
    static juce::StringArray generateTags(PageModel* page, bool allowScaleUse);

    /** "Package:" followed by the name of the package folder of `file` (a folder directly
        inside a folder named "presets"), or an empty text. `file` is a preset file (which may
        lie in the package or one subfolder deeper) or a folder; a path that does not exist
        counts as a file. Keeps no state. Any thread.
    */
    juce::String getPackageTagStringForFileOrDirectory(const juce::File& file) override;

private:
    /** The page that generateTags reads preset files into; built at its first call. */
    std::unique_ptr<PageModel> tagScratchPage;

    /** The frozen page-engine state; null while getXml reads the models. Guarded by
        `snapshotLock`: the host reads the state on its own thread. */
    std::shared_ptr<const juce::XmlElement> stateSnapshot;
    mutable std::mutex snapshotLock;
    std::atomic<unsigned> stateSnapshotGeneration{0};

    juce::XmlElement buildStateFromModels() const;
    /** What a page reader does with a step whose options are longer than a step holds. */
    enum class LongStepOptions
    {
        /** The page is refused, as a file the user is told about: the file stays as it is. */
        refusePage,
        /** The page is read, that step without its options: a state the host saved (perhaps
            before steps were bounded) comes back with all it can hold. */
        dropOptions
    };
    /** False, with the reason, for a "page" element that setPageModelFromXml refuses before it
        resets the page: another tag, a newer version, a step with options longer than a step
        holds (unless `longStepOptions` drops them), a sub-project element the sub-project
        refuses. */
    bool canReadPage(const juce::XmlElement& xml, juce::String& reason,
                     LongStepOptions longStepOptions = LongStepOptions::refusePage) const;
    /** Loads a "page" element that canReadPage takes; false, with the reason, when its
        sub-project element is refused. */
    bool readPage(PageModel& page, const juce::XmlElement& xml, bool withPageSettings, bool withChannels);
    /** Loads a "pattern" element that has passed its reader's checks. */
    static void readPattern(PatternModel& pattern, const juce::XmlElement& xml, bool stepsOnly, bool withChannel);
    bool canReadSubProjectOf(const juce::XmlElement& page, juce::String& reason) const;
    /** Keeps the reason of a failed load: in the capture of this thread, else `lastErrorMessage`. */
    void setLastError(const juce::String& reason);

    /** parseXmlDocument of text already in canonical UTF-8, with its own limits. */
    static std::unique_ptr<juce::XmlElement> parseXmlText(const juce::String& text, size_t maxBytes,
                                                          const XmlDocumentCheck::Limits& limits, juce::String& error);

    struct SplitDatastring
    {
        juce::String check;
        juce::String body;
    };

    /** Strips the markers and splits check and body; false when the container is malformed,
        too long, or its check does not match. */
    static bool splitAndCheckDatastring(const juce::String& datastring, SplitDatastring& result);
};
