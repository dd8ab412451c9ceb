# Checks renumber_build_version (cmake/release_identity.cmake, in SOURCE_DIR) on a small history
# made in WORK_DIR: the release commit, the one that last changed the project's version line,
# gives the version alone; a commit after it VERSION+N.gHASH; a change elsewhere on that line is
# no release; a new version's commit is that version's release; a version line changed but not
# committed, and a shallow clone that lacks the release commit, give VERSION+gHASH; a folder that
# is no git checkout, or lies inside another one, gives the version alone; and the count of
# commits that renumber_build_distance reads from a build version. Reports itself skipped
# without git.
cmake_minimum_required(VERSION 3.25)
include("${SOURCE_DIR}/cmake/release_identity.cmake")
find_package(Git QUIET)
if(NOT GIT_FOUND)
  message(STATUS "git not found: the test of the build's version is skipped")
  return()
endif()

set(repository "${WORK_DIR}/repository")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${repository}")

# Runs git in `dir`, failing the test if git fails; its output in `out_var`.
function(git_in dir out_var)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${dir}" -c user.name=test
    -c user.email=test@example.invalid -c commit.gpgsign=false ${ARGN}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} failed in ${dir}: ${errors}")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# Writes the project's file with `project_line`, and `note` into another file, and commits.
function(commit project_line note)
  file(WRITE "${repository}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\n${project_line}\nadd_subdirectory(app)\n")
  file(WRITE "${repository}/notes.txt" "${note}\n")
  git_in("${repository}" ignored add -A)
  git_in("${repository}" ignored commit -q -m "${note}")
endfunction()

# Expects the build version of `dir` for `version` to be `expected`, where HASH stands for the
# abbreviated hash of the commit checked out there.
function(expect_build_version what dir version expected)
  if(expected MATCHES "HASH")
    git_in("${dir}" hash rev-parse --short=7 HEAD)
    string(REPLACE "HASH" "${hash}" expected "${expected}")
  endif()
  renumber_build_version("${dir}" "${version}" actual)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}: the build version is ${actual}, expected ${expected}")
  else()
    message(STATUS "${what}: ${actual}")
  endif()
endfunction()

git_in("${repository}" ignored init -q)
commit("project(renumber VERSION 1.0.0 LANGUAGES CXX)" "the first version")
expect_build_version("the first commit, which sets the version" "${repository}" 1.0.0 1.0.0)
commit("project(renumber VERSION 1.1.0 LANGUAGES CXX)" "release 1.1.0")
expect_build_version("a release commit" "${repository}" 1.1.0 1.1.0)
commit("project(renumber VERSION 1.1.0 LANGUAGES CXX)" "a fix")
expect_build_version("one commit after it" "${repository}" 1.1.0 1.1.0+1.gHASH)
commit("project(renumber VERSION 1.1.0 LANGUAGES C CXX)" "another language")
expect_build_version("a change of the version line elsewhere" "${repository}" 1.1.0
  1.1.0+2.gHASH)
commit("project(renumber VERSION 1.1.0 LANGUAGES C CXX)" "another fix")
expect_build_version("three commits after it" "${repository}" 1.1.0 1.1.0+3.gHASH)

# A clone of one commit lacks the release commit's history.
git_in("${WORK_DIR}" ignored clone -q --depth 1 "file://${repository}" shallow)
expect_build_version("a shallow clone" "${WORK_DIR}/shallow" 1.1.0 1.1.0+gHASH)

commit("project(renumber VERSION 1.2.0 LANGUAGES C CXX)" "release 1.2.0")
expect_build_version("the next release commit" "${repository}" 1.2.0 1.2.0)
file(WRITE "${repository}/CMakeLists.txt" "project(renumber VERSION 1.3.0 LANGUAGES C CXX)\n")
expect_build_version("a version line not yet committed" "${repository}" 1.3.0 1.3.0+gHASH)

file(MAKE_DIRECTORY "${WORK_DIR}/unpacked" "${repository}/inside")
expect_build_version("a folder inside another checkout" "${repository}/inside" 1.1.0 1.1.0)
# Git looks no further up than WORK_DIR, as in sources unpacked where no checkout is.
set(ENV{GIT_CEILING_DIRECTORIES} "${WORK_DIR}")
expect_build_version("no git checkout" "${WORK_DIR}/unpacked" 1.1.0 1.1.0)

# The fourth number of a Windows version, from the build version.
foreach(pair IN ITEMS "1.1.0=0" "1.1.0+5.g27b3db1=5" "1.1.0+g27b3db1=0" "1.1.0+70000.g27b3db1=65535")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 build_version)
  list(GET pair 1 expected)
  renumber_build_distance("${build_version}" distance)
  if(NOT distance STREQUAL expected)
    message(SEND_ERROR "the distance of ${build_version} is ${distance}, expected ${expected}")
  endif()
endforeach()
