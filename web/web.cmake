# The browser build's dependencies, under the names the desktop build gives
# them, so every module's CMakeLists.txt stays as it is. Included by the top
# CMakeLists.txt under Emscripten (emcmake), in place of pkg-config and
# find_package: nothing of the host's /usr reaches emcc. The libraries come
# from scripts/web-libs.sh: OSTREL_WEB_PREFIX is its prefix.
if(NOT OSTREL_WEB_PREFIX)
  message(FATAL_ERROR "OSTREL_WEB_PREFIX is not set: build with scripts/build-web.sh")
endif()
set(web_include ${OSTREL_WEB_PREFIX}/include)
set(web_lib ${OSTREL_WEB_PREFIX}/lib)

# No threads: the page must run on any static host, and shared memory needs
# cross-origin isolation. Work that runs on threads on the desktop runs inline
# here (lib/core/threads.h); the libraries are built without threads to match.

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}/SDL2;${web_include}"
  INTERFACE_LINK_LIBRARIES "${web_lib}/libSDL2.a")
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2_MIXER PROPERTIES
  INTERFACE_LINK_LIBRARIES "${web_lib}/libSDL2_mixer.a;PkgConfig::SDL2")
add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
set_target_properties(PkgConfig::IMGUI PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}/imgui;${web_include}/imgui/backends"
  INTERFACE_LINK_LIBRARIES "${web_lib}/libimgui.a;PkgConfig::SDL2")

add_library(ostrel_web_stb STATIC ${CMAKE_SOURCE_DIR}/web/stb_image.c)
target_include_directories(ostrel_web_stb PUBLIC ${web_include}/stb ${web_include})
target_compile_options(ostrel_web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS ostrel_web_stb)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include})

# WebGL2 needs no loader: the stand-in header includes the ES 3.0 one.
add_library(glad INTERFACE)
target_include_directories(glad INTERFACE ${CMAKE_SOURCE_DIR}/web/include)

add_library(imgui_sdl INTERFACE)
target_link_libraries(imgui_sdl INTERFACE PkgConfig::IMGUI PkgConfig::SDL2)
