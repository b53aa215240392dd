// The import entry of a function answered by a function of this module:
// the platform's headers declare the function imported, so each call goes
// through the pointer named __imp__<function>@<bytes>, which the entry
// defines in place of the system's import library.
#pragma once

#include <windows.h>

// The bytes of arguments a stdcall function takes.
template <class F>
struct TArgBytes;
template <class R, class... A>
struct TArgBytes<R(WINAPI*)(A...)> {
  static constexpr unsigned value = (0u + ... + (unsigned)((sizeof(A) + 3) & ~3u));
};

// The entries' names are those of the 32-bit import libraries: the stdcall
// decoration with the bytes of arguments.
#define LAZY_IMPORT(function, bytes)                                                                 \
  static_assert(TArgBytes<decltype(&::function)>::value == (bytes), #function ": decoration");       \
  extern "C" __attribute__((used)) decltype(&::function) const lazy_imp_##function __asm__(         \
      "__imp__" #function "@" #bytes) = &Lazy##function;
