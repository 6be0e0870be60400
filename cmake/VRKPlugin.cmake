# The plugin author's CMake functions, used by this project's own build and by any project that
# finds the installed kit (find_package(VRKPluginKit)):
#
#   vrk_add_plugin(<name> [DESCRIPTION <text>] SOURCES <file>... [IMPORT_LIBRARIES <lib>...])
#       A plugin is a lean 32-bit DLL: no C or C++ runtime, no exception or unwind tables, one
#       export (REALPluginMain), an entry point that does nothing, and reproducible bytes (no
#       timestamp, no paths, no symbols). Only the Windows functions its code calls reach its import
#       table. The binding is compiled in; the version resource takes the project's version. After
#       each link the DLL is checked: that one export, no DLL imported but the import libraries
#       named, no exception handlers declared. A link that fails for want of the C or C++ runtime
#       (new, malloc, exceptions, static constructors, the standard library) says so in one line.
#
#   vrk_add_plugin_test(<name> SOURCES <file>... [PLUGINS <target>...] [HIGH_ADDRESS_TESTS <filter>]
#                       [NOTES <notes file>])
#       A GoogleTest program linked with the test host, run by CTest under Wine in the directory
#       that holds the plugins (built before it). It is large-address-aware, as the large hosts
#       are; the tests HIGH_ADDRESS_TESTS names (a GoogleTest filter) run once more as
#       <name>_high_addresses, with every address below 2 GB taken first, so that the plugin, its
#       records and everything the host hands it lie above 2 GB. With NOTES, the program fails at
#       its end when its tests asked the plugin of the file's name for a host entry point that no
#       `entry` line of the file lists, or never asked for one that a line lists. A test passes
#       only when its program printed its last line, which it prints once every test passed and
#       every check held: a program that crashed or ended early fails, whatever its exit status.
#
#   vrk_add_plugin_inspection(<name> PLUGIN <target> [NOTES <notes file>])
#       A CTest test: plugin-inspect (VRK_PLUGIN_INSPECT, which the kit sets) reads what the plugin
#       registers, with the file's notes on what each function does; it passes on exit 0, when
#       the records hold together. It runs as vrk-inspect runs it, in a sandbox of its own
#       (VRK_INSPECT_SANDBOXED, the kit's inspect_sandboxed.py), over the Wine prefix that
#       WINEPREFIX names when the tests run. Where the kernel refuses namespaces (a chroot, a
#       container: `inspect_sandboxed.py --probe-sandbox` says so) the cache option
#       VRK_INSPECT_WITHOUT_SANDBOX (off by default) runs it without a sandbox: for the project's own
#       plugins only. The generated project's script/test sets it only there.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# This file's folder holds the DOS stub script, the version resource and the plugin check beside it,
# in this project's cmake/ and in the installed kit alike. The binding's and the test programs'
# sources are in the source tree here, under src/ of the kit there (the kit's configuration file
# says where it is).
set(VRK_KIT_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})
if(DEFINED VRK_KIT_PREFIX)
    set(VRK_KIT_SOURCE_DIR ${VRK_KIT_PREFIX}/src)
    set(VRK_INSPECT_SANDBOXED ${VRK_KIT_PREFIX}/share/vrk-plugin-kit/inspect_sandboxed.py)
else()
    get_filename_component(VRK_KIT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
    set(VRK_INSPECT_SANDBOXED ${VRK_KIT_SOURCE_DIR}/kit/inspect_sandboxed.py)
endif()

# Plugins and test programs side by side, so that a test loads a plugin by its bare file name.
if(CMAKE_LIBRARY_OUTPUT_DIRECTORY)
    set(VRK_OUTPUT_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
else()
    set(VRK_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
endif()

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
    execute_process(COMMAND ${Python3_EXECUTABLE} ${VRK_KIT_MODULE_DIR}/dos_stub.py ${VRK_DOS_STUB}
                    RESULT_VARIABLE stub_status)
    if(NOT stub_status EQUAL 0)
        message(FATAL_ERROR "could not write the DOS stub ${VRK_DOS_STUB}")
    endif()
    list(APPEND VRK_PLUGIN_LINK_OPTIONS -Wl,--Xlink=-stub:${VRK_DOS_STUB})
else()
    message(FATAL_ERROR "plugins are built with mingw-w64 GCC or clang, not ${CMAKE_CXX_COMPILER_ID}")
endif()

set(VRK_HOST_BINDING_SOURCES
    ${VRK_KIT_SOURCE_DIR}/host/binding.cpp
    ${VRK_KIT_SOURCE_DIR}/host/freestanding.cpp
)

# vrk_check_arguments(<call> <prefix> [VALUES <keyword>...] [LISTS <keyword>...] [REQUIRED <keyword>...]):
# refuses, naming the call and the keyword, what cmake_parse_arguments(<prefix> "" <VALUES> <LISTS>)
# in the calling function let through: words that follow none of its keywords, a keyword given no
# value, a REQUIRED keyword not given, and a value of one of its LISTS that reads as a keyword
# (capitals and underscores: a misspelt keyword after a list is taken as one of its values).
function(vrk_check_arguments call prefix)
    cmake_parse_arguments(CHECK "" "" "VALUES;LISTS;REQUIRED" ${ARGN})
    list(JOIN CHECK_VALUES ", " keywords)
    if(CHECK_VALUES AND CHECK_LISTS)
        string(APPEND keywords ", ")
    endif()
    list(JOIN CHECK_LISTS ", " lists)
    string(APPEND keywords "${lists}")
    if(${prefix}_UNPARSED_ARGUMENTS)
        list(JOIN ${prefix}_UNPARSED_ARGUMENTS " " stray)
        message(FATAL_ERROR "${call}: \"${stray}\" follows none of its keywords (${keywords}): a keyword misspelt?")
    endif()
    foreach(keyword ${CHECK_LISTS})
        foreach(value ${${prefix}_${keyword}})
            if(value MATCHES "^[A-Z][A-Z0-9]*_[A-Z0-9_]*$|^[A-Z][A-Z]+$")
                message(FATAL_ERROR "${call}: ${keyword} holds \"${value}\", which reads as a keyword, and it takes "
                                    "none by that name (${keywords}): a keyword misspelt?")
            endif()
        endforeach()
    endforeach()
    foreach(keyword ${${prefix}_KEYWORDS_MISSING_VALUES})
        message(FATAL_ERROR "${call}: ${keyword} is given no value")
    endforeach()
    foreach(keyword ${CHECK_REQUIRED})
        if(NOT ${prefix}_${keyword})
            message(FATAL_ERROR "${call}: no ${keyword}")
        endif()
    endforeach()
endfunction()

function(vrk_add_plugin name)
    set(values DESCRIPTION)
    set(lists SOURCES IMPORT_LIBRARIES)
    cmake_parse_arguments(PLUGIN "" "${values}" "${lists}" ${ARGN})
    vrk_check_arguments("vrk_add_plugin(${name})" PLUGIN VALUES ${values} LISTS ${lists} REQUIRED SOURCES)
    if(PROJECT_VERSION_MAJOR STREQUAL "" OR PROJECT_VERSION_PATCH STREQUAL "")
        message(FATAL_ERROR "vrk_add_plugin(${name}): the DLL's version resource takes the project's version: "
                            "give project() a VERSION of three numbers, like project(${PROJECT_NAME} VERSION 1.0.0)")
    endif()
    if(NOT PLUGIN_DESCRIPTION)
        set(PLUGIN_DESCRIPTION "${name}")
    endif()
    set(VRK_RC_NAME ${name})
    set(VRK_RC_DESCRIPTION ${PLUGIN_DESCRIPTION})
    if(NOT DEFINED VRK_PRODUCT_NAME)
        set(VRK_PRODUCT_NAME ${PROJECT_NAME})
    endif()
    configure_file(${VRK_KIT_MODULE_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
    add_library(${name} MODULE ${PLUGIN_SOURCES} ${VRK_HOST_BINDING_SOURCES}
                ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll" LIBRARY_OUTPUT_DIRECTORY ${VRK_OUTPUT_DIR})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE VRKPluginKit::binding)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VRK_PLUGIN_COMPILE_OPTIONS}>)
    target_link_options(${name} PRIVATE ${VRK_PLUGIN_LINK_OPTIONS})
    # The import libraries alone: CMake's default list of Windows libraries is not wanted here.
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_link_libraries(${name} PRIVATE ${PLUGIN_IMPORT_LIBRARIES})
    # A link that fails for want of the C or C++ runtime says so in one line after the linker's own.
    set_target_properties(${name} PROPERTIES
        RULE_LAUNCH_LINK "${Python3_EXECUTABLE} ${VRK_KIT_MODULE_DIR}/plugin_link.py ${name} --")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${VRK_KIT_MODULE_DIR}/check_plugin.py $<TARGET_FILE:${name}> ${PLUGIN_IMPORT_LIBRARIES}
        VERBATIM)
    # A project that sets VRK_DIST_DIR gets a copy of each plugin there, as linked.
    if(VRK_DIST_DIR)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${VRK_DIST_DIR}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${VRK_DIST_DIR}/
            VERBATIM)
    endif()
    # Every plugin of the project, in the order added (this project's target `plugins` takes them).
    set_property(GLOBAL APPEND PROPERTY VRK_PLUGINS ${name})
endfunction()

# GoogleTest from Debian's sources, built here with the cross compiler, and the main function of
# every test program: GoogleTest's, then a wait until every thread is under way, so that no program
# ends while a thread is still starting (Wine may crash a process that does). Done once, at the
# first test program.
set(VRK_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
macro(vrk_add_googletest)
    if(NOT TARGET vrk_test_main)
        if(NOT EXISTS ${VRK_GOOGLETEST_DIR}/CMakeLists.txt)
            message(FATAL_ERROR "GoogleTest sources not found in ${VRK_GOOGLETEST_DIR}: install Debian's googletest package")
        endif()
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(${VRK_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
        # GoogleTest's warnings are its own: none while its sources build (a newer compiler than it
        # was written for warns in its headers), and its headers reach every test as system headers.
        target_compile_options(gtest PRIVATE -w)
        set_target_properties(gtest PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                              "$<TARGET_PROPERTY:gtest,INTERFACE_INCLUDE_DIRECTORIES>")
        add_library(vrk_test_main STATIC EXCLUDE_FROM_ALL ${VRK_KIT_SOURCE_DIR}/tests/support/test_main.cpp)
        target_include_directories(vrk_test_main PUBLIC ${VRK_KIT_SOURCE_DIR})
        target_compile_options(vrk_test_main PRIVATE -Wall -Wextra -Werror)
        # Its --high-addresses takes every address below 2 GB before the tests (the test host's heap).
        target_link_libraries(vrk_test_main PUBLIC GTest::gtest VRKPluginKit::testhost)
    endif()
endmacro()

# The line the test programs' main function prints last, once every test passed and every check
# after them held (EveryTestPassedLine, tests/support/test_main.h).
set(VRK_EVERY_TEST_PASSED_LINE "test program: every test passed, every check held")

function(vrk_add_plugin_test name)
    set(values HIGH_ADDRESS_TESTS NOTES)
    set(lists SOURCES PLUGINS)
    cmake_parse_arguments(TEST "" "${values}" "${lists}" ${ARGN})
    vrk_check_arguments("vrk_add_plugin_test(${name})" TEST VALUES ${values} LISTS ${lists} REQUIRED SOURCES)
    vrk_add_googletest()
    add_executable(${name} ${TEST_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VRK_OUTPUT_DIR})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror -msse2)
    target_link_libraries(${name} PRIVATE VRKPluginKit::testhost vrk_test_main)
    target_link_options(${name} PRIVATE -static  # no libstdc++, libgcc or winpthread DLLs
                        -Wl,--large-address-aware)
    if(TEST_PLUGINS)
        add_dependencies(${name} ${TEST_PLUGINS})
    endif()
    set(arguments "")
    if(TEST_NOTES)
        # Relative to the working directory, as vrk_add_plugin_inspection's.
        get_filename_component(notes ${TEST_NOTES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH notes ${VRK_OUTPUT_DIR} ${notes})
        list(APPEND arguments --entries-listed-in=${notes})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${arguments} WORKING_DIRECTORY ${VRK_OUTPUT_DIR})
    set(tests ${name})
    if(TEST_HIGH_ADDRESS_TESTS)
        add_test(NAME ${name}_high_addresses
                 COMMAND ${name} --high-addresses --gtest_filter=${TEST_HIGH_ADDRESS_TESTS}
                 WORKING_DIRECTORY ${VRK_OUTPUT_DIR})
        list(APPEND tests ${name}_high_addresses)
    endif()
    # Passed only when the program printed its last line: one that crashed or ended early did not,
    # whatever exit status Wine gave for it.
    set_tests_properties(${tests} PROPERTIES PASS_REGULAR_EXPRESSION "${VRK_EVERY_TEST_PASSED_LINE}")
endfunction()

option(VRK_INSPECT_WITHOUT_SANDBOX "Inspect the project's own plugins without a sandbox (where the kernel refuses namespaces)" OFF)

function(vrk_add_plugin_inspection name)
    set(values PLUGIN NOTES)
    cmake_parse_arguments(INSPECT "" "${values}" "" ${ARGN})
    vrk_check_arguments("vrk_add_plugin_inspection(${name})" INSPECT VALUES ${values} REQUIRED PLUGIN)
    if(NOT VRK_PLUGIN_INSPECT)
        message(FATAL_ERROR "vrk_add_plugin_inspection(${name}): VRK_PLUGIN_INSPECT names no plugin-inspect.exe")
    endif()
    set(arguments "")
    if(INSPECT_NOTES)
        get_filename_component(notes ${INSPECT_NOTES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND arguments "--notes=${notes}")
    endif()
    if(VRK_INSPECT_WITHOUT_SANDBOX)
        list(APPEND arguments --no-sandbox)
    endif()
    add_test(NAME ${name}
             COMMAND /usr/bin/python3 -E -s ${VRK_INSPECT_SANDBOXED} --bare --test-prefix "--exe=${VRK_PLUGIN_INSPECT}"
                     ${arguments} -- $<TARGET_FILE:${INSPECT_PLUGIN}>)
endfunction()
