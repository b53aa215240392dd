// The file list box.
#include "filectrl.h"

#include "paintwin.h"

TFileListBox::TFileListBox(TWinControl* parent, int itemHeight) : TListBox(parent, itemHeight) {
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  directory_ = folder;
}

TFileListBox::~TFileListBox() = default;

void TFileListBox::SetDirectory(const AnsiString& directory) {
  directory_ = directory;
  Update();
}

void TFileListBox::SetMask(const AnsiString& mask) {
  mask_ = mask;
  Update();
}

void TFileListBox::Update() {
  ClearFiles();
  ReadFileNames();
}

void TFileListBox::ClearFiles() {
  SendMessageA(handle_, LB_RESETCONTENT, 0, 0);
  names_.clear();
  glyphs_.clear();
}

int TFileListBox::AddFile(const AnsiString& name, HBITMAP glyph) {
  names_.push_back(name);
  glyphs_.push_back(glyph);
  return AddItem(name, nullptr);
}

AnsiString TFileListBox::FileName() const {
  int at = ItemIndex();
  if (at < 0 || at >= (int)names_.size()) return AnsiString();
  return JoinPath(directory_, names_[at]);
}

std::vector<AnsiString> TFileListBox::MaskParts(const AnsiString& mask) {
  std::vector<AnsiString> parts;
  size_t from = 0;
  while (from <= mask.size()) {
    size_t semi = mask.find(';', from);
    AnsiString part = mask.substr(from, semi == AnsiString::npos ? AnsiString::npos : semi - from);
    if (!part.empty()) parts.push_back(part);
    if (semi == AnsiString::npos) break;
    from = semi + 1;
  }
  return parts;
}

AnsiString TFileListBox::JoinPath(const AnsiString& folder, const AnsiString& name) {
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

void TFileListBox::ReadFileNames() {
  for (const AnsiString& part : MaskParts(mask_)) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(directory_, part).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) AddFile(found.cFileName, nullptr);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
}

bool TFileListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  if (OnDrawItem) return TListBox::DrawItem(item);
  int at = (int)item.itemID;
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (at < 0 || at >= (int)names_.size()) return true;
  int x = item.rcItem.left + 2;
  if (ShowGlyphs && glyphs_[at]) {
    int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - GlyphSize(glyphs_[at]).cy) / 2;
    x += DrawGlyph(item.hDC, x, top, glyphs_[at]) + 4;
  }
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ font = SelectObject(item.hDC, GetStockObject(DEFAULT_GUI_FONT));
  RECT text = item.rcItem;
  text.left = x;
  DrawTextA(item.hDC, names_[at].c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(item.hDC, font);
  return true;
}
