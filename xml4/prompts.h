// Reader of the prompts file ("prompts.xml"): per target type, lists of
// texts (password prompts, login-failure texts) that replace a driver's
// built-in ones.
#pragma once

// The list as a MultiString (texts each ended by NUL, one more NUL at the end), or null.
char* ReadPromptList(const char* targetName, const char* listName, const char* fileName);
void FreePromptList(char* list);   // frees what ReadPromptList returned; null is fine
