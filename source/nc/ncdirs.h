// Where the module's files live and the registry settings it reads.
#pragma once

#include <windows.h>

#include "company.h"

// "LdapPrimarySource" (or "QVLDAPPRIMARYSOURCE") says "ldap": selection by
// identifier asks the directory first.
bool NCLdapIsPrimarySource();

// Path of the user's state file stem + tag + ".cnf" in the channel
// directory; *created is 1 when the user's tag was assigned by this call.
bool NCUserTagFileName(const char* stem, char* path, unsigned size, int* created);

// Distinguished name or Vorpa identifier test behind NCIsDistinguishedName.
bool NCIsDistinguished(const char* text);
