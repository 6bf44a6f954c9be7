# Makes NAME.tar.gz in the current folder: BINARY, stripped with STRIP, as
# NAME/userlist, with the README and the licence of SOURCE, and the manual
# page and the documents that the README links to in NAME/docs, where its
# links find them; the example user file in NAME/examples.
# Every file has the time EPOCH and root as its owner, in a fixed order,
# and gzip keeps no name or time: the same commit gives the same bytes.
file(REMOVE_RECURSE ${NAME})
file(MAKE_DIRECTORY ${NAME})
file(COPY_FILE ${BINARY} ${NAME}/userlist)
execute_process(COMMAND ${STRIP} ${NAME}/userlist COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${SOURCE}/README.md ${SOURCE}/LICENSE DESTINATION ${NAME})
file(GLOB documents ${SOURCE}/docs/*.md)
file(COPY ${SOURCE}/docs/userlist.1 ${documents} DESTINATION ${NAME}/docs)
file(COPY ${SOURCE}/examples/USER.BBS DESTINATION ${NAME}/examples)
execute_process(COMMAND tar --sort=name --mtime=@${EPOCH} --owner=0 --group=0 --numeric-owner
	--mode=u+w,go-w,a+rX --format=gnu -cf ${NAME}.tar ${NAME} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${NAME}.tar COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${NAME})
