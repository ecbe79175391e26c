# The frame's picture: the composition and the tile grid's drawing.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(compose_test SOURCES ${T}/compose_test.cpp LIBS ostrel_draw ostrel_frame LABELS unit)
ostrel_test(tile_grid_draw_test SOURCES ${T}/tile_grid_draw_test.cpp LIBS ostrel_draw LABELS pixel)
ostrel_test(game_over_layout_test SOURCES ${T}/game_over_layout_test.cpp LIBS ostrel_draw LABELS unit)
