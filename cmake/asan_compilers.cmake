# The ASan+UBSan build's compilers: the fuzz targets' clang where one is
# installed, so that the tests and the fuzz targets share one build of the
# game's sources (and clang builds the sanitizer build faster than g++);
# else the system's compilers, and the build has no fuzz targets.
# -DPELL2_FUZZ_CLANG=NONE keeps the system's compilers.
include(${CMAKE_CURRENT_LIST_DIR}/find_fuzz_clang.cmake)
if(NOT PELL2_FUZZ_CLANG STREQUAL "NONE")
  set(CMAKE_C_COMPILER clang-${PELL2_FUZZ_CLANG})
  set(CMAKE_CXX_COMPILER clang++-${PELL2_FUZZ_CLANG})
endif()
