# What a release says about itself, read at configure time from the sources:
# renumber_licence_notice(LICENCE NAME_VAR COPYRIGHT_VAR HOLDER_VAR): from the licence file
#   LICENCE, its first line (the licence's name, "MIT License"), its line "Copyright (c) YEAR
#   HOLDER" and that HOLDER. Fails without such a line.
# renumber_source_commit(SOURCE_DIR COMMIT_VAR): the abbreviated hash of the commit checked out in
#   SOURCE_DIR when SOURCE_DIR is the top of a git work tree; empty otherwise (an unpacked source
#   archive, or no git), so that the version then names no commit. A new commit or checkout
#   makes the build configure again, so the version follows it; uncommitted changes are not
#   marked.
# renumber_build_version(SOURCE_DIR VERSION VERSION_VAR): the version a build of SOURCE_DIR names
#   itself by (its --version, the Windows zip's name and version resource). VERSION alone for a
#   build of a release commit, the commit that last changed the project's version line in
#   SOURCE_DIR/CMakeLists.txt, to VERSION; VERSION+N.gHASH for a build N commits after it (HASH
#   the checked-out commit's abbreviated hash: semantic versioning's build metadata), so that no
#   build of another commit passes for the release; VERSION+gHASH where that commit cannot be
#   found (a shallow clone that lacks it, a version line changed but not yet committed); VERSION
#   alone where SOURCE_DIR is no git checkout (an unpacked source archive), as there is nothing
#   to tell it by. Tags play no part: they do not travel with every clone or fetch.
# renumber_build_distance(BUILD_VERSION DISTANCE_VAR): the count of commits since the release
#   commit that BUILD_VERSION (as renumber_build_version gives it) names, for the fourth number of
#   a Windows version: 0 at the release commit and where the count is not known, at most 65535,
#   the most that number holds.
function(renumber_licence_notice licence name_var copyright_var holder_var)
  file(STRINGS "${licence}" name LIMIT_COUNT 1)
  file(STRINGS "${licence}" copyright REGEX "^Copyright \\(c\\) [0-9]+ ")
  if(NOT copyright MATCHES "^Copyright \\(c\\) [0-9]+ ([^;]+)$")
    message(FATAL_ERROR "${licence} has not one line \"Copyright (c) YEAR HOLDER\"")
  endif()
  set(${name_var} "${name}" PARENT_SCOPE)
  set(${copyright_var} "${copyright}" PARENT_SCOPE)
  set(${holder_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(renumber_source_commit source_dir commit_var)
  set(${commit_var} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  # The top of the work tree must be SOURCE_DIR itself: sources unpacked inside some other
  # repository are not that repository's commit.
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${source_dir}" source)
  if(NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT commit MATCHES "^[0-9a-f]+$")
    return()  # a repository without a commit yet
  endif()
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --git-path logs/HEAD
    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_log)
    get_filename_component(head_log "${head_log}" ABSOLUTE BASE_DIR "${source_dir}")
    if(EXISTS "${head_log}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
  endif()
  set(${commit_var} "${commit}" PARENT_SCOPE)
endfunction()

# The version that the project's version line, `project(renumber VERSION X.Y.Z ...)`, gives in
# the text CMAKE_LISTS; empty where it has none.
function(renumber_version_line_of cmake_lists out_var)
  set(${out_var} "" PARENT_SCOPE)
  if(cmake_lists MATCHES "(^|\n)project\\(renumber VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
    set(${out_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endif()
endfunction()

# Runs git in `source_dir` with the other arguments: its output in OUT_VAR, its status in
# git_status.
macro(renumber_git out_var)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" ${ARGN}
    OUTPUT_VARIABLE ${out_var} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE git_status)
endmacro()

function(renumber_build_version source_dir version version_var)
  set(${version_var} "${version}" PARENT_SCOPE)
  renumber_source_commit("${source_dir}" commit)
  if(NOT commit)
    return()
  endif()
  renumber_git(hash rev-parse --short=7 HEAD)
  set(${version_var} "${version}+g${hash}" PARENT_SCOPE)
  # Commits whose changes touch the version line, newest first; the release commit is the first
  # whose version differs from its parent's (a change elsewhere on the line is no release).
  renumber_git(candidates log --format=%H "-Gproject[(]renumber VERSION " -- CMakeLists.txt)
  string(REPLACE "\n" ";" candidates "${candidates}")
  renumber_git(shallow_file rev-parse --git-path shallow)
  set(boundaries "")
  if(shallow_file)
    get_filename_component(shallow_file "${shallow_file}" ABSOLUTE BASE_DIR "${source_dir}")
    if(EXISTS "${shallow_file}")
      file(STRINGS "${shallow_file}" boundaries)
    endif()
  endif()
  foreach(candidate IN LISTS candidates)
    list(FIND boundaries "${candidate}" boundary)
    if(NOT boundary EQUAL -1)
      return()  # its parent is not in this clone: whether it changed the version is not known
    endif()
    renumber_git(lists show "${candidate}:CMakeLists.txt")
    renumber_version_line_of("${lists}" at_candidate)
    renumber_git(parent_lists show "${candidate}^:CMakeLists.txt")
    set(before "")
    if(git_status EQUAL 0)
      renumber_version_line_of("${parent_lists}" before)
    endif()
    if(NOT at_candidate STREQUAL before)
      if(NOT at_candidate STREQUAL version)
        return()  # the version line has changed since, and is not committed
      endif()
      renumber_git(distance rev-list --count "${candidate}..HEAD")
      if(NOT git_status EQUAL 0 OR NOT distance MATCHES "^[0-9]+$")
        return()
      elseif(distance EQUAL 0)
        set(${version_var} "${version}" PARENT_SCOPE)
      else()
        set(${version_var} "${version}+${distance}.g${hash}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
endfunction()

function(renumber_build_distance build_version distance_var)
  set(distance 0)
  if(build_version MATCHES "\\+([0-9]+)\\.g")
    set(distance ${CMAKE_MATCH_1})
    if(distance GREATER 65535)
      set(distance 65535)
    endif()
  endif()
  set(${distance_var} ${distance} PARENT_SCOPE)
endfunction()
