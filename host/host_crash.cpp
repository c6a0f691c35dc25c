// Signal handlers that turn processor faults into the game's crash report.
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/ucontext.h>

#include <cstdint>
#include <cstdlib>

#include "host/host.h"

static HostCrashCallback crash_callback = nullptr;
static uintptr_t stack_low = 0; // lowest address of the main thread's stack
static const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

static uint32_t InstructionAddress(void* context) {
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    return static_cast<uint32_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    auto* uc = static_cast<ucontext_t*>(context);
    return static_cast<uint32_t>(uc->uc_mcontext.gregs[REG_EIP]);
#else
    (void)context;
    return 0;
#endif
}

static uint32_t AccessKind(const siginfo_t* info, void* context) {
    (void)info;
#if defined(__x86_64__) || defined(__i386__)
    auto* uc = static_cast<ucontext_t*>(context);
    unsigned long err = static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_ERR]);
    if (err & 0x10) return 8; // instruction fetch
    return (err & 0x2) ? 1 : 0;
#else
    (void)info;
    (void)context;
    return 0;
#endif
}

static void OnSignal(int sig, siginfo_t* info, void* context) {
    HostCrashInfo crash{};
    crash.address = InstructionAddress(context);
    uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
    switch (sig) {
    case SIGSEGV:
        // A fault just below the stack is the stack running into its guard.
        if (stack_low && fault < stack_low && stack_low - fault < 1024 * 1024) {
            crash.code = 0xC00000FD;
        } else {
            crash.code = 0xC0000005;
            crash.access = AccessKind(info, context);
            crash.fault_address = static_cast<uint32_t>(fault);
        }
        break;
    case SIGBUS: crash.code = 0xC0000006; break;
    case SIGILL: crash.code = (info->si_code == ILL_PRVOPC) ? 0xC0000096 : 0xC000001D; break;
    case SIGFPE: crash.code = (info->si_code == FPE_FLTDIV) ? 0xC000008E : 0xC0000094; break;
    default: break;
    }
    if (crash.code && crash_callback) crash_callback(crash);
    // Leave the rest to the system: the default action ends the process.
    signal(sig, SIG_DFL);
    raise(sig);
}

void HostInstallCrashHandler(HostCrashCallback callback) {
    crash_callback = callback;
    static char* alt_stack = nullptr;
    const size_t alt_size = 64 * 1024;
    if (!alt_stack) alt_stack = static_cast<char*>(malloc(alt_size));
    if (alt_stack) {
        stack_t ss{};
        ss.ss_sp = alt_stack;
        ss.ss_size = alt_size;
        sigaltstack(&ss, nullptr);
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) stack_low = reinterpret_cast<uintptr_t>(addr);
        pthread_attr_destroy(&attr);
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}
