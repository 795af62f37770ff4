/*
 * Reads and writes the change notices' introduction and signature in an INI file through
 * QSettings. The introduction is kept as one value per numbered key of one group and rebuilt by
 * joining them in numeric order. The signature is a single key that falls back to the default when
 * empty.
 */
#include "output/ui/notice_settings_ini.h"

#include <QSettings>
#include <algorithm>

namespace karvela::output::ui {

// Keys that are not non-negative integers are ignored, and gaps do not matter: keys 0, 2 and 10
// give three lines in that order.
void loadNoticeSettings(NoticeSettings& s, const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup("ChnInfo");
    QStringList keys = ini.childKeys();
    std::vector<std::pair<int, QString>> lines;
    for (const QString& key : keys) {
        bool ok = false;
        const int n = key.toInt(&ok);
        if (ok && n >= 0) lines.emplace_back(n, ini.value(key).toString());
    }
    ini.endGroup();
    // Sorting by the parsed number puts "10" after "9" whatever order childKeys returns.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With no numbered key, s.intro keeps the value the caller passed in.
    if (!lines.empty()) {
        QStringList text;
        for (const auto& [n, line] : lines) text << line;
        s.intro = text.join("\n").toStdString();
    }
    const QString name = ini.value("ChnName/schoolName").toString();
    s.signature = name.isEmpty() ? kDefaultNoticeSignature : name.toStdString();
}

void saveNoticeSettings(const NoticeSettings& s, const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    ini.remove("ChnInfo");
    ini.beginGroup("ChnInfo");
    // An empty introduction splits into one empty string, so it is stored as key "0" with an empty
    // value and reads back as an empty introduction.
    const QStringList lines = QString::fromStdString(s.intro).split('\n');
    for (int i = 0; i < lines.size(); ++i) ini.setValue(QString::number(i), lines[i]);
    ini.endGroup();
    ini.setValue("ChnName/schoolName", QString::fromStdString(s.signature));
    ini.sync();
}

}  // namespace karvela::output::ui
