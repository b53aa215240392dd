// The target pages of the channel property sheet.
#include "targetpages.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "appguids.h"
#include "chanpageshost.h"
#include "chanrec.h"
#include "iowin.h"
#include "msgdlg.h"
#include "sessopts.h"
#include "textutil.h"

// Builds the target pages of the channel sheet: a main page that picks a target type, edits its
// prompts and keys and stores them, and two prompt list pages that work on the same loaded target.
// The main page holds one library object per type found on disk and hands the chosen one to the
// list pages, which compare the type box's position with the one they last showed to notice a
// change. Choosing a type writes the channel's usage record at once, and a cancel puts the opening
// type back; the other edits wait for Apply. Prompts appear in the list boxes in a printable
// notation and are decoded into double-NUL terminated lists when stored.
const GUID GUID_QV_EXCHANGE_HEADER = {0x18C55817, 0x3B41, 0x40EE, {0xB8, 0xCD, 0x03, 0x60, 0xB9, 0xD8, 0x05, 0xF7}};

namespace {

const char kNone[] = "None";

// The part after the last separator.
const char* FilePart(const char* path) {
  // A path without a separator is returned whole, and one that ends in a separator gives an empty
  // string. For "c:\x\a.trg" the result points at "a.trg" inside the caller's buffer, so it lives
  // only as long as that buffer.
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

// Every file of the naming module's directory matching the pattern.
std::vector<std::string> FilesLike(const char* pattern) {
  std::vector<std::string> names;
  // The pattern is appended directly, so the directory text has to end with its separator.
  std::string mask = NamingModuleDirectory() + pattern;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(mask.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// A prompt in the control-character notation.
std::string Printable(const char* text) {
  std::vector<char> shown(QV_PROMPT_TEXT_MAX + 8);
  MakePrintable(shown.data(), text, QV_PROMPT_TEXT_MAX);
  return shown.data();
}

std::string Decoded(const std::string& shown) {
  // The buffer has room for as many bytes as the notation has characters, which relies on decoding
  // never making a text longer. The result is read back as a C string and so ends at the first
  // NUL.
  std::vector<char> bytes(shown.size() + 1);
  DecodeCharCodes(bytes.data(), shown.c_str());
  return bytes.data();
}

std::string ItemText(HWND list, int item) {
  // LB_GETTEXTLEN leaves out the terminator and gives LB_ERR, which is negative, for a bad index;
  // that case and an empty item both return "". The length may be larger than the text really is,
  // so the string is cut at its NUL afterwards.
  int length = (int)SendMessageA(list, LB_GETTEXTLEN, item, 0);
  if (length <= 0) return "";
  std::string text(length + 1, '\0');
  SendMessageA(list, LB_GETTEXT, item, (LPARAM)&text[0]);
  text.resize(strlen(text.c_str()));
  return text;
}

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string text(length + 1, '\0');
  GetWindowTextA(window, &text[0], length + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

// Adds the texts of a double-NUL terminated list.
void AddTexts(HWND list, const char* texts, LPARAM data) {
  // The step of strlen + 1 lands on the next text, and an empty text ends the walk: "a\0b\0\0"
  // adds two items. A null list adds nothing. The data value records which of the target's lists
  // an item came from, so that ListOf can separate them again.
  for (const char* p = texts; p && *p; p += strlen(p) + 1) {
    int at = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)Printable(p).c_str());
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, at, data);
  }
}

// Removes the selected item and selects the same position or the last one.
void DeleteSelected(HWND list) {
  int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  SendMessageA(list, LB_DELETESTRING, at, 0);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  // With three items and the last one deleted, at is 2 and count is 2, so item 1 becomes selected.
  // LB_SETCURSEL sends no LBN_SELCHANGE, so callers have to refresh dependent controls themselves.
  if (count > 0) SendMessageA(list, LB_SETCURSEL, at < count ? at : count - 1, 0);
}

// The list box's items of one kind, decoded and double-NUL terminated.
std::string ListOf(HWND list, LPARAM data, bool anyData) {
  std::string out;
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    if (!anyData && SendMessageA(list, LB_GETITEMDATA, i, 0) != data) continue;
    std::string text = Decoded(ItemText(list, i));
    // An empty text would read as the end of the list and hide everything after it, so it is left
    // out.
    if (text.empty()) continue;
    out += text;
    out += '\0';
  }
  // Closes the list: items "a" and "b" give "a\0b\0\0". With no items the string holds one NUL,
  // and c_str() supplies the second.
  out += '\0';
  return out;
}

}  // namespace

// ------------------------------------------------------------- Target

TTargetDlg::TTargetDlg(NCHANNEL channel, HWND sheet) : TChannelPage(channel, QV_HELP_TARGET) { (void)sheet; }

TTargetDlg::~TTargetDlg() {
  // The target has to be released before the loop, because selected points at a library owned by
  // one of the nodes deleted there.
  if (selected) selected->ReleaseTarget(applied);
  while (entries) {
    TEntryNode* next = entries->next;
    delete entries->lib;
    delete entries;
    entries = next;
  }
}

// Uses the remembered selection, not the combo's current one, so it must be kept in step with the
// combo. Returns null when nothing is selected or the combo has no such item.
TTargetDlg::TEntryNode* TTargetDlg::SelectedNode() const {
  if (selection < 0) return nullptr;
  LRESULT data = SendDlgItemMessageA(window, IDC_TRG_TYPE, CB_GETITEMDATA, selection, 0);
  return data == CB_ERR ? nullptr : (TEntryNode*)data;
}

// The order matters: FillDriverList sets selection, which SelectEntry then reads to load the type.
// The argument 1 makes SelectEntry remember that type as the one to return to on cancel.
void TTargetDlg::Init() {
  SendDlgItemMessageA(window, IDC_TRG_PROMPT_TEXT, EM_LIMITTEXT, QV_PROMPT_TEXT_MAX, 0);
  const int spins[4] = {IDC_TRG_SEND_SPIN, IDC_TRG_CONNECT_SPIN, IDC_TRG_RELEASE_SPIN, IDC_TRG_BREAK_SPIN};
  for (int spin : spins) SendDlgItemMessageA(window, spin, UDM_SETRANGE32, 0, 255);
  FillDriverList();
  SelectEntry(1);
  FillTranslations();
}

void TTargetDlg::FillDriverList() {
  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  // No index in the loop below equals -1, so a channel whose type cannot be read matches no entry
  // and the combo starts without a selection.
  record.Number = -1;
  if (!Nc.GetChannelProp || !Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record))
    record.Number = -1;
  record.DriverFile[sizeof record.DriverFile - 1] = 0;
  HWND combo = GetDlgItem(window, IDC_TRG_TYPE);
  std::string directory = NamingModuleDirectory();
  selection = -1;
  for (const std::string& file : FilesLike("*.trg")) {
    // One file can offer several target types. They are probed by index from 0 upwards until the
    // library reports an invalid one, which is the loop's only way out.
    for (int index = 0;; ++index) {
      TTargetLib* lib = new TTargetLib((directory + file).c_str(), index, 0);
      if (!lib->IsValid()) {
        delete lib;
        break;
      }
      TEntryNode* node = new TEntryNode;
      node->lib = lib;
      lstrcpynA(node->file, file.c_str(), sizeof node->file);
      // The node is linked before it goes into the combo, so the destructor frees it even when
      // CB_ADDSTRING fails and the loop moves on.
      node->next = entries;
      entries = node;
      const char* name = lib->info.name ? lib->info.name : file.c_str();
      int at = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
      if (at < 0) continue;
      SendMessageA(combo, CB_SETITEMDATA, at, (LPARAM)node);
      // A sorted combo may insert the new name above the match already found and push it down. If
      // selection is 2 and the new item lands at 1, the match is now at 3.
      if (selection >= 0 && at <= selection) ++selection;
      if (index == record.Number && !lstrcmpiA(FilePart(record.DriverFile), file.c_str())) selection = at;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, selection, 0);
}

void TTargetDlg::FillTranslations() {
  HWND combo = GetDlgItem(window, IDC_TRG_TRANSLATION);
  for (const std::string& file : FilesLike("*.xlt")) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)file.c_str());
  // CB_INSERTSTRING ignores the sort order, so adding "None" after the files fixes it at position
  // 0, the position the final selection falls back to.
  SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)kNone);
  char name[MAX_PATH + 8] = "";
  GetTranslationFileName(channel, name);
  if (!name[0]) lstrcpyA(name, kNone);
  // Kept as the reference that Apply compares the combo's text with to see whether the translation
  // was changed.
  lstrcpynA(translation, name, sizeof translation);
  int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)FilePart(name));
  SendMessageA(combo, CB_SETCURSEL, at >= 0 ? at : 0, 0);
}

void TTargetDlg::WriteUsage(DWORD type, DWORD caps) {
  if (!Nc.SetChannelProp) return;
  // Starts from the existing usage record so that fields other than the size, type and
  // capabilities are written back as they were read.
  ChannelUsageRecord usage = Usage();
  usage.size = sizeof usage;
  usage.targetType = type;
  usage.targetCapabilities = caps;
  Nc.SetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
}

// Releases the old target before taking the new one and loads the page from it. selected stays set
// even when InitTarget fails, so that the icon and driver information remain available; code that
// talks to the driver therefore tests Handle() as well.
void TTargetDlg::SelectEntry(int opening) {
  if (selected) selected->ReleaseTarget(applied);
  selected = nullptr;
  TEntryNode* node = SelectedNode();
  if (node) selected = node->lib;
  SendDlgItemMessageA(window, IDC_TRG_ICON, STM_SETICON, (WPARAM)(selected ? selected->info.icon : nullptr), 0);
  if (selected && selected->InitTarget(channel, ChannelPagesHost().FrameWindow())) {
    FillFromTarget();
    // Only the type loaded when the page opens is remembered. Later choices overwrite the usage
    // record, and Notify uses these values to restore it.
    if (opening) {
      openType = selected->info.type;
      openCaps = selected->info.flags;
      openKnown = 1;
    }
    WriteUsage(selected->info.type, selected->info.flags);
    return;
  }
  ClearPage();
}

void TTargetDlg::ClearPage() {
  initialising = 1;
  // Emptying the list first also removes its selection, so the change of the prompt text below
  // finds no item to overwrite in Command.
  SendDlgItemMessageA(window, IDC_TRG_PROMPTS, LB_RESETCONTENT, 0, 0);
  const int edits[4] = {IDC_TRG_SEND, IDC_TRG_CONNECT, IDC_TRG_RELEASE, IDC_TRG_BREAK};
  for (int id : edits) SetDlgItemTextA(window, id, "");
  SetDlgItemTextA(window, IDC_TRG_PROMPT_TEXT, "");
  Check(IDC_TRG_BREAK_ON, 0);
  list1 = list2 = nullptr;
  UpdateButtons();
  initialising = 0;
}

// Loads the controls from the selected target, whose handle must be valid. It reads promptState
// and headerState to choose between stored and default values, so a caller that wants the defaults
// sets both to 2 beforehand.
void TTargetDlg::FillFromTarget() {
  initialising = 1;
  HTARGET target = selected->Handle();
  int defaults = promptState == 2;
  list1 = selected->entry.getStrings(target, 1, defaults);
  list2 = selected->entry.getStrings(target, 2, defaults);
  const TargetKeyCodes& codes = selected->init.keys;
  // In each word the low byte is the key code, 0x10000 lets the user change it and 0x20000
  // switches it on. A break word of 0x1001B shows 27 with an enabled, unchecked box and a disabled
  // edit field; 0x3001B checks the box and enables the field.
  const DWORD words[4] = {codes.send, codes.connect, codes.release, codes.breakKey};
  const int edits[4] = {IDC_TRG_SEND, IDC_TRG_CONNECT, IDC_TRG_RELEASE, IDC_TRG_BREAK};
  for (int i = 0; i < 4; ++i) {
    keys[i] = words[i] & 0xFF;
    SetDlgItemInt(window, edits[i], keys[i], FALSE);
  }
  for (int i = 0; i < 3; ++i) Enable(edits[i], (words[i] & 0x10000) != 0);
  Check(IDC_TRG_BREAK_ON, (codes.breakKey & 0x20000) != 0);
  Enable(IDC_TRG_BREAK_ON, (codes.breakKey & 0x10000) != 0);
  Enable(IDC_TRG_BREAK, (codes.breakKey & 0x30000) == 0x30000);

  HWND list = GetDlgItem(window, IDC_TRG_PROMPTS);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  AddTexts(list, list1, 0);
  AddTexts(list, list2, 1);

  DWORD gatewayHeader = 0, header = 1;
  if (Nc.GetChannelProp) Nc.GetChannelProp(channel, &GUID_GW_HEADER_APPLIES, 0, &gatewayHeader, sizeof gatewayHeader);
  ShowWindow(GetDlgItem(window, IDC_TRG_HEADER),
             selected->info.type == QV_TARGET_HEADER && gatewayHeader != 1 ? SW_SHOW : SW_HIDE);
  // The property counts only when exactly the four bytes of the DWORD come back. A failed read, or
  // a request for defaults, leaves the box checked.
  if (!Nc.GetChannelProp || Nc.GetChannelProp(channel, &GUID_QV_EXCHANGE_HEADER, 0, &header, sizeof header) != 4 ||
      headerState == 2)
    header = 1;
  Check(IDC_TRG_HEADER, header != 0);
  SetDlgItemTextA(window, IDC_TRG_PROMPT_TEXT, "");
  UpdateButtons();
  initialising = 0;
}

void TTargetDlg::UpdateButtons() {
  HWND list = GetDlgItem(window, IDC_TRG_PROMPTS);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  int chosen = (int)SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0;
  // A type whose target did not open has no handle and accepts no prompts. The limit covers both
  // kinds of prompt together, since they share one list box.
  Enable(IDC_TRG_PROMPT_ADD, selected && selected->Handle() && count < QV_MAX_PROMPTS);
  Enable(IDC_TRG_PROMPT_DELETE, chosen);
  Enable(IDC_TRG_PROMPT_TEXT, chosen);
  Enable(IDC_TRG_SUBCOMMAND, chosen);
}

void TTargetDlg::Command(int id, unsigned code) {
  HWND list = GetDlgItem(window, IDC_TRG_PROMPTS);
  // Read before the switch because several cases work on the selected prompt; it is negative when
  // there is none.
  int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  switch (id) {
    case IDC_TRG_TYPE:
      if (code != CBN_SELCHANGE) return;
      selection = (int)SendDlgItemMessageA(window, IDC_TRG_TYPE, CB_GETCURSEL, 0, 0);
      SelectEntry(0);
      return;
    case IDC_TRG_BREAK_ON:
      if (code == BN_CLICKED) Enable(IDC_TRG_BREAK, Checked(IDC_TRG_BREAK_ON));
      return;
    case IDC_TRG_DEFAULTS:
      if (code != BN_CLICKED || !selected || !selected->Handle()) return;
      selected->entry.setDefault(selected->Handle(), &selected->init);
      // 2 stands for defaults and 1 for changes made by hand. Both must be set before
      // FillFromTarget, which would otherwise load the stored prompts and header setting; Apply
      // looks at them again to decide what to store.
      promptState = headerState = 2;
      FillFromTarget();
      return;
    case IDC_TRG_HEADER:
      if (code == BN_CLICKED) headerState = 1;
      return;
    case IDC_TRG_PROMPTS:
      if (code == LBN_DBLCLK) SetFocus(GetDlgItem(window, IDC_TRG_PROMPT_TEXT));
      if (code != LBN_SELCHANGE || at < 0) return;
      initialising = 1;
      SetDlgItemTextA(window, IDC_TRG_PROMPT_TEXT, ItemText(list, at).c_str());
      Check(IDC_TRG_SUBCOMMAND, SendMessageA(list, LB_GETITEMDATA, at, 0) == 1);
      initialising = 0;
      UpdateButtons();
      return;
    case IDC_TRG_PROMPT_ADD: {
      if (code != BN_CLICKED) return;
      if ((int)SendMessageA(list, LB_GETCOUNT, 0, 0) >= QV_MAX_PROMPTS) return;
      int added = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)"*");
      // A new prompt starts in the first list; the subcommand box moves it to the second by
      // changing this value to 1.
      SendMessageA(list, LB_SETITEMDATA, added, 0);
      SendMessageA(list, LB_SETCURSEL, added, 0);
      initialising = 1;
      SetDlgItemTextA(window, IDC_TRG_PROMPT_TEXT, "*");
      Check(IDC_TRG_SUBCOMMAND, 0);
      initialising = 0;
      promptState = 1;
      UpdateButtons();
      SetFocus(GetDlgItem(window, IDC_TRG_PROMPT_TEXT));
      return;
    }
    case IDC_TRG_PROMPT_DELETE:
      if (code != BN_CLICKED) return;
      initialising = 1;
      SetDlgItemTextA(window, IDC_TRG_PROMPT_TEXT, "");
      initialising = 0;
      DeleteSelected(list);
      SetFocus(list);
      promptState = 1;
      UpdateButtons();
      return;
    case IDC_TRG_SUBCOMMAND:
      if (code != BN_CLICKED || at < 0) return;
      SendMessageA(list, LB_SETITEMDATA, at, Checked(IDC_TRG_SUBCOMMAND));
      promptState = 1;
      return;
    case IDC_TRG_PROMPT_TEXT: {
      if (code != EN_CHANGE || at < 0) return;
      // A list box cannot change an item's text in place, so each edit deletes the item and
      // inserts it again at the same position. The deletion loses the item data and the selection,
      // which is why the data is fetched first and both are put back.
      LPARAM data = SendMessageA(list, LB_GETITEMDATA, at, 0);
      std::string text = WindowText(GetDlgItem(window, IDC_TRG_PROMPT_TEXT));
      SendMessageA(list, LB_DELETESTRING, at, 0);
      SendMessageA(list, LB_INSERTSTRING, at, (LPARAM)text.c_str());
      SendMessageA(list, LB_SETITEMDATA, at, data);
      SendMessageA(list, LB_SETCURSEL, at, 0);
      promptState = 1;
      return;
    }
    case IDC_TRG_ICON:
      if (code == STN_DBLCLK) ShowDriverInfo();
      return;
  }
}

void TTargetDlg::ShowDriverInfo() {
  if (!selected) return;
  char path[MAX_PATH] = "";
  if (selected->module) GetModuleFileNameA(selected->module, path, sizeof path);
  unsigned major = (selected->info.version >> 8) & 0xFF, minor = selected->info.version & 0xFF;
  // The low byte reads as two decimal digits: 0x10 is 1, 0x15 is 15.
  unsigned minorShown = (minor >> 4) * 10 + (minor & 0xF);
  if (minorShown % 10 == 0) minorShown /= 10;
  char text[1024];
  // _snprintf writes no terminator when the text fills the space it is given, so the last byte is
  // set separately. Missing driver strings are shown as empty, since a null must not reach %s.
  _snprintf(text, sizeof text - 1, "Target driver = %s\nDriver version = %u.%u\nCopyright = %s\nDriver file = %s",
            selected->info.name ? selected->info.name : "", major, minorShown,
            selected->info.vendor ? selected->info.vendor : "", path);
  text[sizeof text - 1] = 0;
  // The text goes through "%s" so that a percent sign in a driver's strings or path is not read as
  // a format.
  ShowMsgDlg("COMMERRDLG", window, QV_HELP_TARGET, "Target driver information", 1, "%s", text);
}

void TTargetDlg::Notify(int code) {
  if (code == NCPN_RESET) {
    // Choosing a type has already changed the channel's usage record, so a cancel has to write the
    // opening values back. Without a type that loaded on opening there is nothing to restore.
    if (openKnown) WriteUsage(openType, openCaps);
    return;
  }
  TChannelPage::Notify(code);
  // The base class handles the apply first, while the target is still held. The release follows,
  // with applied telling it whether the keys were taken over.
  if (code == NCPN_APPLY && selected) selected->ReleaseTarget(applied);
}

std::string TTargetDlg::BuildList(LPARAM data) const {
  return ListOf(GetDlgItem(window, IDC_TRG_PROMPTS), data, false);
}

void TTargetDlg::Apply() {
  const int edits[4] = {IDC_TRG_SEND, IDC_TRG_CONNECT, IDC_TRG_RELEASE, IDC_TRG_BREAK};
  for (int i = 0; i < 4; ++i) {
    BOOL ok = FALSE;
    UINT value = GetDlgItemInt(window, edits[i], &ok, FALSE);
    // What the controls cannot hold leaves the key as it is.
    keys[i] = ok ? value : 0x100;
  }
  TEntryNode* node = SelectedNode();
  if (!node) return;

  NCDRIVERSEL record;
  memset(&record, 0, sizeof record);
  int known = Nc.GetChannelProp && Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record);
  record.DriverFile[sizeof record.DriverFile - 1] = 0;
  // The type counts as unchanged only if both its index and its file name match, as one file can
  // hold several types. Directory and letter case are ignored.
  int unchanged =
      known && record.Number == (LONG)node->lib->init.typeIndex && !lstrcmpiA(FilePart(record.DriverFile), node->file);
  if (!unchanged) {
    memset(&record, 0, sizeof record);
    lstrcpynA(record.DriverFile, node->file, sizeof record.DriverFile);
    record.Number = (LONG)node->lib->init.typeIndex;
    if (node->lib->info.name) lstrcpynA(record.DisplayName, node->lib->info.name, sizeof record.DisplayName);
    if (Nc.SetChannelProp) Nc.SetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record);
    MarkChannelChanged(channel, CHG_TARGET);
  }

  char chosen[MAX_PATH] = "";
  GetDlgItemTextA(window, IDC_TRG_TRANSLATION, chosen, sizeof chosen);
  if (lstrcmpiA(FilePart(chosen), FilePart(translation))) {
    SetTranslationFileName(channel, chosen);
    // Updating the reference keeps a second Apply from storing the same translation and marking
    // the channel again.
    lstrcpynA(translation, chosen[0] ? chosen : kNone, sizeof translation);
    MarkChannelChanged(channel, CHG_TRANSLATION);
  }
  // The type and translation above can be stored without an open target; keys, prompts and
  // properties need its handle.
  if (!selected || !selected->Handle()) return;

  TargetKeyCodes& codes = selected->init.keys;
  DWORD* words[4] = {&codes.send, &codes.connect, &codes.release, &codes.breakKey};
  for (int i = 0; i < 4; ++i) {
    // Skips both the 0x100 set for an unreadable field and a typed number above 255, such as 300,
    // which would spill out of the low byte.
    if (keys[i] >= 0x100) continue;
    // The first three keys are always switched on, and break follows its check box. The permission
    // bit 0x10000 is carried over: 0x10005 with the new key 27 becomes 0x3001B.
    DWORD on = i < 3 || Checked(IDC_TRG_BREAK_ON) ? 0x20000 : 0;
    *words[i] = (*words[i] & 0x10000) | on | keys[i];
  }
  applied = 1;
  if (unchanged) {
    // With the same type still in use, the new keys are copied straight into the library linked to
    // the channel's window. The call passes no change flags and serves here to find that window,
    // which may be null.
    TIOWin* win = MarkChannelChanged(channel, 0);
    if (win && win->Link().Lib()) win->Link().Lib()->init.keys = codes;
  }

  if (promptState == 2) {
    selected->entry.setStrings(selected->Handle(), 1, nullptr);
    selected->entry.setStrings(selected->Handle(), 2, nullptr);
  } else if (promptState == 1) {
    HWND list = GetDlgItem(window, IDC_TRG_PROMPTS);
    // An empty list box is stored as null for both lists, just as the defaults are. If only one
    // kind has items, the other is passed as an empty double-NUL list instead.
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) == 0) {
      selected->entry.setStrings(selected->Handle(), 1, nullptr);
      selected->entry.setStrings(selected->Handle(), 2, nullptr);
    } else {
      std::string first = BuildList(0), second = BuildList(1);
      selected->entry.setStrings(selected->Handle(), 1, first.c_str());
      selected->entry.setStrings(selected->Handle(), 2, second.c_str());
    }
  }
  if (promptState) MarkChannelChanged(channel, CHG_TARGET_STRINGS);

  if (selected->info.type == QV_TARGET_HEADER && Nc.SetChannelProp) {
    DWORD header = headerState == 2 ? 1 : (DWORD)Checked(IDC_TRG_HEADER);
    Nc.SetChannelProp(channel, &GUID_QV_EXCHANGE_HEADER, 0, &header, sizeof header);
  }
  // Comes last so that the key codes and prompt lists set above are already in the target when its
  // properties are stored.
  selected->StoreTargetProperties(channel);
}

// ------------------------------------------------------ prompt pages

TPromptListDlg::TPromptListDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow, int listId,
                               const TControls& controls, int helpId)
    : TChannelPage(channel, helpId), target(target), listId(listId), ids(controls) {
  (void)sheet;
  // The type combo belongs to the main target page, so that window has to exist before this page
  // is made and stay alive while it is used.
  combo = GetDlgItem(targetWindow, IDC_TRG_TYPE);
}

void TPromptListDlg::Init() {
  // Matches the 256-byte buffer that Command reads the text into, leaving one byte for the
  // terminator.
  SendDlgItemMessageA(window, ids.edit, EM_LIMITTEXT, 255, 0);
  Show();
}

// Refills the page when the chosen type has changed since it was last shown. When the type is the
// same it returns early, which keeps edits not yet applied.
void TPromptListDlg::Show() {
  int now = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (state == 2) lastIndex = -1;
  if (now < 0 || now == lastIndex) return;
  lastIndex = now;
  TTargetLib* lib = target->GetTargetEntry();
  // State 2 means the defaults button has already pointed list at the default prompts, so they are
  // not fetched again. Resetting lastIndex above forces one refill, and dropping to 1 here ends
  // that special case.
  if (state == 2)
    state = 1;
  else
    list = lib && lib->Handle() ? lib->entry.getStrings(lib->Handle(), listId, 0) : nullptr;
  Fill();
}

void TPromptListDlg::Fill() {
  // Refilling clears the selection, so Delete has nothing to act on until an item is clicked, and
  // Add waits for a change in the edit field.
  Enable(ids.add, 0);
  Enable(ids.remove, 0);
  HWND box = GetDlgItem(window, ids.list);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  AddTexts(box, list, 0);
}

void TPromptListDlg::Command(int id, unsigned code) {
  HWND box = GetDlgItem(window, ids.list);
  if (id == ids.edit && code == EN_CHANGE) {
    Enable(ids.add, GetWindowTextLengthA(GetDlgItem(window, ids.edit)) > 0);
  } else if (id == ids.add && code == BN_CLICKED) {
    char text[256] = "";
    GetDlgItemTextA(window, ids.edit, text, sizeof text);
    if (!text[0]) return;
    SetDlgItemTextA(window, ids.edit, "");
    // The text goes in as typed, in the printable notation; ListOf decodes it when the page is
    // applied.
    SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)text);
    state = 1;
  } else if (id == ids.list && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    Enable(ids.remove, 1);
  } else if (id == ids.remove && code == BN_CLICKED) {
    DeleteSelected(box);
    state = 1;
  } else if (id == ids.defaults && code == BN_CLICKED) {
    state = 2;
    TTargetLib* lib = target->GetTargetEntry();
    list = lib && lib->Handle() ? lib->entry.getStrings(lib->Handle(), listId, 1) : nullptr;
    Fill();
  }
}

void TPromptListDlg::Notify(int code) {
  // The type may have been changed on the main page in the meantime, so the list is brought up to
  // date each time this page becomes active.
  if (code == NCPN_SETACTIVE) Show();
  TChannelPage::Notify(code);
}

void TPromptListDlg::Apply() {
  HWND box = GetDlgItem(window, ids.list);
  if (SendMessageA(box, LB_GETCOUNT, 0, 0) <= 0) return;
  // Prompts shown for another type than the one now chosen belong to that
  // type: they are not stored into this one.
  if ((int)SendMessageA(combo, CB_GETCURSEL, 0, 0) != lastIndex) return;
  TTargetLib* lib = target->GetTargetEntry();
  if (!lib || !lib->Handle()) return;
  // This page has only one kind of prompt, so the item data is ignored and every item goes into
  // the list.
  std::string text = ListOf(box, 0, true);
  lib->entry.setStrings(lib->Handle(), listId, text.c_str());
}

// Behaviour comes entirely from TPromptListDlg; the page supplies its list number, control ids and
// help id. The ids are positional and must follow the order of the fields in TControls.
TPasswordDlg::TPasswordDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow)
    : TPromptListDlg(target, channel, sheet, targetWindow, TRG_LIST_PASSWORD,
                     {IDC_PWD_LIST, IDC_PWD_TEXT, IDC_PWD_ADD, IDC_PWD_DELETE, IDC_PWD_DEFAULTS}, QV_HELP_PASSWORD) {}

TLoginFailDlg::TLoginFailDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow)
    : TPromptListDlg(target, channel, sheet, targetWindow, TRG_LIST_LOGIN_FAILURE,
                     {IDC_FAIL_LIST, IDC_FAIL_TEXT, IDC_FAIL_ADD, IDC_FAIL_DELETE, IDC_FAIL_DEFAULTS},
                     QV_HELP_LOGIN_FAIL) {}

// ------------------------------------------------------------ provider

int WINAPI TargetPagesProvider(NCHANNEL channel, HWND sheet) {
  // The main page is made first because the two prompt pages need both its object and its window.
  // The result is 1 on every path, also when a page could not be made.
  TTargetDlg* target = new TTargetDlg(channel, sheet);
  HWND targetWindow = target->Create(sheet, "CHNLTARGETDLG");
  if (!targetWindow) return 1;
  HANDLE last = (HANDLE)TVI_LAST;
  HANDLE item = AddSheetPage(sheet, targetWindow, nullptr, nullptr, 0, (HANDLE)TVI_ROOT, last, "Target",
                             "Select the target exchange type", 5);
  if (!item) return 1;
  // The prompt pages hang below the target item in the tree. One whose window cannot be created is
  // left out, and the remaining pages are still added.
  if (HWND page = (new TPasswordDlg(target, channel, sheet, targetWindow))->Create(sheet, "PWDPROMPTSDLG"))
    AddChannelPage(sheet, page, item, last, "Password", "Define password prompts");
  if (HWND page = (new TLoginFailDlg(target, channel, sheet, targetWindow))->Create(sheet, "LOGINFAILUREPROMPTSDLG"))
    AddChannelPage(sheet, page, item, last, "Login failure", "Define login failure prompts");
  // These last two pages are given as a dialog template and procedure instead of a finished
  // window, with the channel passed along as the parameter.
  AddSheetPage(sheet, nullptr, MAKEINTRESOURCEA(QV_DLG_SESSION_OPTIONS), SessionOptionsDlgProc, (LPARAM)channel, item,
               last, "Session Options", "Define Session Options", 9);
  AddSheetPage(sheet, nullptr, MAKEINTRESOURCEA(QV_DLG_GATEWAY_PARAMS), GatewayParamsDlgProc, (LPARAM)channel, item,
               last, "Pontus Parameters", "Define Pontus connection parameters", 9);
  return 1;
}
