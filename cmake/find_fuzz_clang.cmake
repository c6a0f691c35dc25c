# The newest clang of the install script's list that is installed and links a
# libFuzzer target (its fuzzer runtime is there) goes into PELL2_FUZZ_CLANG,
# or NONE when no release does. The toolchain files include this; a value
# given on the command line (-DPELL2_FUZZ_CLANG=16, or NONE) is kept.
if(NOT PELL2_FUZZ_CLANG)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/install-deps.sh _pell2_versions_line REGEX "^CLANG_VERSIONS=")
  string(REGEX REPLACE "^CLANG_VERSIONS=\"([0-9 ]*)\".*" "\\1" _pell2_versions "${_pell2_versions_line}")
  separate_arguments(_pell2_versions)
  # Out of the way of the fuzz run, which runs every fuzz_* program of the build folder.
  set(_pell2_probe ${CMAKE_BINARY_DIR}/CMakeFiles/pell2_clang_probe.cpp)
  file(WRITE ${_pell2_probe}
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  set(_pell2_found NONE)
  foreach(v ${_pell2_versions})
    find_program(_pell2_clangxx clang++-${v})
    if(_pell2_clangxx)
      execute_process(COMMAND ${_pell2_clangxx} -fsanitize=fuzzer ${_pell2_probe} -o ${_pell2_probe}.out
                      RESULT_VARIABLE _pell2_linked OUTPUT_QUIET ERROR_QUIET)
      file(REMOVE ${_pell2_probe}.out)
      if(_pell2_linked EQUAL 0)
        set(_pell2_found ${v})
        unset(_pell2_clangxx CACHE)
        break()
      endif()
    endif()
    unset(_pell2_clangxx CACHE)
  endforeach()
  set(PELL2_FUZZ_CLANG ${_pell2_found} CACHE STRING "The clang release of the fuzz targets (NONE: no clang)")
endif()
# CMake's own compiler checks read the toolchain file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELL2_FUZZ_CLANG)
