// The "Session Options" page (dialog 4057) and the gateway connection page
// (dialog 4058) of the channel property sheet: plain dialog procedures whose
// creation parameter is the channel.
#pragma once

#include <windows.h>

#include <vector>

#include "ncbind.h"

enum {
  QV_DLG_SESSION_OPTIONS = 4057,
  QV_DLG_GATEWAY_PARAMS = 4058,
  IDC_SO_LIST = 1651,
  IDC_SO_NAME = 1652,
  IDC_SO_EDIT = 1653,
  IDC_SO_APPLY = 1655,
  IDC_SO_CHOICES = 1656,
  IDC_SO_CLEAR = 1657,
  IDC_GW_HEADER = 919,
  IDC_GW_COMPARE = 928,
  IDC_GW_EXPERT = 929,
};

// {0DCFD0D0-AFA1-47D7-A97E-0546BF35E7C7}: the chosen parameters as a SET
// sub-negotiation.
extern const GUID GUID_SESSION_OPTIONS;
// {2D6FBB07-1678-4B1A-BD1B-17E637613B4F}: what the element supports.
extern const GUID GUID_SESSION_SUPPORTED;
extern const GUID GUID_GW_COMPARE_APPLIES, GUID_GW_COMPARE_ON, GUID_GW_EXPERT_APPLIES, GUID_GW_EXPERT_ON,
    GUID_GW_HEADER_APPLIES, GUID_GW_HEADER_ON;

// Size query, then read; false when absent or empty.
bool ReadChannelProp(HCHANNEL channel, const GUID& guid, std::vector<BYTE>& out);
// Clears the property, then writes it.
bool WriteChannelProp(HCHANNEL channel, const GUID& guid, const void* data, unsigned size);

// Set while the session options were changed since the last apply.
extern int SessionOptionsChanged;

INT_PTR CALLBACK SessionOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GatewayParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
