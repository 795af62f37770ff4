// IniSettings: the per-installation settings file "info.ini" in AppPaths::home().
// Read once at start (LoadIni), written on exit and after some changes (SaveIni,
// SavePathIni). Missing keys take their defaults; errors are ignored.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace karvela::ui_base {

struct IniSettings {
    // [Form]
    bool windowMaximized = true;
    int width = 0, height = 0, left = 0, top = 0;
    // [Kebiao]
    int show1 = 1, show2 = 1, showMov = 0, MovKbAlp = 120, showChn = 0, ShowInfo = 1, ShowInfo_YiZi = 1;
    int color = 0, color_til = 0, outLine = 1, bigFont = 2;
    // [KbAll]
    int KbAllType = 2;
    // [RkGd2]
    int ShowJie = 1, ShowRk_SelTea = 0;
    // [KbHW]
    int KTmpHi = 25, MnKbWi = 40;
    // [paper]
    int paperSideT = 20, paperSideB = 30, paperSideL = 20, paperSideR = 20;
    // [blank]
    QString blankKe;
    // [history_dat] and [DataFile]: full paths, entry 0 the current data file.
    QStringList recentFiles;
    QString dataFilePathName = "db.dat";
    // [KjWindow]
    int KjWindowSize = 2;
    // [Ai]
    int AiVer = 1, AiClass = 1;
    // [autoBack]
    int autoBackNum = 100;

    // Whether the recent files may be written (PathsValid).
    bool pathsValid = false;
};

// The file's path: AppPaths::inHome("info.ini").
QString iniPath();

// Reads the settings (bounds applied: KTmpHi at most 60, MnKbWi at most 90).
IniSettings LoadIni(const QString& path = iniPath());
// Writes everything (the "Kebiao" section is erased first); the recent files only
// while `pathsValid`.
void SaveIni(const IniSettings& s, const QString& path = iniPath());
// Writes only the recent files (while `pathsValid`) and the history copy count.
void SavePathIni(const IniSettings& s, const QString& path = iniPath());

// A path as stored: bare when it lies in the program's home folder.
QString storedPath(const QString& fullPath);
// A stored path made full: a bare name lies in the program's home folder.
QString fullPath(const QString& stored);

}  // namespace karvela::ui_base
