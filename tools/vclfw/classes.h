// The VCL's container classes as the tools use them: TObject, the pointer
// list TList, the owning TObjectList and the string lists with name=value
// entries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sysutils.h"

class TObject {
 public:
  virtual ~TObject() {}
};

// A list index outside the list.
class EListError : public Exception {
 public:
  explicit EListError(const AnsiString& message) : Exception(message) {}
};

// An ordered list of pointers.
class TList {
 public:
  virtual ~TList() {}
  int Count() const { return (int)items_.size(); }
  void* Get(int index) const;
  void Put(int index, void* item);
  void* operator[](int index) const { return Get(index); }
  int Add(void* item);
  void Insert(int index, void* item);
  virtual void Delete(int index);
  int IndexOf(void* item) const;
  int Remove(void* item);  // the index it had, or -1
  void* Extract(void* item);  // taken out without being freed
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  virtual void Clear();
  // A stable sort: entries that compare equal keep their order.
  void Sort(const std::function<int(void*, void*)>& compare);

 protected:
  std::vector<void*> items_;
  void CheckIndex(int index) const;
};

// A list of objects that frees them on Delete, Remove and Clear when it
// owns them.
class TObjectList : public TList {
 public:
  explicit TObjectList(bool ownsObjects = true) : OwnsObjects(ownsObjects) {}
  ~TObjectList() override { Clear(); }
  TObject* Items(int index) const { return static_cast<TObject*>(Get(index)); }
  int Add(TObject* item) { return TList::Add(item); }
  int IndexOf(TObject* item) const { return TList::IndexOf(item); }
  int Remove(TObject* item);
  void Delete(int index) override;
  void Clear() override;
  bool OwnsObjects;

 private:
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
};

// A list of texts; an entry "name=value" is read by name through Names,
// Values and IndexOfName (names compare without case, as the VCL's do).
class TStrings {
 public:
  virtual ~TStrings() {}
  int Count() const { return (int)lines_.size(); }
  const AnsiString& Strings(int index) const;
  void SetString(int index, const AnsiString& text);
  const AnsiString& operator[](int index) const { return Strings(index); }
  virtual int Add(const AnsiString& text);
  void Insert(int index, const AnsiString& text);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  int IndexOf(const AnsiString& text) const;  // without case
  void Assign(const TStrings& other) { lines_ = other.lines_; }
  bool Equals(const TStrings& other) const { return lines_ == other.lines_; }
  // The texts joined by CR LF, each line ended; setting splits at CR LF,
  // LF or CR.
  AnsiString Text() const;
  void SetText(const AnsiString& text);
  // name=value entries.
  AnsiString Names(int index) const;  // empty for an entry without "="
  AnsiString ValueFromIndex(int index) const;
  int IndexOfName(const AnsiString& name) const;
  AnsiString Values(const AnsiString& name) const;
  // Sets the value of the first entry of the name, adds an entry when none
  // has it, and deletes the entry for an empty value.
  void SetValue(const AnsiString& name, const AnsiString& value);
  const std::vector<AnsiString>& Lines() const { return lines_; }

 protected:
  std::vector<AnsiString> lines_;
  void CheckIndex(int index) const;
};

class TStringList : public TStrings {};

// The stream errors: a file that cannot be created or opened, a read or a
// write that moved fewer bytes than asked.
class EStreamError : public Exception {
 public:
  explicit EStreamError(const AnsiString& message) : Exception(message) {}
};
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(const AnsiString& message) : EStreamError(message) {}
};
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(const AnsiString& message) : EStreamError(message) {}
};
class EReadError : public EStreamError {
 public:
  explicit EReadError(const AnsiString& message) : EStreamError(message) {}
};
class EWriteError : public EStreamError {
 public:
  explicit EWriteError(const AnsiString& message) : EStreamError(message) {}
};
