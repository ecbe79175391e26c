# The run's state and one simulation tick on small hand-built worlds.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(sim_test SOURCES ${T}/sim_test.cpp LIBS ostrel_sim LABELS sim)
ostrel_test(world_test SOURCES ${T}/world_test.cpp LIBS ostrel_level LABELS level)
ostrel_test(daily_level_test SOURCES ${T}/daily_level_test.cpp LIBS ostrel_sim LABELS sim)
ostrel_test(enemy_index_test SOURCES ${T}/enemy_index_test.cpp LIBS ostrel_sim LABELS sim)
