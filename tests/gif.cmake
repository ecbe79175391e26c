ostrel_test(gif_test SOURCES ${CMAKE_SOURCE_DIR}/tests/gif_test.cpp LIBS ostrel_gif gif LABELS gif)
target_include_directories(gif_test PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_compile_definitions(gif_test PRIVATE
  GIF_DECODE_SCRIPT="${CMAKE_SOURCE_DIR}/tests/gif_decode.py")
