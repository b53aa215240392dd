// The system's open and save dialogs run as library dialogs: the dialog
// procedure is their hook, so commands, prompts and help work as in the
// library's own dialogs.
#pragma once

#include "pxdefs.h"

#include <commdlg.h>

#include "pxdlg.h"
#include "pxgeom.h"
#include "pxutil.h"

class PXAPI TFileOpenDlg : public TModalDlg {
public:
  // path: the caller's buffer (PX_PATHSIZE bytes) with the initial path,
  // which receives the chosen one; may be null. bufferSize: the size of the
  // dialog's file-name buffer.
  TFileOpenDlg(TWin* parent, char* path, const char* title, int bufferSize = 260);
  ~TFileOpenDlg() override;

  // 1 when a file was chosen.
  int Create() override;
  using TWin::Create;
  // Ends the running dialog with the result kept in the return code.
  int Destroy() override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;

  // Pairs of description and pattern, each zero-terminated, ended by an
  // empty text; kept, not copied.
  void SetFilter(const char* filter);
  // A template of the application's module with controls of its own.
  void SetTemplate(const char* templ);
  void SetDlgPosition(TPoint p);
  // The chosen files one by one (full paths); null when there are no more.
  char* GetNextFile(char* buffer, int size);
  void StoreFileName(const char* name);
  char* FileName() const { return pszCallerPath; }
  DWORD GetError() const { return CommDlgExtendedError(); }
  void EndDlg(int result);
  int Explorer() const { return (ofn.Flags & OFN_EXPLORER) != 0; }

  char szSavedDir[PX_PATHSIZE];
  char* pszBuffer;
  char* pszCallerPath;
  char* pszNextFile;
  TPoint ptPos;
  OPENFILENAMEA ofn;

protected:
  // Runs the system's dialog; 1 when a file was chosen.
  int RunFileDlg(BOOL(WINAPI* run)(OPENFILENAMEA*));
  // Writes the file-name box of the system's dialog; the text, or empty.
  void GetNameBox(char* text, int size);
  void SetNameBox(const char* text);
  // The extension the selected filter stands for, or 0 (several patterns).
  int FilterExtension(char* ext, int size);
  static HINSTANCE AppInstanceOrLib();
};

class PXAPI TFileSaveDlg : public TFileOpenDlg {
public:
  TFileSaveDlg(TWin* parent, char* path, const char* title);
  int Create() override;
  using TWin::Create;
  int Notify(int id, NMHDR* hdr, long* result) override;
};

// The 1-based index of the filter whose pattern ends in the path's
// extension (case matters), else of the last "*.*" filter, else 1.
PXAPI int GetFilterExtensionIndex(const char* filter, const char* path);
