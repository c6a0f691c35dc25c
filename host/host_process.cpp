// Process, thread and system information.
#include <pthread.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_display.h"

// Ends the process, reports its executable path and the kernel release, tells the main thread from
// others and writes lines to the service manager's journal. The exit hook and the thread mark are
// plain statics without a lock, so they belong in place before other threads read them.
static HostExitHook exit_hook = nullptr;
static pthread_t main_thread;
static bool main_thread_marked = false;

void HostSetExitHook(HostExitHook hook) { exit_hook = hook; }

void HostExitProcess(int code) {
    // The last frame goes out before the hook runs, and the hook runs before the flushes, so
    // whatever it prints is flushed too.
    HostWriteLastFrame();
    if (exit_hook) exit_hook(code);
    fflush(stdout);
    fflush(stderr);
    std::exit(code);
}

size_t HostGetModuleFileName(char* buffer, size_t size) {
    if (size == 0) return 0;
    // readlink adds no terminator, so one byte is kept for it: a size of 10 holds at most 9 bytes
    // of path, and a longer path is cut.
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n < 0) n = 0;
    buffer[n] = 0;
    return static_cast<size_t>(n);
}

void HostGetSystemVersion(unsigned* major, unsigned* minor) {
    *major = 0;
    *minor = 0;
    struct utsname name;
    if (uname(&name) != 0) return;
    unsigned a = 0, b = 0;
    // One number is enough: "6.8.0" gives 6 and 8, while a bare "6" gives 6 and 0.
    if (sscanf(name.release, "%u.%u", &a, &b) >= 1) {
        *major = a;
        *minor = b;
    }
}

void HostMarkMainThread() {
    main_thread = pthread_self();
    main_thread_marked = true;
}

bool HostIsMainThread() {
    return !main_thread_marked || pthread_equal(main_thread, pthread_self());
}

bool HostStderrIsJournal() {
    // The service manager names the stream it connected as "<device>:<inode>".
    const char* stream = getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat st;
    return fstat(STDERR_FILENO, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

void HostWriteJournalLine(const char* line) {
    std::string text = HostUtf8FromCp1252(line);
    text += '\n';
    HostRawWrite(STDERR_FILENO, text.data(), text.size());
}
