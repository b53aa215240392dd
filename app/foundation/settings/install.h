// Installation check of the terminal program: user data directory, first-run
// registration, the installation settings and the product keys other
// programs of the suite read.
#pragma once

#include <windows.h>

// Process-wide settings, read once per start by CheckIfInstalled.
struct TInstallSettings {
  int readTimer;          // ms, default 10
  unsigned maxChannels;   // default 50, at most 100
  int phoneBookOff;
  int splashOff;
  int formDeckOff;
  int automationOff;
};

// Defaults, for a new start and for tests.
void ResetInstallSettings();
const TInstallSettings& GetInstallSettings();
int GetReadTimerPeriod();
unsigned GetMaxChannelCount();
int IsPhoneBookOff();
int IsSplashOff();
int IsFormDeckOff();
int IsAutomationOff();

// The product number the version key and the start banner show.
extern const char QV_PRODUCT_ID[];

int CheckIfInstalled();
void SetAppPathValue(const char* programPath, HKEY key);
int InitProductKeys();
int FindExistingFile(char* path, int size);
char GetPcmPath(char* buffer);
// The user data directory chosen by CheckIfInstalled (empty before).
const char* GetUserDataDir();

// Parsing rules of the settings, kept apart so that they can be checked.
// Gives the new period, or current when text is not exactly one number or
// the number is below 1 ms.
int ParseReadTimer(const char* text, int current);
unsigned BoundChannelLimit(unsigned count);
