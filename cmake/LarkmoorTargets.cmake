# Targets shared by the system's folder libraries, the tools, the tests, the benchmarks and
# (later) the plug-in. Every compiler flag of the project is set in this file.

# LLVM's linker (scripts/setup.sh installs it) links the test programs and the plug-ins in a
# third of the time GNU ld takes, a minute of a clean build on two cores; without it, the
# compiler's default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LARKMOOR_HAVE_LLD)
if(LARKMOOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

set(LARKMOOR_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_cryptography)
# Only the Standalone application uses the audio utilities and, through them, the audio file
# formats: a build without the plug-in compiles neither.
if(NOT LARKMOOR_BUILD_PLUGIN)
    list(REMOVE_ITEM LARKMOOR_JUCE_MODULES juce::juce_audio_utils juce::juce_audio_formats)
endif()

# JUCE configuration shared by every target that sees JUCE headers; the values must match
# between JUCE's compiled modules and everything that includes their headers.
add_library(larkmoor_juce_config INTERFACE)
target_compile_definitions(larkmoor_juce_config INTERFACE
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
if(LARKMOOR_ASSERTIONS)
    # jassert and JUCE's leak detectors in every source, JUCE's included; failed assertions go
    # through juce::Logger, where the test programs turn them into failures.
    target_compile_definitions(larkmoor_juce_config INTERFACE JUCE_FORCE_DEBUG=1 JUCE_LOG_ASSERTIONS=1)
endif()

# JUCE's modules, compiled once per build folder for everything that uses them. JUCE's module
# targets are interface libraries that carry their sources; linking them privately compiles the
# modules here, and users get the headers and definitions through the interface below.
add_library(larkmoor_juce STATIC)
target_link_libraries(larkmoor_juce
    PRIVATE ${LARKMOOR_JUCE_MODULES}
    PUBLIC larkmoor_juce_config PkgConfig::FLUIDSYNTH PkgConfig::LARKMOOR_SYSTEM_LIBS)
target_include_directories(larkmoor_juce INTERFACE $<TARGET_PROPERTY:larkmoor_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(larkmoor_juce INTERFACE $<TARGET_PROPERTY:larkmoor_juce,COMPILE_DEFINITIONS>)
# GCC 12 warns about JUCE's ListenerList in every user of it.
target_compile_options(larkmoor_juce PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Warnings for the project's own code (not for JUCE's module sources). CI makes them errors
# (LARKMOOR_WERROR), so none stays; elsewhere another compiler's or optimisation level's false
# positive must not stop a build.
option(LARKMOOR_WERROR "Treat warnings in the project's own code as errors (CI)" OFF)
add_library(larkmoor_warnings INTERFACE)
target_compile_options(larkmoor_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${LARKMOOR_WERROR}>>:-Werror>)

# Sanitizers for the project's own code and its tests only: JUCE's modules, the tools and the
# benchmarks are built without them. The folder libraries are built at -O1, which keeps the
# instrumented tests quick to run; the test programs themselves unoptimised, which builds them in
# half the time.
add_library(larkmoor_sanitized INTERFACE)
if(LARKMOOR_SANITIZE)
    target_compile_options(larkmoor_sanitized INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(larkmoor_sanitized INTERFACE -fsanitize=address,undefined)
endif()

# The folders of the system, bottom up, and what each may use. A library sees JUCE and the
# libraries it names; an include of anything else (another folder, a JUCE module it is not
# given) fails the build before the library compiles (cmake/CheckIncludes.cmake).
# Each translation unit parses the framework's headers first (several seconds of a clean build's
# CPU each), so a folder compiles as one (0: every source of the folder in one unit).
set(LARKMOOR_LIBRARY_BATCH_SIZE 0 CACHE STRING "Sources of a folder library compiled together in one translation unit (0: all)")
set(LARKMOOR_KNOWN_FOLDERS core persistence engine generator app host widgets ui editing subprojects plugin)
set_property(GLOBAL PROPERTY LARKMOOR_FOLDER_LIBRARIES "")

#   larkmoor_add_folder_library(<folder> [DEPENDS <folder>...] [JUCE_MODULES <module>... | ALL_JUCE]
#                               [RESOURCES] [LEAVE_OUT <file>...] [ADOPT <file>...])
# Makes the static library larkmoor_<folder> of every .cpp/.h in <folder>/.
#   DEPENDS       folders below it that it may include and links (their own DEPENDS follow);
#   JUCE_MODULES  the JUCE modules its sources may include (ALL_JUCE: any);
#   RESOURCES     it may include and links the embedded resources (LarkmoorBinaryData.h);
#   LEAVE_OUT     files of the folder that another library ADOPTs;
#   ADOPT         files of other folders compiled (and checked) here.
function(larkmoor_add_folder_library folder)
    cmake_parse_arguments(ARG "ALL_JUCE;RESOURCES" "" "DEPENDS;JUCE_MODULES;LEAVE_OUT;ADOPT" ${ARGN})
    set(target larkmoor_${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    # The build constants are compiled per flavour (larkmoor_flavour), never into a library.
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/core/BuildFlavour.cpp")
    foreach(file ${ARG_LEAVE_OUT})
        list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${file}")
    endforeach()
    foreach(file ${ARG_ADOPT})
        list(APPEND sources "${CMAKE_SOURCE_DIR}/${file}")
    endforeach()

    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    # Every source of a folder parses the same framework headers: compiled in batches, a
    # library builds in a fraction of the time (names private to a source file must be unique
    # within its folder).
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LARKMOOR_LIBRARY_BATCH_SIZE})
    set(dependency_targets)
    foreach(dependency ${ARG_DEPENDS})
        list(APPEND dependency_targets larkmoor_${dependency})
    endforeach()
    target_link_libraries(${target}
        PUBLIC larkmoor_juce larkmoor_sanitized ${dependency_targets}
        PRIVATE larkmoor_warnings)
    if(LARKMOOR_SANITIZE)
        target_compile_options(${target} PRIVATE -O1)
    endif()

    # Allowed folders: its own, those it names and everything they may use.
    set(allowed ${folder})
    foreach(dependency ${ARG_DEPENDS})
        get_property(below GLOBAL PROPERTY LARKMOOR_ALLOWED_${dependency})
        list(APPEND allowed ${dependency} ${below})
    endforeach()
    if(ARG_RESOURCES)
        target_link_libraries(${target} PRIVATE larkmoor_resources)
        list(APPEND allowed resources)
    endif()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY LARKMOOR_ALLOWED_${folder} ${allowed})
    if(ARG_ALL_JUCE)
        set(modules "*")
    else()
        set(modules ${ARG_JUCE_MODULES})
    endif()

    set(stamp "${CMAKE_BINARY_DIR}/include_checks/${folder}.stamp")
    set(arguments "${CMAKE_BINARY_DIR}/include_checks/${folder}.cmake")
    # Written only when it changed, so a new configure does not run every check again.
    file(WRITE "${arguments}.new"
        "set(folder \"${folder}\")\n"
        "set(allowed_folders \"${allowed}\")\n"
        "set(known_folders \"${LARKMOOR_KNOWN_FOLDERS};resources\")\n"
        "set(allowed_modules \"${modules}\")\n"
        "set(source_dir \"${CMAKE_SOURCE_DIR}\")\n"
        "set(files \"${sources}\")\n")
    configure_file("${arguments}.new" "${arguments}" COPYONLY)
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" -DARGUMENTS=${arguments} -DSTAMP=${stamp}
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
        DEPENDS ${sources} "${arguments}" "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
        COMMENT "Checking what ${folder}/ includes"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_includes)
    larkmoor_check_readers(${target} ${sources})
    set_property(GLOBAL APPEND PROPERTY LARKMOOR_FOLDER_LIBRARIES ${target})
endfunction()

# Fails the build before <target> compiles when one of <sources> opens a file for reading or
# decodes a picture past the bounded reader and picture decoder (cmake/CheckReaders.cmake).
function(larkmoor_check_readers target)
    set(stamp "${CMAKE_BINARY_DIR}/reader_checks/${target}.stamp")
    set(list_file "${CMAKE_BINARY_DIR}/reader_checks/${target}.txt")
    list(JOIN ARGN "\n" listed)
    # Written only when it changed, so a new configure does not run every check again.
    file(WRITE "${list_file}.new" "${listed}\n")
    configure_file("${list_file}.new" "${list_file}" COPYONLY)
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" -DFILES=${list_file} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckReaders.cmake"
        DEPENDS ${ARGN} "${list_file}" "${CMAKE_SOURCE_DIR}/cmake/CheckReaders.cmake"
        COMMENT "Checking how ${target} reads files and pictures"
        VERBATIM)
    add_custom_target(${target}_readers DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_readers)
endfunction()

# Every folder library, for the programs that use the whole system.
function(larkmoor_add_system)
    get_property(libraries GLOBAL PROPERTY LARKMOOR_FOLDER_LIBRARIES)
    add_library(larkmoor_system INTERFACE)
    target_link_libraries(larkmoor_system INTERFACE ${libraries} larkmoor_resources)
endfunction()

# The build constants of one flavour: product name and one-character variant.
# Returns the name of an object library to link next to the system.
function(larkmoor_flavour out_var product_name product_variant)
    set(target larkmoor_flavour_${product_name}_${product_variant})
    if(NOT TARGET ${target})
        add_library(${target} OBJECT "${CMAKE_SOURCE_DIR}/core/BuildFlavour.cpp")
        target_compile_definitions(${target} PRIVATE
            LARKMOOR_PRODUCT_NAME="${product_name}"
            LARKMOOR_PRODUCT_VARIANT="${product_variant}")
        target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${target} PRIVATE larkmoor_warnings larkmoor_sanitized)
    endif()
    set(${out_var} ${target} PARENT_SCOPE)
endfunction()

set(LARKMOOR_DEFAULT_PRODUCT_NAME "Larkmoor")
set(LARKMOOR_DEFAULT_PRODUCT_VARIANT "2")

# A program that uses the system: links every folder library, one flavour and the warnings.
#   larkmoor_add_program(<target> [FLAVOUR_NAME n] [FLAVOUR_VARIANT v] SOURCES ...)
function(larkmoor_add_program target)
    cmake_parse_arguments(ARG "" "FLAVOUR_NAME;FLAVOUR_VARIANT" "SOURCES" ${ARGN})
    # Compared as text: variant "0" is a valid variant, not "false".
    if("${ARG_FLAVOUR_NAME}" STREQUAL "")
        set(ARG_FLAVOUR_NAME ${LARKMOOR_DEFAULT_PRODUCT_NAME})
    endif()
    if("${ARG_FLAVOUR_VARIANT}" STREQUAL "")
        set(ARG_FLAVOUR_VARIANT ${LARKMOOR_DEFAULT_PRODUCT_VARIANT})
    endif()
    larkmoor_flavour(flavour ${ARG_FLAVOUR_NAME} ${ARG_FLAVOUR_VARIANT})
    add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:${flavour}>)
    target_link_libraries(${target} PRIVATE larkmoor_system larkmoor_warnings)
endfunction()
