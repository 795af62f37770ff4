// `update --check [--json]` and `update --apply [--json]`: the update without a
// window.
//   --check  prints the installed and the release version and whether the
//            release is newer; exit 0, or 1 when the check failed.
//   --apply  the whole update: exit 0 when the verified installer was started,
//            3 when nothing is newer, 1 on any failure (the message on stderr).
#pragma once

#include <QTextStream>

#include "updater/updater.h"

namespace karvela::updater {

enum class CliCommand { Check, Apply };

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitNothingNewer = 3;

int runCli(Updater& updater, CliCommand command, bool json, QTextStream& out, QTextStream& err);

}  // namespace karvela::updater
