// The telnet driver's channel properties: its settings record (the size,
// then the settings it shares with the SSH driver) and the older record it
// converts (the node selection record is cfgvault's). Stored in channel
// files, so every offset is fixed.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "cfgvault.h"
#include "prtstream.h"

namespace telnet {

// {67AF6420-5CF5-11D2-8341-0008C7826433}
static const GUID GUID_TELNET_SETTINGS = {0x67AF6420, 0x5CF5, 0x11D2, {0x83, 0x41, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
// {9C1C05E1-C8A7-11D1-98CE-00A024DD0E7C}
static const GUID GUID_TELNET_SETTINGS_OLD = {0x9C1C05E1, 0xC8A7, 0x11D1, {0x98, 0xCE, 0x00, 0xA0, 0x24, 0xDD, 0x0E, 0x7C}};

#pragma pack(push, 1)
// The size comes first and the shared stream settings begin right behind it, so an offset here is
// the offset inside TStreamSettings plus 4. Host is at 0 there and at 4 here. The 284 bytes are
// these 4 plus 280 of stream settings.
struct TelnetSettings {
  DWORD size;  // 284
  TStreamSettings stream;
};

// Only read, when TelnetSettings is absent. The 16-bit words are signed.
struct TelnetSettingsOld {
  // Holds the place of two stored bytes so that Port lands at 2. The unused members carry their
  // offset in their name and must keep their length, or the fields behind them move.
  BYTE unused0[2];
  // A port above 32767 reads as negative here: 40000 has the bits of -25536. Widened directly it
  // stays negative; through an unsigned 16-bit type it is 40000 again.
  SHORT Port;
  char Host[80];
  // Two bytes here but four in TelnetSettings, where ReplaceNul runs from 196 to 200. The two
  // records differ in widths and order, so fields have to be carried over one by one and not as a
  // block.
  SHORT ReplaceNul;
  char NulChar;
  BYTE unused87;
  SHORT FilterCR;
  SHORT TranslateRelease;
  SHORT FilterXonXoff;
  BYTE unused94[2];
  DWORD ShowLoginDialog;
  DWORD DetectUser;
  DWORD DetectPassword;
  char TermType[16];
  char UserName[40];
  char UserPrompt[20];
  char PasswordPrompt[20];
  // Fills 204 to 283 so that AddLF ends the record at 288. The old record has no domain fields.
  BYTE unused204[80];
  DWORD AddLF;
};

#pragma pack(pop)

// The size check alone would miss two fields of equal width changing places, such as DetectUser
// and DetectPassword; the offset checks below catch that.
static_assert(sizeof(TelnetSettings) == 284, "telnet settings are 284 bytes");
static_assert(offsetof(TelnetSettings, stream.Host) == 4, "Host at 4");
static_assert(offsetof(TelnetSettings, stream.Port) == 84, "Port at 84");
static_assert(offsetof(TelnetSettings, stream.TermType) == 88, "TermType at 88");
static_assert(offsetof(TelnetSettings, stream.ShowLoginDialog) == 104, "ShowLoginDialog at 104");
static_assert(offsetof(TelnetSettings, stream.UserName) == 108, "UserName at 108");
static_assert(offsetof(TelnetSettings, stream.DetectUser) == 148, "DetectUser at 148");
static_assert(offsetof(TelnetSettings, stream.DetectPassword) == 152, "DetectPassword at 152");
static_assert(offsetof(TelnetSettings, stream.UserPrompt) == 156, "UserPrompt at 156");
static_assert(offsetof(TelnetSettings, stream.PasswordPrompt) == 176, "PasswordPrompt at 176");
static_assert(offsetof(TelnetSettings, stream.ReplaceNul) == 196, "ReplaceNul at 196");
static_assert(offsetof(TelnetSettings, stream.NulChar) == 200, "NulChar at 200");
static_assert(offsetof(TelnetSettings, stream.FilterCR) == 204, "FilterCR at 204");
static_assert(offsetof(TelnetSettings, stream.AddLF) == 208, "AddLF at 208");
static_assert(offsetof(TelnetSettings, stream.TranslateRelease) == 212, "TranslateRelease at 212");
static_assert(offsetof(TelnetSettings, stream.FilterXonXoff) == 216, "FilterXonXoff at 216");
static_assert(offsetof(TelnetSettings, stream.DetectDomain) == 220, "DetectDomain at 220");
static_assert(offsetof(TelnetSettings, stream.DomainPrompt) == 224, "DomainPrompt at 224");
// The last field: 244 plus its 40 bytes gives the 284 of the whole record.
static_assert(offsetof(TelnetSettings, stream.Domain) == 244, "Domain at 244");

static_assert(sizeof(TelnetSettingsOld) == 288, "old telnet settings are 288 bytes");
static_assert(offsetof(TelnetSettingsOld, Port) == 2, "old Port at 2");
static_assert(offsetof(TelnetSettingsOld, Host) == 4, "old Host at 4");
static_assert(offsetof(TelnetSettingsOld, ReplaceNul) == 84, "old ReplaceNul at 84");
static_assert(offsetof(TelnetSettingsOld, NulChar) == 86, "old NulChar at 86");
static_assert(offsetof(TelnetSettingsOld, FilterCR) == 88, "old FilterCR at 88");
static_assert(offsetof(TelnetSettingsOld, TranslateRelease) == 90, "old TranslateRelease at 90");
static_assert(offsetof(TelnetSettingsOld, FilterXonXoff) == 92, "old FilterXonXoff at 92");
static_assert(offsetof(TelnetSettingsOld, ShowLoginDialog) == 96, "old ShowLoginDialog at 96");
static_assert(offsetof(TelnetSettingsOld, DetectUser) == 100, "old DetectUser at 100");
static_assert(offsetof(TelnetSettingsOld, DetectPassword) == 104, "old DetectPassword at 104");
static_assert(offsetof(TelnetSettingsOld, TermType) == 108, "old TermType at 108");
static_assert(offsetof(TelnetSettingsOld, UserName) == 124, "old UserName at 124");
static_assert(offsetof(TelnetSettingsOld, UserPrompt) == 164, "old UserPrompt at 164");
static_assert(offsetof(TelnetSettingsOld, PasswordPrompt) == 184, "old PasswordPrompt at 184");
static_assert(offsetof(TelnetSettingsOld, AddLF) == 284, "old AddLF at 284");

// Target type ids the driver adapts to.
enum {
  // The values have gaps and are therefore written out; counted on from 1 by the compiler, the
  // last three would become 2, 3 and 4.
  TARGET_RAVIX11 = 1,
  TARGET_RAVIX20 = 5,
  TARGET_SARNEX40 = 7,
  TARGET_PONTUS = 9,
};

}  // namespace telnet
