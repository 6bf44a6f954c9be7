# The DOS build: USERLIST.COM from the tool's own sources with the DOS
# system layer and start-up in place of the C library, the test runner
# RUN.COM, the end-to-end tests under DOSBox and the zip.
add_compile_definitions(USERLIST_DOS USERLIST_PORTABLE)
set(dos_script ${PROJECT_SOURCE_DIR}/cmake/dos/com.ld)

# dos_program(TARGET FILE SOURCES...): FILE, a .COM program, in the build folder.
function(dos_program target file)
	add_executable(${target} ${ARGN})
	target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
	target_link_options(${target} PRIVATE -Wl,-T,${dos_script})
	set_target_properties(${target} PROPERTIES LINK_DEPENDS ${dos_script})
	add_custom_command(TARGET ${target} POST_BUILD
		COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${PROJECT_BINARY_DIR}/${file}
		BYPRODUCTS ${PROJECT_BINARY_DIR}/${file})
endfunction()

list(TRANSFORM userlist_sources PREPEND ${PROJECT_SOURCE_DIR}/)
dos_program(userlist USERLIST.COM ${PROJECT_SOURCE_DIR}/src/main.cpp ${userlist_sources}
	${PROJECT_SOURCE_DIR}/src/system_dos.cpp ${PROJECT_SOURCE_DIR}/src/dos_runtime.cpp)

include(CTest)
if(BUILD_TESTING)
	# The runner, with a start-up of its own and none of the tool's runtime.
	dos_program(dosrun RUN.COM ${PROJECT_SOURCE_DIR}/tests/dosrun.cpp)
	# The fixtures come from the generator, built for this machine.
	find_program(USERLIST_HOST_CXX NAMES c++ g++ REQUIRED)
	add_custom_command(OUTPUT mkuserbbs
		COMMAND ${USERLIST_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}/examples
			${PROJECT_SOURCE_DIR}/examples/mkuserbbs.cpp -o mkuserbbs
		DEPENDS ${PROJECT_SOURCE_DIR}/examples/mkuserbbs.cpp
			${PROJECT_SOURCE_DIR}/examples/user_file.h)
	add_custom_target(host_mkuserbbs ALL DEPENDS mkuserbbs)
	add_test(NAME dos_size COMMAND sh -c
		"size=$(wc -c <\"$1\") && echo \"USERLIST.COM: $size bytes\" && test \"$size\" -le 16384"
		sh ${PROJECT_BINARY_DIR}/USERLIST.COM)
	add_test(NAME dos COMMAND sh ${PROJECT_SOURCE_DIR}/tests/dos.sh
		${PROJECT_BINARY_DIR}/USERLIST.COM ${PROJECT_BINARY_DIR}/mkuserbbs ${PROJECT_SOURCE_DIR}
		${PROJECT_BINARY_DIR}/RUN.COM $<TARGET_FILE:userlist> ${CMAKE_NM})
	set_tests_properties(dos PROPERTIES SKIP_RETURN_CODE 77)
	# Every command of the DOS readme and manual, as it stands.
	add_test(NAME tryit COMMAND sh ${PROJECT_SOURCE_DIR}/tests/tryit.sh
		${PROJECT_BINARY_DIR}/USERLIST.COM ${PROJECT_BINARY_DIR}/mkuserbbs ${PROJECT_SOURCE_DIR}
		dos ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/RUN.COM)
	set_tests_properties(tryit PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The zip: the program, the example user file to try it on, a readme for
# DOS users, the manual as text for DOS, all with DOS's line ends, and 8.3
# names throughout; every file of the commit's time.
install(PROGRAMS ${PROJECT_BINARY_DIR}/USERLIST.COM DESTINATION .)
install(FILES examples/USER.BBS DESTINATION .)
install(FILES docs/dos-readme.txt DESTINATION . RENAME README.TXT)
install(FILES docs/userlist.1 DESTINATION . RENAME USERLIST.1)
install(FILES LICENSE DESTINATION . RENAME LICENSE.TXT)
include(${PROJECT_SOURCE_DIR}/cmake/epoch.cmake)
set(CPACK_USERLIST_EPOCH ${USERLIST_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-config.cmake)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME userlist)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-dos)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/render-man.cmake)
set(CPACK_USERLIST_MANUAL dos)
include(CPack)
