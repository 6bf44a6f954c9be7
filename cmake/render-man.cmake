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
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
foreach(page IN LISTS pages)
	execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -r${CPACK_USERLIST_MANUAL}=1 ${page}
		OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
	string(REPLACE "\n" "\r\n" text "${text}")
	# An upper-case name, as on DOS, keeps its case: USERLIST.TXT.
	if(page MATCHES "/[A-Z]+\\.1$")
		string(REGEX REPLACE "\\.1$" ".TXT" out "${page}")
	else()
		string(REGEX REPLACE "\\.1$" ".txt" out "${page}")
	endif()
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
