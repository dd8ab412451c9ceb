# What a release says about itself, read at configure time from the sources:
# renumber_licence_notice(LICENCE NAME_VAR COPYRIGHT_VAR HOLDER_VAR): from the licence file
#   LICENCE, its first line (the licence's name, "MIT License"), its line "Copyright (c) YEAR
#   HOLDER" and that HOLDER. Fails without such a line.
# renumber_source_commit(SOURCE_DIR COMMIT_VAR): the abbreviated hash of the commit checked out in
#   SOURCE_DIR when SOURCE_DIR is the top of a git work tree; empty otherwise (an unpacked source
#   archive, or no git), so that the version then names no commit. A new commit or checkout
#   makes the build configure again, so the version follows it; uncommitted changes are not
#   marked.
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
