// The fault guard of the calls into plug-ins and drivers, under the system it runs on: which
// faults it stops, that it leaves the thread's exception chain as it found
// it, and that guards nest.
#include <gtest/gtest.h>
#include <windows.h>

#include "faultguard.h"

namespace {

void* ChainHead() {
  void* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

volatile int Zero = 0;
volatile int* volatile Null = nullptr;

void WriteNull(void*) { *Null = 1; }
void ReadWild(void*) { (void)*(volatile int*)(DWORD_PTR)0xFFFFFFF0; }
void DivideByZero(void*) { Zero = 10 / Zero; }
void Breakpoint(void*) { __asm__ volatile("int3"); }
void Raise(void*) { RaiseException(0xE0001234, 0, 0, nullptr); }
void ReturnsNormally(void* context) { *(int*)context = 7; }

TEST(FaultGuard, StopsTheFaultsOfTheCall) {
  struct Case {
    void (*call)(void*);
    DWORD code;
    const char* what;
  } cases[] = {
      {WriteNull, EXCEPTION_ACCESS_VIOLATION, "write through a null pointer"},
      {ReadWild, EXCEPTION_ACCESS_VIOLATION, "read at an unmapped address"},
      {DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
      {Breakpoint, EXCEPTION_BREAKPOINT, "a breakpoint"},
      {Raise, 0xE0001234, "a raised exception"},
  };
  void* head = ChainHead();
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, CallWithFaultGuard(c.call, nullptr)) << c.what;
    EXPECT_EQ(head, ChainHead()) << c.what << ": the chain is as it was";
  }
  int value = 0;
  EXPECT_EQ(0u, CallWithFaultGuard(ReturnsNormally, &value));
  EXPECT_EQ(7, value);
  EXPECT_EQ(head, ChainHead());
}

// The innermost guard takes the fault; the outer call goes on after it.
void Inner(void* context) {
  DWORD* inner = (DWORD*)context;
  *inner = CallWithFaultGuard(WriteNull, nullptr);
  inner[1] = 1;
}

TEST(FaultGuard, NestedGuardsTakeTheirOwnFaults) {
  DWORD inner[2] = {0, 0};
  void* head = ChainHead();
  EXPECT_EQ(0u, CallWithFaultGuard(Inner, inner));
  EXPECT_EQ((DWORD)EXCEPTION_ACCESS_VIOLATION, inner[0]);
  EXPECT_EQ(1u, inner[1]) << "the outer call ran on";
  EXPECT_EQ(head, ChainHead());
}

}  // namespace
