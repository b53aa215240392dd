// sshkit: the SSH-2 client toolkit that the SSH driver and sshrelay call,
// a layer of our own over libssh2 (memory and text helpers, algorithm
// lists, user keys and key generation, console, TCP, the client session and
// its event loop, debug). Plain C types at the surface.
#ifndef SSHKIT_H
#define SSHKIT_H

#include <windows.h>
#include <stddef.h>
#include <stdarg.h>

// ---------------------------------------------------------- memory, text
// The x-allocators never return null: they end the process through the
// fatal handler when memory runs out. ssh_xfree frees them and every list
// the toolkit returns.
void* ssh_xmalloc(size_t size);
void* ssh_xcalloc(size_t count, size_t size);
void* ssh_xmemdup(const void* data, size_t size);  // adds a NUL behind the copy
char* ssh_xstrdup(const char* text);
void ssh_xfree(void* block);
int ssh_snprintf(char* buffer, size_t size, const char* format, ...);
// Formats into a new text (ssh_xfree it); the length in *length when given.
char* ssh_dsprintf(size_t* length, const char* format, ...);
// A new text with every `marker` in `text` replaced by `value`.
char* ssh_replace_in_string(const char* text, const char* marker, const char* value);

// -------------------------------------------------------- algorithm lists
// Comma-separated names. Every result is a new text (ssh_xfree it).
char* ssh_cipher_get_supported_native(void);
char* ssh_mac_get_supported(void);
// The names of `first` that are in `second`, in the order of `first`.
char* ssh_name_list_intersection(const char* first, const char* second);
// `list` without the names of `exclude`.
char* ssh_cipher_list_exclude(const char* list, const char* exclude);
// Lower case, no blanks, no repeats, only supported names; null when no
// valid name is left.
char* ssh_cipher_list_canonicalize(const char* list);
char* ssh_hash_list_canonicalize(const char* list);

// ------------------------------------------------------------------ debug
typedef void (*SshFatalHandler)(const char* text, void* context);
typedef void (*SshTextHandler)(const char* text, void* context);
void ssh_debug_register_callbacks(SshFatalHandler fatal, SshTextHandler warning, SshTextHandler debug,
                                  SshTextHandler information, void* context);
void ssh_debug_set_level(int level);
void ssh_debug(const char* format, ...);
void ssh_warning(const char* format, ...);
void ssh_informational(const char* format, ...);
// Calls the fatal handler; does not return (ends the process with 255 when
// the handler returns).
void ssh_fatal(const char* format, ...) __attribute__((noreturn));
void ssh_register_program_name(const char* name);
const char* ssh_program_name(void);

// ---------------------------------------------------------- user and keys
typedef struct SshUserRec* SshUser;
SshUser ssh_user_initialize(void);
void ssh_user_free(SshUser user);
// The user's toolkit folder (created when missing), a new text; null when
// the user has no application-data folder.
char* ssh_userdir(SshUser user);
// The user's private key files ("UserKeys" in the toolkit folder): a
// null-terminated array of entries whose first field is the full path.
typedef struct {
  char* path;
  char* publicPath;  // the ".pub" file beside it, or null
  int encrypted;     // the file needs a pass phrase
} SshPrivKeyEntry;
SshPrivKeyEntry** ssh_privkey_list(SshUser user);
void ssh_privkey_list_free(SshPrivKeyEntry** list);
// Makes an RSA key pair: `path` (PEM, encrypted with AES-128 when
// `passphrase` is not empty) and `path`.pub with `comment`. 0 on success,
// else a Windows error code; an old pair is replaced only on success.
DWORD ssh_keygen_generate(const char* path, int bits, const char* comment, const char* passphrase);
// The key generator of the User Keys page: asks for the pass phrase twice
// in a console of its own and writes the next free "id_rsa_N" pair in
// "UserKeys". 0 on success, ERROR_CANCELLED when the user gave up.
DWORD ssh_keygen_interactive(SshUser user, int bits, const char* comment);

// ----------------------------------------------------------------- config
typedef struct {
  char* ciphers;       // preference list
  char* macs;
  char* authMethods;   // "publickey,password" and the like
  char* termType;      // null: "vt100"
  char* userName;
  char* hostKeyAlias;  // "%U@%H": names the peer in the known-hosts prompt
  char* escapeChar;    // emptied when standard input is not a console
  int defaultPort;     // 22
  int noDelay;
  int keepAlive;
  int quiet;
  int verbose;
} SshClientConfig;
SshClientConfig* ssh_client_config_allocate(void);
void ssh_client_config_free(SshClientConfig* config);

// ---------------------------------------------------------------- console
// The console that the toolkit's prompts use (its own CONIN$ / CONOUT$).
HANDLE ssh_console_get_input_handle(void);
HANDLE ssh_console_get_output_handle(void);
// 1 with the size, 0 when no console screen can be read.
int ssh_console_get_screen_size(int* columns, int* rows);
void ssh_console_set_mode(int raw);
void ssh_console_restore_mode(void);
// Writes a prompt and reads the answer up to CR (echoed or not); 0 when the
// input ended. Uses the console, or the standard handles when there is none.
int ssh_console_prompt(const char* prompt, int echo, char* answer, size_t size);

// -------------------------------------------------------------------- TCP
typedef struct SshStreamRec* SshStream;
enum {
  SSH_TCP_OK = 0,
  SSH_TCP_NO_ADDRESS = 1,
  SSH_TCP_NO_NAME = 2,
  SSH_TCP_UNREACHABLE = 3,
  SSH_TCP_REFUSED = 4,
  SSH_TCP_TIMEOUT = 5,
  SSH_TCP_FAILURE = 6
};
typedef void (*SshTcpCallback)(int error, SshStream stream, void* context);
// Queues the connection on the event loop; the callback runs once from it.
void ssh_tcp_connect(const char* host, const char* port, SshTcpCallback callback, void* context);
const char* ssh_tcp_error_string(int error);
int ssh_tcp_set_nodelay(SshStream stream, int on);
int ssh_tcp_set_keepalive(SshStream stream, int on);
int ssh_tcp_set_linger(SshStream stream, int seconds);
void ssh_stream_destroy(SshStream stream);

// ------------------------------------------------------------- event loop
void ssh_event_loop_initialize(void);
// Runs the queued work until nothing is left or it is stopped.
void ssh_event_loop_run(void);
void ssh_event_loop_abort(void);
void ssh_event_loop_uninitialize(void);

// ----------------------------------------------------------------- client
typedef struct SshClientRec* SshClient;
// Disconnect reason codes of the transport protocol.
enum {
  SSH_DISCONNECT_HOST_NOT_ALLOWED_TO_CONNECT = 1,
  SSH_DISCONNECT_PROTOCOL_ERROR = 2,
  SSH_DISCONNECT_KEY_EXCHANGE_FAILED = 3,
  SSH_DISCONNECT_HOST_AUTHENTICATION_FAILED = 4,
  SSH_DISCONNECT_MAC_ERROR = 5,
  SSH_DISCONNECT_COMPRESSION_ERROR = 6,
  SSH_DISCONNECT_SERVICE_NOT_AVAILABLE = 7,
  SSH_DISCONNECT_PROTOCOL_VERSION_NOT_SUPPORTED = 8,
  SSH_DISCONNECT_HOST_KEY_NOT_VERIFIABLE = 9,
  SSH_DISCONNECT_CONNECTION_LOST = 10,
  SSH_DISCONNECT_BY_APPLICATION = 11,
  SSH_DISCONNECT_TOO_MANY_CONNECTIONS = 12,
  SSH_DISCONNECT_AUTH_CANCELLED_BY_USER = 13,
  SSH_DISCONNECT_NO_MORE_AUTH_METHODS_AVAILABLE = 14,
  SSH_DISCONNECT_ILLEGAL_USER_NAME = 15
};
typedef struct {
  void (*stdioWrapped)(void* context);
  void (*disconnect)(int reason, int locallyGenerated, const char* peerText, void* context);
  void (*message)(int kind, const char* text, void* context);  // kind 1: always shown
  void (*authentication)(int success, void* context);
  void (*sessionClose)(int exitStatus, void* context);
  void (*banner)(const char* text, void* context);
  // The console's size changed while the shell runs (looked at about four
  // times a second); null: the size is not watched.
  void (*windowChange)(void* context);
} SshClientHandlers;
// Runs key exchange, the host key check and authentication on the stream
// (from the event loop); the handlers report the outcome. The client owns
// the stream from then on.
SshClient ssh_client_wrap(SshStream stream, const char* host, int port, SshClientConfig* config,
                          const SshClientHandlers* handlers, void* context);
// Opens the shell with a terminal of this size and relays standard input
// and output to it (from the event loop, after authentication succeeded).
void ssh_client_start_session(SshClient client, int columns, int rows);
void ssh_client_change_window(SshClient client, int columns, int rows);
// 1 while the peer keeps to the transport protocol's reason codes (the
// codes 4 and 12 have their current meaning).
int ssh_client_compat_flag(SshClient client);
int ssh_client_tunnel_count(SshClient client);
void ssh_client_destroy(SshClient client);

// Loads and saves the random seed in the toolkit folder (kept so that a
// fresh process does not start from the system's pool alone).
void ssh_randseed_load(SshUser user);
void ssh_randseed_save(SshUser user);

#endif
