// The notice box of the Help menu: topic list and text in the language of
// the moment it opens, fonts, closing.
#include "TestSupport.h"

#include "shell/Captions.h"
#include "shell/DlgNote.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vx;
using vxtest::Program;

namespace {
// Has to be called before the dialog opens, because opening it blocks the caller in a nested event
// loop. The timer keeps firing inside that loop, and the first tick that finds a DlgNote as the
// active modal widget runs the steps on it.
void onNoteDialog(std::function<void(DlgNote*)> steps)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The lambda holds copies of the timer pointer and the steps, since this function has returned
    // by the time it runs.
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        if (auto* d = qobject_cast<DlgNote*>(QApplication::activeModalWidget())) {
            // Stopped before the steps run, so that a step that processes events cannot start them
            // a second time. The timer is deleted later because this code runs inside its own
            // signal.
            timer->stop();
            timer->deleteLater();
            steps(d);
        }
    });
    timer->start();
}
}  // namespace

class TestDlgNote : public QObject {
    Q_OBJECT
private slots:
    void noteText_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("marker");
        QTest::newRow("japanese") << true << " 現在準備中です。   m(_ _)m" << "改良版";
        QTest::newRow("english") << false << " ===== Now Preparing...... Please wait." << " Thank you.   m(_ _)m";
    }
    void noteText()
    {
        QFETCH(bool, japanese);
        QFETCH(QString, firstLine);
        QFETCH(QString, marker);
        const QString text = DlgNote::NoteText(japanese);
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]"))));  // CR LF only
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // At least nine lines keep the checks from the end clear of the first three: n - 6 is then
        // 3 or more.
        QVERIFY(lines.size() > 8);
        QCOMPARE(lines[0], QString());
        QCOMPARE(lines[1], firstLine);
        QCOMPARE(lines[2], QString());
        QVERIFY(text.contains(marker));
        // Three empty lines, then two credit lines, the first with the date.
        const int n = lines.size();
        QCOMPARE(lines.mid(n - 5, 3), QStringList({QString(), QString(), QString()}));
        QVERIFY(lines[n - 2].contains(QRegularExpression(QStringLiteral("\\d{4}"))));
        QVERIFY(!lines[n - 1].trimmed().isEmpty());
        if (!japanese) QCOMPARE(lines[n - 6], QStringLiteral(" Thank you.   m(_ _)m"));
    }

    // Each opening builds the list and the text in the language active at
    // that moment.
    void opensInLanguageOfTheMoment()
    {
        Program p;
        QVERIFY(p.loaded());
        // Japanese comes twice, so that a text kept from an earlier opening would show up in the
        // second or third round.
        for (bool japanese : {true, false, true}) {
            if (japanese)
                MnuViewJapanese_Click();
            else
                MnuViewEnglish_Click();
            // These start with values that fail the checks below, should the steps never run.
            QStringList items;
            QString text, close, title, family, textFamily;
            int current = -1;
            bool closedByButton = false;
            // Capturing by reference relies on the trigger below returning only once the dialog
            // has closed.
            onNoteDialog([&](DlgNote* d) {
                title = d->windowTitle();
                for (int i = 0; i < d->CboList->count(); ++i) items << d->CboList->itemText(i);
                current = d->CboList->currentIndex();
                text = d->TxtData->toPlainText();
                close = d->CmdClose->text();
                family = d->CmdClose->font().family();
                textFamily = d->TxtData->font().family();
                d->CmdClose->click();
                closedByButton = !d->isVisible();
            });
            p.window().MnuHelpNotice->trigger();
            QCOMPARE(title, QStringLiteral("Notice"));
            QCOMPARE(items, QStringList{japanese ? QStringLiteral("はじめに") : QStringLiteral("At first")});
            QCOMPARE(current, 0);
            // The edit field gives its lines back with LF alone, so the expected text is converted
            // first.
            QCOMPARE(text, DlgNote::NoteText(japanese).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(close, japanese ? QStringLiteral("閉じる") : QStringLiteral("Close"));
            QCOMPARE(family, Common.DisplayFontName);
            QCOMPARE(textFamily, Common.DisplayFontName);
            QVERIFY(closedByButton);
        }
    }

    void escapeCloses()
    {
        Common.Language = false;
        DlgNote d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(!d.LblComment->text().isEmpty());
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Choosing the topic again shows its text again.
    void topicClick()
    {
        Common.Language = true;
        DlgNote d;
        // Emptied so that the text compared below can only come from the topic's handler.
        d.TxtData->clear();
        d.CboList->setCurrentIndex(0);
        // Called directly, because setting an index that is already current emits no change
        // signal.
        d.CboList_Click();
        QCOMPARE(d.TxtData->toPlainText(), DlgNote::NoteText(true).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Common outlives this test, so the language is set back to English for whatever runs
        // next.
        Common.Language = false;
    }
};

QTEST_MAIN(TestDlgNote)
#include "tst_dlgnote.moc"
