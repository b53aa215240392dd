// The macros in the program: the one running macro, replayed on the UI
// thread against the frame and its active channel, and the compiler of a
// command-file window's text. Waits are the frame's timer 35 and the
// channels' waits; each posts the frame's command 229 when it is over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "macrofile.h"
#include "macrorunner.h"

class TQuiskWin;
class TIOWin;
class TViewWin;

class TFrameMacros : public TMacroRunner {
 public:
  // The text of the key that returns to the MDI window: shown as a prompt.
  static const char* const Interrupted;

  // The frame it serves; null when the frame goes.
  void Bind(TQuiskWin* frame);

  // ---- the runner
  int RunMacro(const char* text) override;
  int IsRunning() override { return macro != nullptr; }
  int Stop(const char* reason) override;
  int Continue() override { return ContinueMacro(); }
  int ChooseAndRun() override { return CmdRunMacro(); }
  int MacroTitle(const char* file, char* title, int size) override;

  int CmdRunMacro();
  int ContinueMacro();
  // Ends the running macro: the plug-ins hear it, every channel's wait
  // ends; a message is shown boxed or as a prompt while the frame is
  // visible.
  void StopMacro(const char* message, bool boxed, int helpContext = 4017);
  // The title of a macro command text (64 bytes at most), "Macro" when the
  // file can't be read.
  std::string GetMacroTitle(const char* text);
  // The default macro directory, else empty.
  std::string MacroDirectory();

  // ---- compiling
  // Compiles the view's text: the caret goes to the line of an error,
  // which the box "Tellarc - Compile" shows. 1 on success.
  int CompileView(TViewWin* view);

  // The last message of a load, a run or a stop (shown or not), for a
  // headless run's status.
  const std::string& LastMessage() const { return lastMessage; }
  // The running macro's parameter text.
  std::string Parameters() const { return macro ? macro->params : std::string(); }

 private:
  struct TRunning {
    std::vector<unsigned char> code;
    size_t position = 0;
    int mark = 0;
    std::string params;
    std::string title;
  };
  enum Outcome { GoOn, Waits, Ends, Stopped };
  Outcome Execute(const TMacroStep& step);
  TIOWin* Channel(bool required);
  void FrameCommand(int id, int high = 0);
  void PostCommand(int id, int high = 0);
  bool Greyed(int id);
  bool FrameVisible();
  void Show(const char* title, int helpContext, const std::string& text);
  Outcome StopWith(const std::string& text);
  Outcome WaitForChannel(TIOWin* win, const char* text, int tenths);
  Outcome SendParameter(int n, bool asPort);
  Outcome OpenPort(TIOWin* win, const char* address);

  TQuiskWin* frame = nullptr;
  std::unique_ptr<TRunning> macro;
  int executing = 0;
  std::string lastMessage;
};

// The compiler's hook of the command-file windows, for the frame's macros.
int CompileMacroHook(TViewWin* view, int, int);
