# The frame's input: a controller stick and a finger on a touch screen turned into the aim's mouse motion.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(stick_aim_test SOURCES ${T}/stick_aim_test.cpp LIBS ostrel_frame LABELS unit)
ostrel_test(finger_aim_test SOURCES ${T}/finger_aim_test.cpp LIBS ostrel_frame LABELS unit)
