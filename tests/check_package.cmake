# Builds the release package with cmake/package_zip.cmake and its settings CONFIG (which name the
# build folder BUILD_DIR and the output folder OUTPUT_DIR), and checks it, unpacked into WORK_DIR:
# - the output folder holds PACKAGE and SHA256SUMS and nothing else, and SHA256SUMS is one line,
#   PACKAGE's true SHA-256 and its name, as `sha256sum -c` reads it;
# - PACKAGE holds renumber.exe, README.txt, RELEASE_NOTES.txt, LICENSE.txt and
#   THIRD_PARTY_NOTICES.txt, in that order, and nothing else; LICENSE.txt is SOURCE_DIR's LICENSE,
#   THIRD_PARTY_NOTICES.txt its packaging/THIRD_PARTY_NOTICES.txt, whose copyright line is that
#   of the xxHash header the build used (XXHASH_HEADER), and RELEASE_NOTES.txt's newest version,
#   below an "Unreleased" section if there is one, is VERSION, with the release date that
#   CHANGELOG.md gives it (check_release_notes.cmake);
# - the texts have CR LF line ends only, lines of at most 78 columns, each title underline (a line
#   of "=" or "-") as long as the title above it, and no Markdown quotes;
# - renumber.exe is stripped, under 1 MB (as the README says), has no time stamp in its PE header
#   and no build folder path (SOURCE_DIR, BUILD_DIR) in its bytes, nor has the build's unstripped
#   BUILT_EXE, and it carries the application manifest and the version resource for VERSION: the
#   maker and copyright of LICENSE, the product name its console banner begins with, and the
#   build's version BUILD_VERSION, which must be the one SOURCE_DIR's checked-out commit gives;
#   the manifest is well-formed XML (xmllint, Debian: libxml2-utils) whose assemblyIdentity
#   version is four numbers. OBJDUMP and WINDRES are the MinGW-w64 binutils that read it.
include("${CONFIG}")
execute_process(COMMAND ${CMAKE_COMMAND} -DCONFIG=${CONFIG} -P ${SOURCE_DIR}/cmake/package_zip.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(zip "${OUTPUT_DIR}/${PACKAGE}")
if(NOT status EQUAL 0 OR NOT EXISTS "${zip}")
  message(FATAL_ERROR "cmake/package_zip.cmake did not make ${zip}:\n${output}")
endif()
file(GLOB released RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*")
set(expected_released "${PACKAGE}" SHA256SUMS)
list(SORT released)
list(SORT expected_released)
if(NOT released STREQUAL expected_released)
  message(SEND_ERROR "${OUTPUT_DIR} holds ${released}, not just ${PACKAGE} and SHA256SUMS")
endif()
file(SHA256 "${zip}" zip_sha256)
file(READ "${OUTPUT_DIR}/SHA256SUMS" sums)
if(NOT sums STREQUAL "${zip_sha256}  ${PACKAGE}\n")
  message(SEND_ERROR "SHA256SUMS is not \"${zip_sha256}  ${PACKAGE}\" and a line end: ${sums}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" listing "${listing}")
if(NOT status EQUAL 0 OR NOT listing STREQUAL
   "renumber.exe;README.txt;RELEASE_NOTES.txt;LICENSE.txt;THIRD_PARTY_NOTICES.txt")
  message(FATAL_ERROR "${PACKAGE} holds, in this order: ${listing}")
endif()

# The licence, as the repository has it but for its line ends.
file(READ "${SOURCE_DIR}/LICENSE" licence)
file(READ "${WORK_DIR}/LICENSE.txt" packaged_licence)
string(REPLACE "\r\n" "\n" packaged_licence "${packaged_licence}")
if(NOT packaged_licence STREQUAL licence)
  message(SEND_ERROR "LICENSE.txt in ${PACKAGE} is not the repository's LICENSE")
endif()
file(READ "${SOURCE_DIR}/packaging/THIRD_PARTY_NOTICES.txt" notices)
file(READ "${WORK_DIR}/THIRD_PARTY_NOTICES.txt" packaged_notices)
string(REPLACE "\r\n" "\n" packaged_notices "${packaged_notices}")
if(NOT packaged_notices STREQUAL notices)
  message(SEND_ERROR "THIRD_PARTY_NOTICES.txt in ${PACKAGE} is not packaging/THIRD_PARTY_NOTICES.txt")
endif()
file(STRINGS "${XXHASH_HEADER}" xxhash_copyright REGEX "Copyright \\(C\\)" LIMIT_COUNT 1)
string(REGEX REPLACE "^[ *]+" "" xxhash_copyright "${xxhash_copyright}")
string(FIND "${notices}" "${xxhash_copyright}\n" copyright_at)
if(xxhash_copyright STREQUAL "" OR copyright_at EQUAL -1)
  message(SEND_ERROR "THIRD_PARTY_NOTICES.txt lacks the copyright of ${XXHASH_HEADER}, "
    "\"${xxhash_copyright}\"")
endif()

# The release notes' newest version, below what is not released yet, is this one, dated as
# CHANGELOG.md dates it (the zip's date).
include("${CMAKE_CURRENT_LIST_DIR}/check_release_notes.cmake")
renumber_release_notes_errors("${WORK_DIR}/RELEASE_NOTES.txt" "${SOURCE_DIR}/CHANGELOG.md"
  "${VERSION}" release_notes_errors)
foreach(release_notes_error IN LISTS release_notes_errors)
  message(SEND_ERROR "${release_notes_error}")
endforeach()
# The zip's name as a pattern: a build after the release has a "+" in it.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" package_pattern "${PACKAGE}")
file(STRINGS "${WORK_DIR}/README.txt" checksum_command
  REGEX "certutil -hashfile ${package_pattern} SHA256")
if(NOT checksum_command)
  message(SEND_ERROR "README.txt does not say \"certutil -hashfile ${PACKAGE} SHA256\"")
endif()

# The texts a Windows user opens in Notepad.
foreach(text README.txt RELEASE_NOTES.txt LICENSE.txt THIRD_PARTY_NOTICES.txt)
  file(READ "${WORK_DIR}/${text}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(REPLACE "0d 0a " "" without_crlf "${hex}")
  if(without_crlf MATCHES "(^| )0[ad] ")
    message(SEND_ERROR "${text} has a line end other than CR LF")
  endif()
  if(hex STREQUAL without_crlf)
    message(SEND_ERROR "${text} has no CR LF line ends")
  endif()
  file(STRINGS "${WORK_DIR}/${text}" quoted REGEX "`" LIMIT_COUNT 1)
  if(quoted)
    message(SEND_ERROR "${text} is not plain text: ${quoted}")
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
# The README and docs/windows.md give its size as under 1 MB, and no closer, so that the figure
# holds from one commit to the next.
file(SIZE "${exe}" exe_size)
if(exe_size GREATER_EQUAL 1000000)
  message(SEND_ERROR "renumber.exe has ${exe_size} bytes: the README and docs/windows.md say it "
    "has under 1 MB")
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
# The fourth number: the commits since the release commit, as the build version counts them.
include("${SOURCE_DIR}/cmake/release_identity.cmake")
renumber_build_distance("${BUILD_VERSION}" distance)
set(expected_resources
  " FILEVERSION ${version_numbers}, ${distance}\n"
  " PRODUCTVERSION ${version_numbers}, ${distance}\n"
  "VALUE \"FileDescription\", \"Renumbers"
  "VALUE \"OriginalFilename\", \"renumber.exe\"\n"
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

# The string values that name the maker, the product and the source, compared whole.
function(expect_resource_value name expected)
  if(NOT resources MATCHES "VALUE \"${name}\", *\"([^\"]*)\"\n")
    message(SEND_ERROR "renumber.exe's version resource has no ${name}")
  elseif(NOT CMAKE_MATCH_1 STREQUAL expected)
    message(SEND_ERROR "renumber.exe's ${name} is \"${CMAKE_MATCH_1}\", not \"${expected}\"")
  endif()
endfunction()
file(STRINGS "${SOURCE_DIR}/LICENSE" licence_name LIMIT_COUNT 1)
file(STRINGS "${SOURCE_DIR}/LICENSE" copyright REGEX "^Copyright \\(c\\) [0-9]+ ")
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" copyright_holder "${copyright}")
if(NOT licence_name STREQUAL "MIT License" OR copyright_holder STREQUAL "")
  message(SEND_ERROR "LICENSE is not the MIT License with one line \"Copyright (c) YEAR HOLDER\"")
endif()
expect_resource_value(CompanyName "${copyright_holder}")
expect_resource_value(LegalCopyright "${copyright}, ${licence_name}")

# The product name is the one the console banner begins with: a string of the program's own.
if(NOT resources MATCHES "VALUE \"ProductName\", *\"([^\"]+)\"\n")
  message(SEND_ERROR "renumber.exe's version resource has no ProductName")
else()
  set(product_name "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" product_pattern "${product_name}")
  file(STRINGS "${exe}" banner REGEX "^${product_pattern} .*menu_1024_768\\.ini$" LIMIT_COUNT 1)
  if(NOT banner)
    message(SEND_ERROR "renumber.exe's ProductName \"${product_name}\" does not begin its banner")
  endif()
endif()

# The build's version, which names the commit it was built from unless that is the release
# commit, and that it is the version of the commit checked out now: a build of another commit
# would not name its source truly.
expect_resource_value(ProductVersion "${BUILD_VERSION}")
expect_resource_value(FileVersion "${BUILD_VERSION}")
renumber_build_version("${SOURCE_DIR}" "${VERSION}" checked_out_version)
if(NOT BUILD_VERSION STREQUAL checked_out_version)
  message(SEND_ERROR "renumber.exe is version ${BUILD_VERSION}, but ${SOURCE_DIR} gives "
    "${checked_out_version}: configure and build again")
endif()

if(resources MATCHES "activeCodePage")
  message(SEND_ERROR "renumber.exe's manifest changes the code page")
endif()

# The manifest as renumber.exe holds it (windres writes it as C-like string literals, quotes
# doubled) must be well-formed XML, and its assemblyIdentity's version four numbers of 0 to
# 65535: Windows refuses to start an exe whose manifest is not ("the side-by-side configuration
# is incorrect").
string(FIND "${resources}" "RT_MANIFEST */\nBEGIN\n" manifest_start)
if(manifest_start EQUAL -1)
  message(FATAL_ERROR "renumber.exe holds no manifest")
endif()
string(SUBSTRING "${resources}" ${manifest_start} -1 manifest)
string(FIND "${manifest}" "\nBEGIN\n" begin)
string(FIND "${manifest}" "\nEND" end)
math(EXPR begin "${begin} + 7")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${manifest}" ${begin} ${length} manifest)
string(REGEX REPLACE "\"\n *\"" "" manifest "${manifest}")
string(REGEX REPLACE "^ *\"|\"$" "" manifest "${manifest}")
if(manifest MATCHES "\\\\[^n]")
  message(SEND_ERROR "renumber.exe's manifest holds an escape this check cannot read")
endif()
string(REPLACE "\"\"" "\"" manifest "${manifest}")
string(REPLACE "\\n" "\n" manifest "${manifest}")
file(WRITE "${WORK_DIR}/renumber.manifest" "${manifest}")
find_program(xmllint NAMES xmllint)
if(NOT xmllint)
  message(SEND_ERROR "xmllint not found (Debian: libxml2-utils): the manifest is not checked")
else()
  execute_process(COMMAND "${xmllint}" --noout "${WORK_DIR}/renumber.manifest"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "renumber.exe's manifest is not well-formed XML:\n${errors}")
  endif()
endif()
set(manifest_version "")
if(manifest MATCHES "<assemblyIdentity[^>]* version=\"([^\"]*)\"")
  set(manifest_version "${CMAKE_MATCH_1}")
endif()
if(NOT manifest_version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(SEND_ERROR "renumber.exe's manifest's assemblyIdentity version \"${manifest_version}\" "
    "is not four numbers")
else()
  foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    if(part GREATER 65535)
      message(SEND_ERROR "renumber.exe's manifest version has the part ${part}, not 0 to 65535")
    endif()
  endforeach()
endif()
