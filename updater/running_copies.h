// Running copies of the main program, found through /proc: a process is one
// when /proc/PID/exe names exactly `program` (also when the file has been
// replaced since and the link reads "… (deleted)"). Nothing else is touched,
// never this process.
#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

namespace karvela::updater {

QList<pid_t> findRunningCopies(const QString& program);

// SIGTERM to each copy, up to `graceMs` for them to end, then SIGKILL to those
// left. Returns the copies that were found.
QList<pid_t> endRunningCopies(const QString& program, int graceMs = 5000);

}  // namespace karvela::updater
