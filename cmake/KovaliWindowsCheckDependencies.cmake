# The header-only libraries for the Windows cross-compile check. The host's packages cannot be
# found through the mingw toolchain, and adding /usr/include to its include path would bring in
# glibc's headers, so copies of just these libraries' folders are staged in the build tree.
set(KOVALI_HOST_INCLUDE /usr/include CACHE PATH "Where the host's header-only libraries live")
set(staged ${CMAKE_BINARY_DIR}/staged-include)
foreach(folder fmt nlohmann glm stb)
    if(NOT EXISTS ${staged}/${folder})
        file(COPY ${KOVALI_HOST_INCLUDE}/${folder} DESTINATION ${staged})
    endif()
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${staged}
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staged})
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staged})
# Included as <stb_image.h>, as pkg-config's -I/usr/include/stb gives on the host.
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${staged}/stb)
find_package(Threads REQUIRED)
