#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace vx {

// The link selected in the settings.
enum InterfaceKind : quint8 { IfSerial = 0, IfParallel = 1, IfUSB = 2, IfWinDriver = 3, IfLAN = 4 };

// The program-wide state of the common module. One instance, reset to its
// start-up values by ResetCommonState() (the state part of InitializeCommon),
// so every test case can start clean.
struct CommonState {
    // Start-up and modes
    bool StartUpMode = true;
    bool Language = false;  // true: Japanese
    bool SpecialMode = false;
    bool Interactive = true;
    bool CancelFlag = true;
    bool AutoRegistration = false;
    bool AutoRegistMessage = true;
    QString ProgramDir;
    QString CommandLine;

    // Display font
    QString DisplayFontName = QStringLiteral("Times New Roman");
    int DisplayFontSize = 11;
    QString DisplayFontJpn, DisplayFontEng;
    int DisplayFontSizeJpn = 11, DisplayFontSizeEng = 11;

    // Dispatch
    quint8 RequestCode = 0;
    QString ReceiveBuffer;
    bool CommError = true;
    // A serial frame failed with its device gone in the send: its box said
    // that the operation fails, whatever the user answered. The model check
    // clears it before its query and then asks nothing.
    bool FrameLost = false;
    // SendHex refused its frame with the closed link's or the closed serial
    // port's box: nothing of it was sent. Set anew by every SendHex.
    bool FrameRefused = false;

    // Link settings
    quint8 Interface = IfSerial;
    quint8 LptPort = 1;
    qint16 LptBaseAddress = 0x378;
    quint8 LptDelay = 0;
    quint8 ComPort = 1;
    qint16 ComBaud = 192;
    quint8 ComParity = 0;
    quint8 ComBitLen = 8;
    quint8 ComCont = 0;
    bool ComDsr = true;
    // The interface time-out the links use. While an operation has raised it
    // for itself (RaisedIfTimeOut), IfTimeOutRaise is by how much: the user's
    // own value, the one the settings file keeps, is UserIfTimeOut().
    qint32 IfTimeOut = 7;
    qint32 IfTimeOutRaise = 0;
    qint32 UserIfTimeOut() const { return IfTimeOut - IfTimeOutRaise; }
    qint32 LanSendPortNumber = 9100;
    qint32 LanReceivePortNumber = 9101;
    std::array<qint16, 4> LanPrinterIp = DefaultLanPrinterIp();
    qint16 SignalTimer = 200;

    // Line states and their last-painted copies
    bool SignalDtrOff = true, SignalBusy = true, SignalPaperEnd = true, SignalFault = true,
         SignalNotSelected = true;
    bool PrevSignalDtrOff = true, PrevSignalBusy = true, PrevSignalPaperEnd = true, PrevSignalFault = true,
         PrevSignalNotSelected = true;
    bool UsbLinkDown = true, PrevUsbLinkDown = true, LanLinkDown = true, PrevLanLinkDown = true;
    bool LanConnected = false, LanSending = false, LanDataArrived = false;
    bool NoLanPrinter = true;
    bool NoDriverPrinter = true;
    QString DriverPrinter;  // the output printer's device name
    QString LocalMac, LocalIp;

    // Printer settings shared by several modules
    QString MemSw1 = QStringLiteral("00000000");
    QString MemSw2 = QStringLiteral("11110000");
    QString MemSw3 = QStringLiteral("00000000");
    QString MemSw4 = QStringLiteral("00000000");
    QString SerialNumber;
    std::array<QString, 15> DensityPaper;

    // Files
    std::array<QString, 10> HistoryFiles;
    int HistoryCount = 0;
    QString FontFilePath, CvFilePath;

    static std::array<qint16, 4> DefaultLanPrinterIp() { return {192, 168, 192, 168}; }
};

extern CommonState Common;

// A longer interface time-out that an operation gives itself (a
// registration, for the printer's slower answer): the links have it for the
// scope's life, and a settings file written meanwhile (a box that waits
// after an end signal, an exit) still holds the user's value.
class RaisedIfTimeOut {
public:
    explicit RaisedIfTimeOut(qint32 seconds);
    ~RaisedIfTimeOut();
    RaisedIfTimeOut(const RaisedIfTimeOut&) = delete;
    RaisedIfTimeOut& operator=(const RaisedIfTimeOut&) = delete;

private:
    qint32 m_keptTimeOut;
    qint32 m_keptRaise;
};

// Puts every value of the common module to its start-up value (the program
// folder and command line are kept: they are facts of the process).
void ResetCommonState(const QDate& today = QDate::currentDate());

// "000" & two-digit year & month character & "0001"; October to December
// are "X", "Y", "Z".
QString BuildSerialNumber(const QDate& date);

// The generated combo-box lists.
QString rightAligned(int n, int width);
QStringList VoltageItems();          // CboCVHighVolt, CboCVLowVolt
QStringList LineFeedItems();         // CboCVLF*
QStringList PaperWidthItems();       // CboCVPaperWidth
QStringList Number0To255Items();     // CboPCRightSPC, CboPCBCHeight, CboPCKnjSpace*
QStringList LFPitchItems();          // CboPCLFPitch
QStringList LeftMarginItems();       // CboPCLeftMargin
QStringList PrintAreaItems();        // CboPCPrintArea
QStringList CalcPitchItems(int firstValue);  // CboPCCalcPitchX (203), CboPCCalcPitchY (360)
QStringList PrintNVBIItems();        // CboPrintNVBI
QStringList TestRepeatItems();       // CboTestPrnRepeat

}  // namespace vx
