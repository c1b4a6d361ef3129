// Renders the program's own windows for the README: the six tabs of the main
// window and the interface dialog, in English and in Japanese, against the
// simulated printer after a printer-information read.
// Usage: velnorix-screenshots OUTPUT_FOLDER (run offscreen by scripts/screenshots)
#include "SimSupport.h"

#include "hrv450/simulator.h"
#include "link/LinkControl.h"
#include "platform/core/Clock.h"
#include "settings/InfoTab.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {
const char* const kTabs[6] = {"information", "memory-switches", "customized-values",
                              "printing-configuration", "user-fonts", "other"};

bool save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

bool shoot(const QString& out, bool japanese)
{
    const QString lang = japanese ? QStringLiteral("ja") : QStringLiteral("en");
    hrv450::Simulator sim;
    vxtest::ProgramOptions options;
    options.japanese = japanese;
    options.waitScale = 0.2;
    auto program = vxtest::startOnPty(sim, std::move(options));
    vx::MainWindow& m = program->window();
    vx::DoEvents();
    m.info.CmdGetPrinterInfo->click();
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        m.SSTabMain->setCurrentIndex(i);
        vx::DoEvents(50);
        ok &= save(&m, QStringLiteral("%1/%2-%3-%4.png").arg(out, lang).arg(i + 1).arg(QLatin1String(kTabs[i])));
    }
    m.SSTabMain->setCurrentIndex(0);
    // The interface dialog is modal: grab it once it is up, then cancel it.
    QTimer::singleShot(300, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ok &= save(dialog, QStringLiteral("%1/%2-interface.png").arg(out, lang));
            dialog->close();
        } else {
            ok = false;
        }
    });
    vx::MnuSetInterface_Click();
    program.reset();
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    const bool ok = shoot(out, false) && shoot(out, true);
    return ok ? 0 : 1;
}
