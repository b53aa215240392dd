// The SSH driver's stored settings: the record at the head of its channel
// property (its head, the settings it shares with the telnet driver, and
// its own tail), and the property's identity.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "prtstream.h"

namespace ssh {

// {F4ED6CC1-F590-11D6-9476-000102F19591}
static const GUID GUID_SSH_SETTINGS = {0xF4ED6CC1, 0xF590, 0x11D6, {0x94, 0x76, 0x00, 0x01, 0x02, 0xF1, 0x95, 0x91}};

#pragma pack(push, 4)
struct SshSettingsRecord {
  DWORD TotalLength;  // of the whole stored property
  DWORD Size;         // 300
  TStreamSettings stream;
  DWORD CipherSlot;  // working slots: their stored values mean nothing
  DWORD MacSlot;
  DWORD AuthMethod;  // 0 none chosen, 1 password, 2 public key, 3 and 4 both
};
#pragma pack(pop)
static_assert(sizeof(SshSettingsRecord) == 300, "SSH settings record is 300 bytes");
static_assert(offsetof(SshSettingsRecord, stream.Host) == 8, "Host at 8");
static_assert(offsetof(SshSettingsRecord, stream.Port) == 88, "Port at 88");
static_assert(offsetof(SshSettingsRecord, stream.TermType) == 92, "TermType at 92");
static_assert(offsetof(SshSettingsRecord, stream.ShowLoginDialog) == 108, "ShowLoginDialog at 108");
static_assert(offsetof(SshSettingsRecord, stream.UserName) == 112, "UserName at 112");
static_assert(offsetof(SshSettingsRecord, stream.DetectUser) == 152, "DetectUser at 152");
static_assert(offsetof(SshSettingsRecord, stream.DetectPassword) == 156, "DetectPassword at 156");
static_assert(offsetof(SshSettingsRecord, stream.UserPrompt) == 160, "UserPrompt at 160");
static_assert(offsetof(SshSettingsRecord, stream.PasswordPrompt) == 180, "PasswordPrompt at 180");
static_assert(offsetof(SshSettingsRecord, stream.ReplaceNul) == 200, "ReplaceNul at 200");
static_assert(offsetof(SshSettingsRecord, stream.NulChar) == 204, "NulChar at 204");
static_assert(offsetof(SshSettingsRecord, stream.FilterCR) == 208, "FilterCR at 208");
static_assert(offsetof(SshSettingsRecord, stream.AddLF) == 212, "AddLF at 212");
static_assert(offsetof(SshSettingsRecord, stream.TranslateRelease) == 216, "TranslateRelease at 216");
static_assert(offsetof(SshSettingsRecord, stream.FilterXonXoff) == 220, "FilterXonXoff at 220");
static_assert(offsetof(SshSettingsRecord, stream.DetectDomain) == 224, "DetectDomain at 224");
static_assert(offsetof(SshSettingsRecord, stream.DomainPrompt) == 228, "DomainPrompt at 228");
static_assert(offsetof(SshSettingsRecord, stream.Domain) == 248, "Domain at 248");
static_assert(offsetof(SshSettingsRecord, CipherSlot) == 288, "cipher slot at 288");
static_assert(offsetof(SshSettingsRecord, MacSlot) == 292, "MAC slot at 292");
static_assert(offsetof(SshSettingsRecord, AuthMethod) == 296, "AuthMethod at 296");

// The texts around the two lists in the stored property.
static const char kSettingsHeader[] = "STR_HEAD_VER_5";  // 15 bytes with its NUL
static const char kSettingsTrailer[] = "STR_END";        // 8 bytes with its NUL

}  // namespace ssh
