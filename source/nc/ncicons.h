// Icons of the channel dialogs' trees and lists.
#pragma once

#define IDI_NC_FOLDER 272
#define IDI_NC_CHANNEL 273
#define IDI_NC_CHANNEL_USED 275
#define IDI_NC_NETWORK 277
