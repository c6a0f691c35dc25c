# Registers a test binary's cases with ctest one suite at a time: starting the
# sanitizer build costs far more than most cases, so a process per case spent
# nearly all of the suite's time in start-up.
#   cmake -DTEST_BINARY=<exe> -DOUTPUT=<file.cmake> -DEXCLUDE=<regex> -DTIMEOUT=<s>
#         [-DENVIRONMENT=<a=b,c=d>] [-DCOSTS=<file>] -P gtest_suites.cmake
# Suites whose name matches EXCLUDE are left to a registration of their own.
# COSTS names the long suites with their seconds ("<suite> <seconds>" a line),
# so that ctest starts them first.
# A case that fails still names itself in the output, and `ctest -R <suite>`
# runs one suite.
execute_process(
  COMMAND "${TEST_BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed (${result}):\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in a dot, before an
  # optional comment naming a typed suite's type.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(EXCLUDE AND suite MATCHES "${EXCLUDE}")
      continue()
    endif()
    list(APPEND suites "${suite}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
list(LENGTH suites count)
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} lists no test suites")
endif()

set(costs "")
if(COSTS)
  file(STRINGS "${COSTS}" cost_lines REGEX "^[^# ]+ [0-9]+$")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 name)
    list(GET line 1 seconds)
    string(MAKE_C_IDENTIFIER "${name}" key)
    set(cost_${key} ${seconds})
  endforeach()
endif()

set(text "# Written by gtest_suites.cmake from ${TEST_BINARY}: ${count} suites.\n")
foreach(suite IN LISTS suites)
  string(APPEND text
    "add_test([=[${suite}]=] \"${TEST_BINARY}\" [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES TIMEOUT ${TIMEOUT}")
  if(ENVIRONMENT)
    string(REPLACE "," ";" variables "${ENVIRONMENT}")
    string(APPEND text " ENVIRONMENT [=[${variables}]=]")
  endif()
  string(MAKE_C_IDENTIFIER "${suite}" key)
  if(DEFINED cost_${key})
    string(APPEND text " COST ${cost_${key}}")
  endif()
  string(APPEND text ")\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
