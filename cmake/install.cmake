# Installing the game (cmake --install, make install PREFIX=...) and the
# Debian package (make package, cpack -G DEB). The programs go to bin/, the
# demo data the build wrote to share/pell2, found from the program by the
# relative path below, so a moved prefix still works.
include(GNUInstallDirs)

# The game itself may go to games/ (Debian's place for games) while its tools
# stay in bin/; both find the data by the same relative path.
set(PELL2_GAME_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game program is installed, below the prefix")
file(RELATIVE_PATH PELL2_DATA_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${PELL2_GAME_DIR} ${CMAKE_INSTALL_FULL_DATADIR}/pell2)
file(RELATIVE_PATH PELL2_DATA_FROM_TOOLS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/pell2)
if(NOT PELL2_DATA_FROM_PROGRAM STREQUAL PELL2_DATA_FROM_TOOLS)
  message(FATAL_ERROR "PELL2_GAME_DIR (${PELL2_GAME_DIR}) and the tools' ${CMAKE_INSTALL_BINDIR} must lie as deep "
                      "below the prefix: the programs find the data at one relative path")
endif()
# The Help menu's README, from the game's folder.
file(RELATIVE_PATH PELL2_DOCS_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${PELL2_GAME_DIR} ${CMAKE_INSTALL_FULL_DOCDIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/host/host_folders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  PELL2_DATA_FROM_PROGRAM="${PELL2_DATA_FROM_PROGRAM}" PELL2_DOCS_FROM_PROGRAM="${PELL2_DOCS_FROM_PROGRAM}")
# A build folder plays as it is: its README lies beside the program too.
configure_file(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.md COPYONLY)

set(PELL2_DIST ${CMAKE_SOURCE_DIR}/dist)
set(PELL2_DIST_BUILD ${CMAKE_BINARY_DIR}/dist)
set(PELL2_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(PELL2_MAN_PAGES pell2.6 w7tool.6 pell2-sim.6 pell2-listserver.6)

# The icon in the desktop's sizes, drawn by the content tool.
set(PELL2_ICON_FILES)
foreach(size ${PELL2_ICON_SIZES})
  set(icon ${PELL2_DIST_BUILD}/icons/${size}x${size}/pell2.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELL2_DIST_BUILD}/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:w7tool> icon ${size} ${icon}
    DEPENDS w7tool
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND PELL2_ICON_FILES ${icon})
endforeach()

# Manual pages and the changelog compressed as Debian keeps them (no name or
# time in the gzip header, so the bytes do not change between builds).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PELL2_GZIPPED)
foreach(source ${PELL2_MAN_PAGES} changelog)
  if(source STREQUAL "changelog")
    set(from ${PELL2_DIST}/debian/changelog)
  else()
    set(from ${PELL2_DIST}/man/${source})
  endif()
  set(to ${PELL2_DIST_BUILD}/${source}.gz)
  add_custom_command(
    OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELL2_DIST_BUILD}
    COMMAND sh -c "${GZIP_PROGRAM} -9n < \"$1\" > \"$2\"" sh ${from} ${to}
    DEPENDS ${from}
    VERBATIM)
  list(APPEND PELL2_GZIPPED ${to})
endforeach()
add_custom_target(pell2_dist_files ALL DEPENDS ${PELL2_ICON_FILES} ${PELL2_GZIPPED})

# The AppStream metadata names a homepage, which its validator wants. The
# game has no public one yet: the stand-in below lies in the reserved example
# domain, like the package's contact address, and whoever publishes the game
# sets the real one (docs/install.md, The Debian package).
set(PELL2_HOMEPAGE "https://example.org/pell2" CACHE STRING "The game's homepage, named in its AppStream metadata")
configure_file(${PELL2_DIST}/com.vornblastware.pell2.metainfo.xml.in
               ${PELL2_DIST_BUILD}/com.vornblastware.pell2.metainfo.xml @ONLY)

# The services run the installed programs.
set(PELL2_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(PELL2_GAME_BINDIR ${CMAKE_INSTALL_PREFIX}/${PELL2_GAME_DIR})
foreach(unit pell2-server@.service pell2-listserver.service)
  configure_file(${PELL2_DIST}/systemd/${unit}.in ${PELL2_DIST_BUILD}/${unit} @ONLY)
endforeach()

install(TARGETS pell2 RUNTIME DESTINATION ${PELL2_GAME_DIR})
install(TARGETS w7tool pell2-sim pell2-listserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The demo data set as the build wrote it, never a played game's files beside the program.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pell2)
install(FILES ${PELL2_DIST}/pell2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELL2_DIST_BUILD}/com.vornblastware.pell2.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${PELL2_ICON_SIZES})
  install(FILES ${PELL2_DIST_BUILD}/icons/${size}x${size}/pell2.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(page ${PELL2_MAN_PAGES})
  install(FILES ${PELL2_DIST_BUILD}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${PELL2_DIST_BUILD}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pages the README links to, beside it as in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# systemd looks in lib/systemd/system of /usr (Debian's place) and of /usr/local.
install(FILES ${PELL2_DIST_BUILD}/pell2-server@.service ${PELL2_DIST_BUILD}/pell2-listserver.service
        DESTINATION lib/systemd/system)

if(PELL2_WITH_TESTS)
  # The installed game run as an ordinary user from a read-only prefix.
  add_test(NAME InstallTest COMMAND sh ${CMAKE_SOURCE_DIR}/tests/scripts/install_test.sh ${CMAKE_BINARY_DIR})
  # As long as the longer suites of tests/suite_costs.txt: started among them, not last.
  set_tests_properties(InstallTest PROPERTIES COST 7)
endif()

# The Debian package: its dependencies are read from the libraries the
# programs link (SDL2, zlib, the C and C++ run-time).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pell2)
set(CPACK_PACKAGE_VERSION 1.23)
set(CPACK_PACKAGE_VENDOR "Vorn Blastware")
set(CPACK_PACKAGE_CONTACT "Pell Hobblefoot 2 developers <pell2@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side-scrolling platform game for one to four players or a network")
# The summary above is the synopsis line; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Run, jump, swim and shoot through tile levels with parallax layers, alone,
on a split screen for up to four players, or over the network for up to 32:
episodes, cooperative play, battle, race, treasure hunt and capture the flag.
It draws in software, plays module music and keeps save games and high
scores. The package holds the game, its demo data, the content tool w7tool,
the headless level runner pell2-sim, a list server, and systemd units for a
dedicated server and the list server.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
