// The naming and configuration module, the login engine and the browser
// library as the program reaches them: loaded once by name, their calls
// bound by ordinal. A call whose module or
// entry is missing fails as the module would. The program calls these
// modules through this binding only.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "gatekeep.h"
#include "shelfcore.h"

// The binding's table: the module (nc naming module, ca login engine, bl
// browser library), the ordinal of the module's .def (0: bound by name), the
// binding's entry and the module's own function, whose prototype the entry
// takes. The build checks each row against the module's .def.
#define NC_BINDING_TABLE(X)                                           \
  X(nc, 2, Startup, NCStartup)                                        \
  X(nc, 3, ShutDown, NCShutDown)                                      \
  X(nc, 7, AllocIndex, NCAllocIndex)                                  \
  X(nc, 8, FreeIndex, NCFreeIndex)                                    \
  X(nc, 9, SetHandleToLocalData, NCSetHandleToLocalData)              \
  X(nc, 10, GetHandleToLocalData, NCGetHandleToLocalData)             \
  X(nc, 11, GetChannelProp, NCGetProp)                                \
  X(nc, 12, SetChannelProp, NCSetProp)                                \
  X(nc, 13, SelectChannel, NCSelectChannel)                           \
  X(nc, 14, DeselectChannel, NCDeselectChannel)                       \
  X(nc, 15, IsChannelSelected, NCIsChannelSelected)                   \
  X(nc, 16, SelectChannelDirectly, NCSelectChannelDirectly)           \
  X(nc, 17, SelectChannelParam, NCSelectChannelParam)                 \
  X(nc, 19, CreateChannelFromTemplate, NCCreateChannelFromTemplate)   \
  X(nc, 20, RegisterCallBack, NCRegisterCallBack)                     \
  X(nc, 21, ShowProperties, NCShowProperties)                         \
  X(nc, 22, AddPropertyPage, NCAddPropertyPage)                       \
  X(nc, 23, GetPropertyPage, NCGetPropertyPage)                       \
  X(nc, 24, DeletePropertyPage, NCDeletePropertyPage)                 \
  X(nc, 26, WritePropertiesToFile, NCWritePropertiesToFile)           \
  X(nc, 28, IsDistinguishedName, NCIsDistinguishedName)               \
  X(nc, 31, GetFolderPath, NCGetFolderPath)                           \
  X(nc, 32, GetChannelDirectory, NCGetChannelDirectory)               \
  X(nc, 33, SetChannelDirectory, NCSetChannelDirectory)               \
  X(nc, 34, GetLdapConfig, NCGetLdapConfig)                           \
  X(nc, 35, ClearLdapConfig, NCClearLdapConfig)                       \
  X(nc, 36, AddLdapConfig, NCAddLdapConfig)                           \
  X(nc, 38, GetDefaultChannelDirectory, NCGetDefaultChannelDirectory) \
  X(nc, 40, CloneChannelFile, NCCloneChannelFile)                     \
  X(nc, 44, GetFreeValue, NCGetFreeValue)                             \
  X(nc, 45, CreateTreeNode, NCCreateTreeNode)                         \
  X(nc, 46, DestroyTreeNode, NCDestroyTreeNode)                       \
  X(nc, 47, SortTree, NCSortTree)                                     \
  X(nc, 48, CreateChannel, NCCreateChannel)                           \
  X(ca, 2, CAStartUp, CAStartUp)                                      \
  X(ca, 3, CAShutdown, CAShutdown)                                    \
  X(ca, 4, CAOpen, CAOpen)                                            \
  X(ca, 5, CAClose, CAClose)                                          \
  X(ca, 6, CAInfo, CAInfo)                                            \
  X(ca, 7, CAMode, CAMode)                                            \
  X(ca, 8, CAError, CAError)                                          \
  X(ca, 10, CAWrite, CAWrite)                                         \
  X(ca, 11, CARead, CARead)                                           \
  X(ca, 12, CASetupConnection, CASetupConnection)                     \
  X(ca, 13, CAHangupConnection, CAHangupConnection)                   \
  X(ca, 17, CAConfigInfo, CAConfigInfo)                               \
  X(ca, 18, CAInitialisation, CAInitialisation)                       \
  X(ca, 19, CAFinale, CAFinale)                                       \
  X(ca, 20, LoginAbort, LoginAbort)                                   \
  X(ca, 21, CAOpenAsynchronous, CAOpenAsynchronous)                   \
  X(ca, 22, CAOpenFinished, CAOpenFinished)                           \
  X(ca, 23, CAAbortOpen, CAAbortOpen)                                 \
  X(ca, 24, CARequest, CARequest)                                     \
  X(bl, 2, BLStartUp, BLStartUp)                                      \
  X(bl, 3, BLShutDown, BLShutDown)                                    \
  X(bl, 4, BLGetInfo, BLGetInfo)                                      \
  X(bl, 5, BLGetLastError, BLGetLastError)                            \
  X(bl, 6, BLFormatError, BLFormatError)                              \
  X(bl, 8, BLActivate, BLActivate)                                    \
  X(bl, 9, BLRequest, BLRequest)                                      \
  X(bl, 10, BLFetch, BLFetch)

struct TNcBinding {
  HMODULE nc = nullptr;
  HMODULE ca = nullptr;
  HMODULE bl = nullptr;

#define NC_BINDING_ENTRY(module, ordinal, entry, function) decltype(&::function) entry = nullptr;
  NC_BINDING_TABLE(NC_BINDING_ENTRY)
#undef NC_BINDING_ENTRY

  // Loads what is there but the browser library; 1 when the naming module
  // and all its entries are bound. Calling it again does nothing.
  int Load();
  // The browser library, loaded after Load() when documentation, a channel
  // sheet or dialog (the sheet has its page) first needs it, or idle: it
  // loads every browser driver as it loads. 1 when it is there; its calls
  // stay null when it is not. Does nothing once tried.
  int LoadBrowser();
  // The naming module alone, for the calls made before the frame loads the
  // three (the start-up's folders and migrations, the settings files): 1
  // when it and all its entries are bound. Does nothing once loaded.
  int LoadNaming();
  void Unload();

 private:
  // Whether the login engine and the browser library were looked for; they
  // may be absent.
  bool othersTried = false;
  bool browserTried = false;
};

extern TNcBinding Nc;
