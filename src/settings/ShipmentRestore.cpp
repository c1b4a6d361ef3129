/*
 * Runs the four restores to shipment values through one routine, runRestore, which takes a
 * constant record with the group, the request code, the question and the kind of ending. Small
 * argument-free functions bind each record to a name, so they can serve as button handlers. The
 * connecting function attaches three of them to buttons and marks each button, which makes a
 * repeated call harmless.
 */
#include "ShipmentRestore.h"

#include "ModelCheck.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "platform/core/MsgBox.h"
#include "settings/core/MemSwFrames.h"
#include "shell/DlgAtReg.h"
#include "shell/Lifecycle.h"
#include "shell/MainWindow.h"
#include "shell/core/Common.h"

#include <QPushButton>

namespace vx {
namespace {

// What happens from the send on differs a little between the four members.
enum class Tail { MemSw, Values, All };

struct ShipRestore {
    quint8 group;
    quint8 requestCode;
    const char* japanese;
    const char* english;
    Tail tail;
};

constexpr ShipRestore kMemSw{ShipMemSw, 11, "メモリＳＷを出荷時状態に戻します。よろしいですか？",
                             "Restoring MemSW to shipment value.", Tail::MemSw};
constexpr ShipRestore kCustomValues{ShipCustomValues, 12,
                                    "カスタマイズバリューを出荷時状態に戻します。よろしいですか？",
                                    "Restoring Customization value to shipment value.", Tail::Values};
constexpr ShipRestore kSerialIf{ShipSerialIf, 13, "シリアルＩ／Ｆ状態を出荷時状態に戻します。よろしいですか？",
                                "Retoring Serial I/F condition to shippment value.", Tail::Values};
constexpr ShipRestore kAll{ShipAll, 16, "プリンターを出荷時状態に戻します。よろしいですか？",
                           "Restoring all printer customization value to the shipment condition.", Tail::All};

// Anything but Yes returns before RequestCode or the display is touched. After a Yes the closing
// calls at the end run even when the model check fails; in that case no frame is sent.
void runRestore(const ShipRestore& r)
{
    const Operation op;
    const MsgBoxResult answer = MsgBox(L(r.japanese, r.english), vbYesNo | vbInformation | vbDefaultButton2,
                                       QStringLiteral("MemSW Init"));
    if (answer != vbYes) return;

    MainWindow& m = Main();
    Common.RequestCode = r.requestCode;
    ShowAtReg();

    ShowProgressBar();
    m.setProgress(20);
    if (PassModelCheck()) {
        // Cleared just before the send, so the test after the wait is not answered by an error
        // from an earlier exchange.
        Common.CommError = false;
        const QString frame = ShipValueFrame(r.group);
        switch (r.tail) {
        case Tail::MemSw:
            m.setProgress(70);
            SendHex(frame);
            Wait(3000);
            // Only this ending looks at the error flag: after a failed send the bar stays at 70
            // instead of showing completion.
            if (!Common.CommError) {
                m.setProgress(m.progressFull());
                Wait(300);
            }
            break;
        case Tail::Values:
            m.setProgress(50);
            SendHex(frame);
            m.setProgress(m.progressFull());
            Wait(3000);
            break;
        case Tail::All:
            m.setProgress(50);
            SendHex(frame);
            m.setProgress(100);
            Wait(3000);
            m.setProgress(m.progressFull());
            Wait(200);
            break;
        }
    }
    HideProgressBar();
    DoEvents();
    EndAtReg();
}
}  // namespace

void RestoreMemSWShipValue() { runRestore(kMemSw); }
void RestoreCVShipValue() { runRestore(kCustomValues); }
void RestoreSerialIFShipValue() { runRestore(kSerialIf); }
void CmdAllPrinterInit_Click() { runRestore(kAll); }

void connectShipmentRestoreButtons()
{
    if (!HasMain()) return;
    MainWindow& m = Main();
    struct Target {
        QPushButton* button;
        void (*run)();
        const char* tip;
    };
    const Target targets[] = {
        {m.cv.CmdCV[3], &RestoreCVShipValue, "Initial Customization value set"},
        {m.cv.CmdCV[4], &RestoreSerialIFShipValue, "Initial I/F value set"},
        {m.other.CmdAllPrinterInit, &CmdAllPrinterInit_Click, "All Initial set"},
    };
    for (const Target& t : targets) {
        // The property on the button itself records that it is connected; without it a second call
        // would make one click run the restore twice. Null buttons are passed over.
        if (!t.button || t.button->property("vxShipRestore").toBool()) continue;
        t.button->setProperty("vxShipRestore", true);
        t.button->setToolTip(QString::fromLatin1(t.tip));
        // The function pointer is copied into the lambda because the targets array ends with this
        // call.
        QObject::connect(t.button, &QPushButton::clicked, t.button, [run = t.run] { run(); });
    }
}

}  // namespace vx
