// The file tool's main frame: the splash, tool bar, status bar, console
// and the tree and list panes; the channel's lifecycle; and the commands on
// the selected objects, each in its own xdframe*.cpp file.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "winfw.h"
#include "xdcmdwnd.h"
#include "xdconsole.h"
#include "xdmmlcommands.h"
#include "xdcopy.h"
#include "xdfsobject.h"
#include "xdmmlsession.h"
#include "xdprefs.h"
#include "xdres.h"
#include "xdlistview.h"
#include "xdtreeview.h"

class CXferdeskDoc;
class CXDTreeView;
class CXDListView;

// Who reads an object again for the views and the commands: the frame
// itself unless a test records the requests in its place.
class CObjectUpdater {
 public:
  virtual ~CObjectUpdater() {}
  virtual COpResult UpdateObject(CFsObject* object, const char* failureTitle) = 0;
};

class CMainFrame : public CFrameWnd {
 public:
  // The program's frame, on its own channel session.
  CMainFrame();
  // A frame on the given session (not owned). The objects reach the
  // exchange through it only when it is a channel session.
  explicit CMainFrame(CMMLSession* session);
  ~CMainFrame() override;

  // How long the splash stays, in milliseconds.
  static const UINT kSplashMs = 2500;
  // A start for automation shows no splash: the client decides when the
  // program is seen.
  static BOOL s_showSplash;

  // The channel of the file, opened; FALSE, after a message, when the file
  // is not there or gives no channel, or the channel did not open.
  BOOL OpenChannelFile(const char* path);
  // The model files missing from the program's folder (or from the folder
  // given, ending in "\"), listed together in one message, a line each;
  // FALSE when any is missing.
  BOOL CheckModelFiles();
  BOOL CheckModelFiles(const char* folder);
  // That message, empty when no model file is missing from the folder.
  static CString ModelFilesMessage(const char* folder);
  CMMLConsoleWnd& GetConsole() { return m_console; }
  // Made with the frame, which loads the settings, and gone with it, which
  // stores them.
  CPreferencesDlg& GetPreferences() { return m_preferences; }
  // A channel opened: the exchange's tree begins again with one Ravix node
  // of the session's root name and number of SPGs.
  void RebuildTree(CExchangeObject& root);
  // The paste: the source copied to the destination by the preferred
  // method, under the new name when one is given.
  COpResult Paste(CFsObject* source, CFsObject* destination, const KqString& newName);
  // Null puts the preferences' copy method back; not owned.
  void SetCopyPreference(const CCopyPreference* preference);
  // The program's one document, null before it is made.
  static CXferdeskDoc* Document();
  CMMLSession& GetSession() { return *m_session; }
  // Hands the document's objects the command layer over the session while
  // a channel is open, the null one while none is; called whenever a
  // channel opens or closes.
  void BindCommands();

  // Objects the commands act on while the panes give no target (a frame
  // driven without its views); the first is the one selected object. Not
  // owned.
  void SetSelectedObject(CFsObject* object) { SetSelectedObjects({object}); }
  CFsObject* GetSelectedObject() const { return m_selected; }
  void SetSelectedObjects(const std::vector<CFsObject*>& objects);
  const std::vector<CFsObject*>& GetSelectedObjects() const { return m_selection; }
  // The panes: the tree, else the active view when it is a tree; the list.
  CXDTreeView* GetTreeView() const;
  // The main frame a pane is in, null outside one.
  static CMainFrame* FrameOf(const CWnd* window);
  CXDListView* GetListView() const { return m_listView; }
  void SetPanes(CXDTreeView* tree, CXDListView* list);
  // The commands' targets: the active pane's (the list's, else the tree's
  // when the list gives none); their number.
  int GetSelection(std::vector<CFsObject*>& targets) const;
  // The one target, null for none or more.
  CFsObject* GetSingleSelection() const;
  // The command enabled, with the target returned, for exactly one target
  // whose kind has the bit, while a channel is open and no operation runs;
  // else disabled and null.
  CFsObject* EnableForOne(CCmdUI* ui, unsigned bit) const;
  // The command enabled, with the number of targets returned, when every
  // target's kind has the bit, under the same conditions; else 0.
  int EnableForAll(CCmdUI* ui, unsigned bit) const;
  // "Ne&w" "&File...": CreateFileOn for the one target, then the target
  // read again; 14 for another object, -1 when cancelled.
  COpResult NewFile();

  // ---- Operations, refresh, create and delete (xdframeops.cpp)
  // The steps around every object operation: the channel marked busy (an
  // earlier stop forgotten; false while an operation runs), the progress
  // window with its text and Stop, closed, the mark cleared.
  bool BeginOperation();
  void ShowProgress(const char* text);
  void CloseProgress();
  void EndOperation();
  // An object in progress texts: its path shortened to 35 characters, else
  // its name.
  static CString DisplayName(const CFsObject* object);
  // A failure (code above 0) in the error dialog, under the summary, with
  // the second button when it has a text; the dialog's result, 0 when
  // nothing was shown.
  INT_PTR ReportFailure(const char* summary, const COpResult& result, const char* second = nullptr);
  // The object read again: the views told, or the failure shown under the
  // title with "Retry" (which reads it again); 10, nothing done, while an
  // operation runs.
  COpResult UpdateObject(CFsObject* object, const char* failureTitle) {
    return m_updater ? m_updater->UpdateObject(object, failureTitle) : ReadAgain(object, failureTitle);
  }
  // Null puts the frame's own back; not owned.
  void SetObjectUpdater(CObjectUpdater* updater) { m_updater = updater; }
  // Inside an operation its caller began: the object read, then each child
  // that can be refreshed, depth - 1 levels down (-1 without limit); the
  // failures added to errors as "name: \n" and the text. The last result;
  // a stop ends the walk.
  COpResult RefreshRecursive(CFsObject* object, CString& errors, bool& anyError, int depth);
  // "&Refresh" (F5): each target read; code 2 with the failures' text.
  COpResult RefreshSelected();
  // "R&ecursive refresh" (Shift+F5): the one target and all below it.
  COpResult RefreshSelectedTree();
  // The create-file dialog, then the file created on the target; the new
  // name out; 14 for a target that takes no files, -1 when cancelled.
  COpResult CreateFileOn(CFsObject* target, CString& name);
  // "Ne&w" "&Subfile...": a subfile of the one composite file.
  COpResult NewSubfile();
  // "&Delete": the targets removed after the question; their parent read
  // again.
  COpResult DeleteSelected();
  // "Send "END"": the sub-command mode left.
  COpResult SendEnd();
  // "Ne&w" "&External file...": a file on the selected media drive's
  // medium; 14 for another object, -1 when cancelled.
  COpResult NewExternalFile();
  // "&External media" "&Format...": the selected drive formatted, or with
  // quick format a volume inserted; 14 for another object.
  COpResult FormatMedia();
  // "&File Process Utility" "&Define...": an FPU destination for each
  // selected file in turn; code 2 with one "name : text" line a failure.
  COpResult DefineFpu();
  // "Transfer dlg....": the dialog, then code 0's text.
  COpResult ManualTransfer();
  // Shows "Tellarc Light", made on first use, or hides it.
  void ToggleCommandWnd();
  CCommandWnd* GetCommandWnd() const { return m_commandWnd.get(); }
  // "Chan&ge" "Add f&ields..." and "&Field attributes..." for the selected
  // composite or simple file, "&Size and expansion factor..." for the
  // selected composite file: the dialog, then the change; 14 for another
  // object, -1 when cancelled.
  COpResult AddFields();
  COpResult ChangeField();
  COpResult ChangeSize();
  // "P&roperties": the selected object's properties read from the exchange
  // and shown, the views told of its change; 14 for none or an object
  // without, -1 when cancelled.
  COpResult ShowProperties();

  // F3: the search dialog over the document's tree, looking in the start
  // text first.
  void Search();
  // The search's start text: the single target's location when it is a
  // container, else its parent's location; empty without one target.
  KqString SearchStartText() const;
  // "C&onnect" and "&Release": the channel's MML source; 4 without a
  // channel. The result is not shown.
  COpResult Connect();
  COpResult Release();
  // Whether "Tellarc Light" was last shown by its command, which alone
  // turns it.
  bool CommandWndShown() const { return m_commandWndShown; }
  // "&External media" "&Mount" and "&Dismount": the selected drive's
  // volume loaded (a tape asks its format first), then the drive read
  // again; or unloaded, and the drive's files gone from the model and the
  // views. 14 for another object, -1 when the tape dialog is cancelled.
  COpResult MountMedia();
  COpResult DismountMedia();
  // "Se&nd to": the targets copied to send-to folder 0 to 4, or to a
  // folder the user picks ("Any folder..."); 14 when the targets are no
  // simple files or subfiles or the folder is no directory, -1 when the
  // choice is cancelled.
  COpResult SendTo(int index);
  COpResult SendToAnyFolder();
  // Each target downloaded to folder\name, with "." and the preferences'
  // extension when there is one. A file already there is a failure of its
  // own and is never overwritten; the failures are reported together.
  COpResult CopyToFolder(const std::vector<CFsObject*>& targets, const char* folder);
  // "Rena&me...": the new name asked for the selected file, sent, then
  // the parent read again; 14 for another object, -1 when cancelled.
  COpResult RenameObject();
  // "&Protection" "&Insert" / "&Remove", "&File Process Utility"
  // "&Remove..." and "Remove &all destinations": the change for each
  // selected file in turn, under one busy mark; a failure code 2 with the
  // summary's text, a stop -1 with nothing shown.
  COpResult SetProtection(bool on);
  COpResult RemoveFpu();
  COpResult RemoveAllDestinations();
  // The object is in the document's tree now; found by its address alone,
  // so a deleted one is never read. Without a document every object is.
  bool InModel(const CFsObject* object) const;

  // ---- clipboard, drag and drop and copies (xdframecopy.cpp)
  // The formats registered as the frame is made: the objects' paths, each
  // ended by a tab, and the cells' table with "\n" line ends.
  static const char kObjectsFormatName[];
  CLIPFORMAT ObjectsClipboardFormat() const { return m_objectsFormat; }
  CLIPFORMAT CsvClipboardFormat() const { return m_csvFormat; }
  // The targets' table as plain text and "Csv", then their paths, offered
  // by the source in that order; FALSE when one could not be (the later
  // are skipped).
  BOOL BuildClipboardData(const std::vector<CFsObject*>& targets, COleDataSource& source) const;
  // A view's drag of the objects, copying only; the source emptied after.
  void DragObjects(const std::vector<CFsObject*>& objects, COleDataSource& source) const;
  // Copy and Paste ("&Copy", "&Paste") and their enabling.
  void OnCopy();
  void OnPaste();
  void OnUpdateCopy(CCmdUI* ui);
  void OnUpdatePaste(CCmdUI* ui);
  // What the views' drop targets ask: the drop list filled from the data's
  // dropped files (at the head: the shell's order reversed) and emptied;
  // whether the data may be dropped on the target; the drop.
  struct TDroppedFile {
    DWORD attributes;  // the shell's (folder 0x20000000, link 0x10000)
    CString typeName, displayName, path;
  };
  void ReadDroppedFiles(COleDataObject* data);
  void ClearDroppedFiles() { m_dropped.clear(); }
  const std::vector<TDroppedFile>& GetDroppedFiles() const { return m_dropped; }
  BOOL CanDrop(COleDataObject* data, CFsObject* target);
  BOOL Drop(COleDataObject* data, CFsObject* target);
  // The paths of the objects format: each piece before a tab; FALSE
  // without the format.
  BOOL ReadObjectPaths(COleDataObject* data, std::vector<KqString>& paths) const;
  // The PC files uploaded into the target in list order over the channel's
  // file copy, then the target updated or the failures reported.
  void CopyFromPc(const std::vector<KqString>& paths, CFsObject* target);
  // The exchange's objects of the paths copied onto the target by the
  // copy rules, asking where a file would be replaced or a name is too
  // long for an external medium.
  void CopyObjects(const std::vector<KqString>& paths, CFsObject* target);
  // The object of the path when it may be copied onto the target; null
  // after a message box saying why not.
  CFsObject* FindCopySource(const KqString& path, CFsObject* target);
  // The channel's lifecycle. Open: the channel opened, then the number of
  // SPGs and the model made for it; on a failure the report, whose
  // "Select New" lets the user pick another. The model and the channel
  // there were stay as they were until an open succeeds.
  // TRUE when a channel was opened, this one or one picked through
  // "Select New".
  BOOL OpenChannel(NCHANNEL channel);
  void ReadSpgCount();
  void AfterOpen();
  // Succeeds at once without a channel; a failed close changes nothing.
  BOOL CloseChannel();
  // The recent entry's channel file, opened; the entry stays whatever
  // becomes of it.
  void OpenRecent(int index);
  int GetSpgCount() const { return m_spgCount; }
  CRecentFileList& GetRecentList() { return m_recent; }
  CSplitterWnd& GetSplitter() { return m_splitter; }
  CToolBar& GetToolBar() { return m_toolBar; }
  BOOL DestroyWindow() override;
  void RecalcLayout() override;
  static const char kRefreshErrors[];

  static const char kNoChannelTitle[];
  static const char kConnectionLost[];
  static const char kInterrupted[];

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnClose();
  void OnViewConsole();
  void OnUpdateViewConsole(CCmdUI* ui);
  void OnNewFile() { NewFile(); }
  void OnNewExternalFile() { NewExternalFile(); }
  void OnFormatMedia() { FormatMedia(); }
  void OnFpuDefine() { DefineFpu(); }
  void OnManualTransfer() { ManualTransfer(); }
  void OnToggleCommandWnd() { ToggleCommandWnd(); }
  void OnAddFields() { AddFields(); }
  void OnChangeField() { ChangeField(); }
  void OnChangeSize() { ChangeSize(); }
  void OnProperties() { ShowProperties(); }
  void OnUpdateProperties(CCmdUI* ui);
  void OnSearch() { Search(); }
  void OnConnect() { Connect(); }
  void OnRelease() { Release(); }
  void OnUpdateForChannel(CCmdUI* ui);
  void OnStopOperation();
  void OnUpdateStopOperation(CCmdUI* ui);
  void OnHelpIndex();
  void OnGeneralPreferences();
  void OnMountMedia() { MountMedia(); }
  void OnDismountMedia() { DismountMedia(); }
  void OnSendTo(UINT id);
  void OnSendToAnyFolder() { SendToAnyFolder(); }
  void OnEditSendTo();
  void OnUpdateFormatMedia(CCmdUI* ui);
  void OnUpdateMountMedia(CCmdUI* ui);
  void OnUpdateDismountMedia(CCmdUI* ui);
  void OnUpdateNewExternalFile(CCmdUI* ui);
  // The item's text is its folder, "Undefined" or the folder with
  // " (Invalid path)"; only an existing folder may be chosen.
  void OnUpdateSendTo(CCmdUI* ui);
  void OnUpdateSendToAnyFolder(CCmdUI* ui);
  // The error report of a failure; a cancelled result shows nothing.
  void ReportFailure(const COpResult& result, const char* summary);
  // The drive's operation under the progress text, its failure reported;
  // both texts take the drive's name for <VAR_0>.
  COpResult OperateOnDrive(CFsObject* drive, const char* progress, const char* failure,
                           const std::function<COpResult()>& operation);
  void OnRename() { RenameObject(); }
  void OnProtectionInsert() { SetProtection(true); }
  void OnProtectionRemove() { SetProtection(false); }
  void OnFpuRemove() { RemoveFpu(); }
  void OnFpuRemoveAll() { RemoveAllDestinations(); }
  void OnUpdateRename(CCmdUI* ui);
  void OnUpdateProtection(CCmdUI* ui);
  void OnUpdateFields(CCmdUI* ui);
  void OnUpdateSize(CCmdUI* ui);
  void OnUpdateFpuDefine(CCmdUI* ui);
  void OnUpdateFpuRemove(CCmdUI* ui);
  // The selected objects when each has the bit, ready for a change; 14
  // when none is selected or one lacks the bit, 10 while busy.
  COpResult ReadyForAll(std::vector<CFsObject*>& targets, unsigned bit) const;
  // The operation on each target in order under one busy mark, until one
  // is cancelled; a target a re-read removed meanwhile is passed over.
  COpSummary ForEach(const std::vector<CFsObject*>& targets, const char* progress,
                     const std::function<COpResult(CFsObject*)>& operation);
  // The summary's report: a failure report with the summary's text for
  // all or some failed, the success box when there is a text for it.
  COpResult Conclude(const COpSummary& summary, const char* allFailed, const char* someFailed,
                     const char* succeeded);
  // 14 when the selection does not fit the command, 10 while the channel
  // runs an operation: one at a time.
  COpResult ReadyFor(bool fits) const;
  // The operation between the progress text and its hiding, the channel
  // marked busy; 10 when it already is.
  COpResult Operate(const char* progress, const std::function<COpResult()>& operation);
  void OnUpdateNewFile(CCmdUI* ui);
  void OnRefresh() { RefreshSelected(); }
  void OnRecursiveRefresh() { RefreshSelectedTree(); }
  void OnNewSubfile() { NewSubfile(); }
  void OnDelete() { DeleteSelected(); }
  void OnSendEnd() { SendEnd(); }
  void OnUpdateRefresh(CCmdUI* ui);
  void OnUpdateRecursiveRefresh(CCmdUI* ui);
  void OnUpdateNewSubfile(CCmdUI* ui);
  void OnUpdateDelete(CCmdUI* ui);
  void PostNcDestroy() override;
  LRESULT OnLine(WPARAM, LPARAM);
  LRESULT OnInterrupted(WPARAM, LPARAM);
  LRESULT OnRemoteClosed(WPARAM, LPARAM);
  void ConnectionLost(const char* description, const char* error);
  BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context) override;
  void OnOpenChannel();
  void OnCloseChannel() { CloseChannel(); }
  void OnUpdateOpenChannel(CCmdUI* ui);
  void OnUpdateCloseChannel(CCmdUI* ui);
  void OnChannelProperties();
  void OnOpenRecentEntry(UINT id) { OpenRecent((int)(id - ID_RECENT_FIRST)); }
  void OnUpdateRecent(CCmdUI* ui);
  void OnViewMode(UINT id);
  void OnUpdateViewMode(CCmdUI* ui);
  void OnUpOneLevel();
  void OnUpdateUpOneLevel(CCmdUI* ui);
  void OnUpdateSelectedPane(CCmdUI* ui);
  void OnUpdateRefreshPane(CCmdUI* ui);
  LRESULT OnIdleUpdate(WPARAM, LPARAM);
  // The report of a refresh's failures, unless it was stopped.
  void ReportRefreshErrors(const COpResult& last, bool anyError, const CString& errors);
  void ReportError(const char* summary, const char* reason);

 private:
  CMMLChannelSession m_ownSession;
  CMMLSession* m_session;
  // Over the channel session; null on another kind of session.
  std::unique_ptr<CMMLCommands> m_commands;
  CMMLConsoleWnd m_console;
  CPreferencesDlg m_preferences{this};
  const CCopyPreference* m_copyPreference = nullptr;
  CFsObject* m_selected = nullptr;
  std::vector<CFsObject*> m_selection;
  std::unique_ptr<CCommandWnd> m_commandWnd;
  bool m_commandWndShown = false;
  CXDTreeView* m_treeView = nullptr;
  CXDListView* m_listView = nullptr;
  bool CommandsAvailable() const;
  // Clipboard formats and the drop list (xdframecopy.cpp).
  CLIPFORMAT m_objectsFormat = WfRegisterClipboardFormat(kObjectsFormatName);
  CLIPFORMAT m_csvFormat = WfRegisterClipboardFormat("Csv");
  std::vector<TDroppedFile> m_dropped;
  bool CanPaste(CFsObject*& target) const;
  COpResult CopyByRules(CFsObject* source, CFsObject* target, bool& begun);
  CMMLChannelSession* Channel() const { return dynamic_cast<CMMLChannelSession*>(m_session); }
  COpResult ReadAgain(CFsObject* object, const char* failureTitle);
  CObjectUpdater* m_updater = nullptr;
  // The channel's lifecycle: its SPGs, the panes, the recent channels and
  // the tool bar.
  int m_spgCount = 0;
  CSplitterWnd m_splitter;
  CRecentFileList m_recent{ID_RECENT_FIRST, "MRU", "File%d", 5, 30};
  CToolBar m_toolBar;
  bool m_activityMark = false;
  std::unique_ptr<CXDTreeView> m_treePane;
  std::unique_ptr<CXDListView> m_listPane;
  bool CommandsIdle() const { return !m_session->IsBusy(); }
};

// The properties' copy and the frame's: the plain text offered as text and
// the other as "Csv"; FALSE when either could not be.
BOOL PutTextAndCsv(const char* csv, const char* plain, COleDataSource& source);
