// The Create New Channel wizard: a channel name, a target type and a
// protocol with its settings become a new channel file.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "infoiter.h"
#include "pxdlg.h"
#include "pxsheet.h"

class TChannel;

// Runs the whole creation on channel (the caller's throughout): 0 when
// nothing was created, else 1, or after Advanced the property sheet's
// result (1 for OK). owner stands for the parent when the caller's window
// has no window object.
int RunCreationWizard(TWin* parent, const char* captionPrefix, TChannel* channel, HWND owner = 0);

// Adds the machine's serial ports as children of ports; the number of
// registry values read.
int ListSerialPorts(TKeyValTree* ports);

class TCreationWizardDlg : public TModalDlg {
 public:
  enum { TextSize = 2048 };

  TCreationWizardDlg(const char* captionPrefix, TWin* parent, TKeyValTree* targetsNode, TKeyValTree* protocolsNode,
                     TKeyValTree* portsNode, const char* proposedName, HWND owner = 0);
  ~TCreationWizardDlg() override;

  int Create() override;
  using TWin::Create;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  void CenterOverParent();

  int AdvancedRequested() const { return advanced; }
  const char* ChannelName() const { return name; }
  const char* Host() const { return host; }
  const char* Port() const { return port; }
  const char* Device() const { return device; }
  TTargetTreeIterator& Targets() { return targets; }
  TProtocolTreeIterator& Protocols() { return protocols; }
  TInfoTreeIterator& SerialPorts() { return ports; }

 private:
  TCreationWizardDlg(const TCreationWizardDlg&) = delete;
  TCreationWizardDlg& operator=(const TCreationWizardDlg&) = delete;

  void TargetChanged();
  void ProtocolChanged();
  // Edits 343, 344 and 348 (and their buffers) from the protocol's entries.
  void ShowSettings(const std::string& protocolText);
  void ShowControlsFor(const std::string& protocolText);
  void SelectProtocol(const std::string& text);
  std::string ItemText(int id, int limit);
  HWND ParentWindow() const;

  int advanced;
  char name[TextSize];
  char host[TextSize];
  char port[TextSize];
  char device[TextSize];
  TControlMap controlMap[8];
  TTargetTreeIterator targets;
  TProtocolTreeIterator protocols;
  TInfoTreeIterator ports;
  char caption[TextSize];
  std::map<std::string, std::string> memory;
  std::string currentTarget;
  std::string currentProtocol;
  TTitleCtrl* titles[3];
  HWND owner;
};
