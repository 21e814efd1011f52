# The MSI of the 64-bit program (included by WindowsZip.cmake), made by every build of the preset
# beside the zip from the same folder:  build/windows/trevask-VERSION-win64.msi
# Made with Debian's wixl and msibuild (package wixl, msitools) from
# packaging/windows/trevask.wxs.in by packaging/windows/make-msi.
find_program(TREVASK_WIXL wixl)
find_program(TREVASK_MSIBUILD msibuild)
if(NOT TREVASK_WIXL OR NOT TREVASK_MSIBUILD)
  message(FATAL_ERROR "wixl or msibuild is missing: run scripts/setup")
endif()

# How every version of the program finds the one it replaces: never change it.
set(TREVASK_MSI_UPGRADE_CODE 8D1B3381-BAA3-457E-BACF-8E7E852D0257)
set(TREVASK_MSI_NEWER_INSTALLED "已经安装了更新版本的${TREVASK_FILE_DESCRIPTION}。")

set(TREVASK_MSI_SOURCE ${CMAKE_BINARY_DIR}/msi/trevask.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/trevask.wxs.in ${TREVASK_MSI_SOURCE} @ONLY)
set(TREVASK_MSI ${CMAKE_BINARY_DIR}/${TREVASK_DELIVERABLE_NAME}.msi)
set(TREVASK_MAKE_MSI ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi)

add_custom_command(
  OUTPUT ${TREVASK_MSI}
  COMMAND ${TREVASK_MAKE_MSI} ${TREVASK_MSI_SOURCE} ${TREVASK_DELIVERABLE_FOLDER} ${TREVASK_ICON}
          ${PROJECT_VERSION} ${TREVASK_MSI}
  DEPENDS ${TREVASK_ZIP} ${TREVASK_MSI_SOURCE} ${TREVASK_ICON} ${TREVASK_MAKE_MSI}
  COMMENT "Making ${TREVASK_DELIVERABLE_NAME}.msi"
  VERBATIM)
add_custom_target(package-msi ALL DEPENDS ${TREVASK_MSI})
add_dependencies(package-msi trevask_win32_icon)
