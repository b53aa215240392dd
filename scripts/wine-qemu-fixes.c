/* Preloaded into Wine's 32-bit loader under qemu-i386 (scripts/wine-qemu),
 * for two things qemu's emulation of Linux gets wrong.
 * - qemu leaves the trap number of a signal's context at -1, and Wine takes
 *   the kind of a fault from it: a null-pointer write would reach the
 *   program as an illegal instruction, a division by zero as a
 *   floating-point fault. A handler put in front of Wine's SIGSEGV and
 *   SIGFPE handlers fills in the trap number the kernel would have given,
 *   from the signal's code.
 * - qemu does not pass on TIOCSBRK and TIOCCBRK (break on and off), so
 *   SetCommBreak fails on every line. Break on is sent as TCSBRK with 0, a
 *   break of the kernel's length, which qemu passes; break off is then done.
 * Built with -nostdlib: sigaction, ioctl, dlsym and unsetenv come from the
 * loader's libc. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <ucontext.h>

/* qemu sets LD_PRELOAD for the guest alone; the native programs Wine starts
 * (the wineserver, a shell) would warn about a 32-bit library, and Wine's
 * own children come back through the wrapper, which sets it again. */
__attribute__((constructor)) static void forget_preload(void) { unsetenv("LD_PRELOAD"); }

typedef int (*sigaction_fn)(int, const struct sigaction*, struct sigaction*);
typedef void (*handler_fn)(int, siginfo_t*, void*);

static handler_fn wine_segv, wine_fpe;

/* The i386 trap numbers (the processor's exception vectors). */
enum { TRAP_DIVIDE = 0, TRAP_PROTFLT = 13, TRAP_PAGEFLT = 14, TRAP_ARITHTRAP = 16 };

static void fill_trapno(int sig, siginfo_t* info, void* context) {
  greg_t* regs = ((ucontext_t*)context)->uc_mcontext.gregs;
  if (regs[REG_TRAPNO] != -1) return;
  if (sig == SIGSEGV)
    regs[REG_TRAPNO] = (info->si_code == SEGV_MAPERR || info->si_code == SEGV_ACCERR) ? TRAP_PAGEFLT : TRAP_PROTFLT;
  else if (sig == SIGFPE)
    regs[REG_TRAPNO] = info->si_code == FPE_INTDIV ? TRAP_DIVIDE : TRAP_ARITHTRAP;
}

static void on_segv(int sig, siginfo_t* info, void* context) {
  fill_trapno(sig, info, context);
  wine_segv(sig, info, context);
}

static void on_fpe(int sig, siginfo_t* info, void* context) {
  fill_trapno(sig, info, context);
  wine_fpe(sig, info, context);
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  static sigaction_fn real;
  if (!real) real = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
  if (act && (act->sa_flags & SA_SIGINFO) && (sig == SIGSEGV || sig == SIGFPE)) {
    struct sigaction mine = *act;
    if (sig == SIGSEGV) {
      wine_segv = act->sa_sigaction;
      mine.sa_sigaction = on_segv;
    } else {
      wine_fpe = act->sa_sigaction;
      mine.sa_sigaction = on_fpe;
    }
    return real(sig, &mine, old);
  }
  return real(sig, act, old);
}

/* Wine's unix libraries call __ioctl_time64 (64-bit time), others ioctl. */
typedef int (*ioctl_fn)(int, unsigned long, ...);

static int fixed_ioctl(ioctl_fn real, int fd, unsigned long request, void* arg) {
  if (request == TIOCSBRK) return real(fd, TCSBRK, 0);
  if (request == TIOCCBRK) return 0;
  return real(fd, request, arg);
}

/* Both take the request's argument as one word, as every ioctl passes it. */
#define FIXED_IOCTL(name)                                          \
  int name(int fd, unsigned long request, ...) {                   \
    static ioctl_fn real;                                          \
    if (!real) real = (ioctl_fn)dlsym(RTLD_NEXT, #name);           \
    va_list args;                                                  \
    va_start(args, request);                                       \
    void* arg = va_arg(args, void*);                               \
    va_end(args);                                                  \
    return fixed_ioctl(real, fd, request, arg);                    \
  }

FIXED_IOCTL(ioctl)
FIXED_IOCTL(__ioctl_time64)
