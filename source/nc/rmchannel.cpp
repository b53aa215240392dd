// A channel generated from a network element that the resource manager
// names: the one use of the repository that fills a channel.
#include "rmconn.h"

#include <oleauto.h>

#include "direntry.h"
#include "lockguard.h"
#include "ncint.h"

#include <new>

// Returns 0 with an error text on failure, otherwise the result of CreateProperties. The channel
// is not touched until the node has been found and its entry read, so an earlier failure leaves
// the caller's channel as it was.
int RMConnection::GetChannelByNeName(TChannel* channel, const char* name, unsigned flags) {
  if (!channel) {
    NCSetModuleError(NCERR_INVALID_PARAMETER);
    SetErrorText("Channel could not be gotten by NE name: channel parameter was NULL");
    return 0;
  }
  TBstr element;
  if (!MakeBstr(element, name, "Channel could not be gotten by NE name: An invalid multibyte character was encountered",
                "Channel could not be gotten by NE name: insufficient memory"))
    return 0;
  INCResourceManager* object = GetObject();
  // A test just started may settle within two seconds.
  for (int attempt = 1; !object && !(flags & RM_SINGLE_ATTEMPT) && attempt < 3; ++attempt) {
    Sleep(1000);
    object = GetObject();
  }
  if (!object) return 0;
  LONG node = 0;
  if (CallFailed("Getting channel by NE name failed", object->ChannelByName(element.text, &node))) return 0;
  TDirEntry entry;
  if (!GetEntry(&entry, node)) {
    entry.Free();
    return 0;
  }
  channel->ClearProperties();
  channel->ReadDefaults();
  char file[2048] = "";
  // GetEntry builds the path from the node upwards, so its head is the element itself and not the
  // root. The pointer belongs to entry, which is why entry.Free() has to wait until
  // CreateProperties has run.
  const char* own = entry.path ? entry.path->value : 0;
  int result = entry.CreateProperties(channel, own, file, 1);
  if (!result) SetErrorText("Getting properties from Resource Manager failed");
  entry.Free();
  return result;
}

// Asks the managers in order and returns the first channel that may be used; the caller then owns
// it. One channel object serves all attempts, as GetChannelByNeName clears it before each filling.
TChannel* NCSelectFromResourceManager(const char* name, unsigned flags) {
  TRepositories* set = NCRepositories();
  if (!set || !set->count) {
    NCSetModuleError(NCERR_NO_RESOURCE_MANAGER);
    return 0;
  }
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  bool reached = false;
  for (int i = 0; i < set->count; ++i) {
    RMConnection* manager = set->GetResourceManager(i);
    if (!manager) continue;
    if (!manager->GetChannelByNeName(channel, name, flags)) {
      if (manager->IsConnected()) reached = true;
      continue;
    }
    char identifier[2048] = "";
    bool hasId = channel->GetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier, sizeof identifier);
    DWORD owner = 0;
    // A channel without an identifier cannot be looked up in the reservations, so it is accepted
    // and left unregistered.
    if ((flags & NCSEL_NORESERVE) || !hasId || !identifier[0] || !NCChannelInUse(identifier, &owner)) {
      if (!(flags & NCSEL_NORESERVE) && hasId && identifier[0]) channel->RegisterID();
      channel->selected = 1;
      channel->SetError(NCERR_SUCCESS);
      NCSetModuleError(NCERR_SUCCESS);
      return channel;
    }
    // A channel in use does not end the search. Setting reached keeps NCERR_IN_USE from being
    // replaced by NCERR_NO_RESOURCE_MANAGER after the loop.
    NCSetModuleError(NCERR_IN_USE);
    reached = true;
  }
  if (!reached) NCSetModuleError(NCERR_NO_RESOURCE_MANAGER);
  delete channel;
  return 0;
}
