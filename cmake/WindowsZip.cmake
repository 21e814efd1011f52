# The deliverables of a Windows build (included by Windows.cmake once the program's target
# exists), made by every build of the preset: one folder, trevask-VERSION-win64 (win32 for the
# 32-bit build), holding the user's copies of trevask.exe and of the console program
# trevask-find.exe beside it (they share conf.dat), README.txt and LICENSES.txt, packed as a
# portable zip; the 64-bit build also makes the MSI of the same files (WindowsMsi.cmake).
#   cmake --build --preset windows --target package-zip  ->  build/windows/trevask-VERSION-win64.zip
math(EXPR TREVASK_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(TREVASK_DELIVERABLE_NAME trevask-${PROJECT_VERSION}-win${TREVASK_WINDOWS_BITS})
set(TREVASK_ZIP ${CMAKE_BINARY_DIR}/${TREVASK_DELIVERABLE_NAME}.zip)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(TREVASK_DELIVERABLE_FOLDER ${zip_stage}/${TREVASK_DELIVERABLE_NAME})
file(MAKE_DIRECTORY ${zip_stage})

include(${CMAKE_CURRENT_LIST_DIR}/WindowsTexts.cmake)
set(texts ${TREVASK_TEXTS_DIR}/README.txt ${TREVASK_TEXTS_DIR}/LICENSES.txt)

add_custom_command(
  OUTPUT ${TREVASK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TREVASK_DELIVERABLE_FOLDER} ${TREVASK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TREVASK_DELIVERABLE_FOLDER}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trevask> $<TARGET_FILE:trevask-find> ${texts}
          ${TREVASK_DELIVERABLE_FOLDER}
  # The symbols stay in the build tree's copies; the user's copies are under half their size.
  COMMAND ${CMAKE_STRIP} ${TREVASK_DELIVERABLE_FOLDER}/$<TARGET_FILE_NAME:trevask>
          ${TREVASK_DELIVERABLE_FOLDER}/$<TARGET_FILE_NAME:trevask-find>
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TREVASK_ZIP} --format=zip ${TREVASK_DELIVERABLE_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS trevask trevask-find ${texts}
  COMMENT "Packing ${TREVASK_DELIVERABLE_NAME}.zip"
  VERBATIM)
add_custom_target(package-zip ALL DEPENDS ${TREVASK_ZIP})

# Run on this machine, not under the cross build's emulator: a path, not the imported target.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME windows.package-zip
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/windows/deliverable.py
                 --zip ${TREVASK_ZIP} --folder ${TREVASK_DELIVERABLE_NAME}
                 --bits ${TREVASK_WINDOWS_BITS} --curl-copying ${curl_prefix}/COPYING
                 --version ${PROJECT_VERSION})
set_tests_properties(windows.package-zip PROPERTIES LABELS windows TIMEOUT 60)

if(TREVASK_WINDOWS_BITS EQUAL 64)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsMsi.cmake)
endif()
