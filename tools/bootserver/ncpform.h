// The boot server's status window: the client end of the link to the image
// tool, the start and stop of NCS and the two services on its commands, and
// their activity.
#pragma once

#include <stdint.h>

#include <memory>

#include "controls.h"
#include "extctrls.h"
#include "forms.h"
#include "ipcthrd.h"
#include "llcstation.h"

// What the window starts and tells below it; the program's is NCS with the
// boot and the remote disk service.
class NcpServices {
 public:
  virtual ~NcpServices() = default;
  // NCS and both services; the callbacks go to the window.
  virtual void Start(class TNCPForm* form) = 0;
  virtual void Stop() = 0;
  virtual void SetActivation(bool active, int node, const AnsiString& path) = 0;
  virtual AnsiString ModuleName() = 0;
  // A copy of the LLC statistics; false while NCS does not run.
  virtual bool Statistics(LLCStatisticsRecord& record) = 0;
};

class TNCPForm : public TForm {
 public:
  // The link client is made and activated here; a failure raises.
  explicit TNCPForm(NcpServices& services, const AnsiString& imagePath = AnsiString());
  ~TNCPForm() override;

  // From the lower layers' threads.
  void ReceiveConnMsg(uint8_t node1, uint8_t node2);
  void ReceiveVoddrMsg(int code, int32_t value);
  void ReceiveBootMsg(int code, int32_t value);
  void Report(uint8_t code, int16_t value16 = 0, int32_t value32 = 0);

  void StartServices();
  void StopServices();
  void ApplyActivation(bool activate, const AnsiString& path = AnsiString(), int spg = 0, char letter = '-');
  void LinkCommand(uint8_t code);
  void ToggleDetails();
  void ResetComm();
  void ShowLog();
  void ShowAbout();
  // A click on the message count.
  void ResetMessageCount();

  bool ServicesRunning() const { return running_; }
  int ActiveNode() const { return activeNode_; }
  bool Detailed() const { return detailed_; }
  TIPCClient* Link() const { return link_.get(); }

  TLabel *Odfilename, *ODnode, *ConnNodes, *OdLedImage, *SpAct1, *SpAct2;
  TLabel *BootActivity, *BootModule, *ModuleNumber, *TxPck, *ReTxPck, *TxRate;
  TLabel *MOdAct, *OdMessCnt, *OdMessRate;
  TButton *ExitButton, *LogButton, *AboutButton, *DetailButton, *CloseButton;
  TTimer TWUpdateSample, BootContTimer, OdMRateTimer;
  // Shown by "Log" (below the window) and "&About" (modal, over the
  // window); the program sets them.
  class TLogForm* LogWindow = nullptr;
  TForm* AboutBox = nullptr;

 protected:
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void SetText(TLabel* label, const AnsiString& text);
  void ShowNodes();
  void BootProgress(int code, int32_t value);
  void ShowPackets();
  void UpdateSample();
  void RateTick();
  void SetOdLed(bool on);
  void ShowAt(int32_t left, int32_t top);
  void PlaceButtons(int top);

  NcpServices& services_;
  std::unique_ptr<TIPCClient> link_;
  volatile bool attached_ = false;
  LinkData command_{};
  bool running_ = false;
  AnsiString imagePath_;
  int activeNode_ = 0;
  volatile uint8_t node1_ = 0, node2_ = 0;
  bool nodesKnown_ = false;
  volatile int activityWanted_ = 6, mountWanted_ = 6;
  int activityShown_ = 6, mountShown_ = 6;
  volatile int odCount_ = 0, bootCount_ = 0;
  int odCountShown_ = 0, bootCountShown_ = 0;
  bool ledOn_ = true;
  int idleTicks_ = 0;
  int module_ = 0;
  double bytes_ = 0;
  DWORD start_ = 0;
  int32_t sentBase_ = 0, resentBase_ = 0;
  bool accepted_ = false, waiting_ = false;
  LLCStatisticsRecord lastStats_{};
  bool detailed_ = false;
  int collapsedHeight_ = 0, fullHeight_ = 0;
  TLabel* bootGroup_[13] = {};  // the caption, then six rows of two
};

// "Lan Service - About": the version block of the program file.
class Taboutw : public TForm {
 public:
  explicit Taboutw(const AnsiString& programPath);
  TLabel *Version, *Company, *Product;
};
// The version label: "FileVersion" up to its second dot, whole with fewer.
AnsiString AboutVersion(const AnsiString& fileVersion);
