// A structured exception frame pushed by hand: on an exception the handler
// unwinds the frames above it, pops itself and jumps back to the guard.
#include "faultguard.h"

namespace {

struct TGuardFrame {
  TGuardFrame* previous;
  void* handler;
  void* jump[5];
  DWORD code;
};

TGuardFrame* CurrentFrame() {
  TGuardFrame* frame;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(frame));
  return frame;
}

void SetCurrentFrame(TGuardFrame* frame) { __asm__ volatile("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* established, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  TGuardFrame* frame = (TGuardFrame*)established;
  frame->code = record->ExceptionCode ? record->ExceptionCode : 1;
  RtlUnwind(frame, nullptr, record, nullptr);
  SetCurrentFrame(frame->previous);
  __builtin_longjmp(frame->jump, 1);
}

}  // namespace

__attribute__((noinline)) DWORD CallWithFaultGuard(void (*call)(void*), void* context) {
  volatile TGuardFrame frame;
  frame.handler = (void*)GuardHandler;
  frame.code = 0;
  frame.previous = CurrentFrame();
  if (__builtin_setjmp((void**)frame.jump) == 0) {
    SetCurrentFrame((TGuardFrame*)&frame);
    call(context);
    SetCurrentFrame(frame.previous);
    return 0;
  }
  return frame.code;
}
