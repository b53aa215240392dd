// The tools' one splash and about dialog: the same dialog runs modally as
// the about box, and, made on the heap, as the start's splash window, which
// closes and deletes itself when its timer fires.
#pragma once

#include "wfdialog.h"

class CSplashDlg : public CDialog {
 public:
  explicit CSplashDlg(UINT templateId) : CDialog(templateId), m_templateId(templateId) {}

  // The splash: the dialog made modeless with no owner, given the caption,
  // centred, made top-most without moving or sizing, timer 1 started with
  // the period, then updated and shown. FALSE when the timer could not be
  // started (the window stays up with Close); otherwise Close is hidden
  // before the window shows.
  BOOL RunSplash(UINT milliseconds, const char* caption);
  bool IsSplash() const { return m_splash; }

  static const UINT_PTR kSplashTimer = 1;

 protected:
  DECLARE_MESSAGE_MAP()
  // Timer 1 of a splash ends it: the window goes and the object with it.
  void OnTimer(UINT_PTR id);

 private:
  void CenterOnScreen();
  UINT m_templateId;
  bool m_splash = false;
};
