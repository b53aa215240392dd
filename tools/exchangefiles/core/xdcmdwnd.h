// "Tellarc Light": the modeless window in which the user types MML
// commands straight to the channel, with the commands sent so far in its
// list, and connects or releases the channel's MML source.
#pragma once

#include "winfw.h"
#include "xdresult.h"

class CMMLChannelSession;

class CCommandWnd : public CDialog {
 public:
  enum { IDD = 193, kCommand = 1010, kSend = 1151, kConnect = 1159, kRelease = 1160 };
  static const char kSection[];
  // Sends over the session (not owned); without one each send answers 4.
  explicit CCommandWnd(CMMLChannelSession* session) : CDialog(IDD), m_session(session) {}
  // Made at the stored corner, its size kept, and shown.
  BOOL Create(CWnd* parent);
  // The text of the command edit: listed unless an entry begins with it,
  // then sent; a failure's text in a box. While the session runs an
  // operation nothing is listed or sent (10).
  COpResult Send();

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnSend() { Send(); }
  void OnConnect();
  void OnRelease();
  void OnDestroy();

 private:
  CMMLChannelSession* m_session;
};
