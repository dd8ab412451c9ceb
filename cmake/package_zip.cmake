# Builds the Windows release package from a built build folder (cmake -DCONFIG=... -P; the target
# release_zip runs it): installs the build into STAGING_DIR, strips the staged renumber.exe with
# STRIP, zips the staged files, in the order of PACKAGE_FILES and all dated PACKAGE_TIME (seconds
# since 1970), into OUTPUT_DIR/PACKAGE_NAME.zip, and writes OUTPUT_DIR/SHA256SUMS, the zip's
# SHA-256 in the form `sha256sum -c` reads. OUTPUT_DIR then holds those two files and nothing
# else. The settings come from the file CONFIG, which the configure step writes; CONFIGURATION
# is the build configuration to install, for generators that build several.
# CPack's own ZIP generator stores files in the order the file system lists them, with their
# build times, and its strip step writes the time of day into the PE header: not the same bytes
# from one build to the next. Its External generator leaves a .json file beside the package.
if(NOT EXISTS "${CONFIG}")
  message(FATAL_ERROR "no package settings: -DCONFIG=<build>/package/release_zip_config.cmake")
endif()
include("${CONFIG}")
foreach(setting IN ITEMS BUILD_DIR STAGING_DIR OUTPUT_DIR PACKAGE_NAME PACKAGE_FILES PACKAGE_TIME)
  if("${${setting}}" STREQUAL "")
    message(FATAL_ERROR "${CONFIG} does not set ${setting}")
  endif()
endforeach()
set(zip "${OUTPUT_DIR}/${PACKAGE_NAME}.zip")
file(REMOVE_RECURSE "${STAGING_DIR}" "${OUTPUT_DIR}")

set(configuration_option "")
if(CONFIGURATION)
  set(configuration_option --config "${CONFIGURATION}")
endif()
# DESTDIR from the environment would send the files elsewhere.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
    ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGING_DIR}" ${configuration_option}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not install ${BUILD_DIR} into ${STAGING_DIR}:\n${output}")
endif()
foreach(name IN LISTS PACKAGE_FILES)
  if(NOT EXISTS "${STAGING_DIR}/${name}")
    message(FATAL_ERROR "${name} was not installed into ${STAGING_DIR}")
  endif()
endforeach()
file(GLOB staged RELATIVE "${STAGING_DIR}" "${STAGING_DIR}/*")
list(REMOVE_ITEM staged ${PACKAGE_FILES})
if(staged)
  message(FATAL_ERROR "installed, but not in the zip's list: ${staged}")
endif()
# strip puts the current time into the PE header unless SOURCE_DATE_EPOCH says otherwise; the
# link wrote 0 there, and so does this. (An MSVC build has no strip and no symbols to strip.)
if(STRIP)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 "${STRIP}" "${STAGING_DIR}/renumber.exe"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip ${STAGING_DIR}/renumber.exe")
  endif()
endif()
# SOURCE_DATE_EPOCH sets each file's modification, access and change times alike (tar's --mtime
# sets only the first; the zip keeps all three). The zip's DOS times are local times: UTC here.
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC SOURCE_DATE_EPOCH=${PACKAGE_TIME}
    ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip -- ${PACKAGE_FILES}
  WORKING_DIRECTORY "${STAGING_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${zip}")
endif()
file(SHA256 "${zip}" zip_sha256)
file(WRITE "${OUTPUT_DIR}/SHA256SUMS" "${zip_sha256}  ${PACKAGE_NAME}.zip\n")
message(STATUS "Package: ${zip}")
message(STATUS "Checksum: ${OUTPUT_DIR}/SHA256SUMS")
