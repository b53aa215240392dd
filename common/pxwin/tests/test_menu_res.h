// Ids of the menu test's resources.
#pragma once

#define IDM_MAIN 100

#define CM_NEW 201
#define CM_OPEN 202
#define CM_SAVE 203
#define CM_EXIT 204
#define CM_RECENT1 211
#define CM_RECENT2 212
#define CM_CUT 301
#define CM_COPY 302
