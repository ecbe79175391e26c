# The board's client: its address, the player's name and key, the outbox, the
# sender against a board played by the test, the answers it reads, --watch's addresses.
set(T ${CMAKE_CURRENT_LIST_DIR})
ostrel_test(board_client_test SOURCES ${T}/board_client_test.cpp ${T}/board_sender_test.cpp
  ${T}/board_sender_frame_test.cpp ${T}/board_sender_forms_test.cpp
  LIBS ostrel_board_client LABELS unit)
