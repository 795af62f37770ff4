// The settings file: defaults, bounds, bare names for files in the home folder,
// and what karvela::ui_base::SaveIni rewrites.
#include <QSettings>
#include <QTest>

#include "ui_base/app_paths.h"
#include "ui_base/ini_settings.h"
#include "support/temp_home.h"

using namespace karvela;

class IniSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // With no settings file in the fresh home, every value comes from its default.
    void defaultsWhenTheFileIsMissing() {
        test::TempHome home;
        const auto s = karvela::ui_base::LoadIni();
        QVERIFY(s.windowMaximized);
        QCOMPARE(s.KTmpHi, 25);
        QCOMPARE(s.MnKbWi, 40);
        QCOMPARE(s.paperSideB, 30);
        QCOMPARE(s.KjWindowSize, 2);
        QCOMPARE(s.autoBackNum, 100);
        QCOMPARE(s.KbAllType, 2);
        // An empty recent list falls back to "db.dat" in the home folder.
        QCOMPARE(s.recentFiles, QStringList{karvela::ui_base::AppPaths::inHome("db.dat")});
    }

    void boundsBareNamesAndTheOddKeySpelling() {
        test::TempHome home;
        {
            // Each inner scope destroys the QSettings object, so its values are written to disk
            // before LoadIni reads them.
            QSettings ini(karvela::ui_base::iniPath(), QSettings::IniFormat);
            // Both values are too large and come back capped: 75 becomes 60 and 95 becomes 90.
            ini.setValue("KbHW/KTmpHi", 75);
            ini.setValue("KbHW/MnKbWi", 95);
            // The lower-case spelling "papersideB" is the key that is read, so 12 wins over 99.
            ini.setValue("paper/papersideB", 12);
            ini.setValue("paper/paperSideB", 99);  // not the key that is read
            // A bare name is resolved into the home folder, while an absolute path stays as given.
            ini.setValue("history_dat/file0", "本学期.kvx");
            ini.setValue("history_dat/file1", "/srv/share/上学期.kvx");
            // The empty file2 ends the list, so file3 is never read.
            ini.setValue("history_dat/file2", "");
            ini.setValue("history_dat/file3", "after-the-gap.kvx");
        }
        const auto s = karvela::ui_base::LoadIni();
        QCOMPARE(s.KTmpHi, 60);
        QCOMPARE(s.MnKbWi, 90);
        QCOMPARE(s.paperSideB, 12);
        QCOMPARE(s.recentFiles,
                 (QStringList{karvela::ui_base::AppPaths::inHome("本学期.kvx"), QString("/srv/share/上学期.kvx")}));
    }

    // The older key "DataFile/DataFilePathName" is used only when history_dat gives no entry.
    void theDataFileKeyIsUsedWhenTheListIsEmpty() {
        test::TempHome home;
        {
            QSettings ini(karvela::ui_base::iniPath(), QSettings::IniFormat);
            ini.setValue("DataFile/DataFilePathName", "旧数据.kvx");
        }
        QCOMPARE(karvela::ui_base::LoadIni().recentFiles, QStringList{karvela::ui_base::AppPaths::inHome("旧数据.kvx")});
    }

    void saveRewritesTheTimetableSectionAndWritesPathsOnlyWhenValid() {
        test::TempHome home;
        {
            QSettings ini(karvela::ui_base::iniPath(), QSettings::IniFormat);
            // SaveIni rewrites the Kebiao section, so this stray key must disappear.
            ini.setValue("Kebiao/stale", 1);
        }
        karvela::ui_base::IniSettings s;
        s.recentFiles = {karvela::ui_base::AppPaths::inHome("a.kvx"), "/elsewhere/b.kvx"};
        s.KTmpHi = 8;  // too small to be written
        // With pathsValid false, SaveIni writes no history_dat entries at all.
        s.pathsValid = false;
        karvela::ui_base::SaveIni(s);
        {
            QSettings ini(karvela::ui_base::iniPath(), QSettings::IniFormat);
            QVERIFY(!ini.contains("Kebiao/stale"));
            QVERIFY(!ini.contains("history_dat/file0"));
            QVERIFY(!ini.contains("KbHW/KTmpHi"));
            // The default paper value 30 is written under the lower-case key that LoadIni reads.
            QCOMPARE(ini.value("paper/papersideB").toInt(), 30);
        }
        s.pathsValid = true;
        // SavePathIni stores a file in the home folder by its bare name and any other file by its
        // full path.
        karvela::ui_base::SavePathIni(s);
        QSettings ini(karvela::ui_base::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("history_dat/file0").toString(), QString("a.kvx"));
        QCOMPARE(ini.value("history_dat/file1").toString(), QString("/elsewhere/b.kvx"));
        // File2 is written empty, which marks the end of the list for LoadIni.
        QCOMPARE(ini.value("history_dat/file2").toString(), QString());
        // Reading the file back gives the same full paths, so bare names round-trip.
        QCOMPARE(karvela::ui_base::LoadIni().recentFiles, s.recentFiles);
    }
};

QTEST_MAIN(IniSettingsTest)
#include "ini_settings_test.moc"
