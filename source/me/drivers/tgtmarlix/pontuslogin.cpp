// The gateway login inside Read: user name, password, network element,
// then the exchange prompt. Every received chunk is examined by itself.
#include <string.h>

#include <string>

#include "pontus.h"
#include "pontustrace.h"
#include "textutil.h"

namespace {

// Runs the gateway login inside the normal read path. While the port is connecting, Read takes a
// chunk into szBuffer, and ProcessConnectPrompt answers the prompt in it, moves fConnState on and
// cuts the chunk down to what the caller may see. A new login goes from CS_WAITUSER through
// CS_WAITPSW and CS_WAITNEPROMPT, in some cases CS_WAITPONTUS, to CS_WAITPROMPT, with the connect
// timer guarding the waits. StopConnect ends the attempt on success and failure alike, and a
// failing master also tells the other targets.
const char* StateName(int state) { return ConnStateName(state); }

// Received text may hold NUL bytes: every search goes by the length.
int Find(const char* text, int length, const char* sought, int from = 0) {
  int n = (int)strlen(sought);
  for (int at = from; at + n <= length; ++at)
    if (memcmp(text + at, sought, n) == 0) return at;
  return -1;
}

int FindLast(const char* text, int length, const char* sought) {
  int n = (int)strlen(sought);
  for (int at = length - n; at >= 0; --at)
    if (memcmp(text + at, sought, n) == 0) return at;
  return -1;
}

bool Has(const char* text, int length, const char* sought) { return Find(text, length, sought) >= 0; }

// The line feed before the position, or -1.
int LineFeedBefore(const char* text, int position) {
  for (int at = position - 1; at >= 0; --at)
    if (text[at] == '\n') return at;
  return -1;
}

// Drops the first `count` bytes; returns the new length.
int DropFront(char* text, int length, int count) {
  // LineFeedBefore gives -1 when there is no line feed, and the text then stays whole.
  if (count <= 0) return length;
  if (count > length) count = length;
  memmove(text, text + count, (size_t)(length - count));
  text[length - count] = 0;
  return length - count;
}

}  // namespace

int TTargetOSSPontus::Read(void* buffer, int size) {
  if (PortState() == PORT_CLOSED) {
    // A closed port means the next login must run in full. The dialog is asked for only if the
    // close broke into a login.
    bNewLoginAttempt = 1;
    if (fConnState != CS_NONE) bShowLoginDialog = 1;
    PontusTrace("OSSPontus [%u]: %s - Read(); uState=QVST_CLOSED; New logging attempt next", instance,
                StateName(fConnState));
    return 0;
  }
  // Nothing reaches the host while the master logs in.
  if (fConnState == CS_WAITLOGIN) {
    // HostRead is not called here, so this target consumes no received text until an event takes
    // it out of CS_WAITLOGIN.
    SetPortState(PORT_CONNECTING);
    return 0;
  }
  if (PortState() == PORT_RELEASED && bNewLoginAttempt) {
    TargetInitRecord* record = Record();
    if (HasFullRecord() && record->loggedOff) {
      bShowLoginDialog = 1;
      record->loggedOff = 0;
      // Puts every target on hold, this one included; the SetConnState that follows takes this one
      // out again as the new master.
      SetConnectStateForAll(CS_WAITLOGIN);
      loginMaster = this;
    }
    SetConnState(CS_WAITUSER);
    if (!loginMaster) loginMaster = this;
    SetPortState(PORT_CONNECTING);
  }
  if (PortState() != PORT_CONNECTING) return HostRead(buffer, size);

  if (!buffer || size <= 0) return 0;
  // One of the 256 bytes is kept for the closing NUL, so at most 255 are read however much the
  // caller offers.
  int wanted = size < (int)sizeof szBuffer - 1 ? size : (int)sizeof szBuffer - 1;
  int got = HostRead(szBuffer, wanted);
  if (got == 0) return 0;
  if (got < 0) {
    PontusTrace("OSSPontus [%u]: %s - Read(); ERROR: Read failed; Connection closed", instance,
                StateName(fConnState));
    StopTimer(TID_CONNECT);
    // Worked out before StopConnect, which resets fConnState to CS_NONE.
    bool late = fConnState == CS_WAITPROMPT || fConnState == CS_WAITPONTUS;
    StopConnect(late ? TRG_LOGIN_REFUSED : TRG_WRITE_FAILED, PORT_RELEASED);
    SetConnState(CS_NONE);
    return got;
  }
  // A host function that claims more than it was given room for.
  if (got > wanted) got = wanted;
  szBuffer[got] = 0;
  int left = ProcessConnectPrompt(szBuffer, got);
  if (left > size) left = size;
  if (left > 0) memcpy(buffer, szBuffer, (size_t)left);
  szBuffer[0] = 0;
  return left > 0 ? left : 0;
}

int TTargetOSSPontus::ProcessConnectPrompt(char* text, int length) {
  const int entryState = fConnState;
  PontusTrace("OSSPontus [%u]: --> ProcessConnectPrompt(); fConnState=%s, %i bytes", instance,
              StateName(fConnState), length);
  auto clear = [&]() {
    length = 0;
    text[0] = 0;
  };

  // The method carries on after a refusal, so a new login prompt in the same chunk is answered at
  // once, this time through the dialog.
  if (Has(text, length, "Authentication failed") || Has(text, length, "Login incorrect")) {
    StopTimer(TID_CONNECT);
    SecureZeroMemory(sharedPassword, sizeof sharedPassword);
    bShowLoginDialog = 1;
    SetConnState(CS_WAITUSER);
  }
  // The gateway refused the network element.
  if (Has(text, length, "ERROR:")) {
    StopTimer(TID_CONNECT);
    SecureZeroMemory(sharedPassword, sizeof sharedPassword);
    SetConnState(CS_NONE);
    // The port stays connecting, so Read keeps examining what arrives, and CS_NONE is treated
    // below like CS_WAITUSER.
    StopConnect(TRG_LOGIN_REFUSED, PORT_CONNECTING);
  }

  if (fConnState == CS_WAITPROMPT) {
    if (Has(text, length, "<") || Has(text, length, ">")) {
      StopTimer(TID_CONNECT);
      PontusTrace("OSSPontus [%u]: *** Login sequence completed. Connected OK ***", instance);
      SetConnState(CS_NONE);
      bNewLoginAttempt = 0;
      // With both words in the chunk, everything from the line of "TIME " onward is kept, not just
      // the prompt line.
      int time = Find(text, length, "TIME ");
      if (time >= 0 && Has(text, length, "PAGE ")) {
        length = DropFront(text, length, LineFeedBefore(text, time));
      } else if (bClearAtWaitPrompt) {
        int prompt = FindLast(text, length, "<");
        if (prompt < 0) prompt = Find(text, length, ">");
        // The line feed itself stays: in "ab\n<" it is at 2, so two bytes go and "\n<" is left.
        length = DropFront(text, length, LineFeedBefore(text, prompt));
      }
      bClearAtWaitPrompt = 0;
      // StopConnect informs the others only on failure, so a success has to be announced here.
      if (loginMaster == this) NotifyOthers(TID_RESUMELOGIN);
      StopConnect(TRG_DONE, PORT_CONNECTED);
    } else if (bNewLoginAttempt && bClearAtWaitPrompt) {
      if (Has(text, length, "EXCHANGE HEADERS")) {
        int lineFeed = Find(text, length, "\n");
        // Drops the line with the notice and passes on the rest; without a line feed the whole
        // chunk goes. Clearing the flag lets later chunks through uncut.
        length = lineFeed >= 0 ? DropFront(text, length, lineFeed + 1) : 0;
        text[length] = 0;
        bClearAtWaitPrompt = 0;
      } else if (Has(text, length, "RECONN EXECUTED")) {
        bClearAtWaitPrompt = 0;
      } else {
        clear();
      }
    }
  } else {
    // The colon may be followed by one more character, as in "Password: ". The length test keeps
    // the index length - 2 in range.
    bool endsInPrompt = length >= 2 && (text[length - 1] == ':' || text[length - 2] == ':');
    bool gatewayPrompt = Has(text, length, "<") || Has(text, length, ">");
    if ((fConnState == CS_WAITNEPROMPT || fConnState == CS_WAITPONTUS) && gatewayPrompt) {
      StopTimer(TID_CONNECT);
      // An empty text sends just the character of the connect key, which is enough to bring on the
      // next prompt awaited.
      SendText("", false);
      clear();
      SetConnState(CS_WAITPROMPT);
      if (!StartTimer(TID_CONNECT, PromptTimeout)) StopConnect(TRG_NO_TIMER, PORT_RELEASED);
    } else if (fConnState == CS_WAITNEPROMPT) {
      if (endsInPrompt && Has(text, length, "NE:")) {
        StopTimer(TID_CONNECT);
        SendText(NetworkElementText().c_str(), false);
        clear();
        // A new login with exchange headers goes through CS_WAITPONTUS, where one more prompt is
        // answered with an empty line. Other logins wait for the exchange prompt directly.
        if (bNewLoginAttempt && bSendExhdrOnEnabled) {
          SetConnState(CS_WAITPONTUS);
          bClearAtWaitPrompt = 1;
        } else {
          SetConnState(CS_WAITPROMPT);
        }
        if (!StartTimer(TID_CONNECT, LoginTimeout)) StopConnect(TRG_NO_TIMER, PORT_RELEASED);
      } else {
        clear();
      }
    } else if (fConnState == CS_WAITPONTUS) {
      // The text is withheld until an angle bracket or an error message arrives, or the timer runs
      // out.
      clear();
    } else if (fConnState == CS_WAITPSW) {
      if (endsInPrompt && Has(text, length, "Password")) {
        StopTimer(TID_CONNECT);
        if (sharedUserName[0]) {
          // The gateway may echo the name before its question.
          int echo = Find(text, length, sharedUserName);
          if (echo >= 0) memset(text + echo, ' ', strlen(sharedUserName));
          SendText(sharedPassword, true);
          clear();
          SetConnState(CS_WAITNEPROMPT);
          if (!StartTimer(TID_CONNECT, PromptTimeout)) StopConnect(TRG_NO_TIMER, PORT_RELEASED);
        } else {
          StopConnect(TRG_DONE, PORT_RELEASED);
        }
      } else {
        int lineFeed = FindLast(text, length, "\n");
        // Finished lines are dropped and only the part after the last line feed is passed on.
        if (lineFeed >= 0) length = DropFront(text, length, lineFeed + 1);
      }
    } else if (fConnState == CS_NONE || fConnState == CS_WAITUSER || fConnState == CS_WAITLOGIN) {
      if (endsInPrompt && (Has(text, length, "\nUserid") || Has(text, length, "login"))) {
        StopTimer(TID_CONNECT);
        if (bShowLoginDialog || !sharedUserName[0]) {
          bShowLoginDialog = 0;
          char user[PONTUS_USER_SIZE], password[PONTUS_PASSWORD_SIZE];
          // The dialog works on local copies, so a cancel leaves the shared account as it was.
          CopyStringN(user, sharedUserName, sizeof user);
          password[0] = 0;
          bool accepted = AskUserName(user, password);
          // Messages are still handled while the dialog is open, so the port may have closed in
          // the meantime; this is checked before the account is stored.
          bool lost = PortState() == PORT_CLOSED;
          if (!accepted || lost) {
            SecureZeroMemory(password, sizeof password);
            StopConnect(TRG_LOGIN_REFUSED, lost ? PORT_CLOSED : PORT_RELEASED);
            PontusTrace(lost ? "OSSPontus [%u]: <-- ProcessConnectPrompt() from %i; *** LOST CONNECTION ***"
                             : "OSSPontus [%u]: <-- ProcessConnectPrompt() from %i; *** CANCEL ***",
                        instance, entryState);
            HWND host = Record()->hostWindow;
            // Posted rather than sent, so the host window handles it from its queue and not in the
            // middle of this read.
            if (host) PostMessageA(host, WM_COMMAND, PONTUS_CMD_LOGIN_CANCELLED, 0);
            return length;
          }
          CopyStringN(sharedUserName, user, sizeof sharedUserName);
          CopyStringN(sharedPassword, password, sizeof sharedPassword);
          SecureZeroMemory(password, sizeof password);
          // OK with an empty name ends the attempt without the cancel message, and the result
          // TRG_DONE keeps StopConnect from informing the others.
          if (!sharedUserName[0]) {
            StopConnect(TRG_DONE, PORT_RELEASED);
            PontusTrace("OSSPontus [%u]: <-- ProcessConnectPrompt() from %i", instance, entryState);
            return length;
          }
        }
        SendText(sharedUserName, false);
        int prompt = Find(text, length, "\nUserid");
        // Text ahead of the question is kept with its line feed: "Hi\nUserid:" is cut to the 3
        // bytes "Hi\n". For a "login" prompt nothing is kept.
        length = prompt >= 0 ? prompt + 1 : 0;
        text[length] = 0;
        SetConnState(CS_WAITPSW);
        if (!StartTimer(TID_CONNECT, LoginTimeout)) StopConnect(TRG_NO_TIMER, PORT_RELEASED);
      }
    }
  }
  PontusTrace("OSSPontus [%u]: <-- ProcessConnectPrompt() from %i", instance, entryState);
  return length;
}

void TTargetOSSPontus::StopConnect(DWORD result, DWORD portState) {
  PontusTrace("OSSPontus [%u]: StopConnect() called, error=%d, fConnState=%s,state=%s", instance, (int)result,
              StateName(fConnState), PortStateName(PortState()));
  StopTimer(TID_CONNECT);
  SetConnState(CS_NONE);
  // Only a closed port asks for a full login next time; after any other end Connect waits for the
  // exchange prompt alone.
  bNewLoginAttempt = portState == PORT_CLOSED;
  SetResult(result);
  SetPortState(portState);
  if (result != TRG_DONE) {
    PontusTrace("OSSPontus [%u]: StopConnect(); Informing others to stop waiting", instance);
    // Only the master's failure concerns the others, since it is the master they wait for.
    if (loginMaster == this) NotifyOthers(TID_STOPLOGIN);
  }
}

bool TTargetOSSPontus::SendText(const char* text, bool secret) {
  std::string line = text;
  line += (char)(Record()->keys.connect & TRG_KEY_CHAR);
  PontusTrace("OSSPontus [%u]: Sending '%s'", instance, secret ? PONTUS_PASSWORD_MASK : text);
  // The login engine's write answers 1 for done, a plain channel the count.
  bool sent = Write(line.data(), (int)line.size()) > 0;
  // The line may hold the password. It has at least the key character, so line[0] exists even for
  // an empty text.
  SecureZeroMemory(&line[0], line.size());
  if (!sent) PontusTrace("OSSPontus [%u]: Write failed", instance);
  return sent;
}

bool TTargetOSSPontus::AskUserName(char* userName, char* password) {
  if (NoDialogs()) return false;
  HWND host = Record()->hostWindow;
  bool exists = host && IsWindow(host);
  // A hidden host window rules the dialog out, whereas a missing one only means that the dialog
  // has no parent.
  if (exists && !IsWindowVisible(host)) return false;
  return RunUserNameDialog(exists ? host : 0, userName, password);
}
