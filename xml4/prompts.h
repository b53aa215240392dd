// Reader of the prompts file ("prompts.xml"): per target type, lists of
// texts (password prompts, login-failure texts) that replace a driver's
// built-in ones.
#pragma once

// The list as a MultiString (texts each ended by NUL, one more NUL at the end), or null.
char* ReadPromptList(const char* targetName, const char* listName, const char* fileName);
// Several lists of one target from one reading of the file: lists[i] gets
// list listNames[i] as above; returns how many were found.
int ReadPromptLists(const char* targetName, const char* const* listNames, int count, const char* fileName,
                    char** lists);
void FreePromptList(char* list);   // frees what ReadPromptList returned; null is fine
