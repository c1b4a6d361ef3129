#include "SettingKeys.h"

#include "SettingLine.h"

namespace vx {
namespace {
bool is(const QString& v, std::initializer_list<const char*> forms)
{
    for (const char* f : forms)
        if (v == QLatin1String(f)) return true;
    return false;
}

// Text made of 1 to maxLen decimal digits.
bool isDigits(const QString& v, int maxLen)
{
    if (v.isEmpty() || v.size() > maxLen) return false;
    for (QChar ch : v)
        if (ch < u'0' || ch > u'9') return false;
    return true;
}
}  // namespace

bool IsHistoryPath(const QString& path)
{
    if (path.size() < 6) return false;
    if (AsciiUpper(path.right(4)) != QLatin1String(".CVF")) return false;
    return path.mid(1, 2) == QLatin1String(":\\") || path.startsWith(u'/');
}

bool ApplyProgramKey(CommonState& c, const QString& key, const QString& value)
{
    const QString up = AsciiUpper(value);
    int n = 0;
    if (key == QLatin1String("AUTOREGISTRATION")) {
        if (value == QLatin1String("1")) c.AutoRegistration = true;
    } else if (key == QLatin1String("AUTOREGISTMESSAGE")) {
        if (value == QLatin1String("0")) c.AutoRegistMessage = false;
    } else if (key == QLatin1String("SIGNALTIMER")) {
        // A value that rounds to 0 would make the monitor's timer spin.
        if (value.size() <= 4 && LeadingNumber(value) > 0 && NumberInRange(value, 0, 9999, &n) && n > 0)
            c.SignalTimer = static_cast<qint16>(n);
    } else if (key == QLatin1String("IFTIMEOUT")) {
        if (value.size() <= 2 && LeadingNumber(value) < 61) {
            n = static_cast<int>(RoundedNumber(LeadingNumber(value)));
            const bool listed = LeadingNumber(value) == n &&
                                (n == 1 || n == 2 || n == 3 || n == 5 || n == 7 || n == 10 || n == 15 || n == 20 ||
                                 n == 30 || n == 45 || n == 60);
            c.IfTimeOut = listed ? n : 10;
        }
    } else if (key == QLatin1String("INTERFACE")) {
        if (is(up, {"R", "SERIAL"})) c.Interface = IfSerial;
        else if (is(up, {"P", "PARALLEL"})) c.Interface = IfParallel;
        else if (is(up, {"D", "DRIVER", "WINDOWSDRIVER"})) {
            if (!c.NoDriverPrinter) c.Interface = IfWinDriver;
        } else if (is(up, {"L", "LAN"})) c.Interface = IfLAN;
    } else if (key == QLatin1String("LANGUAGE")) {
        if (is(up, {"J", "JAPANESE"})) c.Language = true;
        else if (is(up, {"E", "ENGLISH"})) c.Language = false;
    } else if (key == QLatin1String("LPTPORT")) {
        if (value.size() == 1) c.LptPort = NumberInRange(value, 1, 3, &n) ? static_cast<quint8>(n) : 1;
    } else if (key == QLatin1String("LPTDELAY")) {
        if (value.size() <= 3 && NumberInRange(value, 1, 255, &n)) c.LptDelay = static_cast<quint8>(n);
    } else if (key == QLatin1String("COMPORT")) {
        // COM1 to COM8, as the interface dialog offers them and the writer
        // writes them.
        if (value.size() == 1) c.ComPort = NumberInRange(value, 1, 8, &n) ? static_cast<quint8>(n) : 1;
    } else if (key == QLatin1String("COMBAUD")) {
        if (value == QLatin1String("2400")) c.ComBaud = 24;
        else if (value == QLatin1String("4800")) c.ComBaud = 48;
        else if (value == QLatin1String("9600")) c.ComBaud = 96;
        else if (value == QLatin1String("19200")) c.ComBaud = 192;
        else if (value == QLatin1String("38400")) c.ComBaud = 384;
    } else if (key == QLatin1String("COMPARITY")) {
        if (is(up, {"NONE", "N"})) c.ComParity = 0;
        else if (is(up, {"ODD", "O"})) c.ComParity = 1;
        else if (is(up, {"EVEN", "E"})) c.ComParity = 2;
    } else if (key == QLatin1String("COMBITLEN")) {
        if (value == QLatin1String("7")) c.ComBitLen = 7;
        else if (value == QLatin1String("8")) c.ComBitLen = 8;
    } else if (key == QLatin1String("COMCONT")) {
        if (is(up, {"N", "DTR/DSR"})) c.ComCont = 0;
        else if (is(up, {"X", "XON/XOFF"})) c.ComCont = 1;
    } else if (key == QLatin1String("COMDSR")) {
        if (is(up, {"ON", "1"})) c.ComDsr = true;
        else if (is(up, {"OFF", "0"})) c.ComDsr = false;
    } else if (key == QLatin1String("DISPLAYFONTJPN")) {
        c.DisplayFontJpn = value;
    } else if (key == QLatin1String("DISPLAYFONTENG")) {
        c.DisplayFontEng = value;
    } else if (key == QLatin1String("DISPLAYFONTSIZEJPN")) {
        if (NumberInRange(value, 6, 72, &n)) c.DisplayFontSizeJpn = n;
    } else if (key == QLatin1String("DISPLAYFONTSIZEENG")) {
        if (NumberInRange(value, 6, 72, &n)) c.DisplayFontSizeEng = n;
    } else if (key == QLatin1String("CVFILE")) {
        if (c.HistoryCount < 10 && IsHistoryPath(value)) c.HistoryFiles[c.HistoryCount++] = value;
    } else if (key == QLatin1String("LANSENDPORTNUMBER")) {
        // The interface dialog takes 1 to 9999 and the writer writes any of
        // them, so every such number is read back, not only four digits.
        if (isDigits(value, 4) && NumberInRange(value, 1, 9999, &n)) c.LanSendPortNumber = n;
    } else if (key == QLatin1String("LANRECEIVEPORTNUMBER")) {
        if (isDigits(value, 4) && NumberInRange(value, 1, 9999, &n)) c.LanReceivePortNumber = n;
    } else {
        return false;
    }
    return true;
}

PrinterKeyEffect ApplyMemSwCvKey(CommonState& c, CvState& cv, const QString& key, const QString& value)
{
    PrinterKeyEffect e;
    auto& v = cv.CvValues;
    int n = 0;
    auto setCv = [&](CvIndex i, int x) { v[i] = static_cast<quint8>(x); };
    auto check = [&](int box, bool on) {
        e.kind = PrinterKeyEffect::CvCheck;
        e.check = box;
        e.checked = on;
        return e;
    };

    if (key.size() == 6 && key.startsWith(QLatin1String("MEMSW")) && key[5] >= u'1' && key[5] <= u'4') {
        e.kind = PrinterKeyEffect::MemSw;
        if (value.size() == 8) {
            QString* sw[4] = {&c.MemSw1, &c.MemSw2, &c.MemSw3, &c.MemSw4};
            *sw[key[5].unicode() - u'1'] = value;
        }
        return e;
    }
    if (key == QLatin1String("CVREGISTERCV")) return check(ChkCVRegistBox, value == QLatin1String("1"));
    if (key == QLatin1String("CVREGISTERIF")) return check(ChkCVRegistIFBox, value == QLatin1String("1"));
    if (key == QLatin1String("CVREGISTERSPECIAL"))
        return check(ChkCVRegistSpecialBox, value == QLatin1String("1") && c.SpecialMode);

    e.kind = PrinterKeyEffect::CvValue;
    const bool special = c.SpecialMode;
    if (key == QLatin1String("CVPAPERWIDTH")) {
        if (value.size() == 2 && NumberInRange(value, 58, 83, &n)) setCv(CvPaperWidth, n);
    } else if (key == QLatin1String("CVDENSITY")) {
        if (value.size() == 5 && value.startsWith(QLatin1String("6553")) && value[4] >= u'0' && value[4] <= u'5')
            setCv(CvDensity, value[4].unicode() - u'0');
        else if (value.size() == 1 && value[0] >= u'0' && value[0] <= u'8')
            setCv(CvDensity, value[0].unicode() - u'0' + 6);
    } else if (key == QLatin1String("CVSPEED")) {
        if (value.size() == 1 && NumberInRange(value, 1, 9, &n)) setCv(CvSpeed, n);
    } else if (key == QLatin1String("CVPAPERCOLOR")) {
        if (value == QLatin1String("1")) setCv(CvPaperColor, 1);
        else if (value == QLatin1String("257")) setCv(CvPaperColor, 2);
    } else if (key == QLatin1String("CV2NDDENSITY")) {
        // The writers produce this line; reading it back keeps the value
        // through a save and a load.
        if (value.size() == 1 && NumberInRange(value, 2, 6, &n)) setCv(Cv2ndDensity, n);
    } else if (key == QLatin1String("CVPNESENSITIVITY")) {
        const char* forms[6] = {"50", "100", "150", "200", "300", "500"};
        for (int k = 0; k < 6; ++k)
            if (value == QLatin1String(forms[k])) setCv(CvPneSensitivity, k + 1);
    } else if (key == QLatin1String("CVACKPOSITION")) {
        if (value.size() == 1 && NumberInRange(value, 1, 3, &n)) setCv(CvAckPosition, n);
    } else if (key == QLatin1String("CVINPUTBUFFERBUSY")) {
        if (value.size() == 1 && NumberInRange(value, 1, 4, &n)) setCv(CvInputBufferBusy, n);
    } else if (key == QLatin1String("CVBAUD")) {
        const char* forms[5] = {"2400", "4800", "9600", "19200", "38400"};
        for (int k = 0; k < 5; ++k)
            if (value == QLatin1String(forms[k])) setCv(CvBaud, k);
    } else if (key == QLatin1String("CVPARITY")) {
        if (is(value, {"N", "NONE"})) setCv(CvParity, 0);
        else if (is(value, {"O", "ODD"})) setCv(CvParity, 1);
        else if (is(value, {"E", "EVEN"})) setCv(CvParity, 2);
    } else if (key == QLatin1String("CVFLOW")) {
        if (is(value, {"N", "DTR/DSR"})) setCv(CvFlow, 0);
        else if (is(value, {"X", "XON/XOFF"})) setCv(CvFlow, 1);
    } else if (key == QLatin1String("CVBITLENGTH")) {
        if (value == QLatin1String("7")) setCv(CvBitLength, 7);
        else if (value == QLatin1String("8")) setCv(CvBitLength, 8);
    } else if (key == QLatin1String("CVHEADDIVISION")) {
        if (special && value == QLatin1String("2")) setCv(CvHeadDivision, 0);
        else if (special && value == QLatin1String("4")) setCv(CvHeadDivision, 1);
    } else if (key == QLatin1String("CVHEADOVERHEATRECOVERY")) {
        const char* forms[6] = {"60", "55", "50", "45", "40", "35"};
        for (int k = 0; k < 6 && special; ++k)
            if (value == QLatin1String(forms[k])) setCv(CvHeadOverHeatRecovery, k);
    } else {
        struct Byte {
            const char* key;
            CvIndex index;
        };
        static const Byte bytes[] = {{"CVLFPOWER", CvLfPower},         {"CVLFSTART", CvLfStart},
                                     {"CVLFCOVER", CvLfCover},         {"CVLFCUT", CvLfCut},
                                     {"CVHIGHVOLTAGE", CvHighVoltage}, {"CVLOWVOLTAGE", CvLowVoltage}};
        for (const Byte& b : bytes) {
            if (key == QLatin1String(b.key)) {
                if (special && value.size() <= 3 && NumberInRange(value, 0, 255, &n)) setCv(b.index, n);
                return e;
            }
        }
        e.kind = PrinterKeyEffect::NotMine;
    }
    return e;
}

bool MemSwAtDefaults(const CommonState& c)
{
    const CommonState d;
    return c.MemSw1 == d.MemSw1 && c.MemSw2 == d.MemSw2 && c.MemSw3 == d.MemSw3 && c.MemSw4 == d.MemSw4;
}

QStringList MemSwLines(const CommonState& c)
{
    if (MemSwAtDefaults(c)) return {};
    return {QStringLiteral("MemSW1=") + c.MemSw1, QStringLiteral("MemSW2=") + c.MemSw2,
            QStringLiteral("MemSW3=") + c.MemSw3, QStringLiteral("MemSW4=") + c.MemSw4};
}

QStringList CvLines(const CvState& cv, const CvRegisterChecks& checks, bool special, const CvLineOptions& o)
{
    const auto& v = cv.CvValues;
    QStringList out;
    auto num = [&](const char* k, int n) { out << QString::fromLatin1(k) + NumberText(n); };
    auto lit = [&](const char* line) { out << QString::fromLatin1(line); };
    if (o.registerLines) {
        if (!checks.regist) lit("CVRegisterCV= 0");
        if (!checks.registIF) lit("CVRegisterIF= 0");
        if (checks.special && special) lit("CVRegisterSpecial= 1");
    }
    if (v[CvPaperWidth] != 80) num("CVPaperWidth=", v[CvPaperWidth]);
    if (v[CvDensity] <= 5) out << QStringLiteral("CVDensity= 6553") + QString::number(v[CvDensity]);
    else if (v[CvDensity] >= 7 && v[CvDensity] <= 14) num("CVDensity=", v[CvDensity] - 6);
    if (v[CvSpeed] != 9) num("CVSpeed=", v[CvSpeed]);
    if (v[CvPaperColor] != 1) lit("CVPaperColor= 257");
    if (v[Cv2ndDensity] != o.secondDensityDefault) num("CV2ndDensity=", v[Cv2ndDensity]);
    switch (v[CvPneSensitivity]) {
    case 1: lit("CVPNESensitivity= 50"); break;
    case 2: lit("CVPNESensitivity= 100"); break;
    case 3: lit("CVPNESensitivity= 150"); break;
    case 5: lit("CVPNESensitivity= 300"); break;
    case 6: lit("CVPNESensitivity= 500"); break;
    default: break;
    }
    if (v[CvAckPosition] != 1) num("CVAckPosition=", v[CvAckPosition]);
    if (v[CvInputBufferBusy] != 1) num("CVInputBufferBusy=", v[CvInputBufferBusy]);
    if (special && v[CvHeadDivision] != 0) lit("CVHeadDivision= 4");
    if (special && v[CvHeadOverHeatRecovery] >= 1 && v[CvHeadOverHeatRecovery] <= 5)
        num("CVHeadOverHeatRecovery=", 60 - 5 * v[CvHeadOverHeatRecovery]);
    if (special && v[CvLfPower] != 8) num("CVLFPower=", v[CvLfPower]);
    if (special && v[CvLfStart] != 0) num("CVLFStart=", v[CvLfStart]);
    if (special && v[CvLfCover] != 8) num("CVLFCover=", v[CvLfCover]);
    if (special && v[CvLfCut] != 0) num("CVLFCut=", v[CvLfCut]);
    if (special && v[CvHighVoltage] != 201) num("CVHighVoltage=", v[CvHighVoltage]);
    if (special && v[CvLowVoltage] != 123) num("CVLowVoltage=", v[CvLowVoltage]);
    switch (v[CvBaud]) {
    case 0: lit("CVBaud= 2400"); break;
    case 1: lit("CVBaud= 4800"); break;
    case 2: lit("CVBaud= 9600"); break;
    case 4: lit("CVBaud= 38400"); break;
    default: break;
    }
    if (v[CvParity] == 1) lit("CVParity= O");
    else if (v[CvParity] == 2) lit("CVParity= E");
    if (v[CvFlow] != 0) lit("CVFlow= XON/XOFF");
    if (v[CvBitLength] != 8) num("CVBitLength=", v[CvBitLength]);
    return out;
}

QStringList ProgramInfoLines(const CommonState& c)
{
    QStringList out;
    auto num = [&](const char* k, qint64 n) { out << QString::fromLatin1(k) + NumberText(n); };
    if (c.AutoRegistration) out << QStringLiteral("AutoRegistration= 1");
    if (!c.AutoRegistMessage) out << QStringLiteral("AutoRegistMessage= 0");
    if (c.UserIfTimeOut() != 7) num("IFTimeOut=", c.UserIfTimeOut());
    if (c.SignalTimer != 200) num("SignalTimer=", c.SignalTimer);
    if (c.Language) out << QStringLiteral("Language=Japanese");
    if (!c.DisplayFontEng.isEmpty() && c.DisplayFontEng != QLatin1String("Times New Roman"))
        out << QStringLiteral("DisplayFontEng=") + c.DisplayFontEng;
    if (c.DisplayFontSizeEng != 11) num("DisplayFontSizeEng=", c.DisplayFontSizeEng);
    if (!c.DisplayFontJpn.isEmpty() && c.DisplayFontJpn != QStringLiteral("ＭＳ Ｐ明朝"))
        out << QStringLiteral("DisplayFontJPN=") + c.DisplayFontJpn;
    if (c.DisplayFontSizeJpn != 11) num("DisplayFontSizeJPN=", c.DisplayFontSizeJpn);
    static const char* const kInterfaces[5] = {"Serial", "Parallel", "USB", "WindowsDriver", "LAN"};
    if (c.Interface < 5) out << QStringLiteral("Interface=") + QString::fromLatin1(kInterfaces[c.Interface]);
    if (c.LptPort != 1) num("LPTPort=", c.LptPort);
    if (c.LptDelay != 0) num("LPTDelay=", c.LptDelay);
    if (c.ComPort != 1) num("COMPort=", c.ComPort);
    out << QStringLiteral("COMBaud=") + NumberText(c.ComBaud) + QStringLiteral("00");
    static const char* const kParity = "NOE";
    out << QStringLiteral("COMParity=") + QChar::fromLatin1(c.ComParity < 3 ? kParity[c.ComParity] : 'N');
    num("COMBitLen=", c.ComBitLen);
    out << QStringLiteral("COMCont=") + (c.ComCont == 1 ? QStringLiteral("X") : QStringLiteral("N"));
    if (!c.ComDsr) out << QStringLiteral("COMDSR=OFF");
    if (c.LanSendPortNumber != 9100) num("LANSendPortNumber=", c.LanSendPortNumber);
    if (c.LanReceivePortNumber != 9101) num("LANReceivePortNumber=", c.LanReceivePortNumber);
    return out;
}

QStringList SettingsFileLines(const CommonState& c, const CvState& cv, const CvRegisterChecks& checks,
                              const QStringList& printConfigLines, const QDateTime& now)
{
    QStringList out{FileHeaderLine(now), QStringLiteral("[Program Info.]")};
    out += ProgramInfoLines(c);
    out << QString() << QStringLiteral("[Initial Memory Switches]");
    out += MemSwLines(c);
    out << QString() << QStringLiteral("[Initial Customized Values]");
    out += CvLines(cv, checks, c.SpecialMode, CvLineOptions{true, 2});
    out << QString() << QStringLiteral("[Printer Customize]");
    out += printConfigLines;
    out << QString();
    if (c.HistoryCount > 0) {
        out << QStringLiteral("[History Files]");
        for (int i = 0; i < c.HistoryCount && i < 10; ++i) {
            // A path the code page cannot hold would come back as another
            // path; such an entry is left out.
            const QString& p = c.HistoryFiles[i];
            if (!p.isEmpty() && FitsCodePage(p)) out << QStringLiteral("CVFile=") + p;
        }
    }
    return out;
}

}  // namespace vx
