# Unity builds in batches: each batch is one compile of several sources of one
# folder, so a header is read and its templates instantiated once a batch
# instead of once a file. Which batch a file joins comes from a hash of its
# path, not from its place in the folder: a file added or removed changes its
# own batch only, and ccache still hits on every other one (until the folder's
# count of batches changes, when its files are shared out afresh).
#   pell2_unity_batches(<target> <files per batch> <sources>...)
# The files of cmake/unity_alone.txt stay compiles of their own: a file-local
# name of theirs (in an unnamed namespace, or static) is also a file-local
# name of another file of their folder, which one compile cannot hold twice.
# A file whose batch fails with "redefinition of" or "is ambiguous" for such a
# name goes on that list (or the name gets one of its own). They count in
# their folder's count of batches, so the list does not move other files.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity_alone.txt PELL2_UNITY_ALONE REGEX "^[^#]")
# An edit of the list configures the build again by itself.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unity_alone.txt)
function(pell2_unity_batches target size)
  set(by_dir "")
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    list(APPEND files_${key} ${src})
    list(APPEND by_dir ${key})
  endforeach()
  list(REMOVE_DUPLICATES by_dir)
  foreach(key IN LISTS by_dir)
    list(LENGTH files_${key} count)
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    foreach(src IN LISTS files_${key})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(rel IN_LIST PELL2_UNITY_ALONE)
        continue()
      endif()
      string(MD5 hash "${rel}")
      string(SUBSTRING ${hash} 0 6 hash)
      math(EXPR batch "0x${hash} % ${batches}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${key}_${batch})
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ takes a source included into a batch for a header, where a type of
  # an unnamed namespace in a class is a fault; in a file of its own it is not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
