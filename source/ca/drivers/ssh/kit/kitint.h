// sshkit: helpers shared by the toolkit's own files.
#ifndef SSHKIT_KITINT_H
#define SSHKIT_KITINT_H

#include <string>

std::string KitBase64(const unsigned char* data, size_t size);
// Writes `text` to a new file beside `path`, then puts it in its place; the
// old file stays as it was on failure. 0 or a Windows error code.
unsigned long KitReplaceFile(const std::string& path, const std::string& text);
// 1 when the process has a console whose screen can be read.
int KitConsoleUsable();
// Starts libssh2 and the crypto library once per module; false when they
// cannot start.
bool KitLibraryReady();
// How often the crypto library was refused the system handle list.
long KitRefusedHandleLists();

#endif
