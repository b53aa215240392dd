// The modem channel's settings (the two records and the configuration
// text), the dial dialog, and the walk through the prompt-response table
// after a call connects in the Call through and Callback modes.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "mlchannel.h"
#include "mlres.h"
#include "prtconfig.h"

namespace modemline {

namespace {

const unsigned kConfigTextMax = 1024;
const UINT kWaitWrittenPeriod = 500;
const UINT kReadDataPeriod = 50;

// Copies a quoted value of at most 31 characters; false when malformed.
bool QuotedValue(const std::string& item, char* out) {
  // The callers have already matched a 13-character key, "modem.number=" or "modem.access=", so
  // the value starts at index 13; a new key of another length would need its own offset.
  std::string value = item.substr(13);
  // The size test comes first because a lone quote is both the first and the last character.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  value = value.substr(1, value.size() - 2);
  if (value.size() > 31) return false;
  lstrcpynA(out, value.c_str(), 32);
  return true;
}

// Only upper-case A to F count as digits; any other character gives -1, which ConvertEscapes takes
// as the end of a hex escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A null pointer means that no table is being edited, while an empty list means that the table was
// edited down to nothing. StoreSettings treats the two differently.
std::list<TPair>*& EditedPairs() {
  static std::list<TPair>* pairs = 0;
  return pairs;
}

void FreeEditedPairs() {
  delete EditedPairs();
  EditedPairs() = 0;
}

// Returns false only for a malformed number; a malformed access value and unknown items are
// skipped. numberOut must hold 32 characters. accessNone is only ever set to 1 here, so the caller
// clears it first.
bool ApplyConfigText(const char* text, char* numberOut, int* accessNone) {
  for (const std::string& item : SplitChannelConfigText(text)) {
    char value[32];
    if (item.compare(0, 13, "modem.number=") == 0) {
      if (!QuotedValue(item, value)) return false;
      lstrcpynA(numberOut, value, 32);
    } else if (item.compare(0, 13, "modem.access=") == 0) {
      if (QuotedValue(item, value) && lstrcmpiA(value, "none") == 0) *accessNone = 1;
    }
  }
  return true;
}

// Writes at most outSize - 1 characters and a terminator. On false, out is left unterminated and
// must not be used: ReadPromptTick then falls back to the raw text, WriteResponseText ends the
// attempt.
bool ConvertEscapes(const char* text, char* out, int outSize) {
  int n = 0;
  for (const char* p = text; *p; ++p) {
    int byte = (unsigned char)*p;
    if (*p == '\\') {
      // With a backslash as the last character, p now stands on the terminator; the default case
      // returns false there, before the loop could step past the end.
      ++p;
      switch (*p) {
        case '"': case '\'': case '?': case '\\': byte = *p; break;
        case 'a': byte = 7; break;
        case 'b': byte = 8; break;
        case 'f': byte = 12; break;
        case 'n': byte = 10; break;
        case 'r': byte = 13; break;
        case 't': byte = 9; break;
        case 'v': byte = 11; break;
        case 'x':
        case 'X': {
          // Takes one or two digits: \x41 gives 4, then 4 * 16 + 1 = 65, while \x4G gives 4 and
          // leaves the G as ordinary text.
          int first = HexDigit(p[1]);
          if (first < 0) return false;
          byte = first;
          ++p;
          int second = HexDigit(p[1]);
          if (second >= 0) {
            byte = byte * 16 + second;
            ++p;
          }
          break;
        }
        default:
          if (*p >= '0' && *p <= '7') {
            byte = *p - '0';
            // Up to three octal digits in all: \101 goes 1, 8, 65. The largest, \777, is 511 and
            // is masked to 255.
            for (int i = 0; i < 2 && p[1] >= '0' && p[1] <= '7'; ++i) byte = byte * 8 + (*++p - '0');
            byte &= 0xFF;
          } else {
            return false;  // 8, 9, the end, or no escape at all
          }
      }
    }
    // The result is used as a C string, so an escape that yields zero ends the text here.
    if (byte == 0) break;
    if (n + 1 >= outSize) break;
    out[n++] = (char)byte;
  }
  if (outSize > 0) out[n] = 0;
  return true;
}

ModemSettings TChannel::Settings() const {
  ModemSettings s;
  // The record is stored as raw bytes, so padding and the unused end of the number are zeroed too.
  memset(&s, 0, sizeof s);
  s.device = (DWORD)dwCurrDevID;
  s.address = address;
  lstrcpynA(s.number, number, sizeof s.number);
  s.showDialog = showDialDialog;
  s.noDialOnOpen = noDialOnOpen;
  s.dialMode = (DWORD)dialMode;
  s.responseTimeout = responseTimeout;
  s.callbackTimeout = callbackTimeout;
  s.waitAfterRead = waitAfterRead;
  s.cr = cr;
  return s;
}

void TChannel::TakeSettings(const ModemSettings& s) {
  dwCurrDevID = (int)s.device;
  address = s.address;
  lstrcpynA(number, s.number, sizeof number);
  showDialDialog = s.showDialog ? 1 : 0;
  noDialOnOpen = s.noDialOnOpen ? 1 : 0;
  dialMode = (int)s.dialMode;
  responseTimeout = s.responseTimeout;
  callbackTimeout = s.callbackTimeout;
  waitAfterRead = s.waitAfterRead;
  cr = s.cr ? 1 : 0;
}

// Settings are layered: defaults, then the stored record, then the configuration text, each
// overriding the one before.
void TChannel::StartupSettings() {
  ModemSettings s;
  memset(&s, 0, sizeof s);
  s.showDialog = (Flags & PRT_FLAG_NO_DIALOGS) ? 0 : 1;
  accessNone = 0;
  ModemSettings stored;
  memset(&stored, 0, sizeof stored);
  if (GetData(kModemSettings, 0, &stored, sizeof stored)) s = stored;
  // The number comes from stored bytes and may lack its terminator, which TakeSettings relies on
  // when copying.
  s.number[sizeof s.number - 1] = 0;
  TakeSettings(s);
  // Copied before the configuration text is applied, so lastNumber holds the stored number and not
  // one from the text.
  lstrcpynA(lastNumber, number, sizeof lastNumber);
  // Zero stands for "not set": 15 seconds for a prompt, 200 seconds for the callback.
  if (!responseTimeout) responseTimeout = 15000;
  if (!callbackTimeout) callbackTimeout = 200000;

  std::string text;
  if (!ReadChannelConfigText(*this, text)) return;
  if (text.size() > kConfigTextMax - 1) text.resize(kConfigTextMax - 1);
  if (ApplyConfigText(text.c_str(), number, &accessNone)) showDialDialog = 0;
  // The text is consumed once, even when malformed. Its number lives on through StoreSettings;
  // accessNone is not part of the record.
  DeleteChannelConfigText(*this);
  StoreSettings();
}

void TChannel::StoreSettings() {
  ModemSettings s = Settings();
  SetData(kModemSettings, 0, &s, sizeof s);
  // Without a list being edited the stored table stays as it is: a
  // configuration text at start-up must not wipe it.
  std::list<TPair>* pairs = EditedPairs();
  if (!pairs) return;
  if (pairs->empty()) {
    SetData(kModemTransact, 0, 0, 0);
  } else {
    std::vector<TransactRecord> table(pairs->size());
    size_t i = 0;
    for (const TPair& pair : *pairs) {
      TransactRecord& r = table[i++];
      memset(&r, 0, sizeof r);
      r.flags = pair.flags;
      lstrcpynA(r.prompt, pair.prompt.c_str(), sizeof r.prompt);
      lstrcpynA(r.response, pair.response.c_str(), sizeof r.response);
    }
    SetData(kModemTransact, 0, table.data(), (unsigned)(table.size() * sizeof(TransactRecord)));
  }
  // The list is owned here once stored; dropping it makes the next call leave the table alone.
  FreeEditedPairs();
}

// ---- the dial dialog, on the caller's thread ------------------------------------

namespace {

INT_PTR CALLBACK DialDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TChannel* channel = reinterpret_cast<TChannel*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // The channel arrives only with this message. Earlier ones find a null pointer, which is why
      // WM_HELP tests it.
      channel = reinterpret_cast<TChannel*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)channel);
      char caption[300];
      const char* app = channel->AppText && *channel->AppText ? channel->AppText : 0;
      if (app)
        snprintf(caption, sizeof caption, "%s - Dialing", app);
      else
        lstrcpyA(caption, "Dialing");
      if (channel->CallerValue) {
        size_t used = strlen(caption);
        snprintf(caption + used, sizeof caption - used, " #%d", (int)channel->CallerValue);
      }
      SetWindowTextA(dialog, caption);
      SendDlgItemMessageA(dialog, IDC_DIAL_NUMBER, EM_LIMITTEXT, 31, 0);
      SetDlgItemTextA(dialog, IDC_DIAL_NUMBER, channel->dialogNumber);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Only OK copies the number back; after Cancel dialogNumber keeps its old value.
          GetDlgItemTextA(dialog, IDC_DIAL_NUMBER, channel->dialogNumber, sizeof channel->dialogNumber);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_DIAL_HELP:
          PrtHelpContext(channel->AppWindow, HELP_DIAL_DIALOG);
          return TRUE;
      }
      break;
    case WM_HELP:
      PrtHelpRequest(channel ? channel->AppWindow : 0, (const HELPINFO*)lParam, HELP_DIAL_DIALOG);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

bool TChannel::ShowDialDialog() {
  // Modal, so the caller's thread waits here. A dialog that cannot be created counts as cancelled.
  return DialogBoxParamA(PrtInstance(), "DIALDLG", AppWindow, DialDialogProc, (LPARAM)this) == IDOK;
}

// ---- the walk, on the driver thread ---------------------------------------------

void TChannel::LoadTable() {
  // A loaded table is kept until DiscardTable, so later changes to the stored one are not seen
  // before that.
  if (pTA) return;
  unsigned size = GetData(kModemTransact, 0, 0, 0);
  // The division drops an incomplete record at the end.
  int count = (int)(size / sizeof(TransactRecord));
  iTATotal = 0;
  if (count <= 0) return;
  pTA = new TransactRecord[count];
  unsigned got = GetData(kModemTransact, 0, pTA, (unsigned)(count * sizeof(TransactRecord)));
  // Counts what the second read delivered, which need not match the size asked for before.
  iTATotal = (int)(got / sizeof(TransactRecord));
  for (int i = 0; i < iTATotal; ++i) {
    pTA[i].prompt[sizeof pTA[i].prompt - 1] = 0;
    pTA[i].response[sizeof pTA[i].response - 1] = 0;
  }
}

void TChannel::DiscardTable() {
  delete[] pTA;
  pTA = 0;
  iTATotal = 0;
}

void TChannel::StartWalk() {
  LoadTable();
  // StepToWaitWritten increments the index, so -1 makes the walk begin at record 0.
  iTAIndex = -1;
  wakeUpSent = 0;
  readDataTraced = 0;
  receivedCount = 0;
  memset(receiveBuffer, 0, sizeof receiveBuffer);
  StepToWaitWritten();
}

// Each record passes through the same cycle: this pause, the wait for its prompt, a second pause,
// the response, and back here for the next record.
void TChannel::StepToWaitWritten() {
  uConnectPhase = CPH_WAITWRITTEN;
  SetTimer(hiddenWindow, TID_WAITWRITTEN, kWaitWrittenPeriod, 0);
  ++iTAIndex;
}

void TChannel::StepToWaitWrite() {
  uConnectPhase = CPH_WAITWRITE;
  SetTimer(hiddenWindow, TID_WAITWRITE, waitAfterRead ? waitAfterRead : 50, 0);
}

void TChannel::OnTimer(UINT id) {
  switch (id) {
    case TID_READDATA: ReadPromptTick(); break;
    case TID_READTIMEOUT:
      Trace("Timer = TID_READTIMEOUT, uConnectPhase = %d\n", uConnectPhase);
      PromptResponseFailed();
      break;
    case TID_WAITWRITE: WaitWriteTick(); break;
    case TID_WAITWRITTEN: WaitWrittenTick(); break;
    case TID_WAITANSWER:
      // Windows timers repeat until killed, so each one-shot wait kills its own timer first.
      KillTimer(hiddenWindow, TID_WAITANSWER);
      if (uConnectPhase == CPH_WAITANSWER) {
        LastError = ML_ERR_CALLBACK_TIMEOUT;
        EndAttempt(PRT_CLOSED, CPH_IDLE);
      }
      break;
  }
}

void TChannel::WaitWrittenTick() {
  KillTimer(hiddenWindow, TID_WAITWRITTEN);
  // An index equal to iTATotal means that all records are done; without a table the walk finishes
  // at the first tick.
  if (pTA && iTAIndex < iTATotal) {
    // A record without a prompt goes straight to its response.
    if (!pTA[iTAIndex].prompt[0]) {
      StepToWaitWrite();
      return;
    }
    uConnectPhase = CPH_READPROMPT;
    readDataTraced = 0;
    // Set once per prompt: arriving data does not extend the time.
    SetTimer(hiddenWindow, TID_READTIMEOUT, responseTimeout, 0);
    SetTimer(hiddenWindow, TID_READDATA, kReadDataPeriod, 0);
    return;
  }
  PromptResponseFinished();
}

void TChannel::ReadPromptTick() {
  if (!readDataTraced) {
    Trace("Timer = TID_READDATA, waiting for prompt %d\n", iTAIndex);
    readDataTraced = 1;
  }
  if (uConnectPhase != CPH_READPROMPT || !pTA || iTAIndex < 0 || iTAIndex >= iTATotal) return;
  int room = 1023 - receivedCount;
  if (room <= 0) return;
  // Chunks are appended, so a prompt split across several ticks is still found.
  int got = ReadChunk(receiveBuffer + receivedCount, room);
  if (got <= 0) return;
  receivedCount += got;
  receiveBuffer[receivedCount] = 0;
  char prompt[2048];
  if (!ConvertEscapes(pTA[iTAIndex].prompt, prompt, sizeof prompt)) lstrcpynA(prompt, pTA[iTAIndex].prompt, sizeof prompt);
  if (strstr(receiveBuffer, prompt)) {
    KillTimer(hiddenWindow, TID_READDATA);
    KillTimer(hiddenWindow, TID_READTIMEOUT);
    // Everything received so far is dropped, including text after the prompt; the next prompt must
    // arrive afterwards.
    receivedCount = 0;
    memset(receiveBuffer, 0, sizeof receiveBuffer);
    StepToWaitWrite();
  }
}

void TChannel::WaitWriteTick() {
  KillTimer(hiddenWindow, TID_WAITWRITE);
  if (pTA && iTAIndex >= 0 && iTAIndex < iTATotal && pTA[iTAIndex].response[0]) {
    // On false the attempt has already ended, and starting another timer would carry on a dead
    // walk.
    if (!WriteResponseText(pTA[iTAIndex].response)) return;
  }
  StepToWaitWritten();
}

bool TChannel::WriteResponseText(const char* text) {
  char converted[2052];
  // One byte is held back: at most 2050 characters and a terminator come out, and the line end
  // then replaces that terminator. The text is therefore written by length.
  if (!ConvertEscapes(text, converted, sizeof converted - 1)) {
    Trace("Invalid response text\n");
    EndAttempt(PRT_CLOSED, CPH_IDLE);
    return false;
  }
  size_t n = strlen(converted);
  converted[n++] = cr ? '\r' : '\n';
  Write(converted, (int)n);
  return true;
}

void TChannel::PromptResponseFailed() {
  KillTimer(hiddenWindow, TID_READDATA);
  KillTimer(hiddenWindow, TID_READTIMEOUT);
  receivedCount = 0;
  memset(receiveBuffer, 0, sizeof receiveBuffer);
  StopTimers();
  // Silence at the first prompt gets one second chance: a bare line end is sent and the walk
  // restarts at record 0. With the default 15000 ms, a silent peer fails after about 2 * (500 +
  // 15000) = 31000 ms. A timeout at a later prompt fails at once.
  if (iTAIndex == 0 && iTATotal > 0 && !wakeUpSent) {
    char end = cr ? '\r' : '\n';
    Write(&end, 1);
    wakeUpSent = 1;
    iTAIndex = -1;
    StepToWaitWritten();
    return;
  }
  DropCall();
  wakeUpSent = 0;
  LastError = ML_ERR_PROMPT_TIMEOUT;
  EndAttempt(PRT_CLOSED, CPH_IDLE);
}

}  // namespace modemline
