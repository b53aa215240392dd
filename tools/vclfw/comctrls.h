// The VCL's common controls as the tools' views use them: the page control
// with its tab sheets, the report-style list view with owner drawing, the
// header control with its sections, and the owner-drawn list box and the
// read-only text pane (memo).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls.h"

class TPageControl;

// A page of a page control: a container whose tab shows its caption while
// the tab is visible.
class TTabSheet : public TWinControl {
 public:
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);
  TPageControl* PageControl() const { return pages_; }

 private:
  friend class TPageControl;
  explicit TTabSheet(TPageControl* pages);
  TPageControl* pages_;
  AnsiString caption_;
  bool tabVisible_ = true;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TWinControl* parent = nullptr);
  TTabSheet* AddPage(const AnsiString& caption);
  int PageCount() const { return (int)pages_.size(); }
  TTabSheet* Page(int index) const { return pages_[index]; }
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);
  // The tab texts the control shows, in order.
  std::vector<AnsiString> TabTexts() const;
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  bool Notify(const NMHDR& header, LRESULT& result) override;

 private:
  friend class TTabSheet;
  void RebuildTabs();
  void PlacePages();
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};

// The read-only text pane; its lines are kept beside the control's text.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TWinControl* parent = nullptr);
  const TStringList& Lines() const { return lines_; }
  int LineCount() const { return lines_.Count(); }
  void Clear();
  void Add(const AnsiString& line);
  void Delete(int index);
  // Every line, each ending in CR LF, as a copy into a file takes them.
  AnsiString Text() const;
  std::function<void()> OnDblClick;
  // A press of the left button on the text.
  std::function<void()> OnClick;
  // The lines from `from` on appended; the whole text replaced.
  void Append(const TStrings& lines, int from);
  void SetLines(const TStrings& lines);
  AnsiString ControlText() const;  // as the control holds it
  void BeginUpdate();
  void EndUpdate();
  void ScrollLines(int count);
  int FirstVisibleLine() const;
  TColor FontColour = clBlack;
  TColor Colour = clWhite;

 protected:
  bool ChildColours(HDC dc, LRESULT& result) override;
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  TStringList lines_;
  HFONT font_ = nullptr;
  HBRUSH background_ = nullptr;
  int updating_ = 0;
};

struct TListColumn {
  AnsiString Caption;
  int Width;
  TAlignment Alignment;
  int Tag;
};

struct TListItem {
  AnsiString Caption;
  TStringList SubItems;
  void* Data = nullptr;
};

// A report-style list view whose rows the owner draws.
class TListView : public TWinControl {
 public:
  explicit TListView(TWinControl* parent = nullptr);
  void AddColumn(const AnsiString& caption, int width, TAlignment alignment, int tag);
  int ColumnCount() const { return (int)columns_.size(); }
  const TListColumn& Column(int index) const { return columns_[index]; }
  int ColumnWidth(int index) const;  // as the control has it
  void SetColumnWidth(int index, int width);
  TListItem* AddItem(const AnsiString& caption, void* data);
  int Count() const { return (int)items_.size(); }
  TListItem* Item(int index) const { return items_[index].get(); }
  int IndexOfData(const void* data) const;
  void Clear();
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelectedIndex() const;  // the first, -1 without one
  int SelectedCount() const;
  void SelectAll();
  // Sorts the rows stably with OnCompare, keeping their selection.
  void Sort();
  RECT ItemRect(int index) const;

  std::function<int(const TListItem&, const TListItem&)> OnCompare;
  std::function<void(int index, const RECT& rect, bool selected, HDC dc)> OnDrawItem;
  std::function<void(int column)> OnColumnClick;
  std::function<void()> OnSelectItem;
  TColor FontColour = clBlack;

 protected:
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  bool Notify(const NMHDR& header, LRESULT& result) override;
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Rebuild();
  std::vector<TListColumn> columns_;
  std::vector<std::unique_ptr<TListItem>> items_;
};

// The sections of a header control, laid side by side.
class THeaderControl : public TWinControl {
 public:
  explicit THeaderControl(TWinControl* parent = nullptr);
  void AddSection(const AnsiString& text, int width);
  int SectionCount() const { return (int)widths_.size(); }
  void SetSectionWidth(int index, int width);
  int SectionLeft(int index) const;
  int SectionRight(int index) const { return SectionLeft(index) + widths_[index]; }

 private:
  std::vector<int> widths_;
};

// A list box whose entries the owner draws, each with an object.
class TListBox : public TWinControl {
 public:
  TListBox(TWinControl* parent, int itemHeight);
  int AddItem(const AnsiString& text, void* object);
  int Count() const;
  void* Object(int index) const;
  int IndexOfObject(const void* object) const;
  RECT ItemRect(int index) const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  void Delete(int index);
  void SetItemHeight(int height);
  int ItemHeight() const;
  // The entry at a point of the control, or -1.
  int ItemAtPos(POINT client) const;
  std::function<void(int index, const RECT& rect, bool selected, HDC dc)> OnDrawItem;
  // The operator selected another entry.
  std::function<void()> OnClick;

 protected:
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  bool Command(WORD code) override;
};
