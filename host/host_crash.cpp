// Signal handlers that turn processor faults into the game's crash report,
// and the start of the program's own executable that shows it in a window.
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "host/host.h"

static HostCrashCallback crash_callback = nullptr;
static uintptr_t stack_low = 0; // lowest address of the main thread's stack
static const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// Read at installation: a signal handler may not allocate or look it up.
static char own_executable[4096];
static std::atomic<bool> child_started{false};

static void ReadRegisters(void* context, HostCrashInfo* crash) {
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    const greg_t* g = uc->uc_mcontext.gregs;
    crash->address = static_cast<uint32_t>(g[REG_RIP]);
    crash->eax = static_cast<uint32_t>(g[REG_RAX]);
    crash->ebx = static_cast<uint32_t>(g[REG_RBX]);
    crash->ecx = static_cast<uint32_t>(g[REG_RCX]);
    crash->edx = static_cast<uint32_t>(g[REG_RDX]);
    crash->esi = static_cast<uint32_t>(g[REG_RSI]);
    crash->edi = static_cast<uint32_t>(g[REG_RDI]);
    crash->ebp = static_cast<uint32_t>(g[REG_RBP]);
    crash->esp = static_cast<uint32_t>(g[REG_RSP]);
    crash->eip = static_cast<uint32_t>(g[REG_RIP]);
    // CS, GS and FS in 16 bits each; SS above them only when the kernel says
    // it saved it. DS and ES are not kept in 64-bit mode.
    const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    const unsigned long kSigcontextSs = 0x2;
    crash->cs = static_cast<uint32_t>(segments & 0xFFFF);
    crash->gs = static_cast<uint32_t>(segments >> 16 & 0xFFFF);
    crash->fs = static_cast<uint32_t>(segments >> 32 & 0xFFFF);
    crash->ss = (uc->uc_flags & kSigcontextSs) ? static_cast<uint32_t>(segments >> 48 & 0xFFFF) : 0;
#elif defined(__i386__)
    auto* uc = static_cast<ucontext_t*>(context);
    const greg_t* g = uc->uc_mcontext.gregs;
    crash->address = static_cast<uint32_t>(g[REG_EIP]);
    crash->eax = static_cast<uint32_t>(g[REG_EAX]);
    crash->ebx = static_cast<uint32_t>(g[REG_EBX]);
    crash->ecx = static_cast<uint32_t>(g[REG_ECX]);
    crash->edx = static_cast<uint32_t>(g[REG_EDX]);
    crash->esi = static_cast<uint32_t>(g[REG_ESI]);
    crash->edi = static_cast<uint32_t>(g[REG_EDI]);
    crash->ebp = static_cast<uint32_t>(g[REG_EBP]);
    crash->esp = static_cast<uint32_t>(g[REG_ESP]);
    crash->eip = static_cast<uint32_t>(g[REG_EIP]);
    crash->cs = static_cast<uint32_t>(g[REG_CS] & 0xFFFF);
    crash->ds = static_cast<uint32_t>(g[REG_DS] & 0xFFFF);
    crash->es = static_cast<uint32_t>(g[REG_ES] & 0xFFFF);
    crash->fs = static_cast<uint32_t>(g[REG_FS] & 0xFFFF);
    crash->gs = static_cast<uint32_t>(g[REG_GS] & 0xFFFF);
    crash->ss = static_cast<uint32_t>(g[REG_SS] & 0xFFFF);
#else
    (void)context;
    (void)crash;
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
    ReadRegisters(context, &crash);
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

int HostRunOwnExecutable(const char* const* args) {
    if (!own_executable[0] || child_started.exchange(true)) return -1;
    const char* argv[32];
    int n = 0;
    argv[n++] = own_executable;
    while (args && args[n - 1] && n < 31) {
        argv[n] = args[n - 1];
        ++n;
    }
    argv[n] = nullptr;
    // The raw system call, not fork(): the C library's fork runs handlers
    // and takes allocator locks, which the faulting thread may hold.
    const long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid < 0) return -1;
    if (pid == 0) {
        execve(own_executable, const_cast<char* const*>(argv), environ);
        _exit(127);
    }
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HostInstallCrashHandler(HostCrashCallback callback) {
    crash_callback = callback;
    HostGetModuleFileName(own_executable, sizeof own_executable);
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
