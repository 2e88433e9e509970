#pragma once

// The network failing quietly, as venue Wi-Fi does: silent-relay (next to this file) forwards a
// port to the phone server and, told "silent", holds every byte, close and new connection in both
// directions without closing anything; told "resume", it delivers what it held, in order, as TCP
// retransmission would once the path is back.

#include "PhoneTestSupport.h"

#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include <string>

namespace lumetra::testing {

class SilentRelay {
public:
    explicit SilentRelay(quint16 target)
    {
        const QString script = QStringLiteral(LUMETRA_TEST_DATA "/../phones/silent-relay");
        // The ports are free when chosen; another test may take one first, so a relay that does
        // not come up is tried again on others.
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            port_ = freePort();
            control_ = freePort();
            if (port_ == control_) continue;
            process_.start(QStringLiteral("python3"), {script, QString::number(port_), QStringLiteral("127.0.0.1"),
                                                      QString::number(target), QString::number(control_)});
            if (!process_.waitForStarted(20000)) {
                problem_ += process_.errorString().toStdString() + "; ";
                continue;
            }
            started_ = waitFor([this] { return process_.state() != QProcess::Running || say("ping"); }, 20000)
                       && process_.state() == QProcess::Running;
            if (!started_) {
                process_.kill();
                process_.waitForFinished(5000);
                problem_ += QString::fromUtf8(process_.readAllStandardError()).toStdString() + "; ";
            }
        }
    }
    ~SilentRelay()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    bool started() const { return started_; }
    // What went wrong when it did not start.
    const std::string& problem() const { return problem_; }
    // Where the browser goes instead of the server.
    quint16 port() const { return port_; }
    // Each returns once the relay has done it.
    bool silent() { return say("silent"); }
    bool resume() { return say("resume"); }

private:
    bool say(const char* word)
    {
        QTcpSocket control;
        control.connectToHost(QHostAddress::LocalHost, control_);
        if (!control.waitForConnected(1000)) return false;
        control.write(QByteArray(word) + "\n");
        QByteArray answer;
        waitFor([&] {
            control.waitForReadyRead(10);
            answer += control.readAll();
            return answer.contains('\n') || control.state() != QAbstractSocket::ConnectedState;
        }, 5000);
        return answer == "ok\n";
    }

    QProcess process_;
    quint16 port_ = 0;
    quint16 control_ = 0;
    bool started_ = false;
    std::string problem_;
};

} // namespace lumetra::testing
