// Small text helpers used across the program: heap copies and the double
// quotes around file names and arguments.
#pragma once

#include <stddef.h>

// A new[] copy of the text; null stays null.
char* DupString(const char* text);
// Frees a new[] array of DupString copies ended by a null entry, and the
// array; null is no list.
void FreeStringList(char** list);
// A text that begins with a double quote is ended in place at the next
// quote (or runs to its end) and the text after the opening quote is
// returned; any other text comes back unchanged.
char* UnquoteString(char* text);
// The text into the buffer as it is when it begins with a quote, else in
// double quotes; cut to the buffer's size. Returns the buffer.
char* QuoteString(const char* text, char* buffer, size_t size);
