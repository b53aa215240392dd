// Walking a document's lines under its lock, and the program's document,
// whose hooks reach the syntax-check worker, the status bar and the
// message window.
#pragma once

#include "document.h"

class TMsgWin;
class TViewWin;

class TDocIterator {
 public:
  explicit TDocIterator(TDocument* document);
  static TDocIterator* InitFromView(TViewWin* view);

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

  int LoadWithMessages(const char* path, int* loadFlags, TMsgWin* messages);

 private:
  long messagePosition;
  TMsgWin* messageWin;
};
