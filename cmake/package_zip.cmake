# CPack's External package script for the Windows release: strips the staged renumber.exe with
# CPACK_RENUMBER_STRIP, then zips the staged files, in the order of CPACK_RENUMBER_ZIP_FILES and
# all dated CPACK_RENUMBER_ZIP_TIME (seconds since 1970), into CPACK_PACKAGE_FILE_NAME.zip.
# CPack's own ZIP generator stores files in the order the file system lists them, with their
# build times, and its strip step writes the time of day into the PE header: not the same bytes
# from one build to the next.
set(zip "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
file(REMOVE "${zip}")
foreach(name IN LISTS CPACK_RENUMBER_ZIP_FILES)
  if(NOT EXISTS "${CPACK_TEMPORARY_DIRECTORY}/${name}")
    message(FATAL_ERROR "${name} was not installed into ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endforeach()
file(GLOB staged RELATIVE "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(REMOVE_ITEM staged ${CPACK_RENUMBER_ZIP_FILES})
if(staged)
  message(FATAL_ERROR "installed, but not in the zip's list: ${staged}")
endif()
# strip puts the current time into the PE header unless SOURCE_DATE_EPOCH says otherwise; the
# link wrote 0 there, and so does this. (An MSVC build has no strip and no symbols to strip.)
if(CPACK_RENUMBER_STRIP)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
      "${CPACK_RENUMBER_STRIP}" "${CPACK_TEMPORARY_DIRECTORY}/renumber.exe"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip renumber.exe")
  endif()
endif()
# SOURCE_DATE_EPOCH sets each file's modification, access and change times alike (tar's --mtime
# sets only the first; the zip keeps all three). The zip's DOS times are local times: UTC here.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC SOURCE_DATE_EPOCH=${CPACK_RENUMBER_ZIP_TIME}
    ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip -- ${CPACK_RENUMBER_ZIP_FILES}
  WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${zip}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip}")
