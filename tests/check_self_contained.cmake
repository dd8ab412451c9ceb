# Fails if the Windows executable EXE imports a DLL that a plain Windows lacks, such as the
# C++ or GCC runtime: copied alone into a folder, it must run. Fails too if it lacks one of the
# system functions FUNCTIONS (a list), which it must call: those it shows its console text with.
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|user32|advapi32|bcrypt|shell32|ws2_32|api-ms-win-.*)\\.dll$")
    message(SEND_ERROR "${EXE} needs ${dll}")
  endif()
endforeach()
message(STATUS "imports: ${imports}")

# The imported functions, as objdump lists them: address, hint, name.
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [A-Za-z_0-9]+" imported "${headers}")
string(REGEX REPLACE "\n\t[0-9a-f]+\t +[0-9]+  " "" imported "${imported}")
foreach(name IN LISTS FUNCTIONS)
  list(FIND imported "${name}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${EXE} does not import ${name}")
  endif()
endforeach()
