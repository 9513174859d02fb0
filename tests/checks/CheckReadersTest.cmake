# The build's reader check (cmake/CheckReaders.cmake) over fixtures: every line of the first is a
# way of reading a file by name, walking a folder or decoding a picture past the doors and must be
# reported; the second is what product code does and must pass, in ordinary files and in the
# files allowed their one call.
#   cmake -DSOURCE_DIR=<source root> -DWORK_DIR=<scratch folder> -P CheckReadersTest.cmake

set(forbidden [=[
    juce::ZipFile covered(file);
    juce::ZipFile z(juce::File(path));
    ZipFile zip(file);
    juce::ZipFile zip{file};
    auto* zip = new juce::ZipFile(file);
    auto zip = std::make_unique<juce::ZipFile>(file);
    juce::ZipFile zip(new juce::FileInputSource(file));
    auto xml = juce::XmlDocument::parse(file);
    juce::XmlDocument document(file);
    auto element = juce::XmlDocument(file).getDocumentElement();
    auto document = std::make_unique<juce::XmlDocument>(file);
    auto drawable = juce::Drawable::createFromImageFile(file);
    auto drawable = juce::Drawable::createFromImageData(bytes.getData(), bytes.getSize());
    juce::FileInputSource source(file);
    juce::PropertiesFile properties(file, options);
    auto* properties = new juce::PropertiesFile(file, options);
    std::unique_ptr<juce::AudioFormatReader> reader(AudioFormatManager::createReaderFor(file));
    auto* reader = formats.createReaderFor(file);
    const int fd = ::open(path, O_RDONLY);
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (open(path.toRawUTF8(), O_RDONLY) < 0)
        return open(path, O_RDONLY);
    const int fd = ::openat(AT_FDCWD, path, O_RDONLY);
    auto files = folder.findChildFiles(juce::File::findFiles, true, "*.sf2");
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*.pge"))
    juce::DirectoryIterator iterator(folder, true);
    const int count = folder.getNumberOfChildFiles(juce::File::findFiles);
    if (folder.containsSubDirectories())
    DIR* listing = opendir(path.toRawUTF8());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    for (const auto& entry : std::filesystem::directory_iterator(path))
    nftw(path, visit, 16, FTW_PHYS);
    auto in = file.createInputStream();
    juce::FileInputStream in(file);
    auto text = file.loadFileAsString();
    file.loadFileAsData(block);
    file.readLines(lines);
    auto xml = juce::parseXML(file);
    juce::MemoryMappedFile mapped(file, juce::MemoryMappedFile::readOnly);
    auto image = juce::ImageFileFormat::loadFrom(file);
    auto image = juce::ImageCache::getFromFile(file);
    juce::PNGImageFormat png;
    fluid_synth_sfload(synth, path, 1);
    FILE* f = fopen(path, "rb");
    std::ifstream in(path);
    const double swing = xml.getDoubleAttribute("swing");
    const double gain = text.trim().getDoubleValue();
    const float level = element->getFloatAttribute("level", 1.0f);
    const double level = juce::CharacterFunctions::readDoubleValue(p);
    auto settings = juce::JSON::parse(file);
    auto settings = JSON::parse (juce::File(path));
    juce::LocalisedStrings strings(file, false);
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(file, false));
    std::basic_ifstream<char> in(path);
    juce::ZipFile zip(
        file);
    auto zip = std::make_unique<juce::ZipFile>(
        juce::File(path));
    juce::DirectoryContentsList list(nullptr, thread);
    juce::ApplicationProperties properties;
    auto* settings = properties.getUserSettings();
    if (fluid_is_soundfont(path))
    fluid_player_add(player, path);
    ::freopen(path, "r", stdin);
]=])

# The same product file (app/Plain.cpp) holds every line; files named here hold their one call.
set(allowed_plain [=[
    juce::ZipFile zip(new juce::MemoryInputStream(bytes, false), true);
    zip = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(bytes, false), true);
    juce::Result extractEntry(juce::ZipFile& zip, int index) const;
    std::unique_ptr<juce::ZipFile> zip;
    const auto xml = LoadSave::parseXmlDocument(text, error);
    if (XmlDocumentCheck::check(text) != XmlDocumentCheck::Result::readable)
    juce::PropertiesFile::Options options;
    HelpPages::open(HelpPages::quickStart, openWebPage);
    static void open(const juce::String& name, const Opener& opener);
    void HelpPages::open(const juce::String& name, const Opener& opener)
    stream.open(path);
    window->open();
    const RegularFile::Reader opened(file);
    const auto opener = [](const juce::String& name) { return isOpen(name); };
    const auto files = FolderWalk::find(folder, options);
    const auto entries = RegularFile::findFiles(folder, "*.pge", false);
    const double swing = StringTools::readDouble(xml.getStringAttribute("swing"));
    auto image = juce::ImageCache::getFromMemory(BinaryData::cover_png, BinaryData::cover_pngSize);
    auto drawable = juce::Drawable::createFromSVG(*xml);
    const auto parsed = juce::JSON::parse(text, result);
    juce::ZipFile zip(
        new juce::MemoryInputStream(bytes, false), true);
    juce::LocalisedStrings::setCurrentMappings(nullptr);
    fluid_player_add_mem(player, data, size);
    const auto settings = StandaloneStart::openSettings(StandaloneStart::settingsFile(name));
    const int x = settings.getIntValue("windowX");
    // Comments name juce::XmlDocument::parse(file), findChildFiles and ::open(path) to say why not.
    /* opendir(path) in a comment */
     * findChildFiles(...) in a documentation comment
]=])
# Without the closing semicolons, which would split the list.
set(allowed_calls
    "core/FolderWalk.cpp|DIR* folder = fdopendir(openat(base, path.c_str(), O_RDONLY | O_DIRECTORY))"
    "persistence/PathGuard.cpp|if (auto* listing = opendir(current.c_str()))"
    "persistence/LoadSavePageXml.cpp|juce::XmlDocument document(text)"
    "app/GraphicTools.cpp|if (auto xml = juce::XmlDocument::parse(text))"
    "persistence/AtomicBinaryFile.cpp|open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)"
    "persistence/AtomicTextFile.cpp|const int descriptor = open(folder, O_RDONLY | O_DIRECTORY)"
    "persistence/OpenFolder.cpp|next = openat(parent, name.toRawUTF8(), folderFlags | O_NOFOLLOW)"
    "app/MidiDragFile.cpp|const int fd = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)"
    "host/SoundfontAudioSource.cpp|fluid_synth_sfload(synth, placeholderName, 1)"
    "persistence/RegularFile.cpp|descriptor = open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)"
    "app/PictureDecoder.cpp|auto image = juce::ImageFileFormat::loadFrom(file)"
    "core/StringTools.cpp|return text.getDoubleValue()"
    "host/PentaroAudioProcessor.cpp|juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(translationTable, false))")

file(REMOVE_RECURSE "${WORK_DIR}")

# Runs the check over the given files (relative to the scratch root); sets <result> and <output>.
function(run_check list_name result output)
    set(listed)
    foreach(relative ${${list_name}})
        list(APPEND listed "${WORK_DIR}/root/${relative}")
    endforeach()
    list(JOIN listed "\n" text)
    file(WRITE "${WORK_DIR}/${list_name}.txt" "${text}\n")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DFILES=${WORK_DIR}/${list_name}.txt -DSOURCE_DIR=${WORK_DIR}/root
            -DSTAMP=${WORK_DIR}/${list_name}.stamp -P "${SOURCE_DIR}/cmake/CheckReaders.cmake"
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result} ${code} PARENT_SCOPE)
    set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures)

# Every forbidden line is reported by its line number, in a plain product file; a line that ends in
# an open parenthesis goes on in the next, which is part of its call and not reported again.
string(REGEX REPLACE "^\n" "" forbidden "${forbidden}")
file(WRITE "${WORK_DIR}/root/app/Forms.cpp" "${forbidden}")
set(forms app/Forms.cpp)
run_check(forms code output)
if(code EQUAL 0)
    list(APPEND failures "the forbidden forms passed")
endif()
string(REPLACE ";" "" forbidden_lines "${forbidden}")
string(REPLACE "\n" ";" forbidden_lines "${forbidden_lines}")
set(number 0)
set(continued FALSE)
foreach(line IN LISTS forbidden_lines)
    math(EXPR number "${number} + 1")
    set(continuation ${continued})
    set(continued FALSE)
    if(line MATCHES "\\($")
        set(continued TRUE)
    endif()
    if(line STREQUAL "" OR continuation)
        continue()
    endif()
    string(FIND "${output}" "app/Forms.cpp:${number}: " at)
    if(at EQUAL -1)
        list(APPEND failures "not reported: line ${number}:${line}")
    endif()
endforeach()

# The allowed code passes; each allowed call passes in its own file and is reported in another.
string(REGEX REPLACE "^\n" "" allowed_plain "${allowed_plain}")
file(WRITE "${WORK_DIR}/root/app/Plain.cpp" "${allowed_plain}")
set(allowed app/Plain.cpp)
set(misplaced)
foreach(entry IN LISTS allowed_calls)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} relative)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 code_line)
    file(WRITE "${WORK_DIR}/root/${relative}" "    ${code_line}\n")
    list(APPEND allowed ${relative})
    string(REPLACE "/" "_" flat "${relative}")
    file(WRITE "${WORK_DIR}/root/widgets/${flat}" "    ${code_line}\n")
    list(APPEND misplaced widgets/${flat})
endforeach()
run_check(allowed code output)
if(NOT code EQUAL 0 OR NOT EXISTS "${WORK_DIR}/allowed.stamp")
    list(APPEND failures "the allowed code was refused:\n${output}")
endif()
run_check(misplaced code output)
foreach(relative IN LISTS misplaced)
    string(FIND "${output}" "${relative}:1: " at)
    if(at EQUAL -1)
        list(APPEND failures "an allowed call passed outside its file: ${relative}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "cmake/CheckReaders.cmake:\n  ${text}")
endif()
message(STATUS "The reader check reports every forbidden form and passes the allowed code")
