# What each platform's users install: the Debian package and the static
# archive for Linux, the zip for Windows. Included by the top CMakeLists.
include(GNUInstallDirs)

# The packages' maintainer: USERLIST_MAINTAINER, from the cache or the
# environment; else DEBFULLNAME <DEBEMAIL> as Debian's own tools take them
# (DEBEMAIL may hold the name too); else a placeholder, which lintian
# rejects, for builds of one's own. Read at each configure, not cached, so
# that a changed environment is seen.
set(USERLIST_MAINTAINER "" CACHE STRING
	"The packages' maintainer, name and address (empty: from the environment)")
if(NOT USERLIST_MAINTAINER STREQUAL "")
	set(maintainer "${USERLIST_MAINTAINER}")
elseif(NOT "$ENV{USERLIST_MAINTAINER}" STREQUAL "")
	set(maintainer "$ENV{USERLIST_MAINTAINER}")
elseif("$ENV{DEBEMAIL}" MATCHES "<")
	set(maintainer "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
	set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "")
	set(maintainer "userlist maintainers <$ENV{DEBEMAIL}>")
else()
	set(maintainer "userlist maintainers <userlist@localhost>")
endif()
if(NOT maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
	message(FATAL_ERROR "The packages' maintainer must be a name and an address, "
		"\"Jane Sysop <jane@example.org>\": not \"${maintainer}\"")
endif()

include(${PROJECT_SOURCE_DIR}/cmake/epoch.cmake)

# Debian's name of the machine: a cross build's toolchain file sets it.
if(NOT USERLIST_ARCH AND NOT WIN32)
	execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE USERLIST_ARCH
		OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# The licence, as Debian's machine-readable copyright file has it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" permission "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(holders ${CMAKE_MATCH_1})
string(REGEX REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REGEX REPLACE "\n$" "" permission "${permission}")
string(REPLACE "\n" "\n " permission " ${permission}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: userlist

Files: *
Copyright: ${holders}
License: Expat
${permission}
")

# The changelog, signed by the packages' maintainer.
file(READ ${PROJECT_SOURCE_DIR}/docs/changelog changelog)
string(REGEX REPLACE "\n -- [^<]*<[^>]*>" "\n -- ${maintainer}" changelog "${changelog}")
file(WRITE ${PROJECT_BINARY_DIR}/changelog "${changelog}")

if(WIN32)
	# One folder, as the zip holds it: the tool, the generator to try it
	# on, the example user file, a readme for Windows users, the licence
	# and the manual, which CPack renders as text.
	install(TARGETS userlist mkuserbbs RUNTIME DESTINATION .)
	install(FILES examples/USER.BBS docs/userlist.1 DESTINATION .)
	install(FILES docs/windows-readme.txt DESTINATION . RENAME README.TXT)
	install(FILES LICENSE DESTINATION . RENAME LICENSE.TXT)
	# Version resources, which Explorer shows in a file's properties.
	string(REPLACE "." "," version_commas "${PROJECT_VERSION}.0")
	foreach(program IN ITEMS userlist mkuserbbs)
		if(program STREQUAL "userlist")
			set(description "Lists the users of a bulletin board's USER.BBS")
		else()
			set(description "Writes an example USER.BBS of invented users")
		endif()
		configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
			${PROJECT_BINARY_DIR}/${program}.rc @ONLY)
	endforeach()
else()
	install(TARGETS userlist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
	install(FILES docs/userlist.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
	install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog
		DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/userlist)
	# A user file to try the tool on once it is installed, where Debian
	# keeps a package's examples.
	install(FILES examples/USER.BBS
		DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/userlist/examples)
endif()
if(TARGET userlist_static)
	# userlist-VERSION-linux-ARCH.tar.gz: the static binary, stripped,
	# with the README, the licence, the manual page and the documents, the
	# example user file, every
	# file of the commit's time and owned by root, in a fixed order.
	set(archive ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${USERLIST_ARCH})
	file(GLOB archive_documents ${PROJECT_SOURCE_DIR}/docs/*.md)
	add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${archive}.tar.gz
		COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:userlist_static> -DSTRIP=${CMAKE_STRIP}
			-DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${archive} -DEPOCH=${USERLIST_EPOCH}
			-P ${PROJECT_SOURCE_DIR}/cmake/archive.cmake
		DEPENDS userlist_static docs/userlist.1 ${archive_documents} README.md LICENSE
			examples/USER.BBS cmake/archive.cmake
		WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
		COMMENT "Archive ${archive}.tar.gz")
	add_custom_target(archive ALL DEPENDS ${PROJECT_BINARY_DIR}/${archive}.tar.gz)
endif()

set(CPACK_PACKAGE_NAME userlist)
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the users of a bulletin board's USER.BBS")
set(CPACK_PACKAGE_DESCRIPTION "userlist reads a bulletin board's user file, USER.BBS, from the
current directory and prints one fixed-width line per user: level letter and
three texts of the record. A level letter lists the users of one level only.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${USERLIST_ARCH})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_USERLIST_SHLIBDEPS ON)
set(CPACK_USERLIST_EPOCH ${USERLIST_EPOCH})
if(CMAKE_CROSSCOMPILING)
	# dpkg-shlibdeps cannot read a foreign binary against the host's
	# packages: the configuration file works Depends out itself.
	set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
	set(CPACK_USERLIST_SHLIBDEPS OFF)
	set(CPACK_USERLIST_READELF ${CMAKE_READELF})
	set(CPACK_USERLIST_BINARY ${PROJECT_BINARY_DIR}/userlist)
endif()
# Debian's armhf toolchain builds for ARMv7, whose instructions a Raspberry
# Pi 1, Zero or Zero W lacks (ARMv6, which Raspberry Pi OS calls armhf too):
# such a package refuses those machines before it is unpacked. A compiler
# that builds for ARMv6, as Raspberry Pi OS's own does, needs no refusal.
if(USERLIST_ARCH STREQUAL "armhf")
	include(CheckCXXSourceCompiles)
	check_cxx_source_compiles("#if __ARM_ARCH < 7
#error older than ARMv7
#endif
int main() {}" USERLIST_ARMV7)
	if(USERLIST_ARMV7)
		configure_file(${PROJECT_SOURCE_DIR}/cmake/preinst-armv7.in ${PROJECT_BINARY_DIR}/preinst @ONLY)
		set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/preinst)
		set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
	endif()
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-config.cmake)
set(CPACK_STRIP_FILES ON)
# Debian keeps manual pages and changelogs gzipped, and Windows has no
# reader for manual pages: done in the staging folder, so that a plain
# install keeps the files as they are.
if(WIN32)
	set(CPACK_GENERATOR ZIP)
	set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
	set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
	set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/render-man.cmake)
	set(CPACK_USERLIST_MANUAL windows)
else()
	set(CPACK_GENERATOR DEB)
	set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
	set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/gzip-man.cmake)
endif()
include(CPack)
