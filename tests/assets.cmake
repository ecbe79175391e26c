# The data files under res/: every picture, font and sound the game loads,
# decoded with the game's own loaders (images, glyph font) and SDL2_mixer.
ostrel_test(assets_test SOURCES ${CMAKE_SOURCE_DIR}/tests/assets_test.cpp
  LIBS ostrel_pixel PkgConfig::SDL2_MIXER PkgConfig::SDL2 LABELS assets)
