# The fuzz build's compilers: the newest clang of the install script's list
# that is installed and links a libFuzzer target.
include(${CMAKE_CURRENT_LIST_DIR}/find_fuzz_clang.cmake)
if(PELL2_FUZZ_CLANG STREQUAL "NONE")
  message(FATAL_ERROR "No clang++-N of scripts/install-deps.sh's list links a libFuzzer target: "
                      "'make fuzz-build' installs one with its fuzzer runtime")
endif()
set(CMAKE_C_COMPILER clang-${PELL2_FUZZ_CLANG})
set(CMAKE_CXX_COMPILER clang++-${PELL2_FUZZ_CLANG})
