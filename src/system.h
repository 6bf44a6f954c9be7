// What userlist asks of the operating system, kept in one place: the
// standard streams, the open of the user file, and whether output is a terminal.
#ifndef USERLIST_SYSTEM_H
#define USERLIST_SYSTEM_H

#include <cstdio>

// Gives each closed standard stream a stand-in that fails as the closed one
// would, so that no later open takes its descriptor; false when one cannot be had.
bool guard_std_streams();

// Opens the user file for reading and writing, in binary mode; nullptr when
// it cannot be opened or is a named pipe, which the board never uses and whose
// reader, holding it open for writing too, would wait for ever.
std::FILE *open_user_file(const char *name);

// Whether standard output is a terminal, where lines must show as written.
bool output_is_terminal();

#endif
