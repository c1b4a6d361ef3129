#include "Common.h"

#include <cmath>

namespace vx {

CommonState Common;

QString BuildSerialNumber(const QDate& date)
{
    const int m = date.month();
    const QChar month = m <= 9 ? QChar(u'0' + m) : QChar(u"XYZ"[m - 10]);
    return QStringLiteral("000") + QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0')) + month +
           QStringLiteral("0001");
}

void ResetCommonState(const QDate& today)
{
    const QString programDir = Common.ProgramDir;
    const QString commandLine = Common.CommandLine;
    Common = CommonState{};
    Common.ProgramDir = programDir;
    Common.CommandLine = commandLine;
    Common.SerialNumber = BuildSerialNumber(today);
    for (int k = 0; k < 15; ++k) Common.DensityPaper[k] = QString::number(k + 1);
    Common.DensityPaper[6] = QStringLiteral("F230AA");
}

RaisedIfTimeOut::RaisedIfTimeOut(qint32 seconds)
    : m_keptTimeOut(Common.IfTimeOut), m_keptRaise(Common.IfTimeOutRaise)
{
    Common.IfTimeOut += seconds;
    Common.IfTimeOutRaise += seconds;
}

RaisedIfTimeOut::~RaisedIfTimeOut()
{
    Common.IfTimeOut = m_keptTimeOut;
    Common.IfTimeOutRaise = m_keptRaise;
}

QString rightAligned(int n, int width) { return QStringLiteral("%1").arg(n, width); }

QStringList VoltageItems()
{
    QStringList items;
    for (int n = 0; n <= 255; ++n) {
        // n x 0.14 in the "00.00" format; computed in hundredths so no
        // binary rounding shows in the text.
        const int hundredths = n * 14;
        const QString volts = QStringLiteral("%1.%2")
                                  .arg(hundredths / 100, 2, 10, QLatin1Char('0'))
                                  .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        items << rightAligned(n, 4) + QStringLiteral(" (") + volts + QStringLiteral("V)");
    }
    return items;
}

QStringList LineFeedItems()
{
    QStringList items{QStringLiteral("   0"), QStringLiteral("   1 dot")};
    for (int n = 2; n <= 255; ++n) items << rightAligned(n, 4) + QStringLiteral(" dots");
    return items;
}

QStringList PaperWidthItems()
{
    QStringList items;
    for (int n = 58; n <= 83; ++n) items << rightAligned(n, 3) + QStringLiteral("mm");
    return items;
}

QStringList Number0To255Items()
{
    QStringList items;
    for (int n = 0; n <= 255; ++n) items << rightAligned(n, 4);
    return items;
}

QStringList LFPitchItems() { return QStringList{QStringLiteral(" 1/6 inch")} + Number0To255Items(); }

QStringList LeftMarginItems()
{
    QStringList items;
    for (int n = 0; n <= 576; ++n) items << rightAligned(n, 4);
    return items;
}

QStringList PrintAreaItems()
{
    QStringList items = LeftMarginItems();
    items[360] = QStringLiteral(" 360 (30)");
    items[384] = QStringLiteral(" 384 (32)");
    items[504] = QStringLiteral(" 504 (42)");
    items[576] = QStringLiteral(" 576 (48)");
    return items;
}

QStringList CalcPitchItems(int firstValue)
{
    QStringList items{rightAligned(firstValue, 4)};
    for (int n = 1; n <= 255; ++n) items << rightAligned(n, 4);
    return items;
}

QStringList PrintNVBIItems()
{
    QStringList items;
    for (int n = 1; n <= 255; ++n) items << rightAligned(n, 4);
    return items;
}

QStringList TestRepeatItems()
{
    QStringList items;
    for (int n = 1; n <= 99; ++n) items << rightAligned(n, 3);
    return items;
}

}  // namespace vx
