// The channel window: the MDI child of one open channel, owner of the
// channel's panes, records, translation tables and per-channel state.
#pragma once

#include <windows.h>

#include <string>

#include "chanrec.h"
#include "docwin.h"
#include "editwin.h"
#include "ncbind.h"
#include "viewwin.h"

class TQuiskWin;

// Translation tables: received bytes and typed characters pass through them.
struct TTranslationTables {
  unsigned char send[256];
  unsigned char receive[256];
  unsigned char altSend[256];
  unsigned char altReceive[256];

  // Identity, then the OEM conversion for 32 to 254; 255 stays.
  void BuildDefault();
  // Applies the lines "x=y" of the file to the normal pair; 0 when the file
  // cannot be read (the tables stay as they are).
  int LoadFile(const char* path);
};

// Parses a translation value: decimal, 0x hex or h' hex. -1 when invalid.
int ParseTranslationValue(const char* text, const char** end);

// The output pane's height for a client of this height and splitter ratio
// (in 1/256 of the client).
int OutputPaneHeight(int clientHeight, int ratio);

// The exchange name of a printout header line; 0 when the line gives none.
int MakeHeaderName(const char* line, int targetType, std::string& name);

// Channel state flags.
enum {
  CHS_PORT_OPEN = 0x1,
  CHS_SHEET_OPEN = 0x2,
  CHS_CLOSING = 0x1000,
  CHS_CLOSE_WHEN_CLOSED = 0x2000,
  CHS_CLOSE_FAILED = 0x4000,
  CHS_OPENING = 0x8000
};

// The 48-byte record that plug-ins receive about a channel.
#pragma pack(push, 4)
struct PluginChannelInfo {
  DWORD size;  // 48
  HWND window;
  HCHANNEL channel;
  LONG number;
  LONG portState;
  LONG commState;
  LONG sendMode;
  LONG transmission;
  LONG locked;
  LONG loggedIn;
  LONG promptState;
  LONG targetType;
};
#pragma pack(pop)
static_assert(sizeof(PluginChannelInfo) == 48, "plug-in channel record is 48 bytes");

class TIOWin : public TMdiWin {
 public:
  enum { PaneOutput = 2, PaneInput = 1 };
  enum { ModeTty = 0, ModeSetup = 1, ModeBuffered = 2 };
  enum { OpenNoConnect = 1, OpenReadOnly = 0x100, OpenAsync = 0x200 };
  enum { MinPaneHeight = 40 };

  // minimised receives whether the placement asks for a minimised window.
  TIOWin(TQuiskWin* frame, HCHANNEL channel, int number, int* minimised, unsigned openFlags);
  ~TIOWin() override;

  int Create() override;
  using TWin::Create;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int QueryEnd(int ending) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // The document window's view operations reach the panes.
  int CreateView() override { return CreatePanes(); }
  TViewWin* GetActiveView() override { return GetActivePane(); }
  void LayoutView(const RECT& rect) override { LayoutPanes(rect); }

  virtual int CreatePanes();
  virtual TViewWin* GetActivePane();
  virtual void LayoutPanes(const RECT& client);
  virtual void ShutDown(int savePlacement);

  // Queries of other windows.
  int IsConnected() const;
  int IsPortConnected() const { return portState == 4; }
  int IsPortReleased() const { return portState == 3; }
  int IsLocked() const { return ddeLocks > 0 || userLocks > 0; }
  int CanTransmit() const;
  int CanUseChannel() const;
  int CanSend() override;
  int CanSendTyped() const;
  int CanStartTransmission() const;
  int CanLogOutput() const;
  int TransmissionState() const { return transmissionState; }

  // The display name by the title kind; 0 when the kind gives none.
  int GetChannelName(char* name) const;
  void UpdateTitle();
  int UpdateNameFromHeader(const char* line);

  // Fonts, colours and translation.
  void BuildFont();
  void BuildColours();
  void BuildTranslationTables();
  const TTranslationTables& Tables() const { return tables; }

  // Identity and channel references.
  char* GetChannelIdentity(unsigned* size) const;
  int SetDivergingPath(const char* path);
  int SetNode(int value);
  int GetNode() const;
  int SetPropertyByName(const char* keyAndValue, const char* parameters);

  // Locks, plug-ins and scripts.
  int SetLocked(int on);
  int LockByScheduler(int on);
  int PluginsWillSend(const char* line, int kind);
  int NotifyPluginsReceived(const char* data, int kind);
  int CallScriptSend(const char* line, int kind);
  void GetPluginChannelInfo(PluginChannelInfo* info) const;

  // The splitter.
  int SplitRatio() const { return splitRatio; }
  void SetSplitRatio(int ratio) { splitRatio = ratio; }
  int OutputHeight() const { return outputHeight; }
  int BarHeight() const { return barHeight; }
  int Dragging() const { return dragging; }

  HCHANNEL NcChannel() const { return channel; }
  int Number() const { return number; }
  TViewWin* OutputPane() const { return output; }
  TEditWin* InputPane() const { return input; }
  int SendMode() const { return sendMode; }
  void SetSendMode(int mode) { sendMode = mode; }
  int CommState() const { return commState; }
  unsigned StateFlags() const { return stateFlags; }
  HANDLE ExistEvent() const { return existEvent; }
  int TitleKind() const { return appearance.titleSource; }
  const ChannelAppearanceSettings& Appearance() const { return appearance; }
  ChannelOpenModeSettings& LinkRecord() { return link; }
  ChannelPreferenceSettings& LogRecord() { return logging; }
  int IsShutDown() const { return shutDown; }
  int BrowserShutDown() const { return browserShutDown; }
  int LockCount() const { return userLocks; }
  const char* LockUser() const { return lockUser; }
  const char* LockMessage() const { return lockMessage; }
  void SetTransmissionStarted() { transmissionStarted = 1; }
  int TargetType() const;
  const char* WindowTitle() const { return title; }

  // ---- channel locking
  // Idle for locking: neither the user (or scheduler) nor a client holds it.
  int IsIdleForLock() const { return userLocks <= 0 && ddeLocks <= 0; }
  int ClientLockCount() const { return ddeLocks; }
  void ChangeClientLocks(int delta) { ddeLocks += delta; }
  const char* LockPassword() const { return lockPassword; }
  int LockScope() const { return lockScope; }
  // Null texts leave the field as it is.
  void SetLockTexts(const char* user, const char* password, const char* message, int scope);
  void ClearLockPassword() { lockPassword[0] = 0; }

  // ---- channel property pages
  // Runs the channel's property sheet on that page and applies what the
  // pages changed; always 1.
  int ShowChannelProperties(int page);
  // What the pages changed while the sheet runs.
  unsigned changeFlags = 0;

  // The local-data slot of the naming module that holds each channel's
  // window; -1 until the frame allocates it.
  static int LocalDataSlot;

 private:
  void ApplyOpenFlags(unsigned openFlags);
  void DrawDragBar(int y);
  void EndDrag();

  WINCREATEARGS createArgs;
  HCHANNEL channel;
  int number;
  int previousChannel;
  std::string lastCommandWord;
  int closeWithoutAsking;
  int closeQuietly;
  int lastPortState;
  int portState;
  int queueCount;
  int splitRatio;
  int barHeight;
  int outputHeight;
  int dragY;
  int dragStartY;
  int dragging;
  int browserShutDown;
  int waitPrompt;
  int commState;
  unsigned diagnostics;
  unsigned stateFlags;
  int sendMode;
  int activePane;
  int transmissionState;
  int loggedIn;
  int xmodem;
  int shutDown;
  ChannelAppearanceSettings appearance;
  ChannelOpenModeSettings link;
  ChannelPreferenceSettings logging;
  ChannelDdeSettings dde;
  ChannelLoggingOptions extra;
  TTranslationTables tables;
  unsigned char* currentSend;
  unsigned char* currentReceive;
  TViewWin* output;
  TEditWin* input;
  char outputName[32];
  char inputName[32];
  HFONT font;
  HBRUSH background;
  WindowColourRecord outputStyle;
  WindowColourRecord inputStyle;
  HANDLE existEvent;
  char lockUser[32];
  char lockPassword[32];
  char lockMessage[80];
  LONG ddeLocks;
  LONG userLocks;
  int lockScope;
  int transmissionStarted;
  char title[300];
};

// Whether a text names a channel: a channel file ("...chn", case as written)
// or a directory distinguished name.
int IsChannelReference(const char* text);
HCHANNEL SelectChannelDirectly(const char* reference, unsigned openFlags);
HCHANNEL SelectChannelParam(const char* parameters);
char* GetChannelConfigByName(const char* reference);
char* GetChannelIdText(const char* reference);
int GetChannelNameOf(const char* reference, char* buffer, int length);
int GetTargetIndexOf(HCHANNEL channel);
int GetTargetIndexByName(const char* reference);
const char* GetNodeLabel(int index);
int GetNodeSelection(HCHANNEL channel);
int SetNodeSelection(HCHANNEL channel, int value);
int SetNodeByName(const char* reference, int value);
// The type id of the channel's target layer (usage record), 0 without one.
int GetTargetTypeOf(HCHANNEL channel);

// Builds a driver configuration text from a parameter text: each pair
// key=value becomes keyword.key="value". 0 when a pair is malformed or a
// key or value holds a double quote.
int BuildDriverConfig(const char* keyword, const char* parameters, std::string& config);
