/*
 * Enters sound events under the current user's AppEvents registry keys and later looks up which
 * file the user has assigned to an event. Registering writes the scheme key with its .current
 * subkey and then the event's label. Playing reads .current again each time, so a change by the
 * user works at once, and hands the path to the shared sound output. Where there is no path or the
 * output cannot play it, a plain beep is heard.
 */
#include "sounds.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "soundout.h"

namespace {

const char* const SchemeKey = "AppEvents\\Schemes\\Apps\\Tellarc\\%s";
const char* const LabelKey = "AppEvents\\EventLabels\\%s";

LONG SetDefaultValue(HKEY key, const char* text) {
  // The length of a REG_SZ value includes its terminating null.
  return RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

void PlayEvent(const char* name) {
  char path[MAX_PATH + 1];
  GetEventSound(path, name);
  PlaySoundFile(path);
}

}  // namespace

void RegisterSoundEvent(const char* label, const char* name) {
  char path[300];
  snprintf(path, sizeof path, SchemeKey, name);
  HKEY key = nullptr;
  // An existing scheme key may hold the user's own choice of sound, so nothing is written then,
  // not even the label.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  SetDefaultValue(key, label);
  HKEY current = nullptr;
  if (RegCreateKeyExA(key, ".current", 0, nullptr, 0, KEY_WRITE, nullptr, &current, nullptr) == ERROR_SUCCESS) {
    SetDefaultValue(current, "");
    RegCloseKey(current);
  }
  RegCloseKey(key);
  snprintf(path, sizeof path, LabelKey, name);
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    SetDefaultValue(key, label);
    RegCloseKey(key);
  }
}

void RegisterSoundEvents() {
  RegisterSoundEvent("Transmission Error", "QvTrsmError");
  RegisterSoundEvent("Transmission Ready", "QvTrsmReady");
  RegisterSoundEvent("Transmission Breakpoint", "QvTrsmBrkPt");
}

// The buffer must hold at least MAX_PATH bytes. A value that is not a string empties the buffer
// but still returns success, so callers should look at the buffer too.
long GetEventSound(char* buffer, const char* name) {
  buffer[0] = 0;
  char path[300];
  snprintf(path, sizeof path, SchemeKey, name);
  strncat(path, "\\.current", sizeof path - strlen(path) - 1);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = 0, size = MAX_PATH;
  rc = RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)buffer, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return rc;
  }
  // Strings in the registry need not end in a null, so one is set here; a value that fills the
  // buffer loses its last byte to it.
  buffer[size < MAX_PATH ? size : MAX_PATH - 1] = 0;
  return rc;
}

void PlaySoundFile(const char* path) {
  ISoundOutput& sounds = SoundOutput();
  if (path && *path && sounds.PlayFile(path, true)) return;
  sounds.Beep(MB_OK);
}

void PlayTransmitErrorSound() { PlayEvent("QvTrsmError"); }
void PlayTransmitReadySound() { PlayEvent("QvTrsmReady"); }
void PlayBreakpointSound() { PlayEvent("QvTrsmBrkPt"); }

void PlayWarningBeep(const char* path) {
  if (path && *path)
    PlaySoundFile(path);
  else
    PlayEvent("WarningBeep");
}
