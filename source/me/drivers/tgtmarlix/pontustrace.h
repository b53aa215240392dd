// The gateway target's own trace: a file beside the host program and the
// console, switched on by the settings file. Texts never carry a password:
// callers write PONTUS_PASSWORD_MASK in its place.
#pragma once

#define PONTUS_PASSWORD_MASK "********"

// Opens the file for the first user, counts the others.
void PontusTraceAddUser();
// Closes the file with the last user.
void PontusTraceRemoveUser();
bool PontusTraceOn();
void PontusTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
