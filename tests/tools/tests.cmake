# The tools: the README's pictures from a replay (tools/analysis), the check of the paths in comments.
# Linux only: the pictures are made on the development machine.
if(WIN32)
  return()
endif()
add_test(NAME readme_pictures
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_readme_pictures.py
    $<TARGET_FILE:make_readme_pictures> ${OSTREL_README_REPLAY} ${CMAKE_BINARY_DIR}/readme-pictures-test -v
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(readme_pictures PROPERTIES LABELS "tools" TIMEOUT 300)

# Every repository path in backticks in a comment or a README exists (tools/check_doc_paths.py),
# and the check itself reports a made-up repository's stale paths and no others.
add_test(NAME doc_paths
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_doc_paths_test.py -v
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(doc_paths PROPERTIES LABELS "unit" TIMEOUT 60)

# Every file from outside the repository that this build read (headers, libraries,
# CMake's finds and modules) and every program the tests run comes from a package
# that scripts/install-deps.sh installs (tools/check_packages.py), and the check
# itself names the file and package of each kind of fault on a made-up machine.
add_test(NAME packages
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/check_packages.py
    --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR})
set_tests_properties(packages PROPERTIES LABELS "tools;install" TIMEOUT 120)
add_test(NAME check_packages
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_packages_test.py -v
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(check_packages PROPERTIES LABELS "unit" TIMEOUT 60)
