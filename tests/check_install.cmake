# Installs BUILD_DIR into WORK_DIR with `cmake --install` and checks that it installs exactly what
# docs/building.md says: the executable as bin/renumber, the licence as
# share/doc/renumber/LICENSE, the same bytes as LICENSE, and the licence of the code from others
# as share/doc/renumber/THIRD_PARTY_NOTICES.txt, the same bytes as NOTICES.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
    ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(GLOB_RECURSE installed RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(SORT installed)
if(NOT installed STREQUAL
   "bin/renumber;share/doc/renumber/LICENSE;share/doc/renumber/THIRD_PARTY_NOTICES.txt")
  message(FATAL_ERROR "cmake --install installed: ${installed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${LICENCE}"
  "${WORK_DIR}/share/doc/renumber/LICENSE" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed LICENSE is not ${LICENCE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${NOTICES}"
  "${WORK_DIR}/share/doc/renumber/THIRD_PARTY_NOTICES.txt" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed THIRD_PARTY_NOTICES.txt is not ${NOTICES}")
endif()
