# Removes the maintainer's empty homepage and mailbox ("foaf:homepage <>", "foaf:mbox <>") from
# the LV2 data file LV2_DATA that the framework's LV2 step has written. Fails when the file is
# missing, so that a change of the framework's output is noticed.

if(NOT EXISTS "${LV2_DATA}")
    message(FATAL_ERROR "No LV2 data file at ${LV2_DATA}")
endif()
file(READ "${LV2_DATA}" data)
string(REGEX REPLACE "[ \t]*foaf:(homepage|mbox) <> ;\n" "" cleaned "${data}")
if(NOT cleaned STREQUAL data)
    file(WRITE "${LV2_DATA}" "${cleaned}")
endif()
