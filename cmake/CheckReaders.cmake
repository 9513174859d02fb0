# Fails when product code opens a file for reading, or decodes a picture, through the framework or
# a library directly instead of through the two doors for outside bytes: the bounded reader
# (persistence/RegularFile) and the bounded picture decoder (app/PictureDecoder). A file opened by
# name by someone else can be a named pipe that blocks, a device that never ends, or a file
# swapped between a check and the open; a picture decoded by the framework allocates whatever
# size its header claims. See "One door for outside bytes" in ARCHITECTURE.md.
# Run by the build (cmake -P) before the sources compile, beside the include check.
#   -DFILES=<file listing the sources to check, one per line>  -DSOURCE_DIR=<source root>
#   -DSTAMP=<file touched when nothing is found>

# The lines of a file are a list whose empty items (empty lines) count.
cmake_policy(SET CMP0007 NEW)

# The two doors.
set(allowed_files
    persistence/RegularFile.cpp
    persistence/RegularFile.h
    app/PictureDecoder.cpp
    app/PictureDecoder.h)

# A name of the framework or of the system, not part of a longer name.
set(word "(^|[^A-Za-z_0-9])")
# The argument list of a call or a construction that holds one argument (a file, a name); one
# level of parentheses inside is taken, as in "ZipFile zip(juce::File(path))".
set(one_argument "[({]([^,(){}]|[({][^(){}]*[)}])*[)}]")
set(open_call "(^[ \t]*|[=(,!{&|?][ \t]*|[^:]:[ \t]*|return[ \t]+)(open|open64|openat)[ \t]*\\(")
set(global_open_call "${word}::[ \t]*(open|open64|openat)[ \t]*\\(")
set(folder_walk
    "${word}(findChildFiles|getNumberOfChildFiles|containsSubDirectories|(Ranged)?DirectoryIterator|(recursive_)?directory_iterator|DirectoryContentsList|opendir|fdopendir|scandir|n?ftw|fts_open)([^A-Za-z_0-9]|$)")
# The framework's reading of a decimal number overflows on an exponent of many digits.
set(number_reading "${word}get(Double|Float)(Value|Attribute)[ \t]*\\(|CharacterFunctions::readDoubleValue")
# The framework's translations built from a file, or from a text (which only the binary holds).
set(localised_strings "${word}LocalisedStrings([ \t]+[A-Za-z_0-9]+)?[ \t]*[({]|${word}LocalisedStrings>")
set(xml_document "${word}XmlDocument([ \t]+[A-Za-z_0-9]+)?[ \t]*[({]|${word}XmlDocument>|XmlDocument::parse")

# Single calls allowed in one file ("file|pattern"):
# - the SoundFont source hands FluidSynth a name that no loader can open, with a loader of its own
#   that reads only the file it opened;
# - the one walk of the user's folders, which visits each folder once by device and inode and
#   opens each folder it lists itself (core/FolderWalk), and the path guard, which lists one
#   folder for its links;
# - the XML parser over text that came through the doors (LoadSave::parseXmlDocument, after
#   XmlDocumentCheck) and over the SVG texts built into the binary;
# - the writers that open only the files they create and write (and sync), and the folders they
#   write into, each below the product's folder opened from its parent without following a link
#   (persistence/OpenFolder);
# - the one reading of a decimal number from outside text, which bounds its exponent first;
# - the translations, from the table built into the binary.
set(allowed_calls
    "host/SoundfontAudioSource.cpp|fluid_synth_sfload"
    "core/FolderWalk.cpp|${folder_walk}"
    "core/FolderWalk.cpp|${open_call}"
    "persistence/PathGuard.cpp|${folder_walk}"
    "persistence/LoadSavePageXml.cpp|${xml_document}"
    "app/GraphicTools.cpp|${xml_document}"
    "persistence/AtomicTextFile.cpp|${open_call}"
    "persistence/AtomicBinaryFile.cpp|${open_call}"
    "persistence/OpenFolder.cpp|${open_call}"
    "app/MidiDragFile.cpp|${global_open_call}"
    "core/StringTools.cpp|${number_reading}"
    "host/PentaroAudioProcessor.cpp|${localised_strings}")

# What opens a file by name, walks a folder or decodes a picture without bounds (a regular
# expression each).
set(forbidden
    # ZipFile(const File&) opens the file by name for every entry; built from a stream with its
    # ownership flag it reads what that stream holds.
    "${word}ZipFile([ \t]+[A-Za-z_0-9]+)?[ \t]*${one_argument}"
    "make_unique<(juce::)?ZipFile>[ \t]*${one_argument}"
    "FileInputSource"
    "createInputStream[ \t]*\\("
    "FileInputStream"
    "loadFileAsString"
    "loadFileAsData"
    "readLines[ \t]*\\("
    "parseXML[ \t]*\\("
    # XmlDocument(const File&) and XmlDocument::parse(const File&) read the file by name.
    "${xml_document}"
    "${word}PropertiesFile([ \t]+[A-Za-z_0-9]+)?[ \t]*[({]|${word}PropertiesFile>"
    # The framework's settings files, read by name with the framework's own readers.
    "${word}ApplicationProperties([^A-Za-z_0-9]|$)"
    "${word}get(User|Common)Settings[ \t]*\\("
    # JSON::parse(const File&) reads the file by name; with one argument it may be a file.
    "${word}JSON::parse[ \t]*${one_argument}"
    "${localised_strings}"
    "MemoryMappedFile"
    "ImageFileFormat::"
    "ImageCache::getFromFile"
    "Drawable::createFromImage(File|Data)"
    "(PNG|JPEG|GIF)ImageFormat"
    "createReaderFor[ \t]*\\("
    "fluid_synth_sfload"
    # FluidSynth's checks and its MIDI player open a file by name.
    "${word}(fluid_is_soundfont|fluid_is_midifile|fluid_player_add)[ \t]*\\("
    "f(re)?open[ \t]*\\("
    "std::(basic_)?i?fstream"
    "${global_open_call}"
    "${open_call}"
    # Every walk of a folder goes through core/FolderWalk (each folder once, by device and inode).
    "${folder_walk}"
    # Every decimal number read from outside text goes through StringTools::readDouble.
    "${number_reading}")

# A word that each of the forms above holds: a line (and a file) without any of them holds none of
# the forms, and is passed over without trying them one by one. (The check's own test reports
# every form, so a form added above without its word here fails there.)
set(keywords
    "ZipFile|FileInputS|createInputStream|loadFileAs|readLines|parseXML|XmlDocument|PropertiesFile|ApplicationProperties|UserSettings|CommonSettings|JSON|LocalisedStrings|MemoryMappedFile|ImageFileFormat|ImageCache|Drawable|ImageFormat|createReaderFor|fluid_synth_sfload|fluid_is_|fluid_player_add|fstream|open|ChildFiles|SubDirectories|DirectoryIterator|directory_iterator|DirectoryContentsList|scandir|ftw|getDouble|getFloat|readDoubleValue")

# The parentheses that <code> opens and does not close.
function(unclosed_parentheses out_var code)
    string(REGEX REPLACE "[^(]" "" opening "${code}")
    string(REGEX REPLACE "[^)]" "" closing "${code}")
    string(LENGTH "${opening}" opened)
    string(LENGTH "${closing}" closed)
    math(EXPR unclosed "${opened} - ${closed}")
    set(${out_var} ${unclosed} PARENT_SCOPE)
endfunction()

file(STRINGS "${FILES}" files)
set(faults)
foreach(file ${files})
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    list(FIND allowed_files "${shown}" allowed)
    if(allowed GREATER -1)
        continue()
    endif()
    # One list item per line: what would split a line or escape in a list is blanked first.
    file(READ "${file}" content)
    if(NOT content MATCHES "${keywords}")
        continue()
    endif()
    string(REGEX REPLACE "[][;\\]" " " content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    list(LENGTH lines line_count)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "${keywords}")
            continue()
        endif()
        # Comments name these calls to say why they are not used.
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "^[ \t]*(\\*|/\\*)")
            continue()
        endif()
        # A call whose arguments go on over the next lines is read whole, up to a few lines.
        set(next ${number})
        math(EXPR last "${number} + 4")
        if(last GREATER line_count)
            set(last ${line_count})
        endif()
        unclosed_parentheses(open "${code}")
        while(open GREATER 0 AND next LESS last)
            list(GET lines ${next} following)
            string(REGEX REPLACE "//.*$" "" following "${following}")
            string(APPEND code " ${following}")
            math(EXPR next "${next} + 1")
            unclosed_parentheses(open "${code}")
        endwhile()
        foreach(pattern IN LISTS forbidden)
            list(FIND allowed_calls "${shown}|${pattern}" call_allowed)
            if(call_allowed EQUAL -1 AND code MATCHES "${pattern}")
                list(APPEND faults "${shown}:${number}: '${CMAKE_MATCH_0}'")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    file(REMOVE "${STAMP}")
    message(FATAL_ERROR "Outside bytes read past the bounded reader or picture decoder (ARCHITECTURE.md, \"One door for outside bytes\"):\n  ${text}")
endif()
file(TOUCH "${STAMP}")
