// Texts of a code page as wide characters, for the platform calls that
// take only those.
#pragma once

// The text in wide characters of the code page, into a buffer of that
// many characters with its terminating zero; null when a pointer is null
// or the text does not convert or fit (the buffer is then emptied).
wchar_t* ToWide(wchar_t* buffer, const char* text, int characters, unsigned codePage);
