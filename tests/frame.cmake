ostrel_test(frame_test SOURCES tests/frame_test.cpp LIBS ostrel_frame LABELS unit)
