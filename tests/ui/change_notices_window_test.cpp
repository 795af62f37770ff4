// The window "调课通知" driven offscreen: its defaults, an export that stores the
// settings in info.ini and writes the notices, a 12-line introduction and then a
// 3-line one reopened exactly, and the refusal when nothing changed.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "../output/workload_fixture.h"
#include "output/change_notices.h"
#include "output/ui/frm_chn_info.h"
#include "spreadsheet/sheet_reader.h"
#include "support/scripted_prompter.h"
#include "ui_base/desktop.h"

using namespace karvela;
using namespace karvela::test;
using karvela::output::ClassCells;
using karvela::output::ui::FrmChnInfo;

namespace {

// Two timetables of the same school: the window compares base with now to find what changed.
struct Cells {
    ClassCells base, now;
};

// The fixture's permanent timetable, and the same with 张 taking 王's Monday 语文.
Cells cells(WorkloadSchool& s) {
    // If prepare fails the function returns empty Cells, which the first test's check on
    // base.cells then catches.
    auto arrays = output::WorkloadCount::prepare(s.b.db(), s.m);
    Cells c;
    if (!arrays) return c;
    c.base = output::cellsOf(s.m, *arrays);
    c.now = c.base;
    // Writes exactly one cell of `now`, leaving `base` untouched, so the window finds a single
    // change for the teacher who lost that lesson.
    c.now.cells[(static_cast<std::size_t>(1) * (c.now.S + 2) + s.m.slotOf(1, 1)) * 2] = {kZhang, kChinese};
    return c;
}

// Numbered lines joined with "\n" and no trailing newline, so an exact comparison after reopening
// catches any line left over from a longer text.
QString lines(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QString("第%1行说明").arg(i);
    return out.join("\n");
}

}  // namespace

class ChangeNoticesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsExportAndMemoKeptExactly() {
        WorkloadSchool s;
        Cells c = cells(s);
        QVERIFY(!c.base.cells.empty());
        ScriptedPrompter prompter;
        QString shown;
        auto saved = ui_base::desktop().showInFileManager;
        ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        {
            // Scoped so this window is destroyed before the export loop opens its own windows.
            FrmChnInfo w(s.m, c.base, c.now, prompter);
            QCOMPARE(w.windowTitle(), QString("调课通知"));
            QCOMPARE(w.findChild<QPlainTextEdit*>("mmo1")->toPlainText(),
                     QString("　　因特殊原因，需要对课程进行调整，具体调整情况如下："));
            QCOMPARE(w.findChild<QLineEdit*>("edtName")->text(), QString("教务处"));
            QVERIFY(w.findChild<QCheckBox*>("chkTea")->isChecked());
            QVERIFY(!w.findChild<QCheckBox*>("chkBan")->isChecked());
        }
        // 12 lines, then 3: each reopened exactly, nothing of the longer one left.
        for (int n : {12, 3}) {
            // The path has no extension; the checks below show the export adds ".xlsx".
            const std::string file = s.home.path("通知" + std::to_string(n));
            {
                // Scoped so the window is destroyed before the file is read and before `again` is
                // opened, which then has to show what the export stored.
                FrmChnInfo w(s.m, c.base, c.now, prompter);
                w.findChild<QPlainTextEdit*>("mmo1")->setPlainText(lines(n));
                w.findChild<QLineEdit*>("edtName")->setText("第一中学教务处");
                w.findChild<QCheckBox*>("chkBan")->setChecked(true);
                prompter.answerFile(file);
                w.findChild<QPushButton*>("btnOut")->click();
                QCOMPARE(w.result(), int(QDialog::Accepted));
            }
            QCOMPARE(shown, QString::fromStdString(file + ".xlsx"));
            auto sheet = spreadsheet::readFirstSheet(file + ".xlsx");
            QVERIFY(sheet);
            QCOMPARE(QString::fromStdString(sheet->value(2, 1).text()), lines(n));
            // The title names 王老师, the teacher whose Monday 语文 went to 张.
            QCOMPARE(QString::fromStdString(sheet->value(1, 1).text()), QString("王老师老师调代课通知"));
            FrmChnInfo again(s.m, c.base, c.now, prompter);
            QCOMPARE(again.findChild<QPlainTextEdit*>("mmo1")->toPlainText(), lines(n));
            QCOMPARE(again.findChild<QLineEdit*>("edtName")->text(), QString("第一中学教务处"));
        }
        ui_base::desktop().showInFileManager = saved;
        // Cancelling the save dialog writes nothing.
        FrmChnInfo w(s.m, c.base, c.now, prompter);
        // A nullopt answer stands for cancelling the save dialog.
        prompter.answerFile(std::nullopt);
        QVERIFY(!w.exportNotices());
        // No answers left shows the save dialog was really asked and consumed the cancel.
        QCOMPARE(prompter.pendingAnswers(), std::size_t(0));
    }

    void nothingChangedOpensNoWindow() {
        WorkloadSchool s;
        Cells c = cells(s);
        ScriptedPrompter prompter;
        // Passing base twice gives no difference, so open refuses with a message before any window
        // is built; the parent is null.
        FrmChnInfo::open(s.m, c.base, c.base, prompter, nullptr);
        QCOMPARE(prompter.last(), std::string("您的课程表未有任何调动，无需导出调课通知。"));
    }
};

QTEST_MAIN(ChangeNoticesWindowTest)
#include "change_notices_window_test.moc"
