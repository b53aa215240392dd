// Building and reading the form program's messages.
#include "deckmessage.h"

namespace formdeck {

// ReadLoop hands the types listed here to Serve and keeps any other as the answer to a waiting
// request.
bool IsProgramRequest(int type) {
  switch (type) {
    case MsgCommandReady:
    case MsgGetDefault:
    case MsgSetDefault:
    case MsgShowDocumentation:
    case MsgShowHelp:
      return true;
  }
  return false;
}

void PutInt(std::string& to, int value) {
  // Unsigned, so that negative values shift predictably: -1 becomes four FF bytes.
  const unsigned v = (unsigned)value;
  const char b[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
  to.append(b, 4);
}

int GetInt(const char* from) {
  // Through plain signed chars a byte from 0x80 up would sign-extend over the higher ones: 00 00
  // 00 C8 must give 200, not -56.
  const unsigned char* b = (const unsigned char*)from;
  return (int)((unsigned)b[0] << 24 | (unsigned)b[1] << 16 | (unsigned)b[2] << 8 | b[3]);
}

FormDeckMessage::FormDeckMessage(int type) : type(type) { PutInt(bytes, type); }

FormDeckMessage FormDeckMessage::Received(const std::string& body) {
  FormDeckMessage message;
  message.bytes = body;
  if (body.size() >= 4) {
    message.type = GetInt(body.data());
    message.read = 4;
  } else {
    // read never passes the end, or the unsigned subtraction in ReadInt would wrap.
    message.read = body.size();
  }
  return message;
}

FormDeckMessage& FormDeckMessage::Int(int value) {
  PutInt(bytes, value);
  return *this;
}

FormDeckMessage& FormDeckMessage::Text(const std::string& text) {
  // "DSP" adds seven bytes: 00 00 00 03, then the letters.
  PutInt(bytes, (int)text.size());
  bytes += text;
  return *this;
}

bool FormDeckMessage::ReadInt(int& value) {
  if (bytes.size() - read < 4) return false;
  value = GetInt(bytes.data() + read);
  read += 4;
  return true;
}

bool FormDeckMessage::ReadText(std::string& text) {
  int count = 0;
  const size_t at = read;
  if (!ReadInt(count)) return false;
  if (count < 0 || (size_t)count > bytes.size() - read) {
    // Back to before the count, so a failed read consumes nothing.
    read = at;
    return false;
  }
  text.assign(bytes, read, (size_t)count);
  read += (size_t)count;
  return true;
}

}  // namespace formdeck
