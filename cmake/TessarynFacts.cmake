# The program's facts, kept in this one place: the project's version, the start line of ui.log,
# the desktop entry and the version block of the Windows program all take them from here.
set(TSY_PRODUCT_NAME "Tessaryn")
set(TSY_PROGRAM_NAME "tessaryn")
set(TSY_VERSION 2.1.0)
set(TSY_BUILD_NUMBER 1)
# What the program says it is: the release and its build, "2.1.0+1".
set(TSY_FULL_VERSION "${TSY_VERSION}+${TSY_BUILD_NUMBER}")
# The four numbers of the Windows version block, "2,1,0,1".
string(REPLACE "." "," TSY_VERSION_COMMAS "${TSY_VERSION},${TSY_BUILD_NUMBER}")

# The publisher is the one the About tab shows: read from its file, so that the two never differ.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../app/settings/publisher.h tsy_publisher_line
    REGEX "^#define TSY_PUBLISHER_NAME \"[^\"]+\"$")
if(NOT tsy_publisher_line MATCHES "\"([^\"]+)\"")
    message(FATAL_ERROR "app/settings/publisher.h does not define TSY_PUBLISHER_NAME")
endif()
set(TSY_PUBLISHER_NAME "${CMAKE_MATCH_1}")
