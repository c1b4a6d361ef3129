// What the simulated HRV-450 keeps: its settings, its identity and its stored
// data. Tests read and change it directly through Simulator::state().
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <array>

namespace hrv450 {

// A user-defined character: y bytes per dot column, x columns.
struct Glyph {
    quint8 y = 0;
    quint8 x = 0;
    QByteArray data;  // x * y bytes, column by column
    bool operator==(const Glyph&) const = default;
};

// An NV bit image as FS q defines it: x and y in units of 8 dots.
struct NvImage {
    quint16 x = 0;
    quint16 y = 0;
    QByteArray data;  // x * y * 8 bytes
    bool operator==(const NvImage&) const = default;
};

// The values that "restore shipment values" puts back, one set per group.
struct ShipmentValues {
    std::array<quint8, 4> memSwitches{};  // group 03h
    QMap<quint8, quint16> customValues;    // group 05h
    QMap<quint8, QByteArray> serialIf;     // group 0Bh
};

struct PrinterState {
    // Memory switches 1..4 as 8-bit values: bit p (1..8) of a switch is bit p-1.
    std::array<quint8, 4> memSwitches{};
    // Customized values by code a (GS ( E fn 5/6), as the 16-bit n last written.
    QMap<quint8, quint16> customValues;
    // Serial-interface values by code a (GS ( E fn 11/12), as the ASCII data last written.
    QMap<quint8, QByteArray> serialIf;
    // Device data written by GS ( E fn F0h and reported by GS I 68.
    QByteArray serialNumber;
    // User-defined characters: the storage area, by font parameter a, then code.
    QMap<quint8, QMap<quint8, Glyph>> userChars;
    // The work area that GS ( E fn 8 defines into; loaded/saved by fn 7.
    QMap<quint8, Glyph> userCharsWork;
    int userCharsWorkFont = -1;  // -1: nothing loaded since the last restart
    // NV bit images 1..n (FS q replaces them all).
    QList<NvImage> nvImages;
    // The eight-way DIP switch reported by GS I 112 (bit k = switch k+1).
    quint8 dipSwitch = 0x00;

    // Identity (GS I n).
    QByteArray modelId;        // n = 1, raw reply bytes
    quint8 typeId = 0;         // n = 2
    quint8 firmwareId = 0;     // n = 3
    QByteArray firmwareVersion;  // n = 65
    QByteArray manufacturer;     // n = 66
    QByteArray modelName;        // n = 67
    QByteArray fontInfo;         // n = 69 (empty: the block carries no data)
    QByteArray checkSum;         // n = 250, two bytes

    // Printing configuration: the last command applied per setting (key: the
    // command family, "ESC 2/3" and "FS &/." for the two pairs that share one
    // setting). ESC @ and the restart reinitialise it from the storage area when
    // GS ( M fn 3 chose it, else to empty (factory initial values).
    QMap<QString, QByteArray> printSettings;
    QMap<QString, QByteArray> storedPrintSettings;  // GS ( M fn 1
    bool initFromStorage = false;                   // GS ( M fn 3

    bool userSettingMode = false;
    // Test prints and other mechanical actions, in order ("self test", "cut", ...).
    QStringList actions;

    ShipmentValues shipment;

    // The printer as it leaves the factory.
    static PrinterState shipped();

    // Switch n (1..4) in the program's text form: character p is bit p, "0"/"1".
    QString memSwitchText(int n) const;
    void setMemSwitchText(int n, const QString& text);
};

} // namespace hrv450
