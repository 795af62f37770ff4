// The settings file: defaults, bounds, bare names for files in the home folder,
// and what SaveIni rewrites.
#include <QSettings>
#include <QTest>

#include "app/app_paths.h"
#include "app/ini_settings.h"
#include "support/temp_home.h"

using namespace karvela;

class IniSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWhenTheFileIsMissing() {
        test::TempHome home;
        const auto s = app::LoadIni();
        QVERIFY(s.windowMaximized);
        QCOMPARE(s.KTmpHi, 25);
        QCOMPARE(s.MnKbWi, 40);
        QCOMPARE(s.paperSideB, 30);
        QCOMPARE(s.KjWindowSize, 2);
        QCOMPARE(s.autoBackNum, 100);
        QCOMPARE(s.KbAllType, 2);
        QCOMPARE(s.recentFiles, QStringList{app::AppPaths::inHome("db.dat")});
    }

    void boundsBareNamesAndTheOddKeySpelling() {
        test::TempHome home;
        {
            QSettings ini(app::iniPath(), QSettings::IniFormat);
            ini.setValue("KbHW/KTmpHi", 75);
            ini.setValue("KbHW/MnKbWi", 95);
            ini.setValue("paper/papersideB", 12);
            ini.setValue("paper/paperSideB", 99);  // not the key that is read
            ini.setValue("history_dat/file0", "本学期.kvx");
            ini.setValue("history_dat/file1", "/srv/share/上学期.kvx");
            ini.setValue("history_dat/file2", "");
            ini.setValue("history_dat/file3", "after-the-gap.kvx");
        }
        const auto s = app::LoadIni();
        QCOMPARE(s.KTmpHi, 60);
        QCOMPARE(s.MnKbWi, 90);
        QCOMPARE(s.paperSideB, 12);
        QCOMPARE(s.recentFiles,
                 (QStringList{app::AppPaths::inHome("本学期.kvx"), QString("/srv/share/上学期.kvx")}));
    }

    void theDataFileKeyIsUsedWhenTheListIsEmpty() {
        test::TempHome home;
        {
            QSettings ini(app::iniPath(), QSettings::IniFormat);
            ini.setValue("DataFile/DataFilePathName", "旧数据.kvx");
        }
        QCOMPARE(app::LoadIni().recentFiles, QStringList{app::AppPaths::inHome("旧数据.kvx")});
    }

    void saveRewritesTheTimetableSectionAndWritesPathsOnlyWhenValid() {
        test::TempHome home;
        {
            QSettings ini(app::iniPath(), QSettings::IniFormat);
            ini.setValue("Kebiao/stale", 1);
        }
        app::IniSettings s;
        s.recentFiles = {app::AppPaths::inHome("a.kvx"), "/elsewhere/b.kvx"};
        s.KTmpHi = 8;  // too small to be written
        s.pathsValid = false;
        app::SaveIni(s);
        {
            QSettings ini(app::iniPath(), QSettings::IniFormat);
            QVERIFY(!ini.contains("Kebiao/stale"));
            QVERIFY(!ini.contains("history_dat/file0"));
            QVERIFY(!ini.contains("KbHW/KTmpHi"));
            QCOMPARE(ini.value("paper/papersideB").toInt(), 30);
        }
        s.pathsValid = true;
        app::SavePathIni(s);
        QSettings ini(app::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("history_dat/file0").toString(), QString("a.kvx"));
        QCOMPARE(ini.value("history_dat/file1").toString(), QString("/elsewhere/b.kvx"));
        QCOMPARE(ini.value("history_dat/file2").toString(), QString());
        QCOMPARE(app::LoadIni().recentFiles, s.recentFiles);
    }
};

QTEST_MAIN(IniSettingsTest)
#include "ini_settings_test.moc"
