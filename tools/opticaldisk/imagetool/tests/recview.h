// A main window view for the tests: records what it was told and answers
// its questions from a queue (No when empty); and a link that records
// the entries and commands written.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "activation.h"

struct TRecordingView : TDiskmateView {
  std::deque<bool> answers;
  std::vector<std::string> shown;
  TLamp a = kLampRed, b = kLampRed;
  std::string volume = "-", connection;
  bool Ask(const std::string& q) override {
    shown.push_back("ask " + q);
    bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes;
  }
  void Inform(const std::string& t) override { shown.push_back("info " + t); }
  void Error(const std::string& t) override { shown.push_back("error " + t); }
  void Warn(const std::string& t) override { shown.push_back("warn " + t); }
  void SetLamps(TLamp x, TLamp y) override { a = x, b = y; }
  void SetVolumePanel(const std::string& t) override { volume = t; }
  void SetConnectionPanel(const std::string& t) override { connection = t; }
  void RefreshList() override {}
};

struct TRecordingLink : TBootServerLink {
  bool attached = false;
  std::vector<std::string> calls;
  bool Attached() const override { return attached; }
  void SetActivation(const std::string& path, char letter, int spg) override {
    calls.push_back("activation " + path + " " + letter + " " + std::to_string(spg));
  }
  void SetPosition(int left, int top) override {
    calls.push_back("position " + std::to_string(left) + " " + std::to_string(top));
  }
  void SignalClient(int command) override { calls.push_back("signal " + std::to_string(command)); }
};
