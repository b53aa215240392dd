// Redirects calls that a module makes to a system function, through the
// module's import table: the tests watch what the library asks of the
// system (beeps, timers, drawing, graphics objects) without timing or
// screen contents.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <functional>

// Replaces the module's import of func from dll; returns the address it
// called before, null when the module does not import it.
inline void* PatchImport(HMODULE module, const char* dll, const char* func, void* repl) {
  if (!module)
    return nullptr;
  BYTE* base = (BYTE*)module;
  IMAGE_DOS_HEADER* dos = (IMAGE_DOS_HEADER*)base;
  IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress)
    return nullptr;
  for (IMAGE_IMPORT_DESCRIPTOR* imp = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress);
       imp->Name; imp++) {
    if (lstrcmpiA((const char*)(base + imp->Name), dll) != 0)
      continue;
    IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + (imp->OriginalFirstThunk
                                                               ? imp->OriginalFirstThunk
                                                               : imp->FirstThunk));
    IMAGE_THUNK_DATA* addrs = (IMAGE_THUNK_DATA*)(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; names++, addrs++) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      IMAGE_IMPORT_BY_NAME* byName = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
      if (strcmp((const char*)byName->Name, func) != 0)
        continue;
      DWORD old;
      VirtualProtect(&addrs->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
      void* prev = (void*)addrs->u1.Function;
      addrs->u1.Function = (ULONG_PTR)repl;
      VirtualProtect(&addrs->u1.Function, sizeof(void*), old, &old);
      return prev;
    }
  }
  return nullptr;
}

inline HMODULE PxLibrary() { return GetModuleHandleA("panelux32.dll"); }

// Redirects one import of the library for its lifetime; Original() is the
// system's function.
template <typename F>
class ImportHook {
public:
  ImportHook(const char* dll, const char* func, F repl) : dllName(dll), funcName(func) {
    original = (F)PatchImport(PxLibrary(), dll, func, (void*)repl);
  }
  ~ImportHook() {
    if (original)
      PatchImport(PxLibrary(), dllName, funcName, (void*)original);
  }
  bool Installed() const { return original != nullptr; }
  F Original() const { return original; }

private:
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  const char* dllName;
  const char* funcName;
  F original;
};

#include <set>

// Keeps the graphics objects and memory contexts that the library creates
// and has not deleted yet: a second count of GDI objects beside the
// system's, which Wine may not keep.
class GdiTracker {
public:
  GdiTracker() {
    Live().clear();
    Made() = 0;
    Patch(true);
  }
  ~GdiTracker() { Patch(false); }
  // Objects alive now, and objects made since the tracker started.
  size_t Count() const { return Live().size(); }
  size_t Created() const { return Made(); }

private:
  GdiTracker(const GdiTracker&) = delete;
  GdiTracker& operator=(const GdiTracker&) = delete;

  static std::set<HANDLE>& Live() {
    static std::set<HANDLE> live;
    return live;
  }
  static size_t& Made() {
    static size_t made;
    return made;
  }
  template <typename H>
  static H Add(H h) {
    if (h) {
      Live().insert((HANDLE)h);
      Made()++;
    }
    return h;
  }
  struct Orig {
    HPEN(WINAPI* createPen)(int, int, COLORREF);
    HPEN(WINAPI* createPenIndirect)(const LOGPEN*);
    HBRUSH(WINAPI* createSolidBrush)(COLORREF);
    HBRUSH(WINAPI* createBrushIndirect)(const LOGBRUSH*);
    HFONT(WINAPI* createFontIndirectA)(const LOGFONTA*);
    HBITMAP(WINAPI* createBitmap)(int, int, UINT, UINT, const void*);
    HBITMAP(WINAPI* createCompatibleBitmap)(HDC, int, int);
    HDC(WINAPI* createCompatibleDC)(HDC);
    HBITMAP(WINAPI* loadBitmapA)(HINSTANCE, LPCSTR);
    BOOL(WINAPI* deleteObject)(HGDIOBJ);
    BOOL(WINAPI* deleteDC)(HDC);
  };
  static Orig& O() {
    static Orig o;
    return o;
  }
  static HPEN WINAPI CreatePen_(int s, int w, COLORREF c) { return Add(O().createPen(s, w, c)); }
  static HPEN WINAPI CreatePenIndirect_(const LOGPEN* p) { return Add(O().createPenIndirect(p)); }
  static HBRUSH WINAPI CreateSolidBrush_(COLORREF c) { return Add(O().createSolidBrush(c)); }
  static HBRUSH WINAPI CreateBrushIndirect_(const LOGBRUSH* b) {
    return Add(O().createBrushIndirect(b));
  }
  static HFONT WINAPI CreateFontIndirectA_(const LOGFONTA* f) {
    return Add(O().createFontIndirectA(f));
  }
  static HBITMAP WINAPI CreateBitmap_(int w, int h, UINT p, UINT b, const void* bits) {
    return Add(O().createBitmap(w, h, p, b, bits));
  }
  static HBITMAP WINAPI CreateCompatibleBitmap_(HDC dc, int w, int h) {
    return Add(O().createCompatibleBitmap(dc, w, h));
  }
  static HDC WINAPI CreateCompatibleDC_(HDC dc) { return Add(O().createCompatibleDC(dc)); }
  static HBITMAP WINAPI LoadBitmapA_(HINSTANCE i, LPCSTR n) { return Add(O().loadBitmapA(i, n)); }
  static BOOL WINAPI DeleteObject_(HGDIOBJ h) {
    Live().erase((HANDLE)h);
    return O().deleteObject(h);
  }
  static BOOL WINAPI DeleteDC_(HDC h) {
    Live().erase((HANDLE)h);
    return O().deleteDC(h);
  }

  template <typename F>
  static void One(bool install, const char* dll, const char* name, F& orig, F repl) {
    if (install)
      orig = (F)PatchImport(PxLibrary(), dll, name, (void*)repl);
    else if (orig)
      PatchImport(PxLibrary(), dll, name, (void*)orig);
  }
  static void Patch(bool install) {
    Orig& o = O();
    One(install, "gdi32.dll", "CreatePen", o.createPen, &CreatePen_);
    One(install, "gdi32.dll", "CreatePenIndirect", o.createPenIndirect, &CreatePenIndirect_);
    One(install, "gdi32.dll", "CreateSolidBrush", o.createSolidBrush, &CreateSolidBrush_);
    One(install, "gdi32.dll", "CreateBrushIndirect", o.createBrushIndirect, &CreateBrushIndirect_);
    One(install, "gdi32.dll", "CreateFontIndirectA", o.createFontIndirectA, &CreateFontIndirectA_);
    One(install, "gdi32.dll", "CreateBitmap", o.createBitmap, &CreateBitmap_);
    One(install, "gdi32.dll", "CreateCompatibleBitmap", o.createCompatibleBitmap,
        &CreateCompatibleBitmap_);
    One(install, "gdi32.dll", "CreateCompatibleDC", o.createCompatibleDC, &CreateCompatibleDC_);
    One(install, "user32.dll", "LoadBitmapA", o.loadBitmapA, &LoadBitmapA_);
    One(install, "gdi32.dll", "DeleteObject", o.deleteObject, &DeleteObject_);
    One(install, "gdi32.dll", "DeleteDC", o.deleteDC, &DeleteDC_);
  }
};

// The process's GDI objects as the system counts them (0 when it does not).
inline DWORD SystemGdiCount() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

// Runs cycle a thousand times, after a few rounds that fill the system's
// caches, and checks that the library deleted every graphics object it made
// in them; a cycle answers false when it could not do its work.
inline void ExpectGdiReleased(const std::function<bool()>& cycle) {
  for (int i = 0; i < 10; i++)
    ASSERT_TRUE(cycle()) << "warm-up cycle " << i;
  GdiTracker tracker;
  DWORD before = SystemGdiCount();
  for (int i = 0; i < 1000; i++)
    ASSERT_TRUE(cycle()) << "cycle " << i;
  DWORD after = SystemGdiCount();
  EXPECT_GE(tracker.Created(), 2000u) << "the tracker sees the library's objects";
  EXPECT_EQ(tracker.Count(), 0u) << "objects the library made and did not delete";
  printf("GDI objects: system count %lu before, %lu after; library made %u, kept %u\n", before,
         after, (unsigned)tracker.Created(), (unsigned)tracker.Count());
  if (before) {
    EXPECT_LE(after, before + 5) << "system count before " << before << ", after " << after;
  }
}
