# Writes the size and CRC of an animation library into a C++ source, so the
# game accepts exactly the library the build wrote beside it.
#   cmake -DLIBRARY=<Anims.w7a> -DOUTPUT=<file.cpp> -P anim_library_values.cmake
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "${LIBRARY} is missing")
endif()
# The header holds the file size at byte 16 and the CRC at byte 20, little-endian.
file(READ "${LIBRARY}" fields OFFSET 16 LIMIT 8 HEX)
string(LENGTH "${fields}" length)
if(NOT length EQUAL 16)
  message(FATAL_ERROR "${LIBRARY} is too short for an animation library")
endif()
function(little_endian_word hex offset out)
  set(word "")
  foreach(i 3 2 1 0)
    math(EXPR at "${offset} + 2 * ${i}")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND word "${byte}")
  endforeach()
  set(${out} "0x${word}u" PARENT_SCOPE)
endfunction()
little_endian_word("${fields}" 0 size)
little_endian_word("${fields}" 8 crc)
file(WRITE "${OUTPUT}.new"
  "// Written by the build from the animation library beside the program.\n"
  "#include <cstdint>\n\n"
  "extern const uint32_t shipped_anim_library_size = ${size};\n"
  "extern const uint32_t shipped_anim_library_crc = ${crc};\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
