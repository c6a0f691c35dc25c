# Registers a test binary's cases with ctest one suite at a time: starting the
# sanitizer build costs far more than most cases, so a process per case spent
# nearly all of the suite's time in start-up.
#   cmake -DTEST_BINARY=<exe> -DOUTPUT=<file.cmake> -DEXCLUDE=<regex> -DTIMEOUT=<s>
#         [-DENVIRONMENT=<a=b,c=d>] [-DCOSTS=<file>] -P gtest_suites.cmake
# Suites whose name matches EXCLUDE are left to a registration of their own.
# COSTS names the long suites with their seconds ("<suite> <seconds>" a line),
# so that ctest starts them first. A suite whose cases are long is split:
# "<suite> <seconds> split" registers each of its cases as an entry of its own
# ("<suite>.<case>", as `--gtest_filter` names it), which ctest runs side by
# side; a "<suite>.<case> <seconds>" line gives a case its own seconds, and
# the others share what is left.
# A case that fails still names itself in the output, and `ctest -R <suite>`
# runs one suite.
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...)

execute_process(
  COMMAND "${TEST_BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed (${result}):\n${listing}")
endif()

set(costs "")
set(split_suites "")
if(COSTS)
  file(STRINGS "${COSTS}" cost_lines REGEX "^[^# ]+ [0-9]+( split)?$")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 name)
    list(GET line 1 seconds)
    string(MAKE_C_IDENTIFIER "${name}" key)
    set(cost_${key} ${seconds})
    list(LENGTH line fields)
    if(fields EQUAL 3)
      list(APPEND split_suites "${name}")
    endif()
  endforeach()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in a dot, before an
  # optional comment naming a typed suite's type; case lines are indented,
  # before an optional comment naming a parameter.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(EXCLUDE AND suite MATCHES "${EXCLUDE}")
      set(suite "")
      continue()
    endif()
    list(APPEND suites "${suite}")
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND cases_${key} "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
list(LENGTH suites count)
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} lists no test suites")
endif()

# One ctest entry running the cases the filter names.
function(add_entry name filter seconds)
  string(CONCAT entry
    "add_test([=[${name}]=] \"${TEST_BINARY}\" [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${TIMEOUT}")
  if(ENVIRONMENT)
    string(REPLACE "," ";" variables "${ENVIRONMENT}")
    string(APPEND entry " ENVIRONMENT [=[${variables}]=]")
  endif()
  if(seconds)
    string(APPEND entry " COST ${seconds}")
  endif()
  string(APPEND entry ")\n")
  set(text "${text}${entry}" PARENT_SCOPE)
endfunction()

set(text "")
set(entries 0)
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  set(suite_seconds "")
  if(DEFINED cost_${key})
    set(suite_seconds ${cost_${key}})
  endif()
  if(NOT suite IN_LIST split_suites)
    add_entry("${suite}" "${suite}.*" "${suite_seconds}")
    math(EXPR entries "${entries} + 1")
    continue()
  endif()
  # The cases without a line of their own share what the listed ones leave.
  set(left ${suite_seconds})
  set(unlisted 0)
  foreach(case IN LISTS cases_${key})
    string(MAKE_C_IDENTIFIER "${suite}.${case}" case_key)
    if(DEFINED cost_${case_key})
      math(EXPR left "${left} - ${cost_${case_key}}")
    else()
      math(EXPR unlisted "${unlisted} + 1")
    endif()
  endforeach()
  set(share 1)
  if(unlisted GREATER 0 AND left GREATER unlisted)
    math(EXPR share "${left} / ${unlisted}")
  endif()
  foreach(case IN LISTS cases_${key})
    string(MAKE_C_IDENTIFIER "${suite}.${case}" case_key)
    if(DEFINED cost_${case_key})
      set(seconds ${cost_${case_key}})
    else()
      set(seconds ${share})
    endif()
    add_entry("${suite}.${case}" "${suite}.${case}" "${seconds}")
    math(EXPR entries "${entries} + 1")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.new" "# Written by gtest_suites.cmake from ${TEST_BINARY}: ${count} suites, ${entries} entries.\n${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
