// Walking a document's lines under its lock, and the program's document,
// whose hooks reach the syntax-check worker, the status bar and the
// message window.
#pragma once

#include "document.h"
#include "syntaxcheck.h"


// The message window's items of a file, which a loaded log gives their
// lines: positions in the file, -1 when there is no further item.
class TMsgFileItems {
 public:
  virtual long FindFirstFileItem(const char* path) = 0;
  virtual long FindNextFileItem(const char* path) = 0;
  // The line of the item found last.
  virtual void SetCurrentItemLine(int line) = 0;

 protected:
  ~TMsgFileItems() = default;
};

class TDocIterator {
 public:
  explicit TDocIterator(TDocument* document);

  char* Seek(int line);
  char* Next();
  char* Prev();
  char* GetText() const;
  int SetText(const char* text);
  DWORD GetFlags() const;
  TDocObject* GetObject() const;
  int SetFlags(DWORD flags);
  int SetObject(TDocObject* object);
  int GetLine() const { return line; }

 private:
  TDocIterator(const TDocIterator&) = delete;
  TDocIterator& operator=(const TDocIterator&) = delete;
  TDocData* Block() const { return document->GetBlock(block); }

  TDocument* document;
  TDocLock lock;
  int block;
  int offset;
  int line;
};

class TQvDocument : public TDocument {
 public:
  TQvDocument();
  void OnLock() override;
  void OnUnlock() override;
  ~TQvDocument() override;
  void SetProgressText(const char* text) override;
  void OpenBar(long total) override;
  void CloseBar() override;
  void DrawBar(long position) override;
  void OnLoadBegin(const char* path, DWORD size) override;
  void OnLoadEnd(const char* path, int lines) override;
  void OnBlockLoaded(TDocData* block, const char* path, DWORD offset, int firstLine) override;

  // Loads the file and gives the message window's items of it their lines.
  int LoadWithMessages(const char* path, int* loadFlags, TMsgFileItems* messages);

  // The syntax check registers itself once; without one no worker needs
  // keeping out. Null goes back to none.
  static void SetSyntaxCheck(TSyntaxCheck* check);
  // The registered check, for others that keep the worker out.
  static TSyntaxCheck& SyntaxCheck();

 private:
  long messagePosition;
  TMsgFileItems* messageWin;
};
