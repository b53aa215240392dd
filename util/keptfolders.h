// The shell's folders of the current user, kept once asked for.
#pragma once

// The kept answer for the shell's folder (a CSIDL) asked with flags, while
// that folder still exists; false when none is kept or it is gone, and the
// shell is to be asked.
bool FindKeptFolder(int folder, unsigned flags, char* path);
// The shell's answer, kept for the next ask.
void KeepFolder(int folder, unsigned flags, const char* path);
