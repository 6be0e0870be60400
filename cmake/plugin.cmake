# vrk_add_plugin(<name> DESCRIPTION <text> SOURCES <file>... [IMPORT_LIBRARIES <lib>...])
#
# A plugin is a lean 32-bit DLL: no C or C++ runtime, no exception or unwind tables, one export
# (REALPluginMain), an entry point that does nothing, and reproducible bytes (no timestamp, no
# paths, no symbols). Only the Windows functions its code calls reach its import table.

set(VRK_PLUGIN_COMPILE_OPTIONS
    -O2 -Wall -Wextra -Werror
    -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-stack-check
    -ffreestanding -fno-tree-loop-distribute-patterns
    -ffunction-sections -fdata-sections
    # Every record names a function of its own: never fold identical bodies into one address.
    -fno-ipa-icf
    -msse2 -mfpmath=sse
    -Werror=frame-larger-than=4096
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
    -s
)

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
