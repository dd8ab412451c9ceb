# For the scripts that run the Windows tool: console_text(NAME OUT_VAR) sets OUT_VAR to the text
# of the constant NAME in CONSOLE_TEXTS (app/console_texts.h), as the console shows it, each LF
# as CR LF.
include(${CMAKE_CURRENT_LIST_DIR}/defined_text.cmake)
function(console_text name out_var)
  renumber_defined_text("${CONSOLE_TEXTS}" ${name} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
