// The command-form program of the tests, started by the bridge as
// "..\jre\jre1.4\bin\javaw.exe". It plays a script named by the variable
// FORMDECK_SCRIPT: run n of the program (counted by the files <script>.run<n>
// it creates) plays the n-th part of the script (parts are separated by
// "---" lines) and writes what it heard to <script>.log<n>.
//
// Script lines:
//   port            listen on loopback and write the port to the port file
//   port-dead       write a port on which nothing listens
//   port-slow       as port, the file held open for a while half written
//   accept          take the bridge's connection
//   expect T [f..]  read one message of the bridge; it must be of type T
//                   with these fields (a last '*': fields that begin so)
//   send T|f|f...   send a message: fields i:<number> or s:<text>
//   big N           send a message of N bytes (type 99)
//   half            send the start of a message and close the connection
//   sleep MS
//   close           close the connection
//   exit            end at once
// At the end of its part it answers close and end requests until the
// bridge closes the connection.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <winsock2.h>

#include <sstream>
#include <string>
#include <vector>

#include "deckmessage.h"

using formdeck::GetInt;
using formdeck::PutInt;

namespace {

FILE* logFile = nullptr;
SOCKET listener = INVALID_SOCKET, peer = INVALID_SOCKET;

void Log(const std::string& line) {
  if (!logFile) return;
  fprintf(logFile, "%s\n", line.c_str());
  fflush(logFile);
}

bool ReadBytes(char* to, size_t size) {
  while (size) {
    int got = recv(peer, to, (int)size, 0);
    if (got <= 0) return false;
    to += got;
    size -= (size_t)got;
  }
  return true;
}

bool ReadInt(int& value) {
  char b[4];
  if (!ReadBytes(b, 4)) return false;
  value = GetInt(b);
  return true;
}

bool ReadText(std::string& text) {
  int count = 0;
  if (!ReadInt(count) || count < 0 || count > 4096) return false;
  text.assign((size_t)count, 0);
  return !count || ReadBytes(&text[0], (size_t)count);
}

// The bridge's messages carry no overall count: their fields follow from
// their type.
std::string ReadBridgeMessage() {
  int type = 0;
  if (!ReadInt(type)) return "ended";
  std::string line = std::to_string(type);
  const char* fields = "";
  switch (type) {
    case 3:
      fields = "ssssi";
      break;
    case 11:
    case 12:
      fields = "i";
      break;
    case 15:
      fields = "s";
      break;
  }
  for (const char* f = fields; *f; ++f) {
    if (*f == 'i') {
      int value = 0;
      if (!ReadInt(value)) return line + " cut";
      line += " i:" + std::to_string(value);
    } else {
      std::string text;
      if (!ReadText(text)) return line + " cut";
      line += " s:" + text;
    }
  }
  return line;
}

void SendBytes(const std::string& bytes) { send(peer, bytes.data(), (int)bytes.size(), 0); }

void SendMessageLine(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  if (parts.empty()) return;
  std::string body;
  PutInt(body, atoi(parts[0].c_str()));
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.compare(0, 2, "i:") == 0) {
      PutInt(body, atoi(p.c_str() + 2));
    } else {
      PutInt(body, (int)p.size() - 2);
      body += p.substr(2);
    }
  }
  std::string framed;
  PutInt(framed, (int)body.size());
  SendBytes(framed + body);
}

int Listen() {
  listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, (sockaddr*)&address, sizeof address) || listen(listener, 1)) return 0;
  int size = sizeof address;
  getsockname(listener, (sockaddr*)&address, &size);
  return ntohs(address.sin_port);
}

int DeadPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&address, sizeof address);
  int size = sizeof address;
  getsockname(s, (sockaddr*)&address, &size);
  closesocket(s);
  return ntohs(address.sin_port);
}

void WritePort(const std::string& file, int port) {
  // Written beside and put in place whole: the bridge never reads half.
  std::string part = file + ".part";
  FILE* out = fopen(part.c_str(), "w");
  if (!out) return;
  fprintf(out, "%d\n", port);
  fclose(out);
  MoveFileExA(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
  Log("port " + std::to_string(port));
}

std::vector<std::string> ScriptPart(const std::string& script, int run) {
  std::vector<std::string> lines;
  FILE* in = fopen(script.c_str(), "r");
  if (!in) return lines;
  char line[2048];
  int part = 1;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = 0;
    if (!strcmp(line, "---")) {
      ++part;
      continue;
    }
    if (part == run && line[0]) lines.push_back(line);
  }
  fclose(in);
  return lines;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char script[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("FORMDECK_SCRIPT", script, sizeof script);
  if (!length || length >= sizeof script) return 2;
  int run = 1;
  for (;; ++run) {
    HANDLE mark = CreateFileA((std::string(script) + ".run" + std::to_string(run)).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE) {
      CloseHandle(mark);
      break;
    }
    if (run > 20) return 3;
  }
  logFile = fopen((std::string(script) + ".log" + std::to_string(run)).c_str(), "w");
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  Log(std::string("started in ") + folder);
  Log(std::string("command ") + GetCommandLineA());
  std::string portFile = __argc > 4 ? __argv[4] : "";
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  for (const std::string& line : ScriptPart(script, run)) {
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
    if (word == "port") {
      WritePort(portFile, Listen());
    } else if (word == "port-slow") {
      const std::string port = std::to_string(Listen()) + "\n";
      HANDLE file = CreateFileA(portFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, port.data(), 1, &written, nullptr);
      FlushFileBuffers(file);
      Sleep(2500);
      WriteFile(file, port.data() + 1, (DWORD)port.size() - 1, &written, nullptr);
      CloseHandle(file);
      Log("port " + port);
    } else if (word == "port-dead") {
      WritePort(portFile, DeadPort());
    } else if (word == "accept") {
      // Never longer than a minute: a stand-in left over ends by itself.
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener, &ready);
      timeval wait = {60, 0};
      if (select(0, &ready, nullptr, nullptr, &wait) == 1) peer = accept(listener, nullptr, nullptr);
      DWORD limit = 60000;
      if (peer != INVALID_SOCKET) setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, (const char*)&limit, sizeof limit);
      Log(peer == INVALID_SOCKET ? "accept failed" : "accepted");
    } else if (word == "expect") {
      std::string got = ReadBridgeMessage();
      Log("got " + got);
      const bool prefix = !rest.empty() && rest.back() == '*';
      if (prefix) rest.pop_back();
      if (got.compare(0, rest.size(), rest) || (!prefix && got.size() > rest.size() && got[rest.size()] != ' ')) {
        Log("unexpected");
        return 4;
      }
    } else if (word == "send") {
      SendMessageLine(rest);
    } else if (word == "big") {
      std::string body;
      PutInt(body, 99);
      body.resize((size_t)atoi(rest.c_str()), 'x');
      std::string framed;
      PutInt(framed, (int)body.size());
      SendBytes(framed + body);
    } else if (word == "half") {
      std::string framed;
      PutInt(framed, 20);
      PutInt(framed, 6);
      SendBytes(framed);
      closesocket(peer);
      peer = INVALID_SOCKET;
    } else if (word == "sleep") {
      Sleep((DWORD)atoi(rest.c_str()));
    } else if (word == "close") {
      closesocket(peer);
      peer = INVALID_SOCKET;
    } else if (word == "exit") {
      Log("exit");
      return 0;
    }
  }
  // Then the close and end requests are answered until the bridge ends the
  // connection.
  while (peer != INVALID_SOCKET) {
    std::string got = ReadBridgeMessage();
    Log("got " + got);
    if (got != "4" && got != "5") break;
    SendMessageLine("1|i:0");
  }
  Log("done");
  return 0;
}
