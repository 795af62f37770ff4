/*
 * Reads and writes the settings as an INI file through QSettings, mapping each IniSettings field
 * to a "Section/key" pair with a default. Recent data files are stored by name alone when they lie
 * directly in the home folder, and made full again on loading. writePaths is shared by SaveIni and
 * SavePathIni, and it writes nothing while pathsValid is false.
 */
#include "ui_base/ini_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "ui_base/app_paths.h"

namespace karvela::ui_base {

QString iniPath() { return AppPaths::inHome("info.ini"); }

QString storedPath(const QString& path) {
    const QFileInfo info(path);
    // The folders are compared as QDir objects. A file directly in the home folder is stored as
    // its name alone; one in a subfolder or elsewhere keeps the path it was given.
    if (QDir(info.absolutePath()) == QDir(AppPaths::home())) return info.fileName();
    return path;
}

QString fullPath(const QString& stored) {
    // An empty value stays empty rather than becoming the home folder itself.
    if (stored.isEmpty()) return stored;
    // A value without '/' is taken as a name in the home folder. Any value containing '/' comes
    // back unchanged, even when it is relative.
    if (!stored.contains('/')) return AppPaths::inHome(stored);
    return stored;
}

namespace {
int readInt(QSettings& ini, const char* key, int fallback) {
    bool ok = false;
    // A missing key yields the fallback through value(). A present but non-numeric value makes
    // toInt fail, and then the fallback is used instead of the 0 that toInt returns.
    int v = ini.value(key, fallback).toInt(&ok);
    return ok ? v : fallback;
}

void writePaths(QSettings& ini, const IniSettings& s) {
    if (!s.pathsValid) return;
    ini.beginGroup("history_dat");
    int n = 0;
    // Entries are written from file0 upward and stop at 50 or at the first empty path, so an empty
    // entry in the list cuts off the rest.
    for (; n < s.recentFiles.size() && n < 50 && !s.recentFiles[n].isEmpty(); ++n)
        ini.setValue(QString("file%1").arg(n), storedPath(s.recentFiles[n]));
    // The list ends at the first empty key.
    if (n < 50) ini.setValue(QString("file%1").arg(n), QString());
    ini.endGroup();
    // DataFilePathName mirrors entry 0 in its stored form. With no recent files, dataFilePathName
    // is written as it is.
    ini.setValue("DataFile/DataFilePathName",
                 s.recentFiles.isEmpty() ? s.dataFilePathName : storedPath(s.recentFiles.first()));
}
}  // namespace

IniSettings LoadIni(const QString& path) {
    IniSettings s;
    QSettings ini(path, QSettings::IniFormat);
    // A stored 1 means maximised and any other number means not; a missing key means maximised.
    s.windowMaximized = readInt(ini, "Form/window", 1) == 1;
    s.width = readInt(ini, "Form/width", 0);
    s.height = readInt(ini, "Form/height", 0);
    s.left = readInt(ini, "Form/left", 0);
    s.top = readInt(ini, "Form/top", 0);

    s.show1 = readInt(ini, "Kebiao/show1", 1);
    s.show2 = readInt(ini, "Kebiao/show2", 1);
    s.showMov = readInt(ini, "Kebiao/showMov", 0);
    s.MovKbAlp = readInt(ini, "Kebiao/MovKbAlp", 120);
    s.showChn = readInt(ini, "Kebiao/showChn", 0);
    s.ShowInfo = readInt(ini, "Kebiao/ShowInfo", 1);
    s.ShowInfo_YiZi = readInt(ini, "Kebiao/ShowInfo_YiZi", 1);
    s.color = readInt(ini, "Kebiao/color", 0);
    s.color_til = readInt(ini, "Kebiao/color_til", 0);
    s.outLine = readInt(ini, "Kebiao/outLine", 1);
    s.bigFont = readInt(ini, "Kebiao/bigFont", 2);

    s.KbAllType = readInt(ini, "KbAll/Type", 2);
    s.ShowJie = readInt(ini, "RkGd2/ShowJie", 1);
    s.ShowRk_SelTea = readInt(ini, "RkGd2/ShowRk_SelTea", 0);
    // Only upper bounds apply here. SaveIni skips writing values of 9 or less for KTmpHi and 4 or
    // less for MnKbWi.
    s.KTmpHi = std::min(readInt(ini, "KbHW/KTmpHi", 25), 60);
    s.MnKbWi = std::min(readInt(ini, "KbHW/MnKbWi", 40), 90);

    s.paperSideT = readInt(ini, "paper/paperSideT", 20);
    // The key is spelled "papersideB" with a lower-case s, both here and in SaveIni. The two must
    // stay the same or the value is lost.
    s.paperSideB = readInt(ini, "paper/papersideB", 30);
    s.paperSideL = readInt(ini, "paper/paperSideL", 20);
    s.paperSideR = readInt(ini, "paper/paperSideR", 20);
    s.blankKe = ini.value("blank/ke", QString()).toString();

    // Reads until the first empty entry, at most 50.
    for (int n = 0; n < 50; ++n) {
        const QString v = ini.value(QString("history_dat/file%1").arg(n)).toString();
        if (v.isEmpty()) break;
        s.recentFiles << fullPath(v);
    }
    s.dataFilePathName = ini.value("DataFile/DataFilePathName", "db.dat").toString();
    // With no history, the list starts with the data file ("db.dat" when that key is empty). Entry
    // 0 therefore exists after every load.
    if (s.recentFiles.isEmpty()) {
        QString current = s.dataFilePathName.isEmpty() ? QString("db.dat") : s.dataFilePathName;
        s.recentFiles << fullPath(current);
    }

    s.KjWindowSize = readInt(ini, "KjWindow/size", 2);
    s.AiVer = readInt(ini, "Ai/ver", 1);
    s.AiClass = readInt(ini, "Ai/class", 1);
    s.autoBackNum = readInt(ini, "autoBack/num", 100);
    return s;
}

void SaveIni(const IniSettings& s, const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    // Erasing the whole Kebiao group first drops any key in it that the lines below do not write.
    ini.remove("Kebiao");
    writePaths(ini, s);
    ini.setValue("Form/window", s.windowMaximized ? 1 : 0);
    // Size and position are written only while not maximised, so the last normal geometry stays in
    // the file.
    if (!s.windowMaximized) {
        ini.setValue("Form/width", s.width);
        ini.setValue("Form/height", s.height);
        ini.setValue("Form/left", s.left);
        ini.setValue("Form/top", s.top);
    }
    ini.setValue("Kebiao/show1", s.show1);
    ini.setValue("Kebiao/show2", s.show2);
    ini.setValue("Kebiao/showMov", s.showMov);
    ini.setValue("Kebiao/MovKbAlp", s.MovKbAlp);
    ini.setValue("Kebiao/showChn", s.showChn);
    ini.setValue("Kebiao/ShowInfo", s.ShowInfo);
    ini.setValue("Kebiao/ShowInfo_YiZi", s.ShowInfo_YiZi);
    ini.setValue("Kebiao/color", s.color);
    ini.setValue("Kebiao/color_til", s.color_til);
    ini.setValue("Kebiao/outLine", s.outLine);
    ini.setValue("Kebiao/bigFont", s.bigFont);
    ini.setValue("KbAll/Type", s.KbAllType);
    ini.setValue("RkGd2/ShowJie", s.ShowJie);
    ini.setValue("RkGd2/ShowRk_SelTea", s.ShowRk_SelTea);
    // A skipped value leaves whatever the file already held for that key.
    if (s.KTmpHi > 9) ini.setValue("KbHW/KTmpHi", s.KTmpHi);
    if (s.MnKbWi > 4) ini.setValue("KbHW/MnKbWi", s.MnKbWi);
    ini.setValue("paper/paperSideT", s.paperSideT);
    ini.setValue("paper/papersideB", s.paperSideB);
    ini.setValue("paper/paperSideL", s.paperSideL);
    ini.setValue("paper/paperSideR", s.paperSideR);
    ini.setValue("blank/ke", s.blankKe);
    ini.setValue("KjWindow/size", s.KjWindowSize);
    ini.setValue("Ai/ver", s.AiVer);
    ini.setValue("Ai/class", s.AiClass);
    ini.setValue("autoBack/num", s.autoBackNum);
    ini.sync();
}

// Only the history, the data file key and autoBack/num are written; every other key keeps its
// value in the file.
void SavePathIni(const IniSettings& s, const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    writePaths(ini, s);
    ini.setValue("autoBack/num", s.autoBackNum);
    ini.sync();
}

}  // namespace karvela::ui_base
