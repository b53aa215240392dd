// The live channel list as the channel object keeps it; callers hold the
// channel-list lock.
#pragma once

class TChannel;

void NCLinkChannel(TChannel* channel);
void NCUnlinkChannel(TChannel* channel);
