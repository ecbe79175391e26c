# The frame's input: a controller stick turned into the aim's mouse motion.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(stick_aim_test SOURCES ${T}/stick_aim_test.cpp LIBS ostrel_frame LABELS unit)
