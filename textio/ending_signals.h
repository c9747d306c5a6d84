// The signals that end a run, whose handler removes the replacement's hidden
// file first (POSIX systems), named once for the program and its tests.
#pragma once

#include <csignal>

namespace textio {

// Every signal whose default action ends the process, but SIGKILL, which no
// handler sees, SIGPIPE, which the console ignores, and those of a fault in
// the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), which no
// longer runs as written by then; and every real-time signal, from SIGRTMIN
// to SIGRTMAX.
inline constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

}  // namespace textio
