/*
 * Builds the simulated printer's factory state and converts memory switches between bytes and
 * strings of eight digits. The working settings start as copies of the shipment values, which are
 * kept beside them.
 */
#include "hrv450/printer_state.h"

#include "hrv450/printer_model.h"

namespace hrv450 {

PrinterState PrinterState::shipped()
{
    PrinterState s;
    // Switch 2 has bits 1 to 4 ON (bit 2-1 is reserved and fixed ON); the
    // others are all OFF.
    s.shipment.memSwitches = {0x00, 0x0F, 0x00, 0x00};
    for (const CustomValueSpec& row : customValueSpecs())
        s.shipment.customValues.insert(row.a, row.shipment);
    for (const SerialIfSpec& row : serialIfSpecs())
        s.shipment.serialIf.insert(row.a, QByteArray(row.shipment));

    s.memSwitches = s.shipment.memSwitches;
    s.customValues = s.shipment.customValues;
    s.serialIf = s.shipment.serialIf;

    s.serialNumber = "0000012345";
    s.dipSwitch = 0x00;
    s.modelId = QByteArray(1, '\x75');
    s.typeId = 0x03;      // two-byte characters, autocutter fitted
    s.firmwareId = 0x10;
    s.firmwareVersion = "1.00";
    s.manufacturer = "HRV";
    s.modelName = "HRV-450";
    s.fontInfo = "KANJI JAPANESE";
    s.checkSum = QByteArray("\x4A\x3C", 2);
    return s;
}

QString PrinterState::memSwitchText(int n) const
{
    if (n < 1 || n > 4)
        return {};
    QString t;
    // Position p is bit p - 1, so the text starts with the lowest bit: 0x0F gives "11110000".
    for (int p = 1; p <= 8; ++p)
        t += (memSwitches[n - 1] >> (p - 1)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

void PrinterState::setMemSwitchText(int n, const QString& text)
{
    if (n < 1 || n > 4)
        return;
    // Positions the text does not cover, and characters other than '1', become OFF: "101" stores
    // 0x05, whatever the switch held before.
    quint8 v = 0;
    for (int p = 1; p <= 8 && p <= text.size(); ++p)
        if (text.at(p - 1) == QLatin1Char('1'))
            v |= quint8(1u << (p - 1));
    memSwitches[n - 1] = v;
}

} // namespace hrv450
