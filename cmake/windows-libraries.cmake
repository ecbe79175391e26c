# The libraries of a Windows build, from the prefix that scripts/build-windows.sh
# fills from Debian's source packages. They take the names the Linux build gets
# from pkg-config and find_package, so the module folders link them the same way.
# Nothing here looks at the host's folders.
set(OSTREL_WINDOWS_PREFIX "" CACHE PATH "Libraries built for Windows (scripts/build-windows.sh)")
if(NOT IS_DIRECTORY "${OSTREL_WINDOWS_PREFIX}/include")
  message(FATAL_ERROR "OSTREL_WINDOWS_PREFIX (${OSTREL_WINDOWS_PREFIX}) holds no libraries: run scripts/build-windows.sh")
endif()
set(prefix ${OSTREL_WINDOWS_PREFIX})

add_library(PkgConfig::SDL2 SHARED IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  IMPORTED_LOCATION ${prefix}/bin/SDL2.dll
  IMPORTED_IMPLIB ${prefix}/lib/libSDL2.dll.a
  INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${prefix}/include/SDL2")

# WinMain that hands main() its arguments in UTF-8 (SDL.h renames main).
# The order matters: mingw32's main calls WinMain, which calls the game's.
add_library(SDL2::main INTERFACE IMPORTED)
set_target_properties(SDL2::main PROPERTIES
  INTERFACE_LINK_LIBRARIES "mingw32;${prefix}/lib/libSDL2main.a;${prefix}/lib/libSDL2.dll.a")

add_library(PkgConfig::SDL2_MIXER SHARED IMPORTED)
set_target_properties(PkgConfig::SDL2_MIXER PROPERTIES
  IMPORTED_LOCATION ${prefix}/bin/SDL2_mixer.dll
  IMPORTED_IMPLIB ${prefix}/lib/libSDL2_mixer.dll.a
  INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include;${prefix}/include/SDL2"
  INTERFACE_LINK_LIBRARIES PkgConfig::SDL2)

add_library(PkgConfig::IMGUI STATIC IMPORTED)
set_target_properties(PkgConfig::IMGUI PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libimgui.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include/imgui
  INTERFACE_LINK_LIBRARIES "PkgConfig::SDL2;imm32")

# stb is headers only; the writer is compiled here, the reader in lib/pixel.
add_library(ostrel_stb STATIC ${CMAKE_SOURCE_DIR}/cmake/windows/stb_implementation.c)
target_include_directories(ostrel_stb SYSTEM PUBLIC ${prefix}/include ${prefix}/include/stb)
target_compile_options(ostrel_stb PRIVATE -w)
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES ostrel_stb)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)

if(EXISTS ${prefix}/lib/libgif.a)
  add_library(gif STATIC IMPORTED)
  set_target_properties(gif PROPERTIES
    IMPORTED_LOCATION ${prefix}/lib/libgif.a
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
endif()

# The compiler's runtime (libgcc, libstdc++, winpthread) goes into the exe, so
# only SDL2.dll and SDL2_mixer.dll are shipped beside it.
add_link_options(-static-libgcc -static-libstdc++ -static)
# printf-style checks follow the C library the program really uses.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
