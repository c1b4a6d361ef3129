// hrv450::Simulator: a simulated HRV-450 receipt printer behind a pseudo-terminal
// and TCP, for the tests, the benchmarks and the quick start.
//
// Everything runs in the caller's Qt event loop (QSocketNotifier, QTcpServer),
// so a test can run the simulator in the same thread as the program under test:
// the program's waits dispatch the events that feed the simulator.
//
// Every command the printer receives becomes one JSON log line, for example
//   {"seq":12,"ms":1234,"via":"pty","family":"GS ( E","fn":3,"len":43,
//    "hex":"1D284525...","effect":"applied","note":"set memory switches"}
// Fields: seq (from 1), ms (since the simulator was created), via ("feed", "pty",
// "tcp"), family, fn (when the family has a selecting byte), len, hex (upper
// case; cut after 4096 bytes, then "truncated":true), effect ("applied",
// "answered", "printed", "refused: <reason>", "ignored: restarting", "ignored:
// not simulated", "unknown", "overflow"), note (detail), reply (hex of the bytes
// sent back, when any), text (print entries: the bytes as Latin-1).
#pragma once

#include "hrv450/command_splitter.h"
#include "hrv450/printer_model.h"
#include "hrv450/printer_state.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace hrv450 {

class Simulator : public QObject {
    Q_OBJECT
public:
    enum class Via { Feed, Pty, Tcp };

    explicit Simulator(QObject* parent = nullptr);
    ~Simulator() override;

    // ---- transports
    // Opens a pseudo-terminal master in raw mode (the slave side is put in raw
    // mode too, so there is no echo and no CR/LF translation) and keeps a slave
    // descriptor open so that a client closing and reopening the port does not
    // hang the master up. Returns the slave device path. A real port drops
    // its exclusive mark (TIOCEXCL) with its last close, but this terminal
    // outlives its clients; so when a client goes without taking the mark
    // off (ended by SIGKILL), the simulator takes it off as soon as no other
    // descriptor on the slave is left.
    bool startPty(QString* slavePath, QString* error = nullptr);
    // Closes the master: the program's port "disappears" with the printer,
    // which loses what it got of a command.
    void closePty();
    // The adapter is pulled and put back: the program's port disappears and
    // a new pseudo-terminal takes its place, while the printer, which stayed
    // on, keeps what it got of a command and waits for the rest.
    bool movePty(QString* slavePath, QString* error = nullptr);
    // What the printer holds of a command not yet complete on the
    // pseudo-terminal (and of a print run not yet ended).
    QByteArray ptyPartialCommand() const { return ptySplitter_.partialCommand(); }
    qsizetype ptyPendingBytes() const { return ptySplitter_.pendingBytes(); }
    bool ptyOpen() const { return master_ >= 0; }
    QString ptySlavePath() const { return slavePath_; }

    // Listens on 127.0.0.1 only (0 = pick a free port). Bytes of all
    // connections go through one input stream, as on the printer; each reply
    // goes back on the connection that delivered the command's last byte.
    bool listenTcp(quint16 sendPort, QString* error = nullptr);
    void closeTcp();
    quint16 tcpSendPort() const;
    // Also connects to 127.0.0.1:receivePort and sends every TCP reply there
    // (0 turns it off). The connection is made on the first reply and again
    // after it was lost.
    void setTcpReplyTarget(quint16 receivePort);

    // Feeds bytes directly (tests without a transport); returns the replies.
    // A partial command stays pending across calls; an open print run is ended
    // at the end of each call.
    QByteArray feed(const QByteArray& bytes);

    // ---- behaviour knobs
    void setModelId(const QByteArray& reply);  // bytes answered to GS I 1; default 75h
    void setRestartMs(int ms);                 // deaf time after "OUT"; default 2000
    void setReplyToEnter(bool on);             // 37 20 00 after "IN"; default true
    // Answers the next query with this many junk bytes (55h) instead of its
    // reply; a negative count means endless on the transports (feed() then
    // returns 1 MiB). 0 turns it off.
    void setFlood(qint64 bytes);
    void setSilent(bool on);                   // answer nothing (state still changes)
    void setReadsNeedUserMode(bool on);        // refuse fn 4/6/12 outside the mode
    // When on, the printer announces itself after each restart (3B 31 00) on
    // the transport that sent "OUT", as it does with memory switch 1 bit 1 OFF;
    // nothing is sent while that bit is ON. Default off.
    void setPowerOnNotice(bool on) { powerOnNotice_ = on; }
    bool isRestarting() const { return model_.isRestarting(); }
    void finishRestart() { model_.finishRestart(); }
    // How long a print run may stay open on a transport before it is logged.
    void setPrintIdleMs(int ms);

    PrinterState& state() { return model_.state(); }
    PrinterModel& model() { return model_; }

    // ---- log
    QStringList logLines() const { return log_; }
    void clearLog() { log_.clear(); }
    // Appends every line to the file as well ("-" is standard output).
    bool setLogFile(const QString& path, QString* error = nullptr);
    // Lines kept in memory (the oldest are dropped); 0 keeps none.
    void setMemoryLogLimit(int lines) { memoryLimit_ = lines < 0 ? 0 : lines; }

signals:
    void commandLogged(const QString& jsonLine);
    // Connections opened and closed, errors of the reply target, ...
    void transportEvent(const QString& text);

private:
    struct Outbox {
        QByteArray bytes;
        qint64 junk = 0;   // junk still to send after `bytes`
        bool endless = false;
        bool empty() const { return bytes.isEmpty() && junk == 0 && !endless; }
        QByteArray take(qsizetype max);
    };

    void process(Via via, const QByteArray& bytes, QTcpSocket* from);
    void handle(Via via, const Command& c, QTcpSocket* from);
    void writeLog(Via via, const Command& c, const Outcome& o, const QByteArray& replyHead, qint64 replyLength);
    void deliver(Via via, QTcpSocket* from, Outbox box);
    void flushPrint(Via via);

    bool openPty(QString* slavePath, QString* error);
    void dropPty(bool keepInput);
    void onPtyReadable();
    void onPtyWritable();
    void onPtySlaveClosed();
    bool ptySlaveHeldByClient() const;
    void onNewConnection();
    void pumpSocket(QTcpSocket* s);
    void sendToReplyTarget(const Outbox& box);

    PrinterModel model_;
    QElapsedTimer clock_;
    qint64 seq_ = 0;

    CommandSplitter feedSplitter_, ptySplitter_, tcpSplitter_;
    QTimer* ptyIdle_ = nullptr;
    QTimer* tcpIdle_ = nullptr;
    QByteArray feedReplies_;

    int master_ = -1;
    int slaveHold_ = -1;
    QString slavePath_;
    QSocketNotifier* ptyRead_ = nullptr;
    QSocketNotifier* ptyWrite_ = nullptr;
    Outbox ptyOut_;
    // Closes of the slave (inotify), or a timer where they cannot be watched.
    int ptyCloseWatch_ = -1;
    QSocketNotifier* ptyClosed_ = nullptr;
    QTimer* ptyClosedPoll_ = nullptr;

    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, Outbox> socketOut_;
    quint16 replyPort_ = 0;
    QPointer<QTcpSocket> replyTarget_;
    Outbox replyOut_;

    qint64 flood_ = 0;
    bool silent_ = false;
    bool powerOnNotice_ = false;

    QStringList log_;
    int memoryLimit_ = 100000;
    QFile logFile_;
};

} // namespace hrv450
