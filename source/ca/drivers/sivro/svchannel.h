// sivro.prt: a channel to one I/O device of the exchange simulator, with
// local line editing. No thread: received frames are handled inside Open,
// Read and Close.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <string>

#include "mphclient.h"
#include "prtbase.h"

namespace sivro {

// {FA0A6500-6B9F-11D3-A228-0008C7202B69}, index 0: port, host, device.
extern const GUID kSivroSettings;

#pragma pack(push, 4)
struct Sivro_ConnectionData {
  DWORD HttpPort;     // default 5000
  char Host[256];     // default empty
  char IoDevice[8];   // at most 7 characters, upper case; default "AT-0"
};
#pragma pack(pop)
static_assert(sizeof(Sivro_ConnectionData) == 268, "simulator settings are 268 bytes");

// Error states.
enum { SV_ERR_NONE = 0, SV_ERR_LOST = 1, SV_ERR_TEXT = 3 };
// Payload types on the logical channel.
enum { SV_TEXT = 0, SV_DIALOGUE = 1, SV_RELEASE = 2, SV_BREAK = 3, SV_TEXT_ETX = 4 };

class Sivro_Channel : public TBaseChannel, public Sivro_ConnectionData {
 public:
  Sivro_Channel();
  ~Sivro_Channel() override;

  int Error(int* severity, char* text, int length) override;
  int Init(CommChannelRecord* record) override;
  int Shutdown(CommChannelRecord* record) override;
  int Open(const char* text) override;
  int Close(int force) override;
  int ConfigInfo(char* text, int length) override;
  int Read(void* buffer, int length) override;
  int Write(const void* data, int length) override;
  int Mode(int mode, int value) override;

  void SaveSettings();
  bool IsClosed() const { return closed != 0; }

 private:
  void LoadSettings();
  void SetErrorText(const std::string& text);
  void Queue(const std::string& text) { queue.push_back(text); }
  // One data frame of the given type and text; false when sending failed.
  bool SendTyped(int type, const std::string& text = std::string());
  // Connection lost: the handler of a closing peer and failing reads and
  // writes.
  void ConnectionLost();
  void Drain();
  bool Readable(DWORD milliseconds);
  void Reset();

  static void OnOpened(SivroConnection* connection, int channel, void* owner);
  static void OnData(SivroConnection* connection, int channel, int length, const char* payload, void* owner);
  static void OnClosed(SivroConnection* connection, int channel, void* owner);
  static void OnRefused(SivroConnection* connection, const char* name, const char* reason, void* owner);

  int closed;
  SivroConnection* connection;
  int logicalChannel;
  int dialogue;
  int errorState;
  char errorText[100];
  std::deque<std::string> queue;
  std::string line;  // at most 255 characters
  bool closing;
};

void AddSivroPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

}  // namespace sivro
