# Run by CPack before each package: every file takes the time of the commit
# built, so that two builds of it give the same bytes; and the Debian
# package of a cross build, whose foreign binary dpkg-shlibdeps cannot read
# against the host's packages, depends on the target's C library at the
# newest symbol version that the binary takes from it, as the libc6 symbols
# file would give. The tool is linked to need no other library.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_USERLIST_EPOCH})
# Without file, CPack stops with a message of its own; without
# dpkg-shlibdeps it would quietly make a package that depends on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
	find_program(USERLIST_FILE file)
	if(NOT USERLIST_FILE)
		message(FATAL_ERROR "The Debian package needs file(1) (apt-get install file)")
	endif()
	find_program(USERLIST_SHLIBDEPS dpkg-shlibdeps)
	if(CPACK_USERLIST_SHLIBDEPS AND NOT USERLIST_SHLIBDEPS)
		message(FATAL_ERROR "The Debian package's Depends come from dpkg-shlibdeps, which is "
			"not installed (apt-get install dpkg-dev)")
	endif()
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_USERLIST_BINARY)
	execute_process(COMMAND ${CPACK_USERLIST_READELF} -dW --dyn-syms ${CPACK_USERLIST_BINARY}
		OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
	string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
	foreach(library IN LISTS needed)
		# The C library and its dynamic loader, which some machines name.
		if(NOT library MATCHES "\\[(libc\\.so\\.6|ld[-.][^]]*)\\]$")
			message(FATAL_ERROR "userlist needs ${library}, for which no package is named")
		endif()
	endforeach()
	string(REGEX MATCHALL "@GLIBC_[0-9.]+" versions "${dynamic}")
	list(TRANSFORM versions REPLACE "@GLIBC_" "")
	list(REMOVE_DUPLICATES versions)
	list(SORT versions COMPARE NATURAL ORDER DESCENDING)
	list(GET versions 0 newest)
	set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
