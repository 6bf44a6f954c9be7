# Run by CPack on its staging folder before it builds the Windows or the DOS
# zip: the manual page becomes plain text with CR LF line ends, which any
# Windows or DOS editor shows, in place of the troff source; the other texts
# get CR LF line ends too. CPACK_USERLIST_MANUAL, windows or dos, picks the
# manual's parts for that system, set apart in the page by a register of
# that name.
if(NOT CPACK_USERLIST_MANUAL MATCHES "^(windows|dos)$")
	message(FATAL_ERROR "CPACK_USERLIST_MANUAL is '${CPACK_USERLIST_MANUAL}', not windows or dos")
endif()
find_program(GROFF groff)
if(NOT GROFF)
	message(FATAL_ERROR "The zip's manual is rendered with groff, which is not installed "
		"(apt-get install groff-base)")
endif()
# The text is read on a screen, not printed: no word broken at a line's
# end (HY=0), and a header and footer of the platform's, not the "User
# Commands" of a Linux manual page.
if(CPACK_USERLIST_MANUAL STREQUAL "windows")
	set(platform "userlist VERSION for Windows")
else()
	set(platform "USERLIST VERSION for DOS")
endif()
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
foreach(page IN LISTS pages)
	execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 -r${CPACK_USERLIST_MANUAL}=1 ${page}
		OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
	if(NOT text MATCHES "^USERLIST\\(1\\) +User Commands +USERLIST\\(1\\)\n(.*\n)userlist ([0-9.]+) +([-0-9]+) +USERLIST\\(1\\)\n$")
		message(FATAL_ERROR "${page}: groff gave no header and footer of a manual page")
	endif()
	string(REPLACE "VERSION" "${CMAKE_MATCH_2}" title "${platform}")
	set(text "${title}: the manual\n${CMAKE_MATCH_1}${title}, ${CMAKE_MATCH_3}\n")
	string(REPLACE "\n" "\r\n" text "${text}")
	# The same name in either zip, as DOS gives it: USERLIST.TXT.
	get_filename_component(name ${page} NAME_WE)
	get_filename_component(folder ${page} DIRECTORY)
	string(TOUPPER "${name}" name)
	set(out "${folder}/${name}.TXT")
	file(WRITE ${out} "${text}")
	file(REMOVE ${page})
endforeach()
file(GLOB texts "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.TXT")
foreach(text IN LISTS texts)
	file(READ ${text} content)
	string(REPLACE "\r\n" "\n" content "${content}")
	string(REPLACE "\n" "\r\n" content "${content}")
	file(WRITE ${text} "${content}")
endforeach()
