// The Java side of the MML bridge in the tests' own virtual machine: the
// bridge's classes, callback objects that record what reaches them and
// whether it came inside MainLoop.timerTick, and a channel on the exchange
// emulator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jnihost.h"
#include "mmltest.h"

using jnihost::Value;
using jnihost::Vm;

// One callBack a Java object received.
struct JavaEvent {
  jint code;
  jint value;  // master events
  std::string first, second;
  // Copy of JavaSide::inTick at the moment of the call; the code that runs the tick has to set and
  // clear that flag.
  bool inTick;
};

class JavaSide {
 public:
  JavaSide() {
    // Class names, field names and signatures have to match what the bridge looks up. The
    // callbacks below capture this, so the object must stay where it was built.
    host.Define("se/norvalis/nyxo/Proxy/BMaster").Field("handlePtr", "I").Field("aSideRef", "Ljava/lang/Object;");
    host.Define("se/norvalis/nyxo/Proxy/BSource").Field("trafPtr", "I");
    host.Define("se/norvalis/nyxo/Proxy/BSink")
        .Field("lineListPtr", "I")
        .Field("sinkHandlePtr", "I")
        .Field("flags", "I")
        .Field("lineType", "I");
    host.Define("se/norvalis/nyxo/Proxy/MainLoop");
    host.Define("test/ASide").On("callBack", "(II)V", [this](jnihost::Object*, const std::vector<Value>& a) {
      master.push_back(JavaEvent{a[0].i, a[1].i, "", "", inTick});
      return Value();
    });
    host.Define("test/Events")
        .Field("numOfLines", "I")
        .Field("faultCode", "I")
        .On("callBack", "(Ljava/lang/String;Ljava/lang/String;I)V",
            [this](jnihost::Object* self, const std::vector<Value>& a) {
              // Both receivers are of class test/Events, so the object itself decides the list.
              // sourceEvents is read when the event comes, long after the constructor has filled
              // it.
              auto& list = self == (jnihost::Object*)sourceEvents ? source : sink;
              list.push_back(JavaEvent{a[2].i, 0, Vm::Text(a[0].l), Vm::Text(a[1].l), inTick});
              return Value();
            });
    jnihost::Class& traffic = host.Define("test/Traffic").Field("trafPtr", "I");
    // These 14 booleans and the 3 ints below make up the bridge's table of 17 flags; a field of
    // the wrong type would not be found.
    for (const char* name : {"autoConnect", "pauseError", "pauseScript", "pauseSemiCol", "pauseStep", "autoConfirm",
                             "autoRetry", "doComments", "beepError", "beepReady", "beepBrkPt", "noScript",
                             "noScriptVars", "disableBrkPts"})
      traffic.Field(name, "Z");
    for (const char* name : {"autoRelease", "autoReconnect", "waitConnect"}) traffic.Field(name, "I");

    masterObject = (jobject)host.New("se/norvalis/nyxo/Proxy/BMaster");
    aSide = (jobject)host.New("test/ASide");
    // nativeOpenChannel takes its callback object from this field, so without it master events
    // would go nowhere.
    Vm::SetObj(masterObject, "aSideRef", aSide);
    sourceObject = (jobject)host.New("se/norvalis/nyxo/Proxy/BSource");
    sinkObject = (jobject)host.New("se/norvalis/nyxo/Proxy/BSink");
    sourceEvents = (jobject)host.New("test/Events");
    sinkEvents = (jobject)host.New("test/Events");
    loop = (jobject)host.New("se/norvalis/nyxo/Proxy/MainLoop");
    settings = (jobject)host.New("test/Traffic");
  }

  static bool Has(const std::vector<JavaEvent>& events, jint code) {
    for (const JavaEvent& e : events)
      if (e.code == code) return true;
    return false;
  }
  // True for an empty list as well, so a test should also check that events came, for example with
  // Has.
  static bool AllInTick(const std::vector<JavaEvent>& events) {
    for (const JavaEvent& e : events)
      if (!e.inTick) return false;
    return true;
  }

  // Declared before the event lists, so it is destroyed after them.
  Vm host;
  bool inTick = false;
  jobject masterObject, aSide, sourceObject, sinkObject, sourceEvents, sinkEvents, loop, settings;
  std::vector<JavaEvent> master, source, sink;
};

// The emulator as a Ravix 11 exchange, with one printout command.
class EmulatedExchange {
 public:
  // The command and its reply lines are added before the emulator starts, and Start gives the port
  // to connect to.
  EmulatedExchange() {
    emulator.SetOptions(MmlEmulatorOptions());
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    port = emulator.Start();
  }
  ~EmulatedExchange() { emulator.Stop(); }
  TMmlEmulator emulator;
  int port = 0;
};

// The reverse of the bridge's Channel: the handle's value must fit in 32 bits to survive the way
// through Java.
inline jint JavaInt(HCHANNEL channel) { return (jint)(INT_PTR)channel; }
