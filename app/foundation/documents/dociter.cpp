// The document iterator and the program's document.
#include "dociter.h"

#include "pxapp.h"
#include "pxstatus.h"

// No position is set yet: Next and Prev only step from block and offset, so Seek has to run first.
TDocIterator::TDocIterator(TDocument* document)
    : document(document), lock(document, 0), block(-1), offset(0), line(0) {}

char* TDocIterator::Seek(int at) {
  line = at;
  int before = 0;
  block = document->FindBlock(at, &before);
  offset = at - before;
  return block < 0 ? nullptr : Block()->GetLine(offset);
}

// Goes on to the next block only when the current one has no line at the new offset. Past the last
// line it gives null but has still stepped, so one Prev returns to the last line.
char* TDocIterator::Next() {
  ++offset;
  ++line;
  TDocData* current = Block();
  if (!current) return nullptr;
  char* text = current->GetLine(offset);
  if (!text && block + 1 < document->GetBlockCount()) {
    ++block;
    offset = 0;
    text = Block()->GetLine(0);
  }
  return text;
}

char* TDocIterator::Prev() {
  --offset;
  --line;
  if (offset < 0) {
    if (block <= 0) return nullptr;
    --block;
    offset = Block()->GetLineCount() - 1;
  }
  TDocData* current = Block();
  return current ? current->GetLine(offset) : nullptr;
}

char* TDocIterator::GetText() const {
  TDocData* current = Block();
  return current ? current->GetLine(offset) : nullptr;
}

// Changes the line within its block only; unlike TDocument::SetLine it does not split a block that
// refuses the text, but returns 0.
int TDocIterator::SetText(const char* text) {
  TDocData* current = Block();
  if (!current || !current->SetLine(offset, text)) return 0;
  // The document's level must not stay above the block's, or TDocument::Compact would return early
  // and pass this block over.
  document->LowerLevel(current->GetLevel());
  Seek(line);
  return 1;
}

DWORD TDocIterator::GetFlags() const {
  TDocData* current = Block();
  return current ? current->GetLineFlags(offset) : 0;
}

TDocObject* TDocIterator::GetObject() const {
  TDocData* current = Block();
  return current ? current->GetLineObject(offset) : nullptr;
}

int TDocIterator::SetFlags(DWORD flags) {
  TDocData* current = Block();
  return current ? current->SetLineFlags(offset, flags) : 0;
}

int TDocIterator::SetObject(TDocObject* object) {
  TDocData* current = Block();
  return current ? current->SetLineObject(offset, object) : 0;
}

// ------------------------------------------------------------ program document

namespace {

// Until the syntax check exists no worker reads the documents.
class TNoSyntaxCheck : public TSyntaxCheck {
 public:
  void LockDocuments() override {}
  void UnlockDocuments() override {}
  void StartWorker() override {}
  void StopWorker() override {}
  void ReadOptions(int*, int) override {}
  void StoreOptions(const int*, int) override {}
};
TNoSyntaxCheck noSyntaxCheck;
// Never null, so the hooks call through it without a test.
TSyntaxCheck* syntaxCheck = &noSyntaxCheck;

// The main frame's prompt window is its status bar.
TStatusWin* StatusBar() {
  TApp* app = TApp::TheApp;
  return app ? static_cast<TStatusWin*>(app->GetPromptWin()) : nullptr;
}

}  // namespace

TQvDocument::TQvDocument() : messagePosition(-1), messageWin(nullptr) {}

TQvDocument::~TQvDocument() {}

void TQvDocument::OnLock() { syntaxCheck->LockDocuments(); }

void TQvDocument::OnUnlock() { syntaxCheck->UnlockDocuments(); }

// A lock and its unlock must reach the same check, so the registration should not change while a
// document is locked.
void TQvDocument::SetSyntaxCheck(TSyntaxCheck* check) { syntaxCheck = check ? check : &noSyntaxCheck; }

TSyntaxCheck& TQvDocument::SyntaxCheck() { return *syntaxCheck; }

void TQvDocument::SetProgressText(const char* text) {
  if (TStatusWin* bar = StatusBar()) bar->Prompt(text, 1);
}

void TQvDocument::OpenBar(long total) {
  if (TStatusWin* bar = StatusBar()) bar->OpenBar(total);
}

void TQvDocument::CloseBar() {
  if (TStatusWin* bar = StatusBar()) bar->CloseBar();
}

void TQvDocument::DrawBar(long position) {
  if (TStatusWin* bar = StatusBar()) bar->DrawBar(position);
}

// The message window has to be set before the load starts, because LoadFromFile calls the hooks
// that use it.
int TQvDocument::LoadWithMessages(const char* path, int* loadFlags, TMsgFileItems* messages) {
  messageWin = messages;
  messagePosition = -1;
  return LoadFromFile(path, loadFlags);
}

void TQvDocument::OnLoadBegin(const char* path, DWORD size) {
  (void)size;
  messagePosition = messageWin ? messageWin->FindFirstFileItem(path) : -1;
}

// Walks the block's lines and the item positions side by side in one pass, which relies on
// FindNextFileItem giving positions in ascending order.
void TQvDocument::OnBlockLoaded(TDocData* block, const char* path, DWORD offset, int firstLine) {
  if (!messageWin || messagePosition == -1) return;
  for (int i = 0; i < block->GetLineCount(); ++i) {
    DWORD p = offset + block->LineOffset(i);
    // An item gets the first line that starts at or after its position: with lines starting at 0,
    // 10 and 25, position 10 gives the second line and 12 the third. The loop lets several items
    // share a line.
    while (p >= (DWORD)messagePosition) {
      messageWin->SetCurrentItemLine(firstLine + i);
      messagePosition = messageWin->FindNextFileItem(path);
      if (messagePosition == -1) return;
    }
  }
}

void TQvDocument::OnLoadEnd(const char* path, int lines) {
  if (messageWin && messagePosition != -1) {
    // Items beyond the start of the last line get that line. The item already found is set first,
    // before the search moves on.
    do messageWin->SetCurrentItemLine(lines - 1);
    while (messageWin->FindNextFileItem(path) != -1);
  }
  messagePosition = -1;
}
