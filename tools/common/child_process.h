// Programs that a tool runs as children (roomwalk-open and roomwalk-shot run
// the importer): started without a shell, waited for, and a stop signal
// (SIGINT, SIGTERM, SIGHUP) that reaches the tool passed on to the child,
// which removes what it wrote before it ends.
#pragma once

#include "stop_signals.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Starts program with args; when fd >= 0 the child has it as descriptor
// `to`; with ownGroup in a process group of its own, which
// waitForChildWithin can end with all the child's own children. -1 when it
// cannot be started.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, int fd,
                   int to, bool ownGroup = false);
// The child's exit status, 128 + N for its death by signal N (127 when it
// cannot be waited for); a stop noted meanwhile is passed on to it.
int waitForChild(pid_t child);
// The same, but a child still running after `seconds` is sent SIGTERM (it
// removes what it wrote, as for a stop) and *late is set; one still running
// a second later is killed with its process group (spawned with ownGroup),
// and what it wrote is the caller's to remove.
int waitForChildWithin(pid_t child, double seconds, bool* late);
