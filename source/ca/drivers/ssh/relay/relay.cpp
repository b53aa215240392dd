// sshrelay.exe: the SSH driver's console client. Connects, asks for the
// login name on its standard handles (pipes from the driver), runs the
// session through the toolkit and relays bytes between the pipes and the
// session. Events inherited from the driver report the connection and end
// the relay.
#include <io.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "relay.h"
#include "sshkit.h"

namespace {

// Runs one SSH session for the driver and returns its outcome as the exit code. main reads the
// options, queues the connection and enters the event loop; from there OnConnected asks for the
// login name and wraps the stream, OnAuthentication starts the shell, and OnSessionClose or
// OnDisconnect records the result. These globals carry the state between the callbacks, whose
// context argument is unused. The configuration must be complete before the loop runs, since
// OnConnected reads it there.
SshClientConfig* config;
SshClient client;
std::string host;
int portNumber;
int exitStatus;
bool fatalShown;

bool StdoutIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool StdinIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Inherited handles keep their numeric value in the child process, so the driver can pass them as
// decimal text. Text that is not a number gives a null handle, which main treats as missing.
HANDLE HandleValue(const char* text) { return (HANDLE)(ULONG_PTR)strtoul(text, 0, 10); }

// -c and -m: the first replaces the default list, later ones are appended.
void AddList(char*& list, bool& replaced, const char* value, char* (*canonicalize)(const char*), const char* invalid) {
  // The canonical text is owned here and is either stored in the list or freed after joining. When
  // no name is valid, the list and the flag stay as they were, so a later valid option still
  // replaces the default.
  char* canonical = canonicalize(value);
  if (!canonical) {
    RelayPrint(invalid, value);
    return;
  }
  if (!replaced) {
    ssh_xfree(list);
    list = canonical;
    replaced = true;
    return;
  }
  // Builds the new text before freeing the two it reads from.
  char* joined = ssh_dsprintf(0, "%s,%s", list, canonical);
  ssh_xfree(list);
  ssh_xfree(canonical);
  list = joined;
}

void OnFatal(const char* text, void*) {
  // The flag is set before printing, so a second fatal error raised in the meantime does not print
  // again.
  if (!fatalShown) {
    fatalShown = true;
    RelayPrint("FATAL: %s\r\n", text);
  }
  ExitProcess(255);
}

void OnInformation(const char* text, void*) {
  if (!config || !config->quiet) RelayPrint("%s", text);
}

void OnWarning(const char* text, void*) { RelayTrace("warning: %s", text); }

void OnDebug(const char* text, void*) { RelayTrace("%s", text); }

void OnBanner(const char* text, void*) { RelayPrint("%s\r\n", text); }

void OnStdioWrapped(void*) {
  RelayTrace("client_stdio_stream_wrapper: Setting consoleWrapped = TRUE");
  RelayConsoleWrapped();
}

void OnMessage(int kind, const char* text, void*) {
  // Quiet silences every kind, even kind 1. Otherwise kind 1 is shown, kind 0 needs verbose, and
  // other kinds are dropped.
  if (config->quiet) return;
  if (kind == 1 || (kind == 0 && config->verbose)) {
    RelayPrintError("%s\r\n", text);
  }
}

void OnAuthentication(int success, void*) {
  if (!success) {
    ssh_warning("Authentication failed.");
    RelayPrint("Authentication failed.\r\n");
    return;
  }
  if (StdoutIsConsole()) RelayPrint("Authentication successful.\r\n");
  int columns, rows;
  // A relay without a readable console screen still needs a terminal size to open the shell, so it
  // asks for 80 by 25.
  if (!ssh_console_get_screen_size(&columns, &rows)) {
    columns = 80;
    rows = 25;
  }
  ssh_client_start_session(client, columns, rows);
}

// Only a relay in a console of its own has a size that can change; the
// driver's hidden relay registers no handler.
void OnWindowChange(void*) {
  int columns, rows;
  if (client && ssh_console_get_screen_size(&columns, &rows)) ssh_client_change_window(client, columns, rows);
}

void OnSessionClose(int status, void*) {
  exitStatus = status;
  RelayTrace("Got session close with exit_status=%d", status);
  // The client can go only when no tunnel uses it any more. Clearing the pointer keeps main from
  // destroying it a second time.
  if (ssh_client_tunnel_count(client) == 0) {
    RelayTrace("destroying client struct...");
    ssh_client_destroy(client);
    client = 0;
  } else {
    RelayPrint("Active tunnels exist, waiting for them to close...\n");
  }
  ssh_console_restore_mode();
  // The loop is stopped here only when the output is a console. With a pipe it runs on until its
  // work is done or something else stops it.
  if (StdoutIsConsole()) {
    RelayPrint("Connection to %s closed.\n", host.c_str());
    ssh_event_loop_abort();
  }
}

// Each format takes exactly three strings: the opening bracket, the peer's text and the closing
// bracket. A new case must keep that count, because OnDisconnect passes all three every time. Null
// means an unknown code.
const char* DisconnectText(int reason) {
  switch (reason) {
    case 1: return "Disconnected; host not allowed to connect%s%s%s.\r\n";
    case 2: return "Disconnected; protocol error%s%s%s.\r\n";
    case 3: return "Disconnected; key exchange or algorithm negotiation failed%s%s%s.\r\n";
    case 4:
      return client && !ssh_client_compat_flag(client)
                 ? "Disconnected; SSH_DISCONNECT_RESERVED; this is an illegal code%s%s%s.\r\n"
                 : "Disconnected; host authentication failed%s%s%s.\r\n";
    case 5: return "Disconnected; MAC error%s%s%s.\r\n";
    case 6: return "Disconnected; compression error%s%s%s.\r\n";
    case 7: return "Disconnected; service not available%s%s%s.\r\n";
    case 8: return "Disconnected; protocol version not supported%s%s%s.\r\n";
    case 9: return "Disconnected; host key not verifiable%s%s%s.\r\n";
    case 10: return "Disconnected; connection lost%s%s%s.\r\n";
    case 11: return "Disconnected; by application%s%s%s.\r\n";
    case 12:
      if (client && !ssh_client_compat_flag(client)) return "Disconnected; too many connections%s%s%s.\r\n";
      RelayTrace("Received disconnection reason code 12, which does not conform with the draft.");
      return "Disconnected; authentication error%s%s%s.\r\n";
    case 13: return "Disconnected; authentication cancelled by user%s%s%s.\r\n";
    case 14: return "Disconnected; no more authentication methods available%s%s%s.\r\n";
    case 15: return "Disconnected; illegal user name%s%s%s.\r\n";
    default: return 0;
  }
}

void OnDisconnect(int reason, int local, const char* peerText, void*) {
  RelayTrace("locally_generated = %s", local ? "TRUE" : "FALSE");
  // Without a text from the peer all three parts are empty, so the sentence closes cleanly. Reason
  // 2 with "bad packet" prints "Disconnected; protocol error (bad packet)."
  bool text = peerText && *peerText;
  const char* open = text ? " (" : "";
  const char* close = text ? ")" : "";
  const char* format = DisconnectText(reason);
  if (format) RelayPrint(format, open, text ? peerText : "", close);
  else RelayPrint("Disconnected; unknown disconnect code %d%s%s%s.\r\n", reason, open, text ? peerText : "", close);
  ssh_event_loop_abort();
  // Replaces any status from the session, so a disconnect makes main return 1.
  exitStatus = 1;
}

// The login name, read byte by byte from the driver's pipe with echo.
bool ReadLoginName(std::string& name) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    RelayPrint("\r\nlogin name: ");
    name.clear();
    for (;;) {
      unsigned char c;
      DWORD got = 0;
      // A closed pipe ends the login; OnConnected then destroys the stream and exits with 1.
      if (!ReadFile(in, &c, 1, &got, 0) || got == 0) return false;
      if (c == '\r') break;
      // Backspace is echoed only when there is a character to remove, so the cursor cannot move
      // back into the prompt.
      if (c == 8) {
        if (!name.empty()) {
          name.erase(name.size() - 1);
          RelayPrint("\b");
        }
      } else if (c >= 32 && c <= 127) {
        name += (char)c;
        RelayPrint("%c", c);
      }
      // Ends an overlong name without waiting for CR; the 300 characters read so far become the
      // name. Other control bytes, such as LF, are neither stored nor echoed.
      if (name.size() >= 300) break;
    }
    // An empty name starts over with a new prompt.
    if (!name.empty()) return true;
  }
}

void OnConnected(int error, SshStream stream, void*) {
  if (error != SSH_TCP_OK) {
    RelayTrace("ERROR:%s", ssh_tcp_error_string(error));
    // Only a refused connection sets this event. Every failure goes on to ssh_fatal, which does
    // not return, so nothing below runs without a stream.
    if (error == SSH_TCP_REFUSED) SetEvent(openFailedEvent);
    ssh_fatal("Connecting to %s failed: %s", host.c_str(), ssh_tcp_error_string(error));
  }
  SetEvent(openSucceededEvent);
  RelayPrint("\r\n\r\n\r\n***************************\r\n");
  RelayPrint("*** SSH2 Protocol login ***\r\n");
  RelayPrint("***************************\r\n");
  std::string name;
  if (!ReadLoginName(name)) {
    ssh_stream_destroy(stream);
    ExitProcess(1);
  }
  RelayPrint("\r\n");
  RelayTrace("User:%s", name.c_str());
  ssh_xfree(config->userName);
  config->userName = ssh_xstrdup(name.c_str());
  // The host goes in first and the name second, so a "%H" typed as part of the name is not
  // expanded. With "%U@%H", host "sw1" and name "admin", the steps are "%U@sw1" and "admin@sw1".
  char* withHost = ssh_replace_in_string(config->hostKeyAlias, "%H", host.c_str());
  ssh_xfree(config->hostKeyAlias);
  config->hostKeyAlias = ssh_replace_in_string(withHost, "%U", name.c_str());
  ssh_xfree(withHost);

  // Started only now, so that ReadLoginName has finished with standard input before
  // RelayInputThread runs.
  relay.outputThread = CreateThread(0, 0, RelayOutputThread, 0, 0, 0);
  relay.inputThread = CreateThread(0, 0, RelayInputThread, 0, 0, 0);
  ssh_tcp_set_nodelay(stream, config->noDelay);
  ssh_tcp_set_keepalive(stream, config->keepAlive);
  ssh_tcp_set_linger(stream, 1);
  SshClientHandlers handlers = {OnStdioWrapped, OnDisconnect,   OnMessage,
                                OnAuthentication, OnSessionClose, OnBanner,
                                StdinIsConsole() ? OnWindowChange : 0};
  // The stream belongs to the client from here on, so its options are set before this call.
  client = ssh_client_wrap(stream, host.c_str(), portNumber, config, &handlers, 0);
}

}  // namespace

int main(int argc, char** argv) {
  memset(&relay, 0, sizeof relay);
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_EXISTING, 0, 0);
  if (GetConsoleScreenBufferInfo(screen, &info)) lastCursor = info.dwCursorPosition;
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  if (argc < 2) {
    RelayPrint("Executable should be called from Orvel ssh driver.");
    return -1;
  }
  // Output and error both reach the driver's pipe, unbuffered.
  setvbuf(stdout, 0, _IONBF, 0);
  setvbuf(stderr, 0, _IONBF, 0);
  setvbuf(stdin, 0, _IONBF, 0);
  // Binary mode keeps the C runtime from turning each LF into CR LF; the texts printed here
  // already carry their own CR where they want one.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const char* slash = strrchr(argv[0], '/');
  ssh_register_program_name(slash ? slash + 1 : argv[0]);

  // A first pass takes only the handles and the parent process, because the watchdog thread is
  // started before the toolkit is set up. The other options wait for the second pass, which needs
  // config.
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-' || !a[1]) continue;
    if (a[1] == 'e') relay.endEvent = HandleValue(a + 2);
    else if (a[1] == 'o') openSucceededEvent = HandleValue(a + 2);
    else if (a[1] == 'f') openFailedEvent = HandleValue(a + 2);
    else if (a[1] == 'w') relay.parentProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, strtoul(a + 2, 0, 10));
    else if (a[1] == 'h') return 0;
  }
  if (!relay.endEvent || !openSucceededEvent || !openFailedEvent) {
    RelayPrint("Warning! sshrelay might not automatically stop after session.\r\n");
    if (!relay.endEvent) relay.endEvent = CreateEventA(0, TRUE, FALSE, 0);
    if (!openSucceededEvent) openSucceededEvent = CreateEventA(0, TRUE, FALSE, 0);
    if (!openFailedEvent) openFailedEvent = CreateEventA(0, FALSE, FALSE, 0);
  }
  // GetCurrentThread returns a pseudo handle that means the calling thread wherever it is used.
  // Another thread needs this real one to refer to the main thread, and SYNCHRONIZE allows it only
  // to wait.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &relay.mainThread, SYNCHRONIZE, FALSE,
                  0);
  relay.stdinHandle = GetStdHandle(STD_INPUT_HANDLE);
  relay.stdoutHandle = GetStdHandle(STD_OUTPUT_HANDLE);
  // Closing the handle does not stop the thread; it only gives up the reference.
  CloseHandle(CreateThread(0, 0, RelayWatchdogThread, 0, 0, 0));

  SshUser user = ssh_user_initialize();
  ssh_event_loop_initialize();
  config = ssh_client_config_allocate();
  bool ciphersGiven = false, macsGiven = false;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-') {
      RelayTrace("Argument should have the form -xValue, not %s\r\n", a);
      continue;
    }
    switch (a[1]) {
      case 'c': AddList(config->ciphers, ciphersGiven, a + 2, ssh_cipher_list_canonicalize, "Invalid cipher(s): %s ."); break;
      case 'm': AddList(config->macs, macsGiven, a + 2, ssh_hash_list_canonicalize, "Invalid mac(s): %s .\r\n"); break;
      case 'p': {
        // 2, 3 and 4 choose the lists below. Any other number, and text that atoi reads as 0,
        // means password only.
        int method = atoi(a + 2);
        ssh_xfree(config->authMethods);
        config->authMethods = ssh_xstrdup(method == 2   ? "publickey"
                                          : method == 3 ? "password,publickey"
                                          : method == 4 ? "publickey,password"
                                                        : "password");
        break;
      }
      case 't':
        ssh_xfree(config->termType);
        config->termType = ssh_xstrdup(a + 2);
        break;
      default: break;
    }
  }
  std::string target = argv[1], portText;
  // The target is "host#port": "sw1#2222" gives host "sw1" and port "2222". Without a '#' the
  // configured default port is used.
  size_t mark = target.find('#');
  if (mark != std::string::npos) {
    portText = target.substr(mark + 1);
    target.resize(mark);
  } else {
    char text[16];
    ssh_snprintf(text, sizeof text, "%d", config->defaultPort);
    portText = text;
  }
  host = target;
  portNumber = atoi(portText.c_str());
  ssh_debug_register_callbacks(OnFatal, OnWarning, OnDebug, OnInformation, 0);
  // This only queues the connection. OnConnected cannot run before ssh_event_loop_run, so the
  // seed, escape character and terminal type set below are in place by then.
  ssh_tcp_connect(host.c_str(), portText.c_str(), OnConnected, 0);
  ssh_debug_set_level(2);
  ssh_randseed_load(user);
  if (!StdinIsConsole()) config->escapeChar[0] = 0;
  if (!config->termType) config->termType = ssh_xstrdup("vt100");
  ssh_event_loop_run();
  ssh_randseed_save(user);
  ssh_event_loop_uninitialize();
  ssh_user_free(user);
  // Still set when the loop ended without OnSessionClose having destroyed the client, for example
  // after a disconnect.
  if (client) ssh_client_destroy(client);
  return exitStatus;
}
