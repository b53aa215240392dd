// The print dialog: margins, font size and line distance, what to print,
// the method, echo printing of the window's channel, and the printer with
// its set-up.
#include <stdio.h>
#include <string.h>

#include <string>

#include "apprec.h"
#include "lazyimports.h"
#include "printjob.h"
#include "pxctrl.h"
#include "pxdlg.h"
#include "pxedit.h"
#include "pxprint.h"

namespace {

// The control numbers have to agree with the PRINTDLG template. HelpSetup is not a control but the
// help id used while the set-up dialog is open.
enum {
  IdLeft = 527, IdTop = 529, IdFontSize = 531, IdLineDist = 533, IdTextGroup = 524, IdSelection = 526,
  IdMethodGroup = 519, IdManager = 520, IdDirect = 521, IdLog = 522, IdFormFeed = 523, IdChannel = 538,
  IdPrinter = 516, IdSetup = 518, HelpSetup = 3841
};

// The driver and port the profile lists for a device ("driver,port").
void DeviceEntry(const std::string& device, std::string& driver, std::string& port) {
  char entry[260] = "";
  // A device the profile doesn't list leaves entry empty, and with it both driver and port.
  GetProfileStringA("devices", device.c_str(), "", entry, sizeof entry);
  std::string text = entry;
  size_t comma = text.find(',');
  driver = text.substr(0, comma);
  port = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  size_t more = port.find(',');
  // Further fields after the port are dropped: "winspool,Ne00:,15,45" gives the driver "winspool"
  // and the port "Ne00:".
  if (more != std::string::npos) port.erase(more);
}

// Works on the caller's request by reference. A printer chosen in the set-up is written there at
// once, while the margins, font and method go through the control map to variables of
// RunPrintDialog.
class TPrintSetDlg : public TModalDlg {
 public:
  TPrintSetDlg(TWin* parent, TControlMap* map, TPrintRequest& request)
      : TModalDlg("PRINTDLG", parent, map), request(request) {}

  int InitDlg(int focusId) override {
    int focus = TModalDlg::InitDlg(focusId);
    if (!request.title.empty()) SetTitle(request.title.c_str());
    ShowPrinter();
    if (request.channel) {
      char label[32];
      snprintf(label, sizeof label, "(Channel #%d)", request.channel);
      SetDlgItemTextA(IdChannel, label);
    } else {
      SetDlgItemTextA(IdChannel, "");
    }
    // The box starts checked only if the window has a channel and echo printing already runs on
    // it.
    CheckDlgButton(IdLog, request.channel && request.echo ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(IdSelection, request.canSelect);
    // The controls get their values only after this step; the states
    // follow the values.
    SetData();
    Refresh();
    return focus;
  }

  int Command(int id, unsigned notifyCode) override {
    switch (id) {
      case IdManager:
      case IdDirect:
        Refresh();
        return 1;
      case IdLog:
        // Echo printing goes straight to the port; without it the print
        // manager is the method again.
        CheckRadioButton(hWnd, IdManager, IdDirect, DlgButtonChecked(IdLog) ? IdDirect : IdManager);
        // Setting the radio buttons from code sends no click notification, so the dependent states
        // are brought up to date here.
        Refresh();
        return 1;
      case IdSetup:
        RunSetup();
        return 1;
      case IDOK:
        // The box is read while its control still exists; RunPrintDialog looks at logChecked after
        // the dialog has closed.
        logChecked = LogChecked();
        break;
      case TPrintRequest::PrintButton:
        // A command for the disabled button is swallowed and the dialog stays open.
        if (!DlgItemEnabled(id)) return 1;
        logChecked = LogChecked();
        // This branch returns without reaching the base class, so it collects the control values
        // and ends the dialog itself.
        GetData();
        NotifyClose();
        EndDlg(id);
        return 1;
    }
    return TModalDlg::Command(id, notifyCode);
  }

  int LogChecked() const { return DlgButtonChecked(IdLog) == BST_CHECKED; }
  // "Log output to printer" as the dialog closed.
  int logChecked = 0;

 private:
  void ShowPrinter() {
    SetDlgItemTextA(IdPrinter, request.printer.empty() ? "<no printers installed>" : request.printer.c_str());
  }

  // Derives the control states from the method, the printer and the log box alone, so it can be
  // called again after any of them changes.
  void Refresh() {
    const int direct = DlgButtonChecked(IdDirect) == BST_CHECKED;
    const int printer = !request.printer.empty();
    const int log = LogChecked();
    EnableDlgItem(IdLog, request.channel && printer);
    EnableDlgItem(IdFormFeed, direct);
    // Top margin, font size and line distance have no effect on raw port output. The left margin
    // stays enabled because TPrintJob turns it into leading spaces.
    EnableDlgItem(IdTop, !direct);
    EnableDlgItem(IdFontSize, !direct);
    EnableDlgItem(IdLineDist, !direct);
    EnableDlgItem(IdSetup, !direct && printer);
    // Printing needs a printer and the log box off. With the box checked, Print is disabled and OK
    // becomes the default button.
    const int print = printer && !log;
    EnableDlgItem(TPrintRequest::PrintButton, print);
    const int preferred = print ? TPrintRequest::PrintButton : IDOK;
    // Both styles are set each time, so the button that was the default before loses its heavy
    // border.
    SetDlgButtonStyle(TPrintRequest::PrintButton, preferred == IDOK ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, 1);
    SetDlgButtonStyle(IDOK, preferred == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
    DefaultID(preferred);
  }

  void RunSetup() {
    // "Laser on LPT1:" gives "Laser"; text without " on " is taken whole.
    std::string device = request.printer.substr(0, request.printer.find(" on "));
    std::string driverName, portName;
    DeviceEntry(device, driverName, portName);
    // name and port are read again after the set-up has run, so they are writable buffers rather
    // than the strings themselves.
    char driver[260], name[260], port[260];
    lstrcpynA(driver, driverName.empty() ? "winspool" : driverName.c_str(), sizeof driver);
    lstrcpynA(name, device.c_str(), sizeof name);
    lstrcpynA(port, portName.c_str(), sizeof port);
    int isDefault = request.settings.Default;
    TPrintSetupDlg setup(this, driver, name, port, &isDefault);
    // A stored mode shorter than its base block belongs to no driver.
    if (request.devMode.size() > 155) {
      const DEVMODEA* stored = (const DEVMODEA*)request.devMode.data();
      // The argument is the driver's private part beyond the 156-byte base: a stored mode of 1180
      // bytes asks for 1024.
      if (DEVMODEA* mode = setup.SetDevMode((int)request.devMode.size() - 156)) {
        memcpy(mode, stored, request.devMode.size());
        // Both sizes are set from the number of bytes copied, so that they add up to the length of
        // the stored mode.
        mode->dmSize = 156;
        mode->dmDriverExtra = (WORD)(request.devMode.size() - 156);
      }
    }
    const int ownHelp = DlgHelpId();
    // The help id is switched only while the set-up runs and restored before the early return, so
    // this dialog keeps its own help.
    DlgHelpId(HelpSetup);
    int chosen = setup.Create();
    DlgHelpId(ownHelp);
    // Any other answer leaves the request as it was.
    if (chosen != 1) return;
    request.printer = std::string(name) + " on " + port;
    request.settings.Default = isDefault;
    // The device mode is stored as the base plus the driver's bytes, the same layout that is
    // copied back in when the set-up opens again.
    if (const DEVMODEA* mode = setup.GetDevMode())
      request.devMode.assign((const char*)mode, (size_t)mode->dmSize + mode->dmDriverExtra);
    request.setupDone = 1;
    ShowPrinter();
    // The Print, log and set-up controls depend on a printer being known, which may have changed
    // just now.
    Refresh();
  }

  TPrintRequest& request;
};

}  // namespace

std::string DefaultPrinterText() {
  LoadPrintSpooler();
  char device[260] = "";
  GetProfileStringA("windows", "device", "", device, sizeof device);
  std::string name = device;
  // The profile value starts with the device name; the rest is cut off, and the port is looked up
  // in the device list instead.
  name = name.substr(0, name.find(','));
  if (name.empty()) return std::string();
  std::string driver, port;
  DeviceEntry(name, driver, port);
  return name + " on " + port;
}

int RunPrintDialog(TWin* parent, TPrintRequest& request) {
  // With the default flag set the system is asked each time, and an empty answer clears the
  // printer. Without the flag it only fills in a missing one.
  if (request.settings.Default || request.printer.empty()) {
    std::string system = DefaultPrinterText();
    if (!system.empty() || request.settings.Default) request.printer = system;
  }
  if (!request.canSelect) request.selection = 0;
  // The controls edit these local copies, so a cancelled dialog leaves the margins, font size and
  // line distance in the request unchanged.
  long left = request.settings.LeftMargin, top = request.settings.TopMargin;
  long fontSize = request.settings.FontSize, lineDist = request.settings.LineDist;
  TFloatData leftData(&left, 0, 200, 10, 2), topData(&top, 0, 200, 10, 2);
  TSpinData fontData(&fontSize, 5, 20, 1), distData(&lineDist, 0, 10, 1);
  int selection = request.selection, direct = request.settings.Direct == 1, formFeed = request.settings.FormFeed != 0;
  // The entry with id 0 ends the map. The data objects point at the locals above, which must
  // outlive the dialog.
  TControlMap map[] = {{IdLeft, &leftData, 5, &TFloatEdit::New, nullptr},
                       {IdTop, &topData, 5, &TFloatEdit::New, nullptr},
                       {IdFontSize, &fontData, 3, &TSpinEdit::New, nullptr},
                       {IdLineDist, &distData, 3, &TSpinEdit::New, nullptr},
                       {IdTextGroup, &selection, 2, &TRBGroup::New, nullptr},
                       {IdMethodGroup, &direct, 2, &TRBGroup::New, nullptr},
                       {IdFormFeed, &formFeed, 1, &TButton::New, nullptr},
                       {0, nullptr, 0, nullptr, nullptr}};
  // The spin buttons' class, should no other dialog have registered it.
  TSpinBut::Register();
  TPrintSetDlg dialog(parent, map, request);
  int answer = dialog.Run(3843);
  // Leaves before the values are copied back. A printer picked in the set-up is already in the
  // request by then.
  if (answer != IDOK && answer != TPrintRequest::PrintButton) return IDCANCEL;
  request.selection = request.canSelect && selection;
  request.settings.Direct = direct ? 1 : 0;
  request.settings.FormFeed = formFeed;
  // The layout entered is the one printed with, whether or not the window
  // has a channel.
  request.settings.LeftMargin = left, request.settings.TopMargin = top;
  request.settings.FontSize = fontSize, request.settings.LineDist = lineDist;
  // Checked with the direct method gives 2, checked with the print manager 1, unchecked 0. Without
  // a channel echo keeps its incoming value.
  if (request.channel) request.echo = dialog.logChecked ? (direct ? 2 : 1) : 0;
  return answer;
}
