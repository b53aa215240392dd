// The container classes.
#include "classes.h"

#include <algorithm>

// Implements the pointer lists and string lists over std::vector, with indexes checked before use
// and EListError thrown for a bad one. Removal by item finds the index first and then goes through
// Delete, which TObjectList overrides to free what it owns. The name=value methods of TStrings
// build on IndexOfName and split an entry at its first "=". Searches run from the front, so the
// first of several equal entries wins.
void TList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

void* TList::Get(int index) const {
  CheckIndex(index);
  return items_[(size_t)index];
}

void TList::Put(int index, void* item) {
  CheckIndex(index);
  items_[(size_t)index] = item;
}

int TList::Add(void* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // Count() itself is allowed and appends, which is why CheckIndex does not serve here.
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

int TList::IndexOf(void* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == item) return (int)i;
  return -1;
}

// Delete is virtual, so calling this on an owning list through a TList also frees the item.
int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  // Erases directly instead of calling Delete, which would free the item in an owning list; the
  // caller gets it back alive.
  items_.erase(items_.begin() + index);
  return item;
}

void TList::Clear() { items_.clear(); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  // Only a negative result puts a before b, so equal entries count as not less in either direction
  // and keep their order.
  std::stable_sort(items_.begin(), items_.end(), [&compare](void* a, void* b) { return compare(a, b) < 0; });
}

// After a removal from an owning list the item is gone; only the returned index may still be used.
int TObjectList::Remove(TObject* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void TObjectList::Delete(int index) {
  // The pointer is fetched while the slot still exists, and Items throws on a bad index before
  // anything changes.
  TObject* item = Items(index);
  TList::Delete(index);
  if (OwnsObjects) delete item;
}

void TObjectList::Clear() {
  // The items are moved out first, so the list is already empty while their destructors run.
  std::vector<void*> items;
  items.swap(items_);
  if (OwnsObjects)
    for (void* item : items) delete static_cast<TObject*>(item);
}

void TStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// The reference points into lines_ and may dangle once the list is changed.
const AnsiString& TStrings::Strings(int index) const {
  CheckIndex(index);
  return lines_[(size_t)index];
}

void TStrings::SetString(int index, const AnsiString& text) {
  CheckIndex(index);
  lines_[(size_t)index] = text;
}

int TStrings::Add(const AnsiString& text) {
  lines_.push_back(text);
  return Count() - 1;
}

void TStrings::Insert(int index, const AnsiString& text) {
  if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  lines_.insert(lines_.begin() + index, text);
}

void TStrings::Delete(int index) {
  CheckIndex(index);
  lines_.erase(lines_.begin() + index);
}

int TStrings::IndexOf(const AnsiString& text) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (AnsiSameText(lines_[i], text)) return (int)i;
  return -1;
}

AnsiString TStrings::Text() const {
  AnsiString text;
  for (const AnsiString& line : lines_) text += line + "\r\n";
  return text;
}

void TStrings::SetText(const AnsiString& text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, end - start));
    // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b". A break at the very end
    // adds no empty line, which lets SetText read back what Text wrote.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

AnsiString TStrings::Names(int index) const {
  const AnsiString& line = Strings(index);
  size_t equals = line.find('=');
  return equals == AnsiString::npos ? AnsiString() : line.substr(0, equals);
}

AnsiString TStrings::ValueFromIndex(int index) const {
  const AnsiString& line = Strings(index);
  size_t equals = line.find('=');
  // Later equals signs belong to the value: "a=b=c" gives "b=c".
  return equals == AnsiString::npos ? AnsiString() : line.substr(equals + 1);
}

int TStrings::IndexOfName(const AnsiString& name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    size_t equals = lines_[i].find('=');
    if (equals != AnsiString::npos && AnsiSameText(lines_[i].substr(0, equals), name)) return (int)i;
  }
  return -1;
}

AnsiString TStrings::Values(const AnsiString& name) const {
  int index = IndexOfName(name);
  // The result is empty both for a missing name and for an entry with nothing after "=".
  return index < 0 ? AnsiString() : ValueFromIndex(index);
}

void TStrings::SetValue(const AnsiString& name, const AnsiString& value) {
  int index = IndexOfName(name);
  // An empty value removes only the first entry of that name, and does nothing when there is none.
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index >= 0) {
    // The name is written as passed: setting "SIZE" to "2" turns "Size=1" into "SIZE=2".
    lines_[(size_t)index] = name + "=" + value;
  } else {
    Add(name + "=" + value);
  }
}
