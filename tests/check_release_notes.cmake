# The release notes and the changelog agree on the project's version. Both may open with a
# section for what is not released yet ("Unreleased", "## Unreleased"); below it comes the newest
# version's heading, which must be VERSION's: "## VERSION - YYYY-MM-DD" in CHANGELOG and
# "VERSION, released YYYY-MM-DD" in NOTES, on the same date (the date the zip's files carry).
#
# renumber_release_notes_errors(NOTES CHANGELOG VERSION ERRORS_VAR): sets ERRORS_VAR to the list of
# what is wrong, empty if nothing. NOTES may have CR LF line ends (the zip's copy).
#
# renumber_readme_errors(README VERSION ERRORS_VAR): sets ERRORS_VAR to what is wrong with the
# Windows zip's name in README: it must be named, and only as renumber-VERSION-win64.zip.
#
# Run as a script: with NOTES, CHANGELOG and VERSION (and README, if given) it fails on any error.
# With WORK_DIR as well it checks this check as well: copies in WORK_DIR with either date changed,
# or with a newer version above VERSION's in either file, or README naming another version's zip,
# must each fail.

# Sets `out_var` to the first line of `file` that matches `regex`, without a CR at its end; empty
# if none does.
function(renumber_first_line_matching file regex out_var)
  file(STRINGS "${file}" lines REGEX "${regex}")
  set(first "")
  if(lines)
    list(GET lines 0 first)
    string(REGEX REPLACE "\r$" "" first "${first}")
  endif()
  set(${out_var} "${first}" PARENT_SCOPE)
endfunction()

function(renumber_release_notes_errors notes changelog version errors_var)
  set(errors "")
  string(REPLACE "." "\\." version_pattern "${version}")
  set(any_version "[0-9]+\\.[0-9]+\\.[0-9]+")
  set(date_pattern "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]")

  renumber_first_line_matching("${changelog}" "^## ${any_version} - " newest_in_changelog)
  renumber_first_line_matching("${changelog}" "^## ${version_pattern} - " changelog_heading)
  set(date "")
  if(NOT changelog_heading MATCHES "^## ${version_pattern} - (${date_pattern})$")
    list(APPEND errors "${changelog} has no heading \"## ${version} - YYYY-MM-DD\"")
  else()
    set(date "${CMAKE_MATCH_1}")
    if(NOT newest_in_changelog STREQUAL changelog_heading)
      list(APPEND errors "${changelog}: \"${newest_in_changelog}\" is above ${version}'s heading")
    endif()
  endif()

  renumber_first_line_matching("${notes}" "^${any_version}, released " newest_in_notes)
  renumber_first_line_matching("${notes}" "^${version_pattern}, released " notes_heading)
  if(NOT notes_heading)
    list(APPEND errors "${notes} has no heading \"${version}, released YYYY-MM-DD\"")
  else()
    if(date AND NOT notes_heading STREQUAL "${version}, released ${date}")
      list(APPEND errors
        "${notes} has \"${notes_heading}\", but ${changelog} dates ${version} ${date}")
    endif()
    if(NOT newest_in_notes STREQUAL notes_heading)
      list(APPEND errors "${notes}: \"${newest_in_notes}\" is above ${version}'s heading")
    endif()
  endif()
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

function(renumber_readme_errors readme version errors_var)
  set(errors "")
  file(READ "${readme}" text)
  string(REGEX MATCHALL "renumber-[0-9.]+-win64\\.zip" zips "${text}")
  list(REMOVE_DUPLICATES zips)
  if(NOT zips)
    list(APPEND errors "${readme} does not name the Windows zip, renumber-${version}-win64.zip")
  endif()
  foreach(zip IN LISTS zips)
    if(NOT zip STREQUAL "renumber-${version}-win64.zip")
      list(APPEND errors "${readme} names ${zip}, not renumber-${version}-win64.zip")
    endif()
  endforeach()
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()  # included: the functions are all
endif()

renumber_release_notes_errors("${NOTES}" "${CHANGELOG}" "${VERSION}" errors)
if(README)
  renumber_readme_errors("${README}" "${VERSION}" readme_errors)
  list(APPEND errors ${readme_errors})
endif()
if(errors)
  list(JOIN errors "\n" errors)
  message(FATAL_ERROR "${errors}")
endif()
if(NOT WORK_DIR)
  return()
endif()

# The check of the check: each changed copy must fail.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(READ "${NOTES}" notes_text)
file(READ "${CHANGELOG}" changelog_text)
string(REPLACE "." "\\." version_pattern "${VERSION}")
string(REGEX MATCH "\n## ${version_pattern} - ([0-9-]+)" changelog_heading "${changelog_text}")
set(date "${CMAKE_MATCH_1}")
set(other_date 1999-01-01)
string(REPLACE "\n## ${VERSION} - ${date}" "\n## ${VERSION} - ${other_date}" other_changelog
  "${changelog_text}")
string(REPLACE "\n${VERSION}, released ${date}" "\n${VERSION}, released ${other_date}" other_notes
  "${notes_text}")
set(notes_heading "\n${VERSION}, released ${date}")
string(REPLACE "${notes_heading}" "\n9.9.9, released ${date}\n${notes_heading}" newer_notes
  "${notes_text}")
string(REPLACE "\n## ${VERSION} - " "\n## 9.9.9 - ${date}\n\n## ${VERSION} - " newer_changelog
  "${changelog_text}")
file(WRITE "${WORK_DIR}/changelog_other_date.md" "${other_changelog}")
file(WRITE "${WORK_DIR}/changelog_newer_version.md" "${newer_changelog}")
file(WRITE "${WORK_DIR}/notes_other_date.txt" "${other_notes}")
file(WRITE "${WORK_DIR}/notes_newer_version.txt" "${newer_notes}")
set(changed_cases
  "the changelog's date changed|${NOTES}|${WORK_DIR}/changelog_other_date.md"
  "the notes' date changed|${WORK_DIR}/notes_other_date.txt|${CHANGELOG}"
  "a newer version above it in the notes|${WORK_DIR}/notes_newer_version.txt|${CHANGELOG}"
  "a newer version above it in the changelog|${NOTES}|${WORK_DIR}/changelog_newer_version.md")
set(missed "")
foreach(changed_case IN LISTS changed_cases)
  string(REPLACE "|" ";" parts "${changed_case}")
  list(GET parts 0 what)
  list(GET parts 1 notes)
  list(GET parts 2 changelog)
  renumber_release_notes_errors("${notes}" "${changelog}" "${VERSION}" errors)
  if(errors)
    message(STATUS "fails as it should, with ${what}: ${errors}")
  else()
    list(APPEND missed "${what}")
  endif()
endforeach()
if(README)
  file(READ "${README}" readme_text)
  string(REPLACE "renumber-${VERSION}-win64.zip" "renumber-9.9.9-win64.zip" other_readme
    "${readme_text}")
  file(WRITE "${WORK_DIR}/readme_other_version.md" "${other_readme}")
  renumber_readme_errors("${WORK_DIR}/readme_other_version.md" "${VERSION}" errors)
  if(errors)
    message(STATUS "fails as it should, with another version's zip in the README: ${errors}")
  else()
    list(APPEND missed "another version's zip in the README")
  endif()
endif()
if(missed)
  message(FATAL_ERROR "the check passes with ${missed}")
endif()
