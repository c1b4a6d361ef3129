// NV bit images end to end: a picture turned into an image file in the
// window, registered with a stored file over a real pseudo-terminal into the
// simulated printer (which keeps the images), the test page, and single
// prints from the main window.
#include "SimSupport.h"

#include "graphics/DlgNVBI.h"
#include "graphics/core/NvbiFrames.h"
#include "hrv450/simulator.h"
#include "link/core/HexCodec.h"
#include "platform/FileDialogs.h"
#include "platform/InputBox.h"
#include "settings/OtherTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using namespace vx;
using vxtest::Program;
using vxtest::ProgramOptions;

namespace {
void select(DlgNVBI& d, const QString& entry)
{
    for (int i = 0; i < d.LstNVBIFile->count(); ++i)
        if (d.LstNVBIFile->item(i)->text() == entry) {
            d.LstNVBIFile->setCurrentRow(-1);
            d.LstNVBIFile->setCurrentRow(i);
            return;
        }
    QFAIL(qPrintable("no entry" + entry));
}
QStringList fsP(const hrv450::Simulator& sim) { return vxtest::simHexOf(sim, QStringLiteral("FS p")); }
}  // namespace

class TestNvbiE2E : public QObject {
    Q_OBJECT
private slots:
    // Every case drives the program on the simulator's pseudo-terminal, its COM1 by the site file.
    void initTestCase() { VX_NEED(vxtest::lackOfTrustedFolders()); }
    void pictureToPrinter()
    {
        hrv450::Simulator sim;
        sim.setRestartMs(100);
        auto p = vxtest::startOnPty(sim);
        QDir().mkpath(NVBIFolder());

        // A 16 x 8 picture: a black left half.
        QImage pic(16, 8, QImage::Format_RGB32);
        pic.fill(Qt::white);
        QPainter(&pic).fillRect(0, 0, 8, 8, Qt::black);
        const QString picture = Common.ProgramDir + "/half.bmp";
        QVERIFY(pic.save(picture));
        // A stored file of 8 x 16 dots with a diagonal in its first byte row.
        QFile f(NVBIFolder() + "/diag.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("VELNORIX    Dec.18.2026  10:55\r\n0102\r\n8000\r\n4000\r\n2000\r\n1000\r\n0800\r\n0400\r\n0200\r\n0100\r\n");
        f.close();

        DlgNVBI d;
        const auto prevFiles = setFileDialogPresenter([&](const FileDialogRequest&) { return picture; });
        const auto prevInput = setInputBoxPresenter([](const InputBoxRequest&) { return QStringLiteral("half"); });
        d.MnuFileOpen->trigger();
        d.MnuFileSave->trigger();
        setFileDialogPresenter(prevFiles);
        setInputBoxPresenter(prevInput);
        QVERIFY2(p->boxes.boxes.isEmpty(), qPrintable(p->boxes.titles().join(',')));

        select(d, " HALF");
        d.CmdAddNVBI->click();
        select(d, " DIAG");
        d.CmdAddNVBI->click();
        QCOMPARE(d.LstSelNVBI->count(), 2);

        p->boxes.script << vbOK;
        d.MnuFileRegist->trigger();
        QCOMPARE(p->boxes.titles(), QStringList{"NVBI Registration"});
        QCOMPARE(Common.IfTimeOut, 7);

        QVERIFY(vxtest::waitFor([&] { return sim.state().nvImages.size() == 2 && fsP(sim).size() == 2; }, vxtest::kHangGuardMs));
        const QList<hrv450::NvImage> images = sim.state().nvImages;
        QCOMPARE(images[0], (hrv450::NvImage{2, 1, QByteArray(8, '\xFF') + QByteArray(8, '\0')}));
        QCOMPARE(images[1], (hrv450::NvImage{1, 2, QByteArray::fromHex("80004000200010000800040002000100")}));
        QCOMPARE(fsP(sim), (QStringList{"1C700100", "1C700200"}));
        QVERIFY(sim.state().actions.contains("NV bit image 1"));
        QVERIFY(sim.state().actions.contains("NV bit image 2"));
        // The model was checked first (GS I 1), whatever the menu says.
        QCOMPARE(vxtest::simHexOf(sim, "GS I"), QStringList{"1D4901"});

        // The main window prints a registered image by its number.
        p->boxes.clear();
        Main().other.CboPrintNVBI->setCurrentIndex(1);
        Main().other.CmdPrintNVBI->click();
        QVERIFY(vxtest::waitFor([&] { return fsP(sim).size() == 3; }, vxtest::kHangGuardMs));
        QCOMPARE(fsP(sim).last(), QStringLiteral("1C700200"));
        QCOMPARE(sim.state().actions.count("NV bit image 2"), 2);
        QVERIFY(p->boxes.boxes.isEmpty());
    }

    // Another model on the line and the user stops: no FS q reaches it.
    void otherModelStops()
    {
        hrv450::Simulator sim;
        sim.setModelId(QByteArray(1, '\x35'));
        auto p = vxtest::startOnPty(sim);
        QDir().mkpath(NVBIFolder());
        QFile f(NVBIFolder() + "/one.nvb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("VELNORIX    x\r\n0101\r\nFF\r\n");
        f.close();
        DlgNVBI d;
        select(d, " ONE");
        d.CmdAddNVBI->click();
        p->boxes.script << vbOK << vbNo;
        d.MnuFileRegist->trigger();
        QCOMPARE(p->boxes.titles(), (QStringList{"NVBI Registration", "Register"}));
        QVERIFY(p->boxes.boxes[1].text.contains("LX-Q900"));
        vxtest::waitFor([] { return false; }, 200);
        QVERIFY(vxtest::simHexOf(sim, "FS q").isEmpty());
        QVERIFY(sim.state().nvImages.isEmpty());
    }
};

QTEST_MAIN(TestNvbiE2E)
#include "tst_nvbi_e2e.moc"
