// The change notices' settings in info.ini: section "ChnInfo" holds the
// introduction one line per key ("0", "1", ...), section "ChnName" key
// "schoolName" the signature. The section is cleared before it is written, so
// a shorter text leaves no stale lines, and read in numeric key order, so "10"
// comes after "9".
#pragma once

#include <QString>

#include "output/change_notices.h"
#include "ui_base/ini_settings.h"

namespace karvela::output::ui {

// The stored introduction and signature over the defaults (an empty stored
// signature gives "教务处"; nothing stored gives the default introduction).
void loadNoticeSettings(NoticeSettings& s, const QString& path = ui_base::iniPath());
void saveNoticeSettings(const NoticeSettings& s, const QString& path = ui_base::iniPath());

}  // namespace karvela::output::ui
