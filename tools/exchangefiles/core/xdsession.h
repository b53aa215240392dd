// What the main frame asks of its MML channel session: the program's frame
// holds the real one (xdmmlsession.h), the tests may hand it another.
#pragma once

#include "cfgvault.h"
#include "winfw.h"
#include "xdresult.h"

class CMMLSession {
 public:
  virtual ~CMMLSession() {}
  // Binds the session to the frame while the frame is created; FALSE
  // fails the frame.
  virtual BOOL Create(CWnd* frame) = 0;
  // The channel stored in the channel file; null when it gives none.
  virtual NCHANNEL SelectChannelFile(const char* path) = 0;
  virtual COpResult OpenChannel(NCHANNEL channel) = 0;
  // The open channel's display name.
  virtual CString GetChannelName() = 0;
  // The open channel; null when none is open.
  virtual NCHANNEL GetChannel() const = 0;
  virtual COpResult CloseChannel() = 0;
  // The tree's name of the exchange and the channel's number of SPGs, for
  // the tree a channel opened is given.
  virtual CString GetRootName() const { return "Ravix"; }
  virtual int GetSpgCount() const { return 0; }
  // An operation runs on the channel: no other may start.
  virtual bool IsBusy() const { return false; }
  // The channel the user picks; null when cancelled.
  virtual NCHANNEL SelectChannel() { return nullptr; }
  // The open channel's sheet: 0 when the user changed its properties.
  virtual COpResult ShowChannelProperties() { return COpResult(kOpNotHandled); }
  // The file the open channel is stored in.
  virtual CString GetChannelFileName() { return CString(); }
};
