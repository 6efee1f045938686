# The Windows layer of the host program, for the Windows build and for the cross build of its
# tests alike (tests/host/win/): needs the facts of cmake/TessarynFacts.cmake.
set(TSY_WIN_DIR ${CMAKE_CURRENT_LIST_DIR})

# tessaryn_win: the entry, the console, the command line, the loop and the title bar's theme;
# Qt-free (qt_content.cpp, the one Qt file, belongs to the program itself).
add_library(tessaryn_win STATIC
    ${TSY_WIN_DIR}/host_program.cpp ${TSY_WIN_DIR}/host_program.h
    ${TSY_WIN_DIR}/system_theme.cpp ${TSY_WIN_DIR}/system_theme.h)
target_include_directories(tessaryn_win PUBLIC ${TSY_WIN_DIR})
target_compile_definitions(tessaryn_win PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
target_link_libraries(tessaryn_win PUBLIC ole32 shell32 dwmapi advapi32 user32)

# tsy_win_resources(<target>): icon 101 (seven sizes, 32 bits, each drawn from the SVG at its
# size), the manifest and the version block.
function(tsy_win_resources target)
    find_program(TSY_RSVG rsvg-convert REQUIRED)
    find_program(TSY_ICOTOOL icotool REQUIRED)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/win_resources)
    set(pngs "")
    foreach(size 16 24 32 48 64 128 256)
        list(APPEND pngs ${out}/icon_${size}.png)
    endforeach()
    set(TSY_WIN_ICON ${out}/${TSY_PROGRAM_NAME}.ico)
    add_custom_command(
        OUTPUT ${TSY_WIN_ICON}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        COMMAND ${TSY_RSVG} -w 16 -h 16 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_16.png
        COMMAND ${TSY_RSVG} -w 24 -h 24 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_24.png
        COMMAND ${TSY_RSVG} -w 32 -h 32 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_32.png
        COMMAND ${TSY_RSVG} -w 48 -h 48 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_48.png
        COMMAND ${TSY_RSVG} -w 64 -h 64 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_64.png
        COMMAND ${TSY_RSVG} -w 128 -h 128 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_128.png
        COMMAND ${TSY_RSVG} -w 256 -h 256 ${TSY_WIN_DIR}/../../assets/app_icon.svg -o ${out}/icon_256.png
        # Every image as a 32-bit bitmap with its alpha (none stored as PNG).
        COMMAND ${TSY_ICOTOOL} -c --bit-depth=32 -o ${TSY_WIN_ICON} ${pngs}
        DEPENDS ${TSY_WIN_DIR}/../../assets/app_icon.svg
        VERBATIM)
    set(TSY_WIN_MANIFEST ${TSY_WIN_DIR}/tessaryn.manifest)
    configure_file(${TSY_WIN_DIR}/tessaryn.rc.in ${out}/${TSY_PROGRAM_NAME}.rc @ONLY)
    set_source_files_properties(${out}/${TSY_PROGRAM_NAME}.rc PROPERTIES OBJECT_DEPENDS "${TSY_WIN_ICON};${TSY_WIN_MANIFEST}")
    target_sources(${target} PRIVATE ${out}/${TSY_PROGRAM_NAME}.rc)
endfunction()
