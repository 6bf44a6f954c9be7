# Run by CPack for a cross build, whose binary dpkg-shlibdeps cannot read
# against the host's packages: the package depends on the target's libc6 at
# the newest symbol version that the binary takes from it, as the libc6
# symbols file would give. The tool needs no other library.
if(CPACK_GENERATOR STREQUAL "DEB")
	execute_process(COMMAND ${CPACK_USERLIST_OBJDUMP} -T ${CPACK_USERLIST_BINARY}
		OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
	string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${symbols}")
	list(TRANSFORM versions REPLACE "GLIBC_" "")
	list(REMOVE_DUPLICATES versions)
	list(SORT versions COMPARE NATURAL ORDER DESCENDING)
	list(GET versions 0 newest)
	set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
