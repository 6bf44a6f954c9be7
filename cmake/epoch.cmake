# The time stamp of every file in the packages, USERLIST_EPOCH:
# SOURCE_DATE_EPOCH, or the time of the commit built, so that two builds of
# it give the same bytes; or, in a source tree without git (a tarball), the
# date of the newest entry of docs/changelog.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
	set(USERLIST_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
	execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
		OUTPUT_VARIABLE USERLIST_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT USERLIST_EPOCH)
	file(STRINGS ${PROJECT_SOURCE_DIR}/docs/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
	string(REGEX REPLACE "^ -- [^>]*>  " "" changed "${trailer}")
	execute_process(COMMAND date -u -d "${changed}" +%s OUTPUT_VARIABLE USERLIST_EPOCH
		OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
	if(NOT USERLIST_EPOCH MATCHES "^[0-9]+$")
		message(FATAL_ERROR "No date for the packages' files: no git, no SOURCE_DATE_EPOCH, "
			"and docs/changelog's newest entry has none that date(1) reads: ${trailer}")
	endif()
	message(STATUS "No git history: the packages' files take the date of docs/changelog's "
		"newest entry, ${changed}")
endif()
