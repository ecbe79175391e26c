# The analysis tools of tools/analysis: the README's pictures from a replay.
# Linux only: the pictures are made on the development machine.
if(WIN32)
  return()
endif()
add_test(NAME readme_pictures
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_readme_pictures.py
    $<TARGET_FILE:make_readme_pictures> ${OSTREL_README_REPLAY} ${CMAKE_BINARY_DIR}/readme-pictures-test -v
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(readme_pictures PROPERTIES LABELS "tools" TIMEOUT 300)
