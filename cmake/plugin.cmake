# vrk_add_plugin(<name> DESCRIPTION <text> SOURCES <file>... [IMPORT_LIBRARIES <lib>...])
#
# A plugin is a lean 32-bit DLL: no C or C++ runtime, no exception or unwind tables, one export
# (REALPluginMain), an entry point that does nothing, and reproducible bytes (no timestamp, no
# paths, no symbols). Only the Windows functions its code calls reach its import table.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Optimised for size: the code is a few hundred short functions that hand back fixed results, so
# speed has nothing to gain from more.
set(VRK_PLUGIN_COMPILE_OPTIONS
    -Os -Wall -Wextra -Werror
    -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-stack-check
    -ffreestanding
    -ffunction-sections -fdata-sections
    -msse2 -mfpmath=sse
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.
)

set(VRK_PLUGIN_LINK_OPTIONS
    -nostdlib
    -Wl,-e,_DllEntry@12
    -Wl,--gc-sections
    -Wl,--no-insert-timestamp
    -Wl,--dynamicbase -Wl,--nxcompat
    -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc
    -Wl,--subsystem,windows
    # Windows 4.0 as the system the image needs (GNU ld's default; lld writes 6.0): Windows refuses
    # an image that asks for a newer system than itself.
    -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,4 -Wl,--minor-os-version,0
    # No function has an exception handler: the image says so (IMAGE_DLLCHARACTERISTICS_NO_SEH).
    -Wl,--no-seh
    -s
)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VRK_PLUGIN_COMPILE_OPTIONS
        # Loops stay loops: never turned into calls of memset or memmove (not even inside them).
        -fno-tree-loop-distribute-patterns
        # Every record names a function of its own: never fold identical bodies into one address.
        -fno-ipa-icf
        # A larger frame would call __chkstk_ms, which only the C runtime has.
        -Werror=frame-larger-than=4096
        # mingw-w64 GCC keeps a frame pointer even at -Os; nothing here walks frames.
        -fomit-frame-pointer)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # -ffreestanding already keeps clang from turning loops into library calls, and lld in its
    # MinGW mode folds no identical code. -fno-auto-import: no datum comes from another DLL (the
    # link refuses auto-import), so clang reaches the records directly instead of through a
    # pointer of its own for each (.refptr), which costs a load, 4 bytes and a relocation apiece.
    list(APPEND VRK_PLUGIN_COMPILE_OPTIONS -Wframe-larger-than=4096 -fno-auto-import)
    # A DOS stub of 64 bytes instead of lld's 128: the headers then fit in one 512-byte block.
    set(VRK_DOS_STUB ${CMAKE_BINARY_DIR}/dos_stub.bin)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/dos_stub.py ${VRK_DOS_STUB}
                    RESULT_VARIABLE stub_status)
    if(NOT stub_status EQUAL 0)
        message(FATAL_ERROR "could not write the DOS stub ${VRK_DOS_STUB}")
    endif()
    list(APPEND VRK_PLUGIN_LINK_OPTIONS -Wl,--Xlink=-stub:${VRK_DOS_STUB})
else()
    message(FATAL_ERROR "plugins are built with mingw-w64 GCC or clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()

set(VRK_HOST_BINDING_SOURCES
    ${CMAKE_SOURCE_DIR}/host/binding.cpp
    ${CMAKE_SOURCE_DIR}/host/freestanding.cpp
)

function(vrk_add_plugin name)
    cmake_parse_arguments(PLUGIN "" "DESCRIPTION" "SOURCES;IMPORT_LIBRARIES" ${ARGN})
    if(NOT PLUGIN_DESCRIPTION)
        set(PLUGIN_DESCRIPTION "${name}")
    endif()
    set(VRK_RC_NAME ${name})
    set(VRK_RC_DESCRIPTION ${PLUGIN_DESCRIPTION})
    configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
    add_library(${name} MODULE ${PLUGIN_SOURCES} ${VRK_HOST_BINDING_SOURCES}
                ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VRK_PLUGIN_COMPILE_OPTIONS}>)
    target_link_options(${name} PRIVATE ${VRK_PLUGIN_LINK_OPTIONS})
    # The import libraries alone: CMake's default list of Windows libraries is not wanted here.
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_link_libraries(${name} PRIVATE ${PLUGIN_IMPORT_LIBRARIES})
    if(VRK_DIST_DIR)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${VRK_DIST_DIR}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${VRK_DIST_DIR}/
            VERBATIM)
    endif()
    set_property(GLOBAL APPEND PROPERTY VRK_PLUGINS ${name})
endfunction()
