// The message window: the events of transmissions and the messages of the
// program and the plug-ins as a tree of items, saved in message files and
// kept from one run to the next.
#pragma once

#include <string>
#include <vector>

#include "apprec.h"
#include "dociter.h"
#include "docwin.h"
#include "messagesink.h"
#include "msgitem.h"
#include "pxtree.h"

class TCFWin;
class TMsgWin;

// What the message window asks of the frame and the channels. The frame
// sets its own (TMsgWin::SetHost); the default answers are those of a frame
// without channels or command-file windows.
class TMsgWinHost {
 public:
  virtual ~TMsgWinHost() {}
  // The message directory (the frame's fallback directory when none is
  // set), without a trailing backslash.
  virtual std::string MessageDirectory();
  virtual int IsFrameVisible() { return 0; }
  // Whether a stored minimised state is taken: the frame restores the
  // windows of the last session only while it starts up.
  virtual int RestoresMinimised() { return 0; }
  virtual int IsChannelOpen(int channel);
  // The channel window shows its output line: 1 when it did.
  virtual int ShowOutputLine(int channel, int line);
  // The command-file window that shows the file, or null.
  virtual TCFWin* FindCmdFileWin(const char* path) { return nullptr; }
  // Opens the file in a command-file window; null when it could not.
  virtual TCFWin* OpenCmdFile(const char* path) { return nullptr; }
  // Open command-file windows check their files for changes.
  virtual void CheckChangedFiles() {}
  // The channel looks up the documentation of a command or fault code;
  // 1 when it can look up documents.
  virtual int LookUpDocumentation(int channel, const char* command, const char* faultCode) { return 0; }
  // The frame's print command for the message window, its message options.
  virtual void PrintMessages() {}
  virtual void MessageOptions() {}
  // The program is ending: set while the window asks about its messages.
  virtual void SetQuitting() {}
  // Reports a file error to the operator.
  virtual void ReportError(int code, const char* path);
};

// The tree of the items: each tree item's data is its TMsgItem.
class TMsgTree : public TTreeView {
 public:
  enum { Id = 234, HelpContext = 4070, FirstIcon = 0x5000, IconCount = 10 };
  explicit TMsgTree(TMsgWin* owner);
  ~TMsgTree() override;
  int Create() override;
  using TWin::Create;
  int Key(TMsg& msg) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  TMsgItem* ItemOf(HTREEITEM item);

 private:
  TMsgWin* owner;
  HIMAGELIST images = nullptr;
};

// An event of a channel's transmission as the channel hands it over.
struct TMsgEvent {
  int kind;  // MsgStart, MsgStop, MsgError or MsgSkip
  int channel;
  int level;
  int sourceLine;
  const char* sourceFile;  // null: "unnamed command file"
  const char* errorText;
  const char* command;
  int outputLine;    // the output window's line count
  long logPosition;  // -1 without an output log
  const char* logFile;
  int targetLine;  // skip: MsgSkipToEnd for the end of the file or block
};

class TMsgWin : public TMdiWin, public TMsgFileItems {
 public:
  enum { HelpContext = 4070, IconId = 18, SysIntoCorner = 414 };
  // Commands of the window.
  enum {
    CmSave = 53, CmSaveAs = 54, CmCopy = 67, CmNextError = 316, CmPrevError = 318, CmHexConvert = 346,
    CmHexConvertKey = 4387, CmOptions = 356, CmDocumentation = 380, CmHelp = 405, CmDocumentationMenu = 408,
    CmDocumentationKey = 460, CmViewSource = 421, CmViewOutput = 422, CmViewLog = 423, CmMarkSolved = 424,
    CmClear = 425, CmSaveMessages = 426, CmLoad = 427, CmPrint = 428, CmContextMenu = 432, PromptMenu = 420
  };
  enum { TargetOutput = 1, TargetLog = 2, TargetSource = 3 };

  explicit TMsgWin(TMdiFrame* frame);
  ~TMsgWin() override;

  int Create() override;
  using TWin::Create;
  int Destroy() override;
  int Sized(TRect& rect, unsigned type) override;
  int IntoFocus(TWin* previous) override;
  int Command(int id, unsigned notifyCode) override;
  int SysCommand(int command, TPoint p) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int QueryEnd(int reason) override;
  int AskSaveFile(const char* name, int reason) override;
  char* FileName() override { return emptyName; }
  void FileName(const char*) override {}
  int CanSave() override { return head != nullptr; }
  int CanPrint() override { return head != nullptr; }
  int CanCopy() override { return current != nullptr; }
  int CanFind() override { return 0; }
  int PopupMenuSelected(HMENU menu) override;
  int FillContextMenu(HMENU menu) override;
  int Print(TPrintJob* job, int selectionOnly = 0) override;

  // ---- adding
  // A transmission event (start, stop, error, skip); 0 when not recorded
  // because no transmission node of the channel was live.
  int AddTransmissionEvent(const TMsgEvent& event);
  // A user item from a message record (MsgSelect, MsgNoFollow); 1.
  int AddMessage(const TMessageItem& record);
  void SetLastErrorSolved(int channel, int solved);
  // The error pause of the channel ended: its last error item is closed.
  void ClearErrorItem(int channel);
  // Appends " (code)" to an unsolved error item's text.
  void SetErrorCause(TMsgItem* item, const char* faultCode);
  // The same for the channel's last item, while it is an open error.
  void SetChannelErrorCause(int channel, const char* faultCode) {
    if (channel > 0) SetErrorCause(LastOf(channel), faultCode);
  }
  void ShiftOutputLines(int channel, int count);
  // The channel closed: its items keep the number negated.
  void DetachChannel(int channel, int flag = 0);
  // An output log was opened at this length.
  void LogFileOpened(const char* path, long length);

  // ---- the items of a log file while it loads
  long FindFirstFileItem(const char* path) override;
  long FindNextFileItem(const char* path) override;
  void SetCurrentItemLine(int line) override { SetScanItemLogLine(line); }
  void SetScanItemLogLine(int line);

  // ---- the collection
  // 0 or the file error; the items read before an error stay.
  int LoadMessages(const char* path);
  // Writes the collection as a message file or as text; 0 or the error.
  int SaveMessages(const char* path, int asText);
  // The Save command: 1 saved, 0 cancelled or failed; path stands for the
  // dialog's answer.
  int SaveCommand(const char* path = nullptr);
  void ClearMessages();
  void ReloadOptions();
  // A system setting changed: the time form is read again and the tree
  // painted anew.
  void RepaintTree();
  void SetOptions(const MsgWinOptions& record);

  // ---- the current item and the views of it
  void SetCurrentItem(TMsgItem* item);
  TMsgItem* CurrentItem() const { return current; }
  void DefaultAction();
  int ViewOutput(TMsgItem* item);
  int ViewLog(TMsgItem* item);
  int ViewSource(TMsgItem* item);
  // Selects the next (or previous) unsolved error shown; 0 when none.
  int FindError(int forward);
  void ToggleSolved();
  // The context menu at the current item (or the point, in screen
  // coordinates, of a right click); returns the chosen command, which it
  // also runs.
  int ContextMenu(const POINT* at = nullptr);
  // The context menu for the current item, as ContextMenu shows it.
  HMENU BuildContextMenu();
  void RepaintItem(TMsgItem* item);

  TMsgItem* Head() const { return head; }
  TMsgItem* Tail() const { return tail; }
  int Count() const { return count; }
  int CurrentChannel() const { return currentChannel; }
  const MsgWinOptions& Options() const { return options; }
  TMsgTree* Tree() const { return tree; }
  // The lines of the text form of what the filter shows.
  std::vector<std::string> TextLines() const;

  static void SetHost(TMsgWinHost* host);
  static TMsgWinHost& Host();

 private:
  TMsgItem* Link(std::unique_ptr<TMsgItem> owned, int selectAsked, int follow);
  void InsertIntoTree(TMsgItem* item, int select);
  TMsgItemTrsm* ParentNodeOf(TMsgItem* item) const;
  void ShowTree();
  void UpdateNodeIcons(TMsgItemTrsm* node);
  void CountError(TMsgItem* error, int added);
  TMsgItemTrsm* LiveNode(int channel) const;
  TMsgItem*& LastOf(int channel);
  void FillFromEvent(TMsgItem* item, const TMsgEvent& event);
  void MarkModified();
  void ShowStatus();
  int ChannelIndex(int channel) const;

  TMsgItem* head = nullptr;
  TMsgItem* tail = nullptr;
  TMsgItem* scanItem = nullptr;
  long scanResult = -1;
  int count = 0;
  std::vector<TMsgItem*> lastItems;
  int currentChannel = 0;
  TMsgTree* tree = nullptr;
  TMsgItemTrsm* topNode = nullptr;
  MsgWinOptions options;
  TMsgNamePool pool;
  TMsgItem* current = nullptr;
  HMENU menu = nullptr;
  char emptyName[4] = "";
};

// The frame's message window, or null.
extern TMsgWin* MessageWindow;

// The message window's options: its defaults, then the stored record over
// them.
void LoadMsgWinOptions(MsgWinOptions& options);
void MsgWinDefaults(MsgWinOptions& options);
