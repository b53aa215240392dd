// sshkit: the event loop, TCP streams, the client configuration and the
// client session over libssh2 (key exchange, the known-hosts check,
// authentication, the shell and the relay of the standard handles).
#include "kitint.h"
#include "sshkit.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <libssh2.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <functional>
#include <string>

// Runs an SSH client connection as steps on a queue that one event loop drains. A connect step
// hands a stream to its callback; wrapping that stream creates the libssh2 session and queues the
// handshake, which leads on to the host key check and authentication, and a further step relays
// the shell. A step runs to its end before the next one starts, so a prompt or a blocking network
// call holds up the loop. Results go out through the handlers stored in the client record, which
// also keeps the peer's disconnect reason and the flag that the session is over.
struct SshStreamRec {
  SOCKET socket;
};

// Owns the stream, session and channel, which ssh_client_destroy releases. The config is only
// borrowed and must outlive the client. libssh2 holds a pointer to this record, so it must stay at
// one address.
struct SshClientRec {
  SshStream stream;
  LIBSSH2_SESSION* session;
  LIBSSH2_CHANNEL* channel;
  SshClientConfig* config;
  SshClientHandlers handlers;
  void* context;
  std::string host;
  int port;
  int peerReason;  // from the peer's disconnect message, 0 when none came
  std::string peerText;
  // Once set, Disconnect does nothing more and ssh_client_destroy sends no farewell message.
  bool ended;
};

namespace {

// Limits how often Pump compares the console size. An idle pass waits up to 20 ms, so that is a
// look in roughly every 13 idle passes.
const DWORD kWindowLookMs = 250;

// Steps run front to back. There is no lock, so queueing belongs on the thread that runs the loop.
std::deque<std::function<void()>> work;
// Read by the event loop and by Pump, so an abort raised from a handler ends a running relay as
// well as the queue.
volatile bool aborted;

void Queue(std::function<void()> step) { work.push_back(std::move(step)); }

bool StartWinsock() {
  static bool ready = false;
  if (!ready) {
    WSADATA data;
    // A failed start leaves the flag false, so the next call tries again; after a success Winsock
    // is not started a second time.
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return ready;
}

// Runs inside whichever libssh2 call reads the peer's message. It only records the reason; the
// code that made the call looks at peerReason afterwards and ends the session.
LIBSSH2_DISCONNECT_FUNC(OnPeerDisconnect) {
  SshClient client = (SshClient)*abstract;
  client->peerReason = reason;
  // The message comes with a length, so it is copied by count and not as a terminated string.
  client->peerText.assign(message ? message : "", message ? message_len : 0);
  (void)session;
  (void)language;
  (void)language_len;
}

void Disconnect(SshClient client, int reason, bool local, const char* text) {
  if (client->ended) return;
  // Set before the handler is called, so a handler that leads back here does not report the end
  // twice.
  client->ended = true;
  if (local && client->session) libssh2_session_disconnect_ex(client->session, reason, text, "");
  if (client->handlers.disconnect) client->handlers.disconnect(reason, local, text, client->context);
}

// After a failed step: the peer's own reason when it sent one, else the
// local reason for what broke.
void Failed(SshClient client, int reason) {
  if (client->peerReason) {
    Disconnect(client, client->peerReason, false, client->peerText.c_str());
    return;
  }
  char* text = 0;
  // With the last argument 0 the text stays the session's own memory and must not be freed here.
  int error = libssh2_session_last_error(client->session, &text, 0, 0);
  // A socket error overrides the caller's reason. Handshake passes the key exchange reason, for
  // example, but a failed receive during it is reported as a lost connection.
  if (error == LIBSSH2_ERROR_SOCKET_DISCONNECT || error == LIBSSH2_ERROR_SOCKET_RECV ||
      error == LIBSSH2_ERROR_SOCKET_SEND || error == LIBSSH2_ERROR_BANNER_RECV)
    reason = SSH_DISCONNECT_CONNECTION_LOST;
  else if (error == LIBSSH2_ERROR_KEX_FAILURE)
    reason = SSH_DISCONNECT_KEY_EXCHANGE_FAILED;
  ssh_debug("libssh2 error %d: %s", error, text ? text : "");
  client->ended = true;  // nothing more goes to a broken peer
  if (client->handlers.disconnect) client->handlers.disconnect(reason, 1, "", client->context);
}

void Message(SshClient client, int kind, const std::string& text) {
  if (client->handlers.message) client->handlers.message(kind, text.c_str(), client->context);
}

// Returns an empty string when there is no user directory; CheckHostKey then neither reads nor
// writes a list.
std::string KnownHostsPath() {
  SshUser user = ssh_user_initialize();
  char* home = ssh_userdir(user);
  ssh_user_free(user);
  if (!home) return std::string();
  std::string path = std::string(home) + "\\KnownHosts";
  ssh_xfree(home);
  return path;
}

// Port 22 gives the bare name, another port the bracketed form: "box" on port 2222 becomes
// "[box]:2222". The same text is shown to the user and stored in the list, so it must keep the
// form that the lookup by host and port expects.
std::string HostName(SshClient client) {
  if (client->port == 22) return client->host;
  char text[300];
  ssh_snprintf(text, sizeof text, "[%s]:%d", client->host.c_str(), client->port);
  return text;
}

// The host key against the known hosts: a new host is asked about on the
// console (yes adds it); a changed key, or a no, ends the session.
bool CheckHostKey(SshClient client) {
  size_t length = 0;
  int type = 0;
  // The key is the session's memory: it is not freed here and lasts only as long as the session.
  const char* key = libssh2_session_hostkey(client->session, &length, &type);
  if (!key) return false;
  // The lookup compares only entries of the same key type, so a host listed with an RSA key that
  // now shows an ED25519 key counts as new and not as changed.
  int keyType = type == LIBSSH2_HOSTKEY_TYPE_RSA   ? LIBSSH2_KNOWNHOST_KEY_SSHRSA
                : type == LIBSSH2_HOSTKEY_TYPE_DSS ? LIBSSH2_KNOWNHOST_KEY_SSHDSS
                : type == LIBSSH2_HOSTKEY_TYPE_ECDSA_256 ? LIBSSH2_KNOWNHOST_KEY_ECDSA_256
                : type == LIBSSH2_HOSTKEY_TYPE_ECDSA_384 ? LIBSSH2_KNOWNHOST_KEY_ECDSA_384
                : type == LIBSSH2_HOSTKEY_TYPE_ECDSA_521 ? LIBSSH2_KNOWNHOST_KEY_ECDSA_521
                : type == LIBSSH2_HOSTKEY_TYPE_ED25519   ? LIBSSH2_KNOWNHOST_KEY_ED25519
                                                         : LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
  const char* typeName = type == LIBSSH2_HOSTKEY_TYPE_RSA ? "RSA" : type == LIBSSH2_HOSTKEY_TYPE_DSS ? "DSA" : "ECDSA";
  if (type == LIBSSH2_HOSTKEY_TYPE_ED25519) typeName = "ED25519";
  const unsigned char* hash = (const unsigned char*)libssh2_hostkey_hash(client->session, LIBSSH2_HOSTKEY_HASH_SHA256);
  // 32 hash bytes give 44 base64 characters, the last one '='. The loop below strips it, leaving
  // the 43 characters that OpenSSH shows.
  std::string fingerprint = hash ? KitBase64(hash, 32) : std::string("?");
  while (!fingerprint.empty() && fingerprint.back() == '=') fingerprint.pop_back();

  std::string path = KnownHostsPath();
  LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(client->session);
  if (!hosts) return false;
  // Without a file the list stays empty, and the host is then treated as new.
  if (!path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    libssh2_knownhost_readfile(hosts, path.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
  struct libssh2_knownhost* found = 0;
  int check = libssh2_knownhost_checkp(hosts, client->host.c_str(), client->port, key, length,
                                       LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | keyType, &found);
  bool accepted = false;
  std::string name = HostName(client);
  if (check == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
    accepted = true;
  } else if (check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
    // A changed key gets no question: the session ends, and the user has to edit the list before
    // connecting again.
    Message(client, 1,
            "WARNING: the host key of " + name + " has changed (" + typeName + " key fingerprint SHA256:" + fingerprint +
                "). Someone may be listening in, or the host has a new key; remove its line from " + path +
                " once you know which.");
    libssh2_knownhost_free(hosts);
    Disconnect(client, SSH_DISCONNECT_HOST_KEY_NOT_VERIFIABLE, true, "host key changed");
    return false;
  } else {
    // Reached for whatever is neither a match nor a mismatch, so a lookup that fails also ends in
    // the question.
    std::string prompt = "The authenticity of host '" + name + "' can't be established.\r\n" + typeName +
                         " key fingerprint is SHA256:" + fingerprint +
                         ".\r\nAre you sure you want to continue connecting (yes/no)? ";
    char answer[16];
    // Only the whole word yes, in upper or lower case, accepts. A prompt that fails, such as at
    // the end of the input, leaves accepted false and counts as a no.
    for (;;) {
      if (!ssh_console_prompt(prompt.c_str(), 1, answer, sizeof answer)) break;
      if (_stricmp(answer, "yes") == 0) {
        accepted = true;
        break;
      }
      if (_stricmp(answer, "no") == 0) break;
      prompt = "Please type 'yes' or 'no': ";
    }
    if (accepted) {
      libssh2_knownhost_addc(hosts, name.c_str(), 0, key, length, 0, 0,
                             LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | keyType, 0);
      // Written aside first, so a failed write keeps the old list.
      if (!path.empty()) {
        std::string fresh = path + ".tmp";
        // This writes the whole list, the entries read above plus the new one, so replacing the
        // old file keeps the other hosts.
        if (libssh2_knownhost_writefile(hosts, fresh.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0)
          MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        else
          DeleteFileA(fresh.c_str());
      }
      Message(client, 1, "Warning: Permanently added '" + name + "' to the list of known hosts.");
    }
  }
  libssh2_knownhost_free(hosts);
  if (!accepted) Disconnect(client, SSH_DISCONNECT_HOST_KEY_NOT_VERIFIABLE, true, "host key not accepted");
  return accepted;
}

// Offers the user's keys in list order until one is accepted. A wrong passphrase is not asked for
// again; the loop moves on to the next key.
bool TryPublicKeys(SshClient client) {
  SshUser user = ssh_user_initialize();
  SshPrivKeyEntry** keys = ssh_privkey_list(user);
  ssh_user_free(user);
  bool done = false;
  // The list ends with a null entry.
  for (SshPrivKeyEntry** e = keys; *e && !done; ++e) {
    if (!(*e)->publicPath) continue;
    char passphrase[256] = "";
    if ((*e)->encrypted) {
      // Shows only the part after the last backslash, or the whole path when there is none.
      const char* name = strrchr((*e)->path, '\\');
      std::string prompt = std::string("Passphrase for key '") + (name ? name + 1 : (*e)->path) + "': ";
      // A cancelled prompt gives up on the remaining keys too, not just this one.
      if (!ssh_console_prompt(prompt.c_str(), 0, passphrase, sizeof passphrase)) break;
    }
    int rc = libssh2_userauth_publickey_fromfile_ex(client->session, client->config->userName,
                                                    (unsigned)strlen(client->config->userName), (*e)->publicPath,
                                                    (*e)->path, passphrase);
    // Unlike a plain memset, this clearing is not dropped by the optimiser although the buffer is
    // not read again.
    SecureZeroMemory(passphrase, sizeof passphrase);
    ssh_debug("publickey %s: %d", (*e)->path, rc);
    done = rc == 0;
    // The peer has gone, so further keys are pointless; Authenticate reports its reason.
    if (client->peerReason) break;
  }
  ssh_privkey_list_free(keys);
  return done;
}

bool TryPassword(SshClient client) {
  std::string prompt = std::string(client->config->userName) + "@" + client->host + "'s password: ";
  for (int tries = 0; tries < 3 && !client->peerReason; ++tries) {
    char password[256];
    if (!ssh_console_prompt(prompt.c_str(), 0, password, sizeof password)) return false;
    int rc = libssh2_userauth_password_ex(client->session, client->config->userName,
                                          (unsigned)strlen(client->config->userName), password,
                                          (unsigned)strlen(password), 0);
    SecureZeroMemory(password, sizeof password);
    if (rc == 0) return true;
    // Another password helps only when the server refused this one. Errors such as a broken
    // connection end the tries at once.
    if (rc != LIBSSH2_ERROR_AUTHENTICATION_FAILED) return false;
    Message(client, 1, "Permission denied, please try again.");
  }
  return false;
}

// Tries the configured methods in their own order, skipping those the server did not offer, and
// reports the outcome once through the authentication handler unless the connection failed first.
void Authenticate(SshClient client) {
  const char* user = client->config->userName ? client->config->userName : "";
  // Asking for the list sends a "none" request. A server that accepts it leaves the user logged in
  // and the list null, so the check for success has to come before null is taken as a failure.
  char* offered = libssh2_userauth_list(client->session, user, (unsigned)strlen(user));
  if (libssh2_userauth_authenticated(client->session)) {
    if (client->handlers.authentication) client->handlers.authentication(1, client->context);
    return;
  }
  if (!offered) {
    Failed(client, SSH_DISCONNECT_PROTOCOL_ERROR);
    return;
  }
  // Commas at both ends make the search match whole names: ",password," is found in
  // ",publickey,password,", but a mere part of a name is not.
  std::string peer = std::string(",") + offered + ",";
  const char* methods = client->config->authMethods ? client->config->authMethods : "publickey,password";
  bool done = false;
  std::string method;
  // The terminating zero is handled like a comma, so the last method is tried too. With
  // "publickey,password" the comma triggers the first and the end of the text the second.
  for (const char* p = methods;; ++p) {
    if (*p != ',' && *p) {
      method += *p;
      continue;
    }
    if (!method.empty() && peer.find("," + method + ",") != std::string::npos) {
      if (method == "publickey") done = TryPublicKeys(client);
      else if (method == "password") done = TryPassword(client);
    }
    method.clear();
    if (done || !*p || client->peerReason) break;
  }
  if (client->peerReason) {
    Failed(client, SSH_DISCONNECT_PROTOCOL_ERROR);
    return;
  }
  // Called on failure as well, with 0, before the disconnect handler hears of it.
  if (client->handlers.authentication) client->handlers.authentication(done, client->context);
  if (!done) Disconnect(client, SSH_DISCONNECT_NO_MORE_AUTH_METHODS_AVAILABLE, true, "");
}

void Handshake(SshClient client) {
  LIBSSH2_SESSION* session = client->session;
  SshClientConfig* config = client->config;
  // Preferences must be set before the handshake, which negotiates with them. Each list goes to
  // both directions; an empty one leaves the defaults of libssh2.
  if (config->ciphers && *config->ciphers) {
    libssh2_session_method_pref(session, LIBSSH2_METHOD_CRYPT_CS, config->ciphers);
    libssh2_session_method_pref(session, LIBSSH2_METHOD_CRYPT_SC, config->ciphers);
  }
  if (config->macs && *config->macs) {
    libssh2_session_method_pref(session, LIBSSH2_METHOD_MAC_CS, config->macs);
    libssh2_session_method_pref(session, LIBSSH2_METHOD_MAC_SC, config->macs);
  }
  // The handshake and authentication rely on calls that finish before they return; Pump switches
  // to non-blocking later.
  libssh2_session_set_blocking(session, 1);
  if (libssh2_session_handshake(session, client->stream->socket) != 0) {
    Failed(client, SSH_DISCONNECT_KEY_EXCHANGE_FAILED);
    return;
  }
  // Authentication waits for an accepted host key, so no password is sent to a host the user
  // turned down. CheckHostKey deals with the disconnect itself.
  if (!CheckHostKey(client)) return;
  Authenticate(client);
}

bool WriteAll(HANDLE out, const char* data, size_t size) {
  while (size) {
    DWORD put = 0;
    // A write may take only part of the data, hence the loop. Zero bytes written counts as
    // failure, or the loop would never end.
    if (!WriteFile(out, data, (DWORD)size, &put, 0) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

void WaitSocket(SshClient client, int ms) {
  fd_set readable, writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_SET(client->stream->socket, &readable);
  int directions = libssh2_session_block_directions(client->session);
  // The socket is watched for writing only while libssh2 has output held up. An idle socket is
  // nearly always writable, and select would return at once and keep Pump spinning.
  if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) FD_SET(client->stream->socket, &writable);
  timeval wait = {0, ms * 1000};
  // Winsock's select takes only sockets, so standard input cannot wake it; the short timeout
  // limits how long typed input waits. The result is ignored because Pump tries both directions
  // again anyway.
  select(0, &readable, &writable, 0, &wait);
}

// The shell's life: standard input to the channel, the channel to standard
// output, until the shell ends, the peer goes or the input ends.
void Pump(SshClient client, int columns, int rows) {
  LIBSSH2_SESSION* session = client->session;
  const char* term = client->config->termType && *client->config->termType ? client->config->termType : "vt100";
  // The session is still blocking here, so the channel, the terminal and the shell are set up in
  // order without retries.
  client->channel = libssh2_channel_open_session(session);
  if (!client->channel || libssh2_channel_request_pty_ex(client->channel, term, (unsigned)strlen(term), 0, 0, columns,
                                                         rows, 0, 0) != 0 ||
      libssh2_channel_shell(client->channel) != 0) {
    Failed(client, SSH_DISCONNECT_SERVICE_NOT_AVAILABLE);
    return;
  }
  if (client->handlers.stdioWrapped) client->handlers.stdioWrapped(client->context);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  // From here a call with nothing to do returns LIBSSH2_ERROR_EAGAIN, which lets one loop serve
  // both directions.
  libssh2_session_set_blocking(session, 0);
  // Shared by output and input in turn: output is written out, and input copied to pending, before
  // the next use. Being static, it allows only one Pump at a time.
  static char block[16384];
  bool inputEnded = false;
  std::string pending;  // read from the input, not yet taken by the channel
  int shownColumns = columns, shownRows = rows;
  DWORD lastLook = GetTickCount();
  while (!aborted) {
    bool moved = false;
    // The unsigned subtraction stays right when the tick count wraps round to zero.
    if (client->handlers.windowChange && GetTickCount() - lastLook >= kWindowLookMs) {
      lastLook = GetTickCount();
      int c, r;
      if (ssh_console_get_screen_size(&c, &r) && (c != shownColumns || r != shownRows)) {
        shownColumns = c;
        shownRows = r;
        // This only gives notice; the channel's size changes when ssh_client_change_window is
        // called.
        client->handlers.windowChange(client->context);
      }
    }
    // Both streams go to the same output. Error output has to be read as well, since unread data
    // uses up the channel's receive window.
    for (int stream = 0; stream < 2; ++stream) {
      ssize_t got = libssh2_channel_read_ex(client->channel, stream ? SSH_EXTENDED_DATA_STDERR : 0, block, sizeof block);
      if (got > 0) {
        moved = true;
        // Output that cannot be written is treated like ended input and closes the session below.
        if (!WriteAll(out, block, got)) inputEnded = true;
      } else if (got < 0 && got != LIBSSH2_ERROR_EAGAIN) {
        Failed(client, SSH_DISCONNECT_CONNECTION_LOST);
        return;
      }
    }
    // libssh2 reports the end only once the data queued for the channel has been read, so the last
    // output is not lost.
    if (libssh2_channel_eof(client->channel)) break;
    // New input is read only after the channel has taken the last block, so a slow peer holds back
    // the input and pending stays within one block.
    if (pending.empty() && !inputEnded) {
      DWORD available = 0;
      // Reading an empty pipe would block and stall the shell's output, so the pipe is first asked
      // what it holds. The call fails for handles that are not pipes.
      if (!PeekNamedPipe(in, 0, 0, 0, &available, 0)) {
        inputEnded = GetLastError() == ERROR_BROKEN_PIPE || GetFileType(in) == FILE_TYPE_PIPE;
        if (!inputEnded) {  // a file or a console: read it as it comes
          DWORD got = 0;
          if (ReadFile(in, block, sizeof block, &got, 0) && got) pending.assign(block, got);
          else inputEnded = true;
        }
      } else if (available) {
        DWORD got = 0;
        if (ReadFile(in, block, available < sizeof block ? available : sizeof block, &got, 0) && got)
          pending.assign(block, got);
        else
          inputEnded = true;
      }
    }
    if (!pending.empty()) {
      ssize_t put = libssh2_channel_write(client->channel, pending.data(), pending.size());
      if (put > 0) {
        // The channel may take only part; the rest stays at the front for the next pass.
        pending.erase(0, put);
        moved = true;
      } else if (put < 0 && put != LIBSSH2_ERROR_EAGAIN) {
        Failed(client, SSH_DISCONNECT_CONNECTION_LOST);
        return;
      }
    }
    if (inputEnded) {
      // The driver went away: end the shell as a closed terminal would.
      Disconnect(client, SSH_DISCONNECT_BY_APPLICATION, true, "");
      return;
    }
    // Waits only after a pass that moved nothing, so bulk data flows without pauses.
    if (!moved) WaitSocket(client, 20);
  }
  // Blocking again, so that the close is complete, and the exit status has had its chance to
  // arrive, before it is read.
  libssh2_session_set_blocking(session, 1);
  libssh2_channel_close(client->channel);
  libssh2_channel_wait_closed(client->channel);
  int status = libssh2_channel_get_exit_status(client->channel);
  if (client->handlers.sessionClose) client->handlers.sessionClose(status, client->context);
}

}  // namespace

// ----------------------------------------------------------------- config
SshClientConfig* ssh_client_config_allocate(void) {
  // The zeroed block leaves userName null until the caller sets it.
  SshClientConfig* config = (SshClientConfig*)ssh_xcalloc(1, sizeof(SshClientConfig));
  // The config owns its texts. Whoever replaces one should free the old text and put in one from
  // the ssh_x allocators.
  config->ciphers = ssh_cipher_get_supported_native();
  config->macs = ssh_mac_get_supported();
  config->authMethods = ssh_xstrdup("publickey,password");
  config->termType = 0;
  config->hostKeyAlias = ssh_xstrdup("%U@%H");
  config->escapeChar = ssh_xstrdup("~");
  config->defaultPort = 22;
  config->noDelay = 1;
  config->keepAlive = 1;
  return config;
}

void ssh_client_config_free(SshClientConfig* config) {
  if (!config) return;
  for (char* text : {config->ciphers, config->macs, config->authMethods, config->termType, config->userName,
                     config->hostKeyAlias, config->escapeChar})
    ssh_xfree(text);
  ssh_xfree(config);
}

// ------------------------------------------------------------- event loop
void ssh_event_loop_initialize(void) {
  // Steps left from an earlier run are dropped, and the abort flag is cleared because the loop
  // would otherwise return at once.
  work.clear();
  aborted = false;
  StartWinsock();
  KitLibraryReady();
}

// Returns as soon as the queue is empty and does not wait for more, so the first step must be
// queued beforehand. Steps queued by a running step are still run.
void ssh_event_loop_run(void) {
  while (!aborted && !work.empty()) {
    // Taken off the queue before it runs, so clearing the queue from inside a step cannot destroy
    // the step being run.
    std::function<void()> step = std::move(work.front());
    work.pop_front();
    step();
  }
}

void ssh_event_loop_abort(void) { aborted = true; }

void ssh_event_loop_uninitialize(void) {
  work.clear();
  libssh2_exit();
}

// -------------------------------------------------------------------- TCP
const char* ssh_tcp_error_string(int error) {
  switch (error) {
    case SSH_TCP_OK: return "OK";
    case SSH_TCP_NO_ADDRESS: return "No address given";
    case SSH_TCP_NO_NAME: return "Host name not found";
    case SSH_TCP_UNREACHABLE: return "Destination unreachable";
    case SSH_TCP_REFUSED: return "Connection refused";
    case SSH_TCP_TIMEOUT: return "Connection timed out";
    default: return "Connection failed";
  }
}

// Only queues the attempt; the callback comes later, from the event loop, for failures too.
void ssh_tcp_connect(const char* host, const char* port, SshTcpCallback callback, void* context) {
  // Copied because the caller's texts may be gone when the step runs. The context is passed on as
  // a bare pointer and must remain valid until then.
  std::string h = host ? host : "", p = port ? port : "";
  Queue([h, p, callback, context]() {
    if (!StartWinsock()) {
      callback(SSH_TCP_FAILURE, 0, context);
      return;
    }
    if (h.empty()) {
      callback(SSH_TCP_NO_ADDRESS, 0, context);
      return;
    }
    addrinfo hints = {}, *found = 0;
    // Only IPv4 addresses are looked up.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(h.c_str(), p.c_str(), &hints, &found) != 0 || !found) {
      callback(SSH_TCP_NO_NAME, 0, context);
      return;
    }
    int error = SSH_TCP_FAILURE;
    SOCKET s = INVALID_SOCKET;
    // Addresses are tried in turn until one connects. If none does, the last connect error is
    // reported: refused and then timed out gives SSH_TCP_TIMEOUT.
    for (addrinfo* a = found; a; a = a->ai_next) {
      s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      if (connect(s, a->ai_addr, (int)a->ai_addrlen) == 0) {
        error = SSH_TCP_OK;
        break;
      }
      // Read before closesocket, which may overwrite the last error.
      int code = WSAGetLastError();
      error = code == WSAECONNREFUSED ? SSH_TCP_REFUSED
              : code == WSAETIMEDOUT  ? SSH_TCP_TIMEOUT
              : (code == WSAENETUNREACH || code == WSAEHOSTUNREACH) ? SSH_TCP_UNREACHABLE
                                                                   : SSH_TCP_FAILURE;
      closesocket(s);
      s = INVALID_SOCKET;
    }
    freeaddrinfo(found);
    if (error != SSH_TCP_OK) {
      callback(error, 0, context);
      return;
    }
    // The callback becomes the owner and either wraps the stream in a client or passes it to
    // ssh_stream_destroy.
    SshStream stream = (SshStream)ssh_xcalloc(1, sizeof(SshStreamRec));
    stream->socket = s;
    callback(SSH_TCP_OK, stream, context);
  });
}

int ssh_tcp_set_nodelay(SshStream stream, int on) {
  BOOL value = on != 0;
  return setsockopt(stream->socket, IPPROTO_TCP, TCP_NODELAY, (const char*)&value, sizeof value) == 0;
}

int ssh_tcp_set_keepalive(SshStream stream, int on) {
  BOOL value = on != 0;
  return setsockopt(stream->socket, SOL_SOCKET, SO_KEEPALIVE, (const char*)&value, sizeof value) == 0;
}

int ssh_tcp_set_linger(SshStream stream, int seconds) {
  // 5 gives {1, 5}, so closing waits up to five seconds for unsent data; 0 or less turns lingering
  // off.
  linger value = {(u_short)(seconds > 0), (u_short)(seconds > 0 ? seconds : 0)};
  return setsockopt(stream->socket, SOL_SOCKET, SO_LINGER, (const char*)&value, sizeof value) == 0;
}

void ssh_stream_destroy(SshStream stream) {
  if (!stream) return;
  if (stream->socket != INVALID_SOCKET) closesocket(stream->socket);
  ssh_xfree(stream);
}

// ----------------------------------------------------------------- client
SshClient ssh_client_wrap(SshStream stream, const char* host, int port, SshClientConfig* config,
                          const SshClientHandlers* handlers, void* context) {
  // The parentheses zero the plain fields, so channel, peerReason and ended start out empty.
  SshClient client = new SshClientRec();
  client->stream = stream;
  client->config = config;
  client->handlers = *handlers;
  client->context = context;
  client->host = host ? host : "";
  client->port = port;
  KitLibraryReady();
  // The last argument is the pointer that OnPeerDisconnect gets back as its abstract value.
  client->session = libssh2_session_init_ex(0, 0, 0, client);
  if (!client->session) ssh_fatal("Cannot create an SSH session");
  libssh2_session_callback_set(client->session, LIBSSH2_CALLBACK_DISCONNECT, (void*)OnPeerDisconnect);
  // Queued and not run here, so the caller has the client in hand before a handler can be called.
  Queue([client]() { Handshake(client); });
  return client;
}

// The session must be authenticated when this step runs, and the client must not be destroyed
// before then, since the step holds a bare pointer.
void ssh_client_start_session(SshClient client, int columns, int rows) {
  Queue([client, columns, rows]() { Pump(client, columns, rows); });
}

void ssh_client_change_window(SshClient client, int columns, int rows) {
  // Does nothing until Pump has opened the channel.
  if (client && client->channel) libssh2_channel_request_pty_size(client->channel, columns, rows);
}

int ssh_client_compat_flag(SshClient) { return 1; }

int ssh_client_tunnel_count(SshClient) { return 0; }

// The order matters: the channel belongs to the session, and the farewell message still needs the
// socket, so the stream goes last.
void ssh_client_destroy(SshClient client) {
  if (!client) return;
  if (client->channel) libssh2_channel_free(client->channel);
  if (client->session) {
    if (!client->ended) libssh2_session_disconnect(client->session, "bye");
    libssh2_session_free(client->session);
  }
  ssh_stream_destroy(client->stream);
  delete client;
}
