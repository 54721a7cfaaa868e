// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What /proc tells about a process: whether it exists, its executable, the name it was started
// under and the Flatpak application it runs in. Each answer is one or two small reads, cheap
// enough for every pass of the application list. /proc is outside input: it is only read.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace ProcessTable {

bool exists(pid_t pid);
// Every process id listed now.
std::vector<pid_t> processIDs();
// The executable's path, as the kernel resolved it; none when it cannot be read (another user's
// process, a kernel thread, a process that has gone).
std::optional<QString> executablePath(pid_t pid);
// The first word of the command line (argv[0]), which another user's process shows too.
std::optional<QString> commandName(pid_t pid);
// The Flatpak application id of the sandbox the process runs in, from its control group.
std::optional<QString> flatpakID(pid_t pid);

// The Flatpak id a /proc/<pid>/cgroup text names: the "app-flatpak-<id>-<number>.scope" its
// sandbox is started in.
std::optional<QString> flatpakIDFromControlGroups(const QByteArray& text);

} // namespace ProcessTable
