// The Create New Channel wizard: three steps (name, target type, protocol
// with its settings), a memory of what suits which choice, the channel
// file it writes, and the export NCCreateChannel that runs it.
#include "wizard.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "ncint.h"
#include "nclink.h"
#include "pxapp.h"
#include "pxedit.h"
#include "textutil.h"
#include "wizardres.h"

namespace {

const char kWizardTitle[] = "Create New Channel";
const char kNewChannel[] = "New Channel";
const char kSsh[] = "TCP/IP (SSH)";
const char kTelnet[] = "TCP/IP (telnet)";
const char kModem[] = "Modem (telephony)";
const char kSerial[] = "RS 232 (serial port)";
const char kMph[] = "Sivro NEW MPH";
const char kSarnex40[] = "Sarnex 40 (Corvid)";
const int kEditLimit = 512;
const int kListTextLimit = 255;

// The protocol first proposed for each known target type.
const char* const kTargetProtocols[][2] = {
    {"Ravix 3 (Corvid)", kTelnet}, {"Ravix 11 (Corvid)", kTelnet}, {"Ravix 20 (Corvid)", kTelnet},
    {"Sarnex 30 (Corvid)", kTelnet}, {kSarnex40, kSsh}, {"OSS (Corvid)", kTelnet},
    {"OSS (Pontus)", kTelnet}, {"Hexo (NCLI)", kTelnet}, {"Generic NE", kTelnet},
};

// Host, port and device first shown for each known protocol.
const char* const kProtocolSettings[][4] = {
    {kSsh, "", "22", "AT-0"}, {kTelnet, "", "5000", "AT-0"}, {kMph, "", "5000", "AT-0"},
    {kModem, "", "", "AT-0"}, {kSerial, "", "", "AT-0"},
};

// Any failure to read the attributes counts as a free name, and a folder of that name counts as
// taken.
bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Division that rounds down also for a window larger than the area.
int Half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// A channel name as a file name: characters that would name another folder
// or no file at all become blanks, so the file stays in the channel folder.
std::string FilePart(const char* name) {
  // The result keeps the length of the name: "a/b:c" becomes "a b c".
  std::string part(name);
  // The cast keeps accented letters: where char is signed they are negative and would otherwise
  // pass the test for control characters.
  for (char& c : part)
    if ((unsigned char)c < 32 || strchr("\\/:*?\"<>|", c)) c = ' ';
  return part;
}

// "<folder>\<file>" when it fits a path buffer.
bool JoinPath(const char* folder, const std::string& file, char* path) {
  // A drive root such as "C:\" already ends in the separator and must not get a second one.
  size_t length = strlen(folder);
  const char* separator = length && folder[length - 1] == '\\' ? "" : "\\";
  // snprintf returns the length the whole text would need, so a result of MAX_PATH or more means
  // the path was cut. The buffer then holds the cut text, and callers must not use it after a
  // false result.
  int written = snprintf(path, MAX_PATH, "%s%s%s", folder, separator, file.c_str());
  return written > 0 && written < MAX_PATH;
}

// A null node and a missing attribute both read as empty text, so callers need not test for
// either.
std::string NodeText(TKeyValTree* node, const char* attribute) {
  TKeyValTree* value = node ? node->Query(attribute) : 0;
  return value ? value->Value().Text() : std::string();
}

// As NodeText, with 0 for a null node or a missing attribute.
int NodeNumber(TKeyValTree* node, const char* attribute) {
  TKeyValTree* value = node ? node->Query(attribute) : 0;
  return value ? value->Value().Number() : 0;
}

void SetSelection(TChannel* channel, const GUID* guid, const std::string& file, LONG number) {
  NCDRIVERSEL record;
  // The record is handed on as raw bytes with its full size, so the rest of DriverFile and any
  // padding must not carry stack contents.
  memset(&record, 0, sizeof record);
  CopyStringN(record.DriverFile, file.c_str(), sizeof record.DriverFile);
  record.Number = number;
  channel->SetProp(guid, 0, &record, sizeof record);
}

}  // namespace

// ------------------------------------------------------------ serial ports

int ListSerialPorts(TKeyValTree* portsNode) {
  // The system lists its serial ports as values under this key, with the port name, such as COM1,
  // in the data. When the key cannot be opened the result is 0 and the node stays empty.
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  std::vector<std::string> names;
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char valueName[259];
    BYTE data[261];
    // RegEnumValueA overwrites both sizes, so they are set afresh on each pass. The data size is
    // given one byte short to leave room for the terminator added below.
    DWORD nameSize = sizeof valueName, dataSize = sizeof data - 1, type = 0;
    // Any error ends the listing, the regular end of the values included.
    if (RegEnumValueA(key, index, valueName, &nameSize, 0, &type, data, &dataSize) != ERROR_SUCCESS) break;
    ++count;
    // Registry text need not be stored with a terminating zero, so one is added before the data is
    // read as a string.
    data[dataSize < sizeof data ? dataSize : sizeof data - 1] = 0;
    names.push_back((const char*)data);
  }
  RegCloseKey(key);
  // Byte order; each added child goes first, so the node lists them backwards.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  if (portsNode)
    for (const std::string& each : names) {
      // With COM1, COM2 and COM10 the byte order is COM1, COM10, COM2, and the node ends up
      // listing COM2, COM10, COM1. A child the node does not accept still belongs to this loop and
      // is deleted here.
      TKeyValTree* child = new (std::nothrow) TKeyValTree(each, TValue());
      if (child && !portsNode->AddChild(child)) delete child;
    }
  // The count is that of the registry values read, whether or not a node was given or took them
  // all.
  return count;
}

// ------------------------------------------------------------ the dialog

TCreationWizardDlg::TCreationWizardDlg(const char* captionPrefix, TWin* parent, TKeyValTree* targetsNode,
                                       TKeyValTree* protocolsNode, TKeyValTree* portsNode, const char* proposedName,
                                       HWND ownerWindow)
    : TModalDlg(g_ncModule, MAKEINTRESOURCEA(IDD_NC_WIZARD), parent, controlMap),
      advanced(0),
      targets(targetsNode),
      protocols(protocolsNode),
      ports(portsNode),
      owner(ownerWindow) {
  name[0] = host[0] = port[0] = device[0] = caption[0] = 0;
  titles[0] = titles[1] = titles[2] = 0;
  // The base class was given the address of controlMap before it had any content. The bindings
  // point into this object's own buffers and links, so the object must stay where it is while the
  // dialog uses them; the zero entry ends the list.
  TControlMap map[] = {
      {IDC_NC_WIZ_NAME, name, kEditLimit, TEdit::New, 0},
      {IDC_NC_WIZ_HOST, host, kEditLimit, TEdit::New, 0},
      {IDC_NC_WIZ_PORT, port, kEditLimit, TEdit::New, 0},
      {IDC_NC_WIZ_TARGET, &targets, kListTextLimit, TComboBox::New, 0},
      {IDC_NC_WIZ_PROTOCOL, &protocols, kListTextLimit, TComboBox::New, 0},
      {IDC_NC_WIZ_DEVICE, device, kEditLimit, TEdit::New, 0},
      {IDC_NC_WIZ_SERIAL, &ports, kListTextLimit, TComboBox::New, 0},
      {0, 0, 0, 0, 0},
  };
  static_assert(sizeof map == sizeof controlMap, "seven bindings and the end");
  memcpy(controlMap, map, sizeof map);

  // The keys are the shown list text plus a suffix: "Sarnex 40 (Corvid).Protocol" gives "TCP/IP
  // (SSH)", and "TCP/IP (SSH).Port" gives "22". The texts must match the list entries exactly, or
  // the seeded values are not found.
  for (const auto& entry : kTargetProtocols) memory[std::string(entry[0]) + ".Protocol"] = entry[1];
  for (const auto& entry : kProtocolSettings) {
    memory[std::string(entry[0]) + ".Host"] = entry[1];
    memory[std::string(entry[0]) + ".Port"] = entry[2];
    memory[std::string(entry[0]) + ".Device"] = entry[3];
  }
  CopyStringN(name, proposedName ? proposedName : "", TextSize);

  // The title points into the caption member, so it lives as long as the dialog object. The fixed
  // part takes 18 characters for the wizard's title, 3 for the dash with its blanks and 1 for the
  // terminator, which the 23 covers. A longer prefix is not cut; the title is then left as the
  // base class set it.
  if (!captionPrefix) {
    CopyStringN(caption, kWizardTitle, TextSize);
    title = caption;
  } else if (strlen(captionPrefix) + 23 < TextSize) {
    snprintf(caption, TextSize, "%s - %s", captionPrefix, kWizardTitle);
    title = caption;
  }
}

TCreationWizardDlg::~TCreationWizardDlg() {}

// The owner has to be entered before the base class creates the window, as the creation data is
// read there.
int TCreationWizardDlg::Create() {
  // A caller's window without a window object still owns the wizard.
  if (owner) wca.parent = owner;
  return TModalDlg::Create();
}

// The dialog is asked for its owner rather than the caller's handle being used, because Windows
// replaces a child window given as owner by its top-level window.
HWND TCreationWizardDlg::ParentWindow() const { return hWnd ? ::GetWindow(hWnd, GW_OWNER) : 0; }

void TCreationWizardDlg::CenterOverParent() {
  RECT work;
  // Without a work area the whole primary screen is used.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
    work.left = work.top = 0;
    work.right = GetSystemMetrics(SM_CXSCREEN);
    work.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  RECT own;
  GetWindowRect(hWnd, &own);
  int width = own.right - own.left, height = own.bottom - own.top;
  HWND parentWnd = ParentWindow();
  int x, y;
  // A minimized owner has no useful position on the screen, so the dialog is centred in the work
  // area instead.
  if (!parentWnd || ::IsIconic(parentWnd)) {
    // For a work area 800 wide and a dialog 1001 wide the difference is -201, which Half turns
    // into -101, where plain division would give -100.
    x = work.left + Half(work.right - work.left - width);
    y = work.top + Half(work.bottom - work.top - height);
  } else {
    RECT outer;
    GetWindowRect(parentWnd, &outer);
    // An owner from 100 to 500 and a dialog 300 wide give 100 + 50 = 150. The result can leave the
    // work area when the owner lies near its edge, hence the limits below.
    x = outer.left + Half(outer.right - outer.left - width);
    y = outer.top + Half(outer.bottom - outer.top - height);
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    // Last, so that a window larger than the area keeps its bottom right in it.
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
  }
  SetWindowPos(hWnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TCreationWizardDlg::ItemText(int id, int limit) {
  HWND item = GetDlgItem(hWnd, id);
  std::vector<char> text;
  char cls[16] = "";
  ::GetClassNameA(item, cls, sizeof cls);
  // A combo box is read through its list selection, not its window text: while CBN_SELCHANGE is
  // handled the window text can still be that of the former choice.
  if (!lstrcmpiA(cls, "ComboBox")) {
    int index = (int)SendMessageA(item, CB_GETCURSEL, 0, 0);
    // No selection gives an empty text, the same as an empty edit field.
    if (index < 0) return std::string();
    LRESULT length = SendMessageA(item, CB_GETLBTEXTLEN, index, 0);
    if (length < 0) return std::string();
    // The buffer is filled with zeros and has one byte to spare, so it reads as an empty string
    // even if the call that fills it fails.
    text.assign((size_t)length + 1, 0);
    SendMessageA(item, CB_GETLBTEXT, index, (LPARAM)text.data());
  } else {
    int length = GetWindowTextLengthA(item);
    text.assign((size_t)length + 1, 0);
    GetWindowTextA(item, text.data(), length + 1);
  }
  std::string result(text.data());
  if ((int)result.size() > limit) result.resize(limit);
  return result;
}

// CB_SELECTSTRING takes the first entry that begins with the text, ignoring case, and leaves the
// selection alone when none does. A selection made by message sends no CBN_SELCHANGE, so the
// caller has to update the dependent fields itself.
void TCreationWizardDlg::SelectProtocol(const std::string& text) {
  SendDlgItemMessageA(hWnd, IDC_NC_WIZ_PROTOCOL, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)text.c_str());
  // The data link shows its own index when the dialog's data is shown again.
  protocols.SetIndex((int)SendDlgItemMessageA(hWnd, IDC_NC_WIZ_PROTOCOL, CB_GETCURSEL, 0, 0));
}

void TCreationWizardDlg::ShowSettings(const std::string& protocolText) {
  // The buffers too: the dialog shows them once more after InitDlg.
  CopyStringN(host, memory[protocolText + ".Host"].c_str(), TextSize);
  // Each value is cut to its buffer, and the controls are then set from the buffers, so both hold
  // the same text.
  CopyStringN(port, memory[protocolText + ".Port"].c_str(), TextSize);
  CopyStringN(device, memory[protocolText + ".Device"].c_str(), TextSize);
  ::SetDlgItemTextA(hWnd, IDC_NC_WIZ_HOST, host);
  ::SetDlgItemTextA(hWnd, IDC_NC_WIZ_PORT, port);
  ::SetDlgItemTextA(hWnd, IDC_NC_WIZ_DEVICE, device);
}

// The host field doubles as the telephone number for a modem and gives way to the port list for a
// serial line. Any protocol not named here gets the host and port fields. Hidden fields keep their
// text, and ProtocolChanged still stores it.
void TCreationWizardDlg::ShowControlsFor(const std::string& protocolText) {
  bool modem = protocolText == kModem;
  bool serial = protocolText == kSerial;
  bool mph = protocolText == kMph;
  ::SetDlgItemTextA(hWnd, IDC_NC_WIZ_HOSTLABEL, modem ? "Tel. number:" : serial ? "COM port:" : "Host name:");
  auto show = [this](int id, bool visible) { ShowWindow(GetDlgItem(hWnd, id), visible ? SW_SHOW : SW_HIDE); };
  show(IDC_NC_WIZ_HOST, !serial);
  show(IDC_NC_WIZ_SERIAL, serial);
  show(IDC_NC_WIZ_PORTLABEL, !modem && !serial);
  show(IDC_NC_WIZ_PORT, !modem && !serial);
  show(IDC_NC_WIZ_DEVICELABEL, mph);
  show(IDC_NC_WIZ_DEVICE, mph);
}

// The base class goes first, since the selection made here needs the protocol list to be filled
// already.
int TCreationWizardDlg::InitDlg(int focusId) {
  int wanted = TModalDlg::InitDlg(focusId);
  CenterOverParent();
  // These three belong to the serial and MPH protocols. The wizard opens with SSH, so hiding them
  // here replaces a call of ShowControlsFor.
  ShowWindow(GetDlgItem(hWnd, IDC_NC_WIZ_SERIAL), SW_HIDE);
  ShowWindow(GetDlgItem(hWnd, IDC_NC_WIZ_DEVICELABEL), SW_HIDE);
  ShowWindow(GetDlgItem(hWnd, IDC_NC_WIZ_DEVICE), SW_HIDE);
  // The change handlers store the shown values under these two names, so both need a value before
  // the first change. The protocol must agree with the one in kTargetProtocols for this target;
  // otherwise the first ProtocolChanged would file the shown settings under the wrong protocol.
  currentTarget = kSarnex40;
  currentProtocol = kSsh;
  const std::string proposed = memory[currentTarget + ".Protocol"];
  SelectProtocol(proposed);
  ShowSettings(proposed);

  static const int steps[3][3] = {{IDC_NC_WIZ_STEP1, IDS_NC_WIZ_STEP1, IDS_NC_WIZ_STEP1_HINT},
                                  {IDC_NC_WIZ_STEP2, IDS_NC_WIZ_STEP2, IDS_NC_WIZ_STEP2_HINT},
                                  {IDC_NC_WIZ_STEP3, IDS_NC_WIZ_STEP3, IDS_NC_WIZ_STEP3_HINT}};
  for (int i = 0; i < 3; ++i) {
    // This local title hides the dialog's own title member inside the loop. A step whose control
    // cannot be created leaves its entry in titles null, and the other steps are still set up.
    TTitleCtrl* title = new TTitleCtrl(this, steps[i][0]);
    if (!title) continue;
    if (!title->Create()) {
      delete title;
      continue;
    }
    titles[i] = title;
    LoadStringA(g_ncModule, steps[i][1], title->Name(), TTitleCtrl::TextSize);
    char hint[TTitleCtrl::TextSize] = "";
    LoadStringA(g_ncModule, steps[i][2], hint, sizeof hint);
    // The title takes its hint from its window's text.
    SetWindowTextA(title->Handle(), hint);
    title->SetHint(title->Handle());
    InvalidateRect(title->Handle(), 0, TRUE);
  }
  return wanted;
}

// The target list already shows the new choice while the protocol list still shows that of the
// former target. The protocol is therefore stored under currentTarget before that name moves on.
// Going from Sarnex 40 to Ravix 3 stores "TCP/IP (SSH)" for the former and selects "TCP/IP
// (telnet)" for the latter; going back brings SSH up again.
void TCreationWizardDlg::TargetChanged() {
  std::string newTarget = ItemText(IDC_NC_WIZ_TARGET, kListTextLimit);
  std::string shownProtocol = ItemText(IDC_NC_WIZ_PROTOCOL, kListTextLimit);
  memory[currentTarget + ".Protocol"] = shownProtocol;
  currentTarget = newTarget;
  SelectProtocol(memory[newTarget + ".Protocol"]);
  // These exchanges listen on the standard telnet port.
  if (!lstrcmpiA(newTarget.c_str(), "Ravix 20 (Corvid)") || !lstrcmpiA(newTarget.c_str(), "Sarnex 30 (Corvid)"))
    memory[std::string(kTelnet) + ".Port"] = "23";
  // The selection made by SelectProtocol sends no notification, so the settings are exchanged by
  // this direct call.
  ProtocolChanged();
}

// On entry the list shows the new protocol, but the fields still hold the values of
// currentProtocol. They must be stored under the former name before ShowSettings overwrites them,
// or the user's input is lost.
void TCreationWizardDlg::ProtocolChanged() {
  std::string newProtocol = ItemText(IDC_NC_WIZ_PROTOCOL, kListTextLimit);
  memory[currentProtocol + ".Host"] = ItemText(IDC_NC_WIZ_HOST, TextSize - 1);
  std::string shownPort = ItemText(IDC_NC_WIZ_PORT, TextSize - 1);
  // An emptied port does not return to its first value: telnet starts with 5000 but comes back as
  // 23. The same 23 is stored for the modem and the serial line, whose port field is hidden and
  // starts empty.
  if (shownPort.empty()) shownPort = currentProtocol == kSsh ? "22" : "23";
  memory[currentProtocol + ".Port"] = shownPort;
  memory[currentProtocol + ".Device"] = ItemText(IDC_NC_WIZ_DEVICE, TextSize - 1);
  currentProtocol = newProtocol;
  ShowSettings(newProtocol);
  ShowControlsFor(newProtocol);
}

int TCreationWizardDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_NC_WIZ_ADVANCED && notifyCode == BN_CLICKED) {
    // GetData moves the controls' contents into the buffers while the window still exists.
    // RunCreationWizard accepts this button's id as a result just like IDOK, and learns from the
    // flag that the property sheet is to follow.
    advanced = 1;
    GetData();
    EndDlg(IDC_NC_WIZ_ADVANCED);
    return 1;
  }
  if (id == IDC_NC_WIZ_TARGET && notifyCode == CBN_SELCHANGE) {
    TargetChanged();
    return 1;
  }
  if (id == IDC_NC_WIZ_PROTOCOL && notifyCode == CBN_SELCHANGE) {
    ProtocolChanged();
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

// ------------------------------------------------------------ the creation

int RunCreationWizard(TWin* parent, const char* captionPrefix, TChannel* channel, HWND owner) {
  if (!channel || !channel->Usable()) return 0;
  TKeyValTree* protocolsNode = (TKeyValTree*)NCGetInfoHandleFromQuery("protocols", 0);
  TKeyValTree* targetsNode = (TKeyValTree*)NCGetInfoHandleFromQuery("targets", 0);
  // The wizard and the serial port chosen later both refer to this tree, so it has to outlive
  // them. It is declared before the wizard and thus destroyed after it.
  TKeyValTree portsNode("ports", TValue());
  ListSerialPorts(&portsNode);

  char directory[MAX_PATH];
  if (!NCChannelDirectory(directory, sizeof directory)) {
    NCTrace("RunCreationWizard: no channel directory");
    NCSetModuleError(NCERR_NO_CHANNEL_DIR);
    return 0;
  }
  char proposed[64];
  char defaultPath[MAX_PATH] = "";
  CopyStringN(proposed, kNewChannel, sizeof proposed);
  // The names tried are "New Channel", "New Channel 1", "New Channel 2" and so on until one has no
  // file. The loop leaves the matching path in defaultPath.
  for (int number = 1;; ++number) {
    if (!JoinPath(directory, std::string(proposed) + ".chn", defaultPath)) {
      NCSetModuleError(NCERR_NO_CHANNEL_DIR);
      return 0;
    }
    if (!Exists(defaultPath)) break;
    snprintf(proposed, sizeof proposed, "%s %d", kNewChannel, number);
  }

  std::unique_ptr<TCreationWizardDlg> wizard(new TCreationWizardDlg(
      captionPrefix, parent, targetsNode, protocolsNode, &portsNode, proposed, parent ? 0 : owner));
  if (!wizard) {
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
  // Run returns after the window has closed; the choices are read from the wizard object, which
  // must therefore stay alive until the last of them is taken.
  int result = wizard->Run(IDD_NC_WIZARD);
  // Cancel, closing the window, or a dialog that never came up.
  if (result != IDOK && result != IDC_NC_WIZ_ADVANCED) return 0;

  TKeyValTree* protocol = wizard->Protocols().Current();
  TKeyValTree* target = wizard->Targets().Current();
  // Both choices are required. Like a cancelled wizard this sets no error, so NCCreateChannel
  // returns null with NCERR_SUCCESS.
  if (!protocol || !target) return 0;
  // This may be null, as on a machine without serial ports, and then gives an empty port name
  // below.
  TKeyValTree* serialPort = wizard->SerialPorts().Current();

  SYSTEMTIME now;
  GetLocalTime(&now);
  // The defaults are read before any property is set, so that the wizard's values replace them and
  // not the other way round.
  channel->ReadDefaults();

  char channelName[TCreationWizardDlg::TextSize];
  CopyStringN(channelName, wizard->ChannelName(), sizeof channelName);
  char path[MAX_PATH];
  // This path stands when the user emptied the name field.
  CopyStringN(path, defaultPath, sizeof path);
  if (channelName[0]) {
    std::string base = FilePart(channelName);
    bool fits = JoinPath(directory, base + ".chn", path);
    // If "Lab.chn" exists, "Lab (1).chn" and "Lab (2).chn" are tried in turn. The path may be
    // tested only while fits holds, since a failed JoinPath leaves a cut one.
    for (int number = 1; fits && Exists(path); ++number) {
      char numbered[32];
      snprintf(numbered, sizeof numbered, " (%d).chn", number);
      fits = JoinPath(directory, base + numbered, path);
    }
    if (!fits) {
      // No file could hold the channel: nothing is created.
      NCTrace("RunCreationWizard: channel name too long for a file name");
      channel->SetError(NCERR_WRITE_FILE);
      NCSetModuleError(NCERR_WRITE_FILE);
      return 0;
    }
    // The channel takes its name back from the file, so the two agree: "A/B" becomes "A B", with "
    // (1)" added when that was needed. Cutting at the last dot removes just the extension, so
    // "v1.2" survives whole.
    const char* file = strrchr(path, '\\');
    CopyStringN(channelName, file ? file + 1 : path, sizeof channelName);
    if (char* dot = strrchr(channelName, '.')) *dot = 0;
  }

  channel->SetText(&GUID_NC_NAME, 0, channelName);
  channel->SetFileName(path);
  // One time serves for both properties, so a new channel has equal creation and modification
  // times.
  channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
  channel->SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path);
  channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path);
  channel->SetProp(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, 0, 0);
  channel->SetProp(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, 0, 0);
  char user[100];
  DWORD userSize = sizeof user;
  // When the user name cannot be had, the owner stays as ReadDefaults left it.
  if (GetUserNameA(user, &userSize)) channel->SetText(&GUID_NC_OWNER, 0, user);

  char hostText[TCreationWizardDlg::TextSize], portText[TCreationWizardDlg::TextSize],
      deviceText[TCreationWizardDlg::TextSize];
  // TrimBoth works in place, so it is given copies and the wizard's own texts stay as entered.
  CopyStringN(hostText, wizard->Host(), sizeof hostText);
  CopyStringN(portText, wizard->Port(), sizeof portText);
  CopyStringN(deviceText, wizard->Device(), sizeof deviceText);
  TrimBoth(hostText);
  TrimBoth(portText);
  TrimBoth(deviceText);

  SetSelection(channel, &GUID_NC_TARGET_TYPE, NodeText(target, "filename"), NodeNumber(target, "number"));
  SetSelection(channel, &GUID_NC_PROTOCOL, NodeText(protocol, "filename"), 0);

  // Every key whatever the protocol: each driver reads its own; the modem's
  // number travels in the host field.
  std::string serialName = serialPort ? serialPort->Name() : std::string();
  // Host "ne1" and port "22" start the data with ssh.port="22",ssh.host="ne1",telnet.port="22"
  // whichever protocol was chosen. The table holds bare pointers, so the buffers and serialName
  // must live until the text is built.
  const std::pair<const char*, const char*> settings[] = {
      {"ssh.port", portText},     {"ssh.host", hostText},       {"telnet.port", portText},
      {"telnet.host", hostText},  {"host", hostText},           {"port", portText},
      {"iodevice", deviceText},   {"modem.number", hostText},   {"serilineserial.port", serialName.c_str()},
  };
  std::string data;
  for (const auto& setting : settings) {
    if (!data.empty()) data += ',';
    data += std::string(setting.first) + "=\"" + setting.second + "\"";
  }
  channel->SetText(&GUID_NC_PROTOCOL_DATA, 0, data.c_str());

  if (!channel->WriteFile()) {
    // Creation that left no file would hand out a channel that cannot be opened again.
    NCTrace("RunCreationWizard: channel file %s not written", path);
    channel->SetError(NCERR_WRITE_FILE);
    NCSetModuleError(NCERR_WRITE_FILE);
    return 0;
  }

  if (wizard->AdvancedRequested()) {
    // The flag has been read by now, and nothing below uses the wizard, so it is released before
    // the sheet opens. Any result of the sheet other than 1 counts as failure and makes
    // NCCreateChannel delete the channel object.
    HWND sheetParent = parent ? parent->Handle() : owner;
    wizard.reset();
    return NCShowChannelSheet(channel, sheetParent, 0, "Channel Properties") == 1 ? 1 : 0;
  }
  return 1;
}

// ------------------------------------------------------------------ export

NCAPI NCHANNEL WINAPI NCCreateChannel(HWND parent, unsigned flags, const char* text) {
  // Clearing the error first lets a caller that gets null tell a cancelled wizard from a failure.
  NCSetModuleError(NCERR_SUCCESS);
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  int created;
  {
    // A caller not built on the class library gets its window linked for
    // the run, with the module's help file.
    TNCParent host(parent, true);
    // Both forms of the parent are passed: the window object is preferred, and the bare handle
    // serves when there is none. The inner block ends the link as soon as the wizard is done.
    created = RunCreationWizard(host.Win(), text, channel, parent);
  }
  if (!created) {
    // The error is kept across the delete, since destroying the channel could change it before the
    // caller asks for it.
    DWORD error = NCModuleError();
    delete channel;
    NCSetModuleError(error);
    return 0;
  }
  channel->selected = 1;
  channel->SetError(NCERR_SUCCESS);
  // A channel whose ID cannot be registered is still returned; the failure is just traced.
  if (!channel->RegisterID()) NCTrace("NCCreateChannel: channel %s not reserved", channel->FileName());
  // The event comes last, so that its receivers see the channel selected, without error and with
  // its registration already tried.
  NCNotify(NCEVENT_SELECTED, channel);
  return channel;
}
