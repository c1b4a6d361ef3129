// The customized-value record without a window: defaults and start values,
// the mapping between values and list positions, the item lists, the code
// hints and the density's paper label.
#include "settings/core/CvState.h"
#include "shell/core/Common.h"

#include <QSet>
#include <QtTest>

using namespace vx;

// Tests of the plain record functions, with no window, that pin down the three-way mapping between
// stored value, list position and item text. Each data-driven test pairs a _data slot, which lists
// rows, with a slot that runs once per row. An invalid value or position must come back as -1,
// because 0 is a legal result on both sides. The global record Cv is shared by the tests and must
// be filled before it is reset.
class TestCvState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The fixed date keeps the
    // common state independent of the day the tests run.
    void init() { ResetCommonState(QDate(2026, 12, 17)); }

    void defaultsAndStartValues()
    {
        // The entries stand in record order, so index 0 is the density (6) and the last, index 19,
        // the paper width (80).
        const std::array<quint8, kCvCount> expected{6, 9, 1, 3, 4, 1, 1, 3, 0, 8, 0, 0, 0, 8, 0, 8, 0, 201, 123, 80};
        QCOMPARE(CvDefaultValues(), expected);
        // 77 occurs nowhere in the expected values, so an entry that ResetCvState skipped would
        // show up.
        Cv.CvValues.fill(77);
        ResetCvState();
        std::array<quint8, kCvCount> start = expected;
        // Start values and defaults differ in this one entry: the table holds 3 for the second
        // density, but a reset leaves 2.
        start[Cv2ndDensity] = 2;
        QCOMPARE(Cv.CvValues, start);
    }

    // Every default lies inside its list, and the table is in record order.
    void specsConsistent()
    {
        // A set drops duplicates, so two specs with the same combo name would make it smaller than
        // kCvCount.
        QSet<QString> names;
        for (int i = 0; i < kCvCount; ++i) {
            const CvSpec& s = CvSpecs()[i];
            // Specs are looked up by array position, so an entry out of order would give a value
            // another value's list.
            QCOMPARE(int(s.index), i);
            QVERIFY2(CvListPosition(i, s.defaultValue) >= 0, s.english);
            QCOMPARE(CvItems(i).size(), s.count);
            names << QString::fromLatin1(s.combo);
        }
        QCOMPARE(names.size(), kCvCount);
    }

    void positions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        QTest::newRow("density 100 %") << int(CvDensity) << 6 << 6;
        QTest::newRow("density 140 %") << int(CvDensity) << 14 << 14;
        QTest::newRow("density past the list") << int(CvDensity) << 15 << -1;
        QTest::newRow("speed 1") << int(CvSpeed) << 1 << 0;
        QTest::newRow("speed 0 is no level") << int(CvSpeed) << 0 << -1;
        // This list begins at value 2, so the position is value minus 2: 2 gives 0 and 6 gives 4.
        QTest::newRow("2nd density x 2") << int(Cv2ndDensity) << 2 << 0;
        QTest::newRow("2nd density x 6") << int(Cv2ndDensity) << 6 << 4;
        QTest::newRow("2nd density 7") << int(Cv2ndDensity) << 7 << -1;
        QTest::newRow("PNE 200 ms") << int(CvPneSensitivity) << 4 << 3;
        QTest::newRow("baud 38400") << int(CvBaud) << 4 << 4;
        QTest::newRow("bit length 7") << int(CvBitLength) << 7 << 0;
        QTest::newRow("bit length 6") << int(CvBitLength) << 6 << -1;
        QTest::newRow("LF 255 dots") << int(CvLfCut) << 255 << 255;
        QTest::newRow("high voltage 201") << int(CvHighVoltage) << 201 << 201;
        // Widths count up from 58 mm in steps of one: 80 - 58 = 22. 83 is the last width, so 84
        // and 57 are the nearest values outside.
        QTest::newRow("paper width 80 mm") << int(CvPaperWidth) << 80 << 22;
        QTest::newRow("paper width 58 mm") << int(CvPaperWidth) << 58 << 0;
        QTest::newRow("paper width 84 mm") << int(CvPaperWidth) << 84 << -1;
        QTest::newRow("paper width 57 mm") << int(CvPaperWidth) << 57 << -1;
        // The record has indexes 0 to 19, so 20 is the first index past its end; the lookup must
        // answer -1 there as well.
        QTest::newRow("no such value") << 20 << 0 << -1;
    }
    void positions()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(int, position);
        QCOMPARE(CvListPosition(index, value), position);
        // The way back is tested only for valid positions, since -1 no longer tells which value
        // was refused.
        if (position >= 0) QCOMPARE(CvValueOfPosition(index, position), value);
    }

    void valueOfPositionOutside()
    {
        QCOMPARE(CvValueOfPosition(CvSpeed, -1), -1);
        // The speed list has nine levels at positions 0 to 8, which makes 9 the first position
        // past the end.
        QCOMPARE(CvValueOfPosition(CvSpeed, 9), -1);
        // Here 0 is a real value, which is why failure has to be reported as -1 and not as 0.
        QCOMPARE(CvValueOfPosition(CvBaud, 0), 0);
    }

    void items_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("density first") << int(CvDensity) << 0 << "  70%";
        QTest::newRow("density 100") << int(CvDensity) << 6 << " 100%";
        QTest::newRow("speed 9") << int(CvSpeed) << 8 << " Level 9";
        QTest::newRow("paper") << int(CvPaperColor) << 1 << " 2 Colors";
        QTest::newRow("2nd density") << int(Cv2ndDensity) << 1 << " x 3";
        QTest::newRow("PNE") << int(CvPneSensitivity) << 0 << "  50ms";
        QTest::newRow("ACK") << int(CvAckPosition) << 2 << " after Busy";
        QTest::newRow("buffer") << int(CvInputBufferBusy) << 2 << "  72/256 bytes   30/50 bytes";
        QTest::newRow("baud") << int(CvBaud) << 3 << " 19200 bps";
        QTest::newRow("parity") << int(CvParity) << 2 << " Even";
        QTest::newRow("bits") << int(CvBitLength) << 1 << " 8 bits";
        QTest::newRow("flow") << int(CvFlow) << 1 << " XON/XOFF";
        QTest::newRow("head division") << int(CvHeadDivision) << 1 << " 4 divisions";
        QTest::newRow("head heat") << int(CvHeadOverHeatRecovery) << 5 << " 35 deg.";
        // The next rows cover the three unit forms: none for 0, "dot" for 1 and "dots" from 2 on.
        // Numbers are padded to three places so the list lines up.
        QTest::newRow("LF 0 has no unit") << int(CvLfPower) << 0 << "   0";
        QTest::newRow("LF 1 dot") << int(CvLfStart) << 1 << "   1 dot";
        QTest::newRow("LF 2 dots") << int(CvLfCover) << 2 << "   2 dots";
        QTest::newRow("LF 255 dots") << int(CvLfCut) << 255 << " 255 dots";
        QTest::newRow("voltage 0") << int(CvHighVoltage) << 0 << "   0 (00.00V)";
        // The voltage is the value times 0.14 with two decimals: 201 x 0.14 = 28.14 and 255 x 0.14
        // = 35.70.
        QTest::newRow("voltage 201") << int(CvHighVoltage) << 201 << " 201 (28.14V)";
        QTest::newRow("voltage 123") << int(CvLowVoltage) << 123 << " 123 (17.22V)";
        QTest::newRow("voltage 255") << int(CvLowVoltage) << 255 << " 255 (35.70V)";
        QTest::newRow("paper width 58") << int(CvPaperWidth) << 0 << " 58mm";
        QTest::newRow("paper width 80") << int(CvPaperWidth) << 22 << " 80mm";
    }
    void items()
    {
        QFETCH(int, index);
        QFETCH(int, position);
        QFETCH(QString, text);
        // QList::value() returns a default string for a position outside the list, so a list that
        // is too short fails the comparison instead of stopping the program.
        QCOMPARE(CvItems(index).value(position), text);
    }

    // The design list is not the list of real widths: its first item is the density's "  70%",
    // where CvItems(CvPaperWidth) begins with " 58mm".
    void designPaperWidthListIsTheDensityList() { QCOMPARE(CvPaperWidthDesignItems(), CvItems(CvDensity)); }

    void hints()
    {
        // One hint per value in record order. The numbers follow no sequence, so a new or moved
        // value needs its hint at the same index here.
        const QStringList expected{"a=5",   "a=6",   "a=116", "a=209", "a=207", "a=201", "a=202",
                                   "a=1",   "a=2",   "a=4",   "a=3",   "a=97",  "a=206", "a=203",
                                   "a=208", "a=204", "a=205", "a=210", "a=211", "a=117"};
        for (int i = 0; i < kCvCount; ++i) QCOMPARE(CvCodeHint(i), expected[i]);
        // The argument is a page number of the tab, not a value index. Pages 0 and 2 share a
        // label, so the label cannot identify a page.
        QCOMPARE(CvFunctionLabel(0), QStringLiteral("Fn=5"));
        QCOMPARE(CvFunctionLabel(1), QStringLiteral("Fn=11"));
        QCOMPARE(CvFunctionLabel(2), QStringLiteral("Fn=5"));
    }

    void densityPaper_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("70 %") << 0 << "(1)";
        QTest::newRow("95 %") << 5 << "(6)";
        // Elsewhere in the list the label is the position plus one in brackets, as 5 gives (6).
        // Position 6 would give (7) but has a paper name of its own.
        QTest::newRow("100 %") << 6 << "(F230AA)";
        QTest::newRow("105 %") << 7 << "(8)";
        QTest::newRow("140 %") << 14 << "(15)";
        // -1 is what a combo box reports without a selection; with 15 it frames the valid range of
        // 0 to 14.
        QTest::newRow("no selection") << -1 << "";
        QTest::newRow("past the list") << 15 << "";
    }
    void densityPaper()
    {
        QFETCH(int, position);
        QFETCH(QString, label);
        QCOMPARE(DensityPaperLabel(position), label);
    }
};

// Supplies main(). The moc include below is needed because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(TestCvState)
#include "tst_cv_state.moc"
