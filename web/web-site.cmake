# The page and the Node build, made from the game's own targets once every
# module is defined. The page: build/site/{index.html, ostrel.js, ostrel.wasm,
# ostrel.data, page.js}. The Node build: ostrel-cli.js (+ .wasm) in the build
# folder, res/ inside the .wasm.
set(site ${CMAKE_BINARY_DIR}/site)

# Shared by both: the heap the level needs (its grid alone is 60 MB).
set(web_common_link
  -sUSE_SDL=0 -sINITIAL_MEMORY=384MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1GB)

set_target_properties(ostrel PROPERTIES OUTPUT_NAME ostrel SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})
# The page's runtime outlives main and every pause of the main loop (Escape):
# the game says through its calls to the page why it ended (src/app/page.h).
target_link_options(ostrel PRIVATE ${web_common_link}
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']"
  # The page's calls into the game (src/app/page.h) pass bytes in memory of the game's heap.
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  # SDL's audio resumes the page's audio context at the first gesture with these
  # (a file, so that no shell or make expands their '$').
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json
  --preload-file ${CMAKE_SOURCE_DIR}/res@/res --exclude-file "*.md")
set_property(TARGET ostrel APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/res)

get_target_property(game_sources ostrel SOURCES)
get_target_property(game_folder ostrel SOURCE_DIR)
list(TRANSFORM game_sources PREPEND ${game_folder}/)
get_target_property(game_libs ostrel LINK_LIBRARIES)
add_executable(ostrel-cli ${game_sources})
target_link_libraries(ostrel-cli PRIVATE ${game_libs})
set_target_properties(ostrel-cli PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The game reads res/ from its own folder, which is / here as in the page; the
# files named on the command line are copied in from the host (cli-pre.js).
target_link_options(ostrel-cli PRIVATE ${web_common_link} -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sMAX_WEBGL_VERSION=2
  --pre-js ${CMAKE_SOURCE_DIR}/web/cli-pre.js --embed-file ${CMAKE_SOURCE_DIR}/res@/res)
set_property(TARGET ostrel-cli APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/cli-pre.js)

foreach(file index.html page.js icon.svg board.json)
  configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${site}/${file} COPYONLY)
endforeach()

# The game's side of the page's calls under Node (web/test/page_calls_test.mjs).
add_executable(page-calls-test ${CMAKE_SOURCE_DIR}/web/test/page_calls_program.cpp ${CMAKE_SOURCE_DIR}/src/app/page_web.cpp)
target_include_directories(page-calls-test PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(page-calls-test PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_options(page-calls-test PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sMODULARIZE=1 -sEXPORT_NAME=PageCallsTest
  -sINITIAL_MEMORY=16MB -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The music loop's seam and the gunshot's start under Node (tests/host/music_seam.h),
# built and run by scripts/test-web.sh only.
add_executable(music_seam_check EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/host/music_seam_check.cpp
  ${CMAKE_SOURCE_DIR}/tests/host/music_seam.cpp)
target_link_libraries(music_seam_check PRIVATE ostrel_host ostrel_mp3 PkgConfig::SDL2 PkgConfig::SDL2_MIXER)
set_target_properties(music_seam_check PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(music_seam_check PRIVATE ${web_common_link} -sEXIT_RUNTIME=1 -sENVIRONMENT=node
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json
  # Two --pre-js: CMake folds repeated options unless each is one SHELL: group.
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/cli-pre.js" "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tests/host/music_seam_node.js"
  --embed-file ${CMAKE_SOURCE_DIR}/res@/res)
set_property(TARGET music_seam_check APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/music_seam_node.js)
