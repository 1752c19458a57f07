#pragma once
// A started engine whose tasks are performed by its own TaskActions on the simulated
// platform, with a download folder of its own, a remote seam that records what it
// would send, and an end-of-program hook that records instead of quitting.

#include "EngineFixture.h"
#include "actions/TaskActions.h"
#include "core/MessagePane.h"
#include "core/RemoteForwarder.h"
#include "core/TaskRequest.h"

#include <QDir>
#include <QHash>

#include <functional>

namespace nct::test {

class FakeRemote final : public RemoteForwarder {
public:
    QStringList sent;
    QHash<QString, QStringList> groups;
    QHash<QString, QString> macs;
    bool messageResult = true;

    void sendTaskRequest(const TTaskRequest &r, const QString &addresses) override
    {
        sent << QStringLiteral("request(%1, kind %2, active %3 -> %4)")
                    .arg(r.name, QString::number(r.kind), QString::number(int(r.active)), addresses);
    }
    bool sendOldTaskRequest(const QString &, const QString &, quint32, const QString &) override { return false; }
    QStringList groupMembers(const QString &group) const override { return groups.value(group); }
    QString clientMac(const QString &target) const override { return macs.value(target); }
    bool sendPrivateMessage(const QString &address, const QString &text) override
    {
        sent << QStringLiteral("message(%1, %2)").arg(address, text);
        return messageResult;
    }
    void sendPowerNotice(bool awake) override { sent << (awake ? QStringLiteral("sdnpwa") : QStringLiteral("sdnpwd")); }
};

struct ActionFixture {
    EngineFixture f;
    FakeRemote remote;
    QString downloads = f.root.file(QStringLiteral("downloads"));
    QStringList endRequests;   // "end" or "restart"

    // `beforeStart` may write settings and lists into the configuration folder.
    explicit ActionFixture(const std::function<void(EngineFixture &)> &beforeStart = {})
    {
        QDir().mkpath(downloads);
        f.setSetting(QStringLiteral("DownloadDir"), downloads);
        f.setSetting(QStringLiteral("Beep"), QStringLiteral("0"));
        f.setSetting(QStringLiteral("BalloonHints"), QStringLiteral("0"));
        if (beforeStart)
            beforeStart(f);
        f.start();
        e().setActionDispatcher(&actions());
        e().setRemoteForwarder(&remote);
        e().setEndProgramFunction([this](bool restart) {
            endRequests << (restart ? QStringLiteral("restart") : QStringLiteral("end"));
        });
        clearObserved();
    }

    Engine &e() { return *f.engine; }
    TaskActions &actions() { return f.app->taskActions(); }

    void clearObserved()
    {
        f.sim.clearCalls();
        f.prompt.shown.clear();
        remote.sent.clear();
        m_logFrom = f.logLines().size();
        m_paneFrom = e().pane().lines().size();
    }

    // What reached the outside since clearObserved(): the platform's calls (without the
    // privilege switch and the change notice), what the person saw, what was sent.
    QStringList observed() const
    {
        QStringList out;
        for (const QString &call : f.sim.callTexts())
            if (!call.startsWith(QLatin1String("enableShutdownPrivilege")) && !call.startsWith(QLatin1String("postChangeNotice")))
                out << call;
        for (const QString &shown : f.prompt.shown)
            out << QStringLiteral("prompt: ") + shown;
        for (const QString &sent : remote.sent)
            out << QStringLiteral("remote: ") + sent;
        return out;
    }

    // The log's messages since clearObserved() (the text after the date, time and tag).
    QStringList logMessages() const
    {
        QStringList out;
        const QStringList lines = f.logLines();
        for (qsizetype i = m_logFrom; i < lines.size(); ++i)
            out << lines[i].mid(lines[i].indexOf(QLatin1String(" - ")) + 3);
        return out;
    }

    // The pane's lines since clearObserved(), newest first, as "blue: text".
    QStringList paneLines()
    {
        const QList<MessagePane::Line> &lines = e().pane().lines();
        QStringList out;
        for (qsizetype i = 0; i < lines.size() - m_paneFrom; ++i) {
            const MessagePane::Line &line = lines[i];
            const QString color = line.color == MessagePane::Color::Blue  ? QStringLiteral("blue")
                                  : line.color == MessagePane::Color::Red ? QStringLiteral("red")
                                                                          : QStringLiteral("green");
            out << color + QStringLiteral(": ") + line.text.mid(line.text.indexOf(QLatin1String(" : ")) + 3);
        }
        return out;
    }

private:
    qsizetype m_logFrom = 0;
    qsizetype m_paneFrom = 0;
};

} // namespace nct::test
