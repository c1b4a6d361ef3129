#pragma once
// Helpers for suites that run the program against hrv450-sim.
#include "TestSupport.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>

namespace hrv450 {
class Simulator;
}
namespace vx {
struct MemSwTab;
}

namespace vxtest {

// Starts the simulator on a pseudo-terminal and a program whose COM1 is it;
// the boxes of the start are cleared.
std::unique_ptr<Program> startOnPty(hrv450::Simulator& sim, ProgramOptions options = {});

// The query pattern every reader uses: clear CommError, set the request
// code, drain, empty the buffer, send, wait 200 ms, receive.
void query(const QString& hex, quint8 requestCode);

// The simulator's log as JSON objects, and the hex of every command of one
// family ("GS ( E", "GS I", ...) in order.
QList<QJsonObject> simLog(const hrv450::Simulator& sim);
QStringList simHexOf(const hrv450::Simulator& sim, const QString& family);

// What the memory-switch tab shows for switch n (1 to 4): character p is
// "1" (ON shown), "0" (OFF shown) or "?" (both shown).
QString memSwView(vx::MemSwTab& tab, int n);
QStringList memSwViews(vx::MemSwTab& tab);
QStringList simMemSwTexts(hrv450::Simulator& sim);

}  // namespace vxtest
