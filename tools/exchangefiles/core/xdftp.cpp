// The FTP file copy over the class library's internet classes.
#include "xdftp.h"

#include <stdlib.h>
#include <string.h>

#include "printrec.h"

namespace {

const char kMediator[] = "X25 Mediator message: \n";
// A server that takes ".." at its root would climb for ever.
const int kMostClimbs = 64;

KqString Field(const unsigned char* settings, int index) {
  char text[101];
  memcpy(text, settings + index * 100, 100);
  text[100] = 0;
  return KqString(text);
}

// The folder of path, with its closing backslash ("." for a bare name).
void FolderOf(const char* path, char folder[MAX_PATH]) {
  lstrcpynA(folder, path, MAX_PATH);
  char* slash = strrchr(folder, '\\');
  if (char* other = strrchr(folder, '/')) slash = !slash || other > slash ? other : slash;
  if (slash)
    slash[1] = 0;
  else
    strcpy(folder, ".");
}

// A new empty file of a unique name in the folder of path.
bool NewFileBeside(const char* path, char made[MAX_PATH]) {
  char folder[MAX_PATH];
  FolderOf(path, folder);
  return GetTempFileNameA(folder, "xdf", 0, made) != 0;
}

}  // namespace

CFtpTransfer::~CFtpTransfer() { Disconnect(); }

void CFtpTransfer::Disconnect() {
  if (m_connection) {
    m_connection->Close();
    delete m_connection;
    m_connection = nullptr;
  }
  if (m_session) {
    m_session->Close();
    delete m_session;
    m_session = nullptr;
  }
}

COpResult CFtpTransfer::LastError() {
  char text[256] = "Unknown internet session error.";
  if (GetLastError() == ERROR_INTERNET_EXTENDED_ERROR) CInternetSession::GetLastResponse(text, sizeof text);
  return COpResult(kOpNotProcessed, KqString(kMediator) + text);
}

COpResult CFtpTransfer::StartSession() {
  m_session = new CFtpSession;
  if (!(HINTERNET)*m_session) {
    delete m_session;
    m_session = nullptr;
    return COpResult(kOpNotProcessed, "Failed to start internet session.");
  }
  return COpResult(kOpOk);
}

COpResult CFtpTransfer::Connect() {
  // "host:port" reaches a server off the FTP port.
  KqString host = m_server;
  INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
  const char* text = m_server.Text() ? m_server.Text() : "";
  if (const char* colon = strrchr(text, ':')) {
    if (KqString(colon + 1).IsDigits() && colon[1]) {
      port = (INTERNET_PORT)atoi(colon + 1);
      host = KqString(text, (int)(colon - text));
    }
  }
  try {
    m_connection = m_session->GetFtpConnection(host.Text(), m_user.Text(), m_password.Text(), port, FALSE);
  } catch (CInternetException* error) {
    char message[256] = "";
    bool told = error->GetErrorMessage(message, sizeof message);
    error->Delete();
    m_connection = nullptr;
    if (told) return COpResult(kOpNotProcessed, KqString("Internet session error:\n") + message);
    return COpResult(kOpNotProcessed, "An exception occurred when attempting to create an FTP connection.");
  }
  return COpResult(kOpOk);
}

COpResult CFtpTransfer::Open() {
  // A connection a failed step left behind goes first.
  Disconnect();
  COpResult result = StartSession();
  if (result.Succeeded()) result = Connect();
  return result;
}

bool CFtpTransfer::EnterGroupDirectory(const KqString& name) {
  if (!m_connection || !m_connection->SetCurrentDirectory(name.Text() ? name.Text() : "")) return false;
  m_ravix = name;
  return true;
}

COpResult CFtpTransfer::TestConnection(const unsigned char settings[400]) {
  m_server = Field(settings, 0);
  m_user = Field(settings, 1);
  m_password = Field(settings, 2);
  COpResult result = Open();
  if (result.Succeeded() && !EnterGroupDirectory(Field(settings, 3)))
    result = COpResult(kOpNotProcessed, "Invalid Ravix name for file transfer.");
  Disconnect();
  return result;
}

void CFtpTransfer::SetTransfer(const KqString& local, const KqString& remote, CObjListBase* directories) {
  m_local = local;
  m_remote = remote;
  m_directories = directories;
}

// Up by ".." until the server refuses (true: its answer is the last one)
// or a climb leaves the directory as it was (false): a server may take ".."
// at its root.
bool CFtpTransfer::ClimbToRoot() {
  if (!m_connection) return false;
  char here[MAX_PATH], there[MAX_PATH];
  bool known = m_connection->GetCurrentDirectory(here, sizeof here) != FALSE;
  for (int i = 0; i < kMostClimbs; ++i) {
    if (!m_connection->SetCurrentDirectory("..")) return true;
    bool now = m_connection->GetCurrentDirectory(there, sizeof there) != FALSE;
    if (known && now && strcmp(here, there) == 0) return false;
    known = now;
    if (now) strcpy(here, there);
  }
  return false;
}

COpResult CFtpTransfer::GoToRoot() {
  ClimbToRoot();
  return COpResult(kOpOk);
}

COpResult CFtpTransfer::ChangeToPath(CObjListBase* directories) {
  if (!m_connection || !m_connection->SetCurrentDirectory(m_ravix.Text() ? m_ravix.Text() : "")) return LastError();
  for (int i = 0; directories && i < directories->GetCount(); ++i) {
    const CNameRecord* directory = dynamic_cast<const CNameRecord*>(directories->GetAt(i));
    const char* name = directory && directory->m_name.Text() ? directory->m_name.Text() : "";
    if (!m_connection->SetCurrentDirectory(name)) {
      // Without a refused ".." the refusal of the name itself says why.
      COpResult refused = LastError();
      return ClimbToRoot() ? LastError() : refused;
    }
  }
  return COpResult(kOpOk);
}

// A download the disk could not hold: shorter than the server lists the
// file, and no room left for the rest. A server that lists nothing for the
// name, or counts in other units, is taken at its word.
bool CFtpTransfer::Whole(const char* remote, const char* part) {
  CFtpFileFind find(m_connection);
  if (!find.FindFile(remote)) return true;
  ULONGLONG listed = find.GetLength();
  find.Close();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(part, GetFileExInfoStandard, &data)) return false;
  ULONGLONG have = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  if (have >= listed) return true;
  char folder[MAX_PATH];
  FolderOf(part, folder);
  ULARGE_INTEGER room;
  return GetDiskFreeSpaceExA(folder, &room, nullptr, nullptr) && room.QuadPart >= listed - have;
}

COpResult CFtpTransfer::Transfer(HWND window, bool upload) {
  ::PostMessageA(window, WM_XD_TRANSFER, kTransferInitiating, 0);
  COpResult result = Open();
  if (result.Succeeded()) result = ChangeToPath(m_directories);
  if (result.Succeeded()) {
    ::PostMessageA(window, WM_XD_TRANSFER, kTransferRunning, 0);
    const char* local = m_local.Text() ? m_local.Text() : "";
    const char* remote = m_remote.Text() ? m_remote.Text() : "";
    if (upload) {
      if (!m_connection->PutFile(local, remote, FTP_TRANSFER_TYPE_BINARY, 1)) result = LastError();
    } else if (GetFileAttributesA(local) != INVALID_FILE_ATTRIBUTES) {
      // Never over a file that is there: the library refuses it.
      if (!m_connection->GetFile(remote, local, TRUE, FILE_ATTRIBUTE_NORMAL,
                                 FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_NO_CACHE_WRITE, 1))
        result = LastError();
    } else {
      // Into a new file of its own beside the target, then moved to its
      // name: a broken download leaves nothing under it, and a file that
      // came meanwhile is kept.
      char part[MAX_PATH];
      if (!NewFileBeside(local, part)) {
        result = LastError();
      } else if (!m_connection->GetFile(remote, part, FALSE, FILE_ATTRIBUTE_NORMAL,
                                        FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_NO_CACHE_WRITE, 1)) {
        result = LastError();
        DeleteFileA(part);
      } else if (!Whole(remote, part)) {
        // The library takes a write the disk refused for one done.
        result = COpResult(kOpNotProcessed, KqString("The file could not be written in full: ") + local);
        DeleteFileA(part);
      } else if (!MoveFileA(part, local)) {
        result = LastError();
        DeleteFileA(part);
      }
    }
  }
  // No connection outlives its transfer, failed or not.
  Disconnect();
  ::PostMessageA(window, WM_XD_TRANSFER, kTransferFinished, 0);
  return result;
}

COpResult CFtpTransfer::GetFile(HWND window) { return Transfer(window, false); }

COpResult CFtpTransfer::PutFile(HWND window) { return Transfer(window, true); }
