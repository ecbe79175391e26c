# Trace marks and the empty event pump (needs a display or SDL's offscreen driver).
ostrel_bench(spine_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/spine_bench.cpp LIBS ostrel_host ostrel_trace PkgConfig::SDL2 imgui_sdl)
