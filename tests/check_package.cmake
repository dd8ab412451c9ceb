# Builds the release package in BUILD_DIR and checks it, unpacked into WORK_DIR:
# - PACKAGE holds renumber.exe, README.txt and CHANGELOG.txt, in that order, and nothing else;
# - both texts have CR LF line ends only, lines of at most 78 columns, and each title underline
#   (a line of "=" or "-") as long as the title above it;
# - renumber.exe is stripped, has no time stamp in its PE header and no build folder path
#   (SOURCE_DIR, BUILD_DIR) in its bytes, nor has the build's unstripped BUILT_EXE, and it
#   carries the version resource for VERSION and the application manifest. OBJDUMP and WINDRES
#   are the MinGW-w64 binutils that read it.
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
  WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${BUILD_DIR}/${PACKAGE}")
  message(FATAL_ERROR "cpack did not make ${PACKAGE}:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(ARCHIVE_EXTRACT INPUT "${BUILD_DIR}/${PACKAGE}" DESTINATION "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${BUILD_DIR}/${PACKAGE}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" listing "${listing}")
if(NOT status EQUAL 0 OR NOT listing STREQUAL "renumber.exe;README.txt;CHANGELOG.txt")
  message(FATAL_ERROR "${PACKAGE} holds, in this order: ${listing}")
endif()

# The texts a Windows user opens in Notepad.
foreach(text README.txt CHANGELOG.txt)
  file(READ "${WORK_DIR}/${text}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(REPLACE "0d 0a " "" without_crlf "${hex}")
  if(without_crlf MATCHES "(^| )0[ad] ")
    message(SEND_ERROR "${text} has a line end other than CR LF")
  endif()
  if(hex STREQUAL without_crlf)
    message(SEND_ERROR "${text} has no CR LF line ends")
  endif()
  # Lines as a list: brackets and semicolons in them would split or join items.
  file(READ "${WORK_DIR}/${text}" contents)
  string(REPLACE "\r\n" "\n" contents "${contents}")
  string(REGEX REPLACE "[][;]" "." contents "${contents}")
  string(REPLACE "\n" ";" lines "${contents}")
  set(previous "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(LENGTH "${line}" length)
    if(length GREATER 78)
      message(SEND_ERROR "${text}:${line_number} has ${length} columns, more than 78")
    endif()
    string(LENGTH "${previous}" title_length)
    if(line MATCHES "^(=+|-+)$" AND NOT length EQUAL title_length)
      message(SEND_ERROR "${text}:${line_number}: an underline of ${length} under a title of "
        "${title_length} characters")
    endif()
    set(previous "${line}")
  endforeach()
endforeach()

# The executable as Windows sees it.
set(exe "${WORK_DIR}/renumber.exe")
execute_process(COMMAND "${OBJDUMP}" -p -h "${exe}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${exe}")
endif()
if(NOT headers MATCHES "\nTime/Date[ \t]+Thu Jan  1 00:00:00 1970\n")
  string(REGEX MATCH "Time/Date[^\n]*" stamp "${headers}")
  message(SEND_ERROR "renumber.exe has a time stamp in its PE header: ${stamp}")
endif()
if(NOT headers MATCHES "symbols stripped" OR headers MATCHES "\\.debug_")
  message(SEND_ERROR "renumber.exe is not stripped: it has a symbol table or debug sections")
endif()
# The build's own executable too, whose debug information would name them.
foreach(folder IN ITEMS "${SOURCE_DIR}" "${BUILD_DIR}")
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" folder_pattern "${folder}")
  foreach(file IN ITEMS "${exe}" "${BUILT_EXE}")
    file(STRINGS "${file}" paths LIMIT_COUNT 1 REGEX "${folder_pattern}")
    if(paths)
      message(SEND_ERROR "${file} holds the build path ${folder}: ${paths}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND "${WINDRES}" --input-format=coff --output-format=rc "${exe}"
  OUTPUT_VARIABLE resources RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINDRES} could not read the resources of ${exe}")
endif()
string(REPLACE "." ", " version_numbers "${VERSION}")
set(expected_resources
  " FILEVERSION ${version_numbers}, 0\n"
  " PRODUCTVERSION ${version_numbers}, 0\n"
  "VALUE \"FileDescription\", \"Renumbers"
  "VALUE \"FileVersion\", \"${VERSION}\"\n"
  "VALUE \"OriginalFilename\", \"renumber.exe\"\n"
  "VALUE \"ProductName\", \"renumber\"\n"
  "VALUE \"ProductVersion\", \"${VERSION}\"\n"
  "1 24 /\\* RT_MANIFEST \\*/"
  "<requestedExecutionLevel level=\"\"asInvoker\"\" uiAccess=\"\"false\"\"/>"
  "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
  "<ws2:longPathAware>true</ws2:longPathAware>")
string(REPLACE "." "\\." expected_resources "${expected_resources}")
foreach(expected IN LISTS expected_resources)
  string(REPLACE ", " ", *" expected "${expected}")
  if(NOT resources MATCHES "${expected}")
    message(SEND_ERROR "renumber.exe's resources lack ${expected}")
  endif()
endforeach()
if(resources MATCHES "activeCodePage")
  message(SEND_ERROR "renumber.exe's manifest changes the code page")
endif()
