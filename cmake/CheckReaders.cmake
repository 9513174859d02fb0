# Fails when product code opens a file for reading, or decodes a picture, through the framework or
# a library directly instead of through the two doors for outside bytes: the bounded reader
# (persistence/RegularFile) and the bounded picture decoder (app/PictureDecoder). A file opened by
# name by someone else can be a named pipe that blocks, a device that never ends, or a file
# swapped between a check and the open; a picture decoded by the framework allocates whatever
# size its header claims. See "One door for outside bytes" in ARCHITECTURE.md.
# Run by the build (cmake -P) before the sources compile, beside the include check.
#   -DFILES=<file listing the sources to check, one per line>  -DSOURCE_DIR=<source root>
#   -DSTAMP=<file touched when nothing is found>

# The two doors.
set(allowed_files
    persistence/RegularFile.cpp
    persistence/RegularFile.h
    app/PictureDecoder.cpp
    app/PictureDecoder.h)

# Single calls allowed in one file ("file|pattern"): the SoundFont source hands FluidSynth a name
# that no loader can open, with a loader of its own that reads only the file it opened.
set(allowed_calls
    "host/SoundfontAudioSource.cpp|fluid_synth_sfload")

# What opens a file by name or decodes a picture without bounds (a regular expression each).
set(forbidden
    "juce::ZipFile[ \t]+[A-Za-z_0-9]+[ \t]*[({][^,(){}]*[)}]"   # ZipFile(const File&): opens by name, per entry
    "make_unique<(juce::)?ZipFile>[ \t]*\\([^,()]*\\)"
    "createInputStream[ \t]*\\("
    "FileInputStream"
    "loadFileAsString"
    "loadFileAsData"
    "readLines[ \t]*\\("
    "parseXML[ \t]*\\("
    "MemoryMappedFile"
    "ImageFileFormat::"
    "ImageCache::getFromFile"
    "(PNG|JPEG|GIF)ImageFormat"
    "fluid_synth_sfload"
    "fopen[ \t]*\\("
    "std::i?fstream")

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
    string(REGEX REPLACE "[][;\\]" " " content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        # Comments name these calls to say why they are not used.
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "^[ \t]*(\\*|/\\*)")
            continue()
        endif()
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
