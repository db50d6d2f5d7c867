# The Windows zip (`cpack -G ZIP`, scripts/package.sh windows):
# fwcalc-VERSION-win64.zip, one folder holding fwcalc.exe, its launcher
# fwcalc.cmd, README.txt and the manual page rendered as text, the text files
# with CR LF line ends. The manual is rendered by the build host's groff; its
# HTML device cannot draw the Japanese prompts, so there is no HTML page.
find_program(FWCALC_GROFF groff REQUIRED)
set(files_dir ${PROJECT_BINARY_DIR}/windows-files)
set(files ${files_dir}/fwcalc.cmd ${files_dir}/README.txt ${files_dir}/fwcalc.txt)
add_custom_command(OUTPUT ${files}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${files_dir}
          -DPROJECT_VERSION=${PROJECT_VERSION} -DGROFF=${FWCALC_GROFF}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_files.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows_files.cmake
          ${PROJECT_SOURCE_DIR}/packaging/windows/fwcalc.cmd
          ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
          ${PROJECT_SOURCE_DIR}/man/fwcalc.1
  COMMENT "Windows package files: launcher, README, manual as text")
add_custom_target(windows_package_files ALL DEPENDS ${files})

install(TARGETS fwcalc RUNTIME DESTINATION .)
install(FILES ${files} DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
