/*
 * Supplies the item texts of the interface lists and translates stored settings to list positions
 * and back. The baud and time-out tables drive both directions, so a table's order is also the
 * order of its list.
 */
#include "IfSetLists.h"

namespace vx {
namespace {
// Must stay in step with the texts in ComBaudItems, which are written out separately: position 2
// is 96 here and 9,600bps there.
constexpr int kBauds[] = {24, 48, 96, 192, 384};
constexpr int kTimeOuts[] = {1, 2, 3, 5, 7, 10, 15, 20, 30, 45, 60};
}  // namespace

QStringList LptPortItems()
{
    return {QStringLiteral(" LPT1: (&h378)"), QStringLiteral(" LPT2: (&h278)"), QStringLiteral(" LPT3: (&h3BC)")};
}

QStringList LptDelayItems()
{
    QStringList items;
    // The position equals the delay value itself, so this list needs no lookup table.
    for (int n = 0; n <= 255; ++n) items << QString::number(n).rightJustified(4, u' ');
    return items;
}

QStringList ComPortItems()
{
    QStringList items;
    for (int n = 1; n <= 8; ++n) items << QStringLiteral(" COM%1:").arg(n);
    return items;
}

QStringList ComBaudItems()
{
    return {QStringLiteral("  2,400bps"), QStringLiteral("  4,800bps"), QStringLiteral("  9,600bps"),
            QStringLiteral(" 19,200bps"), QStringLiteral(" 38,400bps")};
}

QStringList ComParityItems() { return {QStringLiteral(" Non"), QStringLiteral(" Odd"), QStringLiteral(" Even")}; }
QStringList ComBitLenItems() { return {QStringLiteral(" 7bits"), QStringLiteral(" 8bits")}; }
QStringList ComContItems() { return {QStringLiteral(" DTR/DSR"), QStringLiteral(" Xon/Xoff")}; }

QStringList TimeOutItems()
{
    QStringList items;
    for (int s : kTimeOuts) items << QString::number(s).rightJustified(3, u' ') + QStringLiteral(" sec.");
    return items;
}

int ComBaudPosition(int comBaud)
{
    // The length 5 is written out here and in ComBaudFromPosition, so a new rate means changing
    // both.
    for (int i = 0; i < 5; ++i)
        if (kBauds[i] == comBaud) return i;
    return 3;
}

// Position -1, as for an empty selection, falls back to 192, the same entry ComBaudPosition picks
// for an unknown rate.
int ComBaudFromPosition(int position) { return position >= 0 && position < 5 ? kBauds[position] : 192; }

int TimeOutPosition(int seconds)
{
    for (int i = 0; i < 11; ++i)
        if (kTimeOuts[i] == seconds) return i;
    // Index 2 holds 3 seconds, matching the fallback of TimeOutFromPosition.
    return 2;
}

int TimeOutFromPosition(int position) { return position >= 0 && position < 11 ? kTimeOuts[position] : 3; }

}  // namespace vx
