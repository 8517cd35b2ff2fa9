# Compiles the help file from its HTML pages: cmake -DSOURCE=<folder>
# -DWORK=<scratch folder> -DOUT=<chm> -DCHMCMD=<compiler> -P CompileHelp.cmake
# chmcmd takes the pages relative to the project's folder and answers 0 also
# when it failed, so the result is judged by the file it leaves.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}")
execute_process(COMMAND "${CHMCMD}" --verbosity 1 Fennick_Excel.hhp
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/Fennick_Excel.chm" OR output MATCHES "[Ee]rror")
  message(FATAL_ERROR "chmcmd failed on ${SOURCE}:\n${output}")
endif()
file(COPY_FILE "${WORK}/Fennick_Excel.chm" "${OUT}")
