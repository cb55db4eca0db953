# cmake/packaging.cmake — what `make install` puts where, and the Debian package (`make deb`,
# CPack's DEB generator) made from the same rules. Included at the end of CMakeLists.txt.
include(GNUInstallDirs)

# A stripped install (the package's, `make install` with --strip) also drops the compiler's
# notes, as Debian's dh_strip does. The strip it runs is the toolchain's (a cross build's is the
# target's binutils: this machine's strip cannot read an ARM program).
set(VEXLO_STRIP_PROGRAM ${CMAKE_STRIP})
if(NOT VEXLO_STRIP_PROGRAM)
  set(VEXLO_STRIP_PROGRAM strip)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/strip-for-debian.sh.in ${CMAKE_BINARY_DIR}/strip-for-debian.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_STRIP ${CMAKE_BINARY_DIR}/strip-for-debian.sh)
install(TARGETS vexlo vexldat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The dictionary goes as a whole directory: word lists, where they came from, their licence.
install(DIRECTORY data/dict/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vexlo/dict)

# The sample door directory. Its VEXLO.CFG names the dictionary where this install puts it, so
# line 13 is written at install time, when the prefix (make install's PREFIX, or the package's
# /usr) is known.
set(VEXLO_SAMPLE_DIR ${CMAKE_INSTALL_DATADIR}/vexlo/door-sample)
install(FILES data/door/DORINFO1.DEF DESTINATION ${VEXLO_SAMPLE_DIR})
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/data/door/VEXLO.CFG\" cfg)
  string(REGEX REPLACE \"[^\n]*data/dict/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vexlo/dict/\" cfg \"\${cfg}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/door-sample/VEXLO.CFG\" \"\${cfg}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VEXLO_SAMPLE_DIR}\" TYPE FILE
       FILES \"${CMAKE_BINARY_DIR}/door-sample/VEXLO.CFG\")
")

# Manual pages and the Debian changelog, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VEXLO_COMPRESSED)
foreach(source docs/man/vexlo.1 docs/man/vexldat.1 docs/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND VEXLO_COMPRESSED ${output})
endforeach()
add_custom_target(vexlo_compressed_docs ALL DEPENDS ${VEXLO_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/compressed/vexlo.1.gz ${CMAKE_BINARY_DIR}/compressed/vexldat.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/sysop-guide.md docs/vexlo-json.schema.json README.md docs/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The dictionary's origin and licence stay beside the words they are about, where a sysop who
# builds a list of his own finds them; lintian is told so. Only the Debian package's prefix
# /usr gets the override: lintian reads nothing elsewhere, and a `make install` under
# /usr/local holds no file of Debian's own. An architecture may add its own lines
# (cmake/lintian-overrides.<arch>): an override lintian does not use on another architecture
# would be a tag of its own there.
file(READ ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides VEXLO_LINTIAN_OVERRIDES)
if(VEXLO_DEB_ARCH AND EXISTS ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides.${VEXLO_DEB_ARCH})
  file(READ ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides.${VEXLO_DEB_ARCH} extra)
  string(APPEND VEXLO_LINTIAN_OVERRIDES "${extra}")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/lintian/vexlo "${VEXLO_LINTIAN_OVERRIDES}")
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/lintian/vexlo\")
  endif()")

# ---- The Debian package -------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer the package names (also in docs/changelog); set it to the one who publishes it.
set(VEXLO_MAINTAINER "VEXLO developers <vexlo@example.org>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VEXLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily word-game door for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"VEXLO is a door for BBSes such as Synchronet, Mystic, ENiGMA, Talisman and
WWIV. Every caller of the day gets the same 38 letters, one at a time, to
place on a 6 x 6 grid; rows, columns and diagonals score as words. The
month's scores, the ranking and two bulletins live in the door directory.
.
The package holds the door (vexlo), its letter generator (vexldat), an
English dictionary and a sample door directory.")
# Not "games": Debian keeps that section for programs in /usr/games, which a door is not.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries loaded when first needed, which shlibdeps cannot see: libcrypto when a league runs
# (league/crypto.cpp), ncursesw when a console opens (doorkit/platform/curseslib.cpp) and zlib
# when a telnet caller asks for compression (doorkit/platform/zlibondemand.cpp).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3, libncursesw6, zlib1g")
# Installed as the package installs, under /usr, whatever prefix `make install` uses; DESTDIR
# staging keeps CMAKE_INSTALL_PREFIX the real one, so the sample VEXLO.CFG names /usr/share/....
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# A cross build's package is the target's (cmake/debian-cross.cmake); CPack would name this
# machine's own. dpkg-shlibdeps reads the target's libraries when told the architecture
# (CPACK_DEBIAN_PACKAGE_SHLIBDEPS runs it at packaging time: `make deb ARCH=...` gives DEB_HOST_ARCH).
if(VEXLO_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VEXLO_DEB_ARCH})
endif()
include(CPack)
