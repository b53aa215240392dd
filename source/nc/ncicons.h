// Icons of the channel trees and lists, shared by the channel dialogs.
#pragma once

#define IDI_NC_FOLDER 272
#define IDI_NC_CHANNEL 273
#define IDI_NC_UNAVAILABLE 274
#define IDI_NC_BUSY 275
#define IDI_NC_NETWORK 277
#define IDI_NC_DIRSERVER 278
#define IDI_NC_RESOURCEMANAGER 279
#define IDI_NC_SARNEX40 280
#define IDI_NC_FOLDER_OPEN 281
#define IDI_NC_FOLDER_CLOSED 282
