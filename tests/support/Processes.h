#pragma once
// Peers run as processes of their own, frozen and let go by signals as a hung peer would be.
#include <QString>
#include <sys/types.h>

namespace zoki::test {

// The state letter of a process or thread from its stat file ('R', 'S', 'T', 'Z', ...); 0 when
// it is gone.
char ProcessState(const QString& statFile);

// Sends SIGSTOP and waits until every thread of the process has stopped (the stop reaches each
// thread when it is next scheduled, and a request sent before that might still be answered);
// throws std::runtime_error when they do not within seconds.
void FreezeProcess(pid_t pid);

}  // namespace zoki::test
