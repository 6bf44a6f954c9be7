# Run by CPack on its staging folder before it builds a package: manual
# pages and the changelog gzipped, as Debian keeps them, with no name or
# time inside.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*changelog")
list(FILTER changelogs INCLUDE REGEX "/doc/userlist/changelog$")
foreach(file IN LISTS pages changelogs)
	execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
