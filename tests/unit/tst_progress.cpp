// The busy state of the main window and the progress dialog.
#include "TestSupport.h"

#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QFrame>
#include <QLabel>
#include <QtTest>

using namespace vx;
using vxtest::Program;

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void busyState()
    {
        Program p;
        MainWindow& m = p.window();
        m.setProgress(120);
        ShowProgressBar();
        QVERIFY(!m.isEnabled());
        QCOMPARE(m.progress(), 0);  // a width set before is lost
        QVERIFY(!m.ShpPrBase->isHidden());
        QVERIFY(!m.ShpProgress->isHidden());
        m.setProgress(50);
        ShowProgressBar();  // twice: still width 0, still disabled
        QCOMPARE(m.progress(), 0);
        QVERIFY(!m.isEnabled());
        m.setProgress(m.progressFull());
        HideProgressBar();  // one hide undoes both
        QVERIFY(m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
        QVERIFY(m.ShpProgress->isHidden());
    }

    void hideWhileNotInteractiveKeepsWindowDisabled()
    {
        Program p;
        MainWindow& m = p.window();
        Common.Interactive = false;
        ShowProgressBar();
        HideProgressBar();
        QVERIFY(!m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
        Common.Interactive = true;
        HideProgressBar();  // without a Show: only the pause and the enable
        QVERIFY(m.isEnabled());
        QVERIFY(m.ShpPrBase->isHidden());
    }

    void requestCodeLabels_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        const QList<QPair<int, QString>> rows = {
            {0, ""}, {1, "Memory Switches"}, {2, "Customized Value"}, {3, "Send Command"},
            {4, "Printer Customization"}, {5, ""}, {11, "MemSW Ship set"}, {12, "Cus.Value Ship set"},
            {13, "I/F Value Ship set"}, {14, ""}, {15, "Printer Cmds Ship Set"}, {16, "All Ship Set"},
            {19, "Serial No."}, {20, "User Fonts"}, {65, ""}, {253, ""}, {255, ""}};
        for (const auto& r : rows) QTest::newRow(qPrintable(QString::number(r.first))) << r.first << r.second;
    }
    void requestCodeLabels()
    {
        QFETCH(int, code);
        QFETCH(QString, label);
        QCOMPARE(RequestCodeLabel(code), label);
    }

    void dialogNamesTheRequestInBothLanguages_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::newRow("en") << false;
        QTest::newRow("ja") << true;
    }
    void dialogNamesTheRequestInBothLanguages()
    {
        QFETCH(bool, japanese);
        vxtest::ProgramOptions o;
        o.japanese = japanese;
        Program p(std::move(o));
        Common.RequestCode = 20;
        ShowAtReg();
        QVERIFY(AtRegDialog());
        QVERIFY(AtRegDialog()->isVisible());
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("User Fonts"));
        QCOMPARE(AtRegDialog()->LblAutoRegist->text(), QStringLiteral("Now Registering..."));
        Common.RequestCode = 2;
        UpdateAtReg();
        QCOMPARE(AtRegDialog()->LblProcess->text(), QStringLiteral("Customized Value"));
        EndAtReg();
        QVERIFY(!AtRegDialog());
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
