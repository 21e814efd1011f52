# The portable zip of the Windows build (included by Windows.cmake once the program's target
# exists), made by every build of the preset. Built with CMake's own archiver, so the build needs
# no zip tool.
set(TREVASK_ZIP_NAME trevask-${PROJECT_VERSION}-win64)
set(TREVASK_ZIP ${CMAKE_BINARY_DIR}/${TREVASK_ZIP_NAME}.zip)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_folder ${zip_stage}/${TREVASK_ZIP_NAME})

# Windows users read it in Notepad: CRLF lines.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${zip_stage}/README.txt
               NEWLINE_STYLE CRLF)

add_custom_command(
  OUTPUT ${TREVASK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_folder} ${TREVASK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:trevask> ${zip_stage}/README.txt ${zip_folder}
  # The symbols stay in the build tree's copy; the user's copy is under half its size.
  COMMAND ${CMAKE_STRIP} ${zip_folder}/$<TARGET_FILE_NAME:trevask>
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TREVASK_ZIP} --format=zip ${TREVASK_ZIP_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS trevask ${zip_stage}/README.txt
  COMMENT "Packing ${TREVASK_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(package-zip ALL DEPENDS ${TREVASK_ZIP})

add_test(NAME windows.package-zip
         COMMAND ${CMAKE_COMMAND} -DZIP=${TREVASK_ZIP} -DFOLDER=${TREVASK_ZIP_NAME}
                 -DWORK=${CMAKE_BINARY_DIR}/zip-test
                 -P ${PROJECT_SOURCE_DIR}/tests/windows/ZipContents.cmake)
set_tests_properties(windows.package-zip PROPERTIES LABELS windows TIMEOUT 60)
