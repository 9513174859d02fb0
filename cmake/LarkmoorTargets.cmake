# Targets shared by the system library, the tools, the tests and (later) the plug-in.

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

# JUCE configuration shared by every target that sees JUCE headers; the values must match
# between the library and the programs that link it.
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

# Warnings for the project's own code (not for JUCE's module sources).
add_library(larkmoor_warnings INTERFACE)
target_compile_options(larkmoor_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-dangling-pointer -Wno-missing-field-initializers -Werror=return-type>)

# The project's own sources, one list for every folder of the system.
function(larkmoor_collect_sources out_var)
    set(result)
    foreach(folder core engine persistence generator host ui subprojects)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${CMAKE_SOURCE_DIR}/${folder}/*.cpp"
            "${CMAKE_SOURCE_DIR}/${folder}/*.h")
        list(APPEND result ${found})
    endforeach()
    # The build constants are compiled per flavour (larkmoor_flavour), never into the library.
    list(REMOVE_ITEM result "${CMAKE_SOURCE_DIR}/core/BuildFlavour.cpp")
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# One static library with all of the system's code and the compiled JUCE modules.
# Programs link `larkmoor` and one flavour object (larkmoor_flavour).
function(larkmoor_add_system_library)
    larkmoor_collect_sources(sources)
    add_library(larkmoor STATIC ${sources})
    target_include_directories(larkmoor PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(larkmoor
        PRIVATE
            ${LARKMOOR_JUCE_MODULES}
            larkmoor_warnings
        PUBLIC
            larkmoor_juce_config
            larkmoor_resources
            PkgConfig::FLUIDSYNTH
            PkgConfig::LARKMOOR_SYSTEM_LIBS)
    # JUCE's module targets are interface libraries that carry their sources; linking them
    # privately compiles the modules once, here. Programs get the headers and definitions
    # through larkmoor_headers instead.
    add_library(larkmoor_headers INTERFACE)
    target_include_directories(larkmoor_headers INTERFACE
        $<TARGET_PROPERTY:larkmoor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(larkmoor_headers INTERFACE
        $<TARGET_PROPERTY:larkmoor,COMPILE_DEFINITIONS>)
    target_link_libraries(larkmoor_headers INTERFACE larkmoor)
endfunction()

# The build constants of one flavour: product name and one-character variant.
# Returns the name of an object library to link next to `larkmoor`.
function(larkmoor_flavour out_var product_name product_variant)
    set(target larkmoor_flavour_${product_name}_${product_variant})
    if(NOT TARGET ${target})
        add_library(${target} OBJECT "${CMAKE_SOURCE_DIR}/core/BuildFlavour.cpp")
        target_compile_definitions(${target} PRIVATE
            LARKMOOR_PRODUCT_NAME="${product_name}"
            LARKMOOR_PRODUCT_VARIANT="${product_variant}")
        target_link_libraries(${target} PRIVATE larkmoor_headers)
    endif()
    set(${out_var} ${target} PARENT_SCOPE)
endfunction()

set(LARKMOOR_DEFAULT_PRODUCT_NAME "Larkmoor")
set(LARKMOOR_DEFAULT_PRODUCT_VARIANT "2")

# A program that uses the system: links the library, one flavour and the usual warnings.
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
    target_link_libraries(${target} PRIVATE larkmoor_headers larkmoor_warnings)
endfunction()
