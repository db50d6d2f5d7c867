# Makes the text files of the Windows zip in OUT_DIR (cmake -P, from
# windows_package.cmake): the launcher and README.txt from packaging/windows,
# and fwcalc.txt, the manual page rendered by GROFF, all with the CR LF line
# ends that cmd.exe and every Windows editor read right. The files with
# Japanese text in them are UTF-8.
file(MAKE_DIRECTORY ${OUT_DIR})
configure_file(${SOURCE_DIR}/packaging/windows/fwcalc.cmd ${OUT_DIR}/fwcalc.cmd
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${SOURCE_DIR}/packaging/windows/README.txt ${OUT_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)

# Plain text: no escape sequences or overstrikes, no words split at a line
# end; any groff warning fails the build.
execute_process(
  COMMAND ${GROFF} -k -ww -rHY=0 -man -Tutf8 -P-cbou ${SOURCE_DIR}/man/fwcalc.1
  OUTPUT_VARIABLE manual ERROR_VARIABLE warnings RESULT_VARIABLE failed)
if(failed OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render man/fwcalc.1:\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" manual "${manual}")
file(WRITE ${OUT_DIR}/fwcalc.txt "${manual}")
