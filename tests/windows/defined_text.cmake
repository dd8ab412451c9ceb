# renumber_defined_text(HEADER NAME OUT_VAR): the text of the constant NAME as the C++ header
# HEADER defines it, `NAME = "..." "...";` (app/console_texts.h, renumber/header_renumberer.h),
# its literals joined and each \n as an LF, in OUT_VAR; so that a script's test takes a text from
# its one definition. Fails when HEADER does not define NAME so.
function(renumber_defined_text header name out_var)
  file(READ "${header}" source)
  if(NOT source MATCHES "[ \n]${name} =[ \n]*(\"[^;]*\");")
    message(FATAL_ERROR "${header} does not define ${name} as a string literal")
  endif()
  string(REGEX REPLACE "\"[ \n]*\"" "" text "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^\"|\"$" "" text "${text}")
  string(REPLACE "\\n" "\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
