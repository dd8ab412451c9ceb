# For the scripts that run the Windows tool: console_text(name out_var) sets out_var to the text
# of the constant `name` in CONSOLE_TEXTS (app/console_texts.h), its literals joined, each LF as
# the console's CR LF.
function(console_text name out_var)
  file(READ "${CONSOLE_TEXTS}" texts)
  if(NOT texts MATCHES "${name} =[ \n]*(\"[^;]*\");")
    message(FATAL_ERROR "${CONSOLE_TEXTS} does not define ${name}")
  endif()
  string(REGEX REPLACE "\"[ \n]*\"" "" text "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^\"|\"$" "" text "${text}")
  string(REPLACE "\\n" "\r\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
