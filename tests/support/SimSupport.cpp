/*
 * Joins the program to a simulator over a pseudo-terminal and gives suites both sides to compare:
 * what the simulator logged and holds in its memory switches, and what the program's tab shows.
 * The program must be started before query is used, since query works through the global link
 * state in vx::Common.
 */
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/Dispatch.h"
#include "platform/core/Clock.h"
#include "settings/MemSwTab.h"
#include "shell/core/Common.h"

#include <QJsonDocument>
#include <QPushButton>

namespace vxtest {

std::unique_ptr<Program> startOnPty(hrv450::Simulator& sim, ProgramOptions options)
{
    QString slave, error;
    if (!sim.startPty(&slave, &error)) qFatal("pty: %s", qPrintable(error));
    // Naming a COM port here also keeps Program from adding its own lines for ports that do not
    // exist.
    options.site << "COM1=" + slave;
    auto p = std::make_unique<Program>(std::move(options));
    p->boxes.clear();
    return p;
}

void query(const QString& hex, quint8 requestCode)
{
    vx::Common.CommError = false;
    vx::Common.RequestCode = requestCode;
    vx::ReceiveData();
    vx::Common.ReceiveBuffer.clear();
    vx::SendHex(hex);
    vx::Wait(200);
    vx::ReceiveData();
}

QList<QJsonObject> simLog(const hrv450::Simulator& sim)
{
    QList<QJsonObject> out;
    // A line that is not a JSON object becomes an empty object, so entries still match log lines
    // one to one.
    for (const QString& line : sim.logLines()) out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

QStringList simHexOf(const hrv450::Simulator& sim, const QString& family)
{
    QStringList out;
    for (const QJsonObject& o : simLog(sim))
        if (o.value(QStringLiteral("family")).toString() == family) out << o.value(QStringLiteral("hex")).toString();
    return out;
}

QString memSwView(vx::MemSwTab& tab, int n)
{
    QString s;
    for (int p = 1; p <= 8; ++p) {
        // The OFF buttons lie at 0 to 7 and the ON buttons at 8 to 15: for p = 3 they are 2 and
        // 10.
        const bool off = !tab.bitButtons(n)[p - 1]->isHidden();
        const bool on = !tab.bitButtons(n)[p + 7]->isHidden();
        s += off && on ? QLatin1Char('?') : on ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

QStringList memSwViews(vx::MemSwTab& tab)
{
    return {memSwView(tab, 1), memSwView(tab, 2), memSwView(tab, 3), memSwView(tab, 4)};
}

QStringList simMemSwTexts(hrv450::Simulator& sim)
{
    QStringList s;
    for (int n = 1; n <= 4; ++n) s << sim.state().memSwitchText(n);
    return s;
}

}  // namespace vxtest
