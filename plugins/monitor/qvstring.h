// The monitor's heap text: a text or none. Settings read from controls or
// from the store are never none; a string that was never assigned is.
#pragma once

#include <windows.h>

class KvString {
 public:
  KvString() = default;
  explicit KvString(const char* text) { Assign(text); }
  KvString(const KvString& other) { Assign(other.text); }
  KvString& operator=(const KvString& other) {
    if (this != &other) Assign(other.text);
    return *this;
  }
  virtual ~KvString();

  virtual int Length() const;
  virtual int IsEmpty() const;
  virtual void Clear();
  virtual const char* Text() const { return text; }
  // None leaves none.
  virtual void Assign(const char* other);
  // A buffer of at least n characters (zeroed when it had to grow).
  virtual char* Reserve(int n);
  virtual void Append(const char* other);
  // Case-sensitive; none equals only a missing text.
  virtual int Equals(const char* other) const;
  // 1 when this string occurs in the given, non-empty text.
  virtual int OccursIn(const char* other) const;
  // Offset of the first occurrence, negative when there is none.
  virtual int Find(const char* other) const;
  // count -1 takes the rest.
  virtual void Mid(KvString& out, int start, int count) const;
  virtual void Left(KvString& out, int n) const;
  virtual void Right(KvString& out, int n) const;

 protected:
  char* text = nullptr;
};

class QvString : public KvString {
 public:
  using KvString::KvString;
  void AssignString(const KvString& other) { Assign(other.Text()); }
  // The window's whole text (an edit, a combo box or any window).
  void ReadWindowText(HWND window);
  // The system's text for the code, or "Unknown error: 0x%lX".
  void FormatError(DWORD code);
  // 1 when the value could be read (into a 128-byte buffer).
  int ReadRegistry(HKEY root, const char* path, const char* value);
};
