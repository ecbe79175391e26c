# One simulation tick on small hand-built worlds.
ostrel_test(sim_test SOURCES ${CMAKE_SOURCE_DIR}/tests/sim_test.cpp LIBS ostrel_sim LABELS sim)
