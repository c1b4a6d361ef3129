#include "WinDCont.h"

#include "link/core/HexCodec.h"
#include "platform/core/MsgBox.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

namespace vx {
namespace {
InstalledPrinter g_output;
}  // namespace

const InstalledPrinter& OutputPrinter() { return g_output; }

void SetOutputPrinter(const InstalledPrinter& printer)
{
    g_output = printer;
    Common.DriverPrinter = printer.deviceName;
}

QList<InstalledPrinter> InstalledPrinters()
{
    return printQueue().printers(Common.IfTimeOut).value_or(QList<InstalledPrinter>{});
}

bool FindDriverPrinters()
{
    SetOutputPrinter({});
    const QList<InstalledPrinter> list = InstalledPrinters();
    if (list.isEmpty()) return false;
    SetOutputPrinter(list.first());
    return true;
}

void WinDOpen()
{
    MainWindow& m = Main();
    LinkPanels& p = m.link;
    p.FraUSBIF->setTitle(QStringLiteral("Windows Driver"));
    p.FraUSBIF->show();
    m.TmrIFSignal->stop();
    m.info.LblModelComment[9]->hide();
    m.info.LblModelID[9]->clear();
    p.ShpUSBOpen->hide();
    p.LblSignalUSB->hide();
    m.info.FraDIPSwitch->hide();
    p.LblUSBCondition->setText(g_output.deviceName + QStringLiteral("\r\n") + g_output.port);
}

QByteArray WinDJobBytes(const QString& HexData)
{
    // Each pair stands for one character of the code page, which the print
    // system turns back into that byte: the job carries the bytes themselves.
    return hexToBytes(HexData);
}

void WinDSendHex(const QString& HexData)
{
    // A job the print system did not take (queue rejecting or gone, no
    // permission, no scheduler, or one that did not answer within the
    // interface time-out) never reaches the printer: the caller must not take
    // the frame for sent. A job taken and held (queue stopped) is sent. A
    // document that went in full without being confirmed may print: the box
    // says so, so that the user looks at the printer before sending again.
    PrintFailure failure;
    if (printQueue().printRaw(g_output.deviceName, WinDJobBytes(HexData), Common.IfTimeOut, &failure)) return;
    Common.CommError = true;
    QString why = failure.reason;
    if (failure.silentSeconds > 0)
        why = L("印刷システムが%1秒以内に応答しませんでした。", "the printing system did not answer within %1 s")
                  .arg(failure.silentSeconds);
    else if (failure.connectionLost)
        why = L("文書を送る前に印刷システムとの接続が切れました。",
                "the connection to the printing system was lost before the document was sent");
    else if (!failure.noThread.isEmpty())
        why = L("印刷システムとやり取りするスレッドを開始できませんでした（%1）。",
                "no thread could be started for the exchange with the printing system (%1)")
                  .arg(failure.noThread);
    QString text = L("Ｗｉｎｄｏｗｓドライバへデータを送信できませんでした。", "Failed to send data to Windows driver.") +
                   QStringLiteral("\r\n") + g_output.deviceName + QStringLiteral(" : ") + why;
    if (failure.unconfirmed)
        text += QStringLiteral("\r\n") +
                L("印刷システムはデータを受け取りましたが、受け取りを確認していません。もう一度送信する前にプリンターを確認してください。",
                  "The printing system took the data without confirming it: check the printer before sending again.");
    MsgBox(text, vbOKOnly | vbExclamation, QStringLiteral("Print Error!"));
}

}  // namespace vx
