// The messages on the connection to the form program: 32-bit big-endian
// integers; a string is its byte count and its bytes, without NUL.
#pragma once

#include <stddef.h>

#include <string>

namespace formdeck {

// A message body (type and fields) goes no further in either direction.
const size_t kMaxMessage = 1024;

enum MessageType {
  MsgPrepare = 2,
  MsgOpenForm = 3,
  MsgCloseForm = 4,
  MsgEnd = 5,
  MsgCommandReady = 6,
  MsgGetDefault = 7,
  MsgSetDefault = 8,
  MsgShowDocumentation = 9,
  MsgDefaultResult = 11,
  MsgStoreResult = 12,
  MsgShowHelp = 14,
  MsgDefaultValue = 15,
};

// The requests the form program makes of its own accord; any other message
// that arrives while the bridge waits is the answer.
bool IsProgramRequest(int type);

class FormDeckMessage {
 public:
  // An outgoing message of the type.
  explicit FormDeckMessage(int type);
  // A received body; Type() is 0 when it is too short to hold one.
  static FormDeckMessage Received(const std::string& body);

  FormDeckMessage& Int(int value);
  FormDeckMessage& Text(const std::string& text);
  // What goes on the wire: the type and the fields, no overall count.
  const std::string& Bytes() const { return bytes; }
  bool Fits() const { return bytes.size() <= kMaxMessage; }

  int Type() const { return type; }
  // The next field of a received message; false when the body ends first.
  bool ReadInt(int& value);
  bool ReadText(std::string& text);

 private:
  FormDeckMessage() = default;
  int type = 0;
  std::string bytes;
  size_t read = 0;
};

void PutInt(std::string& to, int value);
int GetInt(const char* from);

}  // namespace formdeck
