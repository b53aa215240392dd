// What the exports share: the check of a client's notification target,
// finding a channel that is ready for traffic, and posting a request.
#include "mmlint.h"

DWORD MmlNotifyTargetError(bool hasCallback, HWND window, UINT message, bool windowOptional) {
  if (hasCallback || (windowOptional && !window)) return 0;
  if (!IsWindow(window)) return MMLERR_INVALID_WINDOW;
  if (message < WM_USER) return MMLERR_INVALID_MESSAGE;
  return 0;
}

TChannel* MmlReadyChannel(HCHANNEL handle, const char* traceName) {
  TChannel* channel = TChannel::FromHandle(handle);
  if (!channel) return 0;
  if (traceName)
    MmlTrace("[%d] ===> %s(); Port state=%s", channel->Number(), traceName, PortStateName(channel->PortState()));
  if (!channel->TargetReady()) {
    channel->lastError = MMLERR_TARGET_LOAD;
    return 0;
  }
  return channel;
}

int MmlPostRequest(TChannel* channel, TThreadParm* request) {
  if (!request) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  int result = channel->PostRequest(request);
  request->Release();
  return result;
}
