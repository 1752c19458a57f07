/*
 * Receives datagrams from other instances on the remote UDP port and answers them. sync opens,
 * closes or rebinds the socket from the settings; readPending drains it in bounded batches into
 * handleDatagram, which drops this computer's own datagrams and routes by the reProtocol setting
 * to handleRecord or handleText. Requests pass duplicate filtering by message ids (record format
 * only) and per-sender and total token buckets before any work; commands and connection tests go
 * through authorize, which decides at once for active servers or queues the request behind one
 * consent prompt whose answer is shared by all that sender's waiting requests. Replies go back
 * through RemoteControl's sender, as records or text datagrams.
 */
#include "remote/RemoteServer.h"

#include "core/Services.h"
#include "core/MessagePane.h"
#include "core/TaskKind.h"
#include "core/TaskNames.h"
#include "core/TaskSetter.h"
#include "platform/Platform.h"
#include "platform/UserPrompt.h"
#include "remote/ClientServerList.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteMessage.h"
#include "settings/Language.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"
#include "util/IpText.h"
#include "util/Log.h"
#include "util/Win1252.h"

#include <QNetworkDatagram>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace nct {

namespace {
// Colour codes for toPane; colorOf maps any other value to red.
constexpr int kBlue = 0, kGreen = 1, kRed = 2;
// At most one "too many requests" log line in this many milliseconds.
constexpr qint64 kDropNoteMs = 10'000;
// Once this many senders have buckets, a new sender clears them all, so every sender starts again
// with a full burst.
constexpr int kMaxBuckets = 4096;

MessagePane::Color colorOf(int c)
{
    return c == kBlue ? MessagePane::Color::Blue : c == kGreen ? MessagePane::Color::Green : MessagePane::Color::Red;
}

// Tags that ask for an answer; every other message is a reply and is never answered.
bool isRequestTag(const QString &tag)
{
    return tag == remote_tag::Command || tag == remote_tag::Request || tag == remote_tag::Message
        || tag == remote_tag::PowerQuery;
}
} // namespace

RemoteServer::RemoteServer(RemoteControl &control, Services &services, QObject *parent)
    : QObject(parent), m_control(control), m_s(services)
{
    m_clock.start();
    // A failed bind retries by calling sync again, which reads the settings afresh.
    m_bindRetry.setSingleShot(true);
    connect(&m_bindRetry, &QTimer::timeout, this, &RemoteServer::sync);
}

RemoteServer::~RemoteServer() = default;

void RemoteServer::sync()
{
    const bool on = m_s.settings->remote;
    const auto port = quint16(m_s.settings->remotePort);
    // Switching off or a new port closes the socket; a new port also re-arms the one-time bind
    // failure message.
    if (!on || port != m_boundPort) {
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            closeSocket();
        if (port != m_boundPort)
            m_bindFailureShown = false;
        m_boundPort = 0;
    }
    if (!on) {
        m_bindRetry.stop();
        return;
    }
    if (isListening()) {
        // Datagrams left waiting (a socket whose read notice was lost) are read now.
        if (m_socket.hasPendingDatagrams())
            readPending();
        return;
    }
    // The port is bound exclusively, so a port already held makes bind fail here and go to the
    // retry below.
    if (m_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        // Our own notice of waiting datagrams: it stays on while any wait, even when the
        // socket's readyRead was swallowed by a nested event loop during a handling.
        m_readNotice = std::make_unique<QSocketNotifier>(m_socket.socketDescriptor(), QSocketNotifier::Read);
        connect(m_readNotice.get(), &QSocketNotifier::activated, this, &RemoteServer::readPending);
        m_boundPort = port;
        m_bindFailureShown = false;
        m_bindRetry.stop();
        m_bindRetryMs = 0;
        return;
    }
    const QString error = m_socket.errorString();
    closeSocket();
    m_boundPort = 0;
    // Backoff: from m_bindRetryMs 0 the first retry waits 500 ms, then 1000, 2000, … up to 16000
    // and stays there; a successful bind resets it to 0.
    m_bindRetryMs = std::clamp(m_bindRetryMs * 2, 500, 16000);
    m_bindRetry.start(m_bindRetryMs);
    if (m_bindFailureShown)
        return;
    // Once per port: the next tries are quiet.
    m_bindFailureShown = true;
    const QString line = QStringLiteral("Remote: cannot listen on UDP port ") + QString::number(port)
                       + QStringLiteral(": ") + error;
    m_s.log->handled(QStringLiteral("ServerSocket"), line);
    toPane(line, kRed);
}

void RemoteServer::stop()
{
    closeSocket();
    m_boundPort = 0;
}

void RemoteServer::closeSocket()
{
    // The notifier goes before the socket closes, as it watches the socket's descriptor.
    m_readNotice.reset();
    m_socket.close();
}

void RemoteServer::readPending()
{
    // One reader at a time: a handling that runs a nested event loop must not read on.
    if (m_reading)
        return;
    // m_reading is restored when this scope is left by any path.
    const QScopedValueRollback reading(m_reading, true);
    if (m_readNotice)
        m_readNotice->setEnabled(false);
    // A bounded number per event: a flood cannot starve the rest of the program. The
    // notice fires again at the next turn of the event loop while datagrams wait.
    for (int i = 0; i < 256 && m_socket.hasPendingDatagrams(); ++i) {
        // kMaxDatagram bounds the bytes taken from one datagram.
        const QNetworkDatagram d = m_socket.receiveDatagram(kMaxDatagram);
        if (!d.isValid())
            continue;
        QHostAddress from = d.senderAddress();
        bool ok = false;
        // Only IPv4 senders are handled, IPv4-mapped IPv6 addresses included, since toIPv4Address
        // converts those; rebuilding from the 32-bit value gives the plain dotted text.
        const quint32 v4 = from.toIPv4Address(&ok);
        if (!ok)
            continue;
        handleDatagram(d.data(), QHostAddress(v4).toString());
    }
    if (m_readNotice)
        m_readNotice->setEnabled(true);
}

void RemoteServer::handleDatagram(const QByteArray &datagram, const QString &senderText)
{
    // The sender is normalized before any lookup by address.
    const QString sender = normalIpText(senderText);
    if (m_control.isOwnAddress(sender))
        return;
    try {
        // reProtocol 1 selects the record format and 0 the text format; any other value handles
        // nothing.
        const bool record = m_s.settings->reProtocol == 1;
        if (!m_s.administrator) {
            // Without rights only record-format requests learn why, once per message.
            if (!record)
                return;
            const auto message = TRemoteMessage::unpack(datagram);
            if (!message || !isRequestTag(message->tag))
                return;
            // The id pair is marked before the rate check, so a later copy of a rate-limited
            // message is still skipped and the error goes out at most once per message.
            if (m_duplicates.Find(message->firstId, message->secondId))
                return;
            m_duplicates.Add(message->firstId, message->secondId);
            if (withinLimits(sender))
                replyRecord(remote_tag::Error, text(slot::NeedAdministrator), sender);
            return;
        }
        // Looked up once and passed down, where private messages use it.
        const bool authorized = isAuthorized(sender);
        if (record)
            handleRecord(datagram, sender, authorized);
        else if (m_s.settings->reProtocol == 0)
            handleText(datagram, sender, authorized);
    } catch (const std::exception &error) {
        // A std::exception from the handlers ends this datagram's handling with a log line;
        // reading goes on with the next datagram.
        logHandled(QString::fromLocal8Bit(error.what()));
    }
}

void RemoteServer::handleRecord(const QByteArray &datagram, const QString &sender, bool authorized)
{
    // Short datagrams are dropped without a reply.
    const auto parsed = TRemoteMessage::unpack(datagram);
    if (!parsed)
        return;
    const TRemoteMessage &m = *parsed;
    static const QString kFiltered[] = {remote_tag::Command, remote_tag::Information, remote_tag::Error,
                                        remote_tag::Request, remote_tag::Acknowledge, remote_tag::Message,
                                        remote_tag::PowerQuery};
    // The filtered tags are handled once per id pair, so the further rounds of one message, which
    // carry the same ids, are ignored; power-on and power-down notices skip the check and are
    // handled at every copy, and any other tag is dropped.
    if (std::find(std::begin(kFiltered), std::end(kFiltered), m.tag) != std::end(kFiltered)) {
        if (m_duplicates.Find(m.firstId, m.secondId))
            return;
        m_duplicates.Add(m.firstId, m.secondId);
    } else if (m.tag != remote_tag::PowerOn && m.tag != remote_tag::PowerDown) {
        return;
    }
    // A request beyond its sender's share is dropped before any work is done for it.
    if (isRequestTag(m.tag) && !withinLimits(sender))
        return;

    // The text without control characters, for the tags that display it.
    const QString body = stripControlCharacters(m.text);
    if (m.tag == remote_tag::Command) {
        handleRecordCommand(m, sender);
    } else if (m.tag == remote_tag::Information) {
        toPane(sender + QStringLiteral(": ") + body, kGreen);
    } else if (m.tag == remote_tag::Error) {
        toPane(sender + QStringLiteral(": ") + body, kRed);
    } else if (m.tag == remote_tag::Request) {
        // The reply waits for authorize's decision, which may come after a prompt; the lambda
        // holds its own copy of sender.
        authorize(sender, text(slot::TestConnection), [this, sender](bool granted) {
            replyRecord(granted ? remote_tag::Acknowledge : remote_tag::Error,
                        text(granted ? slot::RemoteGranted : slot::RemoteDenied), sender);
        });
    } else if (m.tag == remote_tag::Acknowledge) {
        if (!body.trimmed().isEmpty())
            toPane(sender + QStringLiteral(": ") + body, kGreen);
    } else if (m.tag == remote_tag::Message) {
        // No prompt for private messages: an active server or an active client of this computer
        // may send them, anyone else gets an error reply.
        if (authorized || isActiveClient(sender)) {
            showPrivateMessage(sender, body);
        } else {
            replyRecord(remote_tag::Error, text(slot::RemoteDenied), sender);
        }
    } else if (m.tag == remote_tag::PowerQuery) {
        // The answer always carries the computer name, the MAC only for an authorized asker, and
        // the flag tells the asker which case it is.
        TRemoteMessage answer = MakeRemoteMessage(remote_tag::PowerOn);
        answer.firstId = m_s.platform->system().computerName();
        answer.setFlag(authorized);
        answer.secondId = authorized ? m_control.ownMac() : QString();
        m_control.sendRecord(answer, sender, 3, RemoteSender::Kind::Reply);
    } else {
        // Only PowerOn and PowerDown reach here; the name is cut to the list entry's length before
        // the notice goes to RemoteControl's listeners.
        PowerStateNotice notice;
        notice.address = sender;
        notice.awake = m.tag == remote_tag::PowerOn;
        notice.name = stripControlCharacters(m.firstId).left(TClientServerItem::kNameLength);
        notice.mac = stripControlCharacters(m.secondId);
        notice.authorized = m.flag();
        Q_EMIT m_control.powerStateReceived(notice);
    }
}

void RemoteServer::handleRecordCommand(const TRemoteMessage &m, const QString &sender)
{
    // The prompt shows the name and parameter as received, before any translation.
    const QString request = taskText(stripControlCharacters(m.request.name), stripControlCharacters(m.request.parameter));
    // m is copied into the lambda because the decision may come after this call returns.
    authorize(sender, request, [this, m, sender](bool granted) {
        if (!granted) {
            replyRecord(remote_tag::Error, text(slot::RemoteDenied), sender);
            return;
        }
        TTaskRequest request = MessageToRequest(m);
        request.name = stripControlCharacters(request.name);
        request.parameter = stripControlCharacters(request.parameter);
        // A sender with another language file has its task name translated into the current one
        // first; file names equal apart from case count as the same language.
        const QString current = m_s.currentLanguage ? *m_s.currentLanguage : QString();
        if (m.language.compare(current, Qt::CaseInsensitive) != 0)
            request.name = m_s.languages->TranslateTaskName(request.name, m.language, current);
        const QString shown = taskText(request.name, request.parameter);
        // Checked after translation, so the refusal names the translated task.
        if (!m_s.names->isKnown(request.name)) {
            replyRecord(remote_tag::Error, shown + QStringLiteral(" - ") + text(slot::UnknownRemoteTask)
                                               + QLatin1Char('!'), sender);
            return;
        }
        TaskSetter setter(m_s);
        const int result = setter.SetTaskFromRequest(request);
        // SetTaskFromRequest's result counts as success only above zero; the refusal carries the
        // number back.
        if (result <= 0) {
            // Refused here: the sender learns it instead of a false "set".
            const QString refusal = shown + QStringLiteral(" - ") + text(slot::WordFailed) + QLatin1Char(' ')
                                  + QString::number(result);
            replyRecord(remote_tag::Error, refusal, sender);
            m_s.log->write(refusal + QStringLiteral(" - ") + sender);
            return;
        }
        const QString done = shown + QStringLiteral(" - ") + text(slot::RemoteTaskSet);
        replyRecord(remote_tag::Information, done, sender);
        m_s.log->write(done + QStringLiteral(" - ") + sender);
        toPane(done + QStringLiteral(" - ") + sender, kBlue);
    });
}

void RemoteServer::handleText(const QByteArray &datagram, const QString &sender, bool authorized)
{
    // Without a known text tag the datagram is ignored; the text format has no ids, so every copy
    // is handled.
    const QString tag = text_format::tagOf(datagram);
    if (tag.isEmpty())
        return;
    const bool request = isRequestTag(tag);
    if (request && !withinLimits(sender))
        return;
    // A non-empty tag means at least six bytes, so the slice after the tag exists.
    const QString rest = stripControlCharacters(fromWin1252(QByteArrayView(datagram).sliced(6)));
    if (tag == remote_tag::Command) {
        handleTextCommand(datagram, sender);
    } else if (tag == remote_tag::Information || tag == remote_tag::Acknowledge) {
        // The text is shown as is; text replies already begin with their sender's address (see
        // replyText).
        toPane(rest, kGreen);
    } else if (tag == remote_tag::Request) {
        // The text format answers a test with an acknowledgement either way; only its text tells
        // granted from denied.
        authorize(sender, text(slot::TestConnection), [this, sender](bool granted) {
            replyText(remote_tag::Acknowledge, text(granted ? slot::RemoteGranted : slot::RemoteDenied), sender);
        });
    } else if (tag == remote_tag::Message) {
        if (authorized || isActiveClient(sender)) {
            showPrivateMessage(sender, rest);
        } else {
            // A refused private message is answered with an information datagram.
            replyText(remote_tag::Information, text(slot::RemoteDenied), sender);
        }
    }
}

void RemoteServer::handleTextCommand(const QByteArray &datagram, const QString &sender)
{
    // Parsed before anybody is asked: a request that cannot be set is dropped.
    const QList<QByteArray> fields = text_format::fields(datagram);
    // Name, parameter and interval are required; the language field is optional.
    if (fields.size() < 3)
        return;
    const QString name = stripControlCharacters(fromWin1252(fields[0])).trimmed();
    const QString parameter = stripControlCharacters(fromWin1252(fields[1]));
    bool ok = false;
    const qulonglong interval = fromWin1252(fields[2]).trimmed().toULongLong(&ok);
    // The interval must lie in 1 … 4294967294, so the quint32 cast below keeps its value.
    if (name.isEmpty() || !ok || interval < 1 || interval > 4294967294ULL)
        return;
    const bool hasLanguage = fields.size() >= 4;
    const QString language = hasLanguage ? stripControlCharacters(fromWin1252(fields[3])) : QString();
    // [=, this] copies the parsed fields, so they outlive this call.
    authorize(sender, taskText(name, parameter), [=, this](bool granted) {
        if (!granted) {
            replyText(remote_tag::Acknowledge, text(slot::RemoteDenied), sender);
            return;
        }
        QString taskName = name;
        const QString current = m_s.currentLanguage ? *m_s.currentLanguage : QString();
        if (hasLanguage && language.compare(current, Qt::CaseInsensitive) != 0)
            taskName = m_s.languages->TranslateTaskName(taskName, language, current);
        const QString shown = taskText(taskName, parameter);
        if (!m_s.names->isKnown(taskName)) {
            replyText(remote_tag::Acknowledge,
                      shown + QStringLiteral(" - ") + text(slot::UnknownRemoteTask) + QLatin1Char('!'), sender);
            return;
        }
        TaskSetter setter(m_s);
        // Unlike the record path, the refusal goes back as information and without a result code.
        if (!setter.SetTask(taskName, parameter, quint32(interval))) {
            const QString refusal = shown + QStringLiteral(" - ") + text(slot::WordFailed);
            replyText(remote_tag::Information, refusal, sender);
            m_s.log->write(refusal + QStringLiteral(" - ") + sender);
            return;
        }
        const QString done = shown + QStringLiteral(" - ") + text(slot::RemoteTaskSet);
        replyText(remote_tag::Information, done, sender);
        m_s.log->write(done + QStringLiteral(" - ") + sender);
        toPane(done + QStringLiteral(" - ") + sender, kBlue);
    });
}

// ---- authorization ---------------------------------------------------------------

bool RemoteServer::isAuthorized(const QString &sender) const
{
    // Only an active entry in the servers list counts; an inactive one is treated as unknown.
    const TClientServerItem *entry = m_control.servers().FindByIP(sender);
    return entry && entry->Active;
}

bool RemoteServer::isActiveClient(const QString &sender) const
{
    const TClientServerItem *entry = m_control.clients().FindByIP(sender);
    return entry && entry->Active;
}

void RemoteServer::authorize(const QString &sender, const QString &requestText, std::function<void(bool)> then)
{
    // An authorized sender is decided before authorize returns.
    if (isAuthorized(sender)) {
        then(true);
        return;
    }
    // Without prompting or a prompt port, an unknown sender is refused at once.
    if (!m_s.settings->promptRemote || !m_s.prompt) {
        then(false);
        return;
    }
    // Past kMaxWaitingForConsent the request is dropped without calling then, so its sender gets
    // no reply.
    if (m_waiting.size() >= std::size_t(kMaxWaitingForConsent)) {
        m_s.log->write(QStringLiteral("Remote: too many requests wait for an answer; one from ") + sender
                       + QStringLiteral(" was dropped"));
        return;
    }
    m_waiting.push_back({sender, requestText, std::move(then)});
    // One question at a time: later requests only queue, and askNext asks again once this one is
    // answered.
    if (!m_asking) {
        m_asking = true;
        m_askingSender = sender;
        QString question = text(slot::RemotePrompt);
        // %2 first: the request text comes from outside and may hold "%1".
        const qsizetype at = question.indexOf(QStringLiteral("%2"));
        // Example: "%1 asks:%2Allow?" with sender S becomes "S asks:", a line break, the request
        // text, a line break, "Allow?"; a question without %2 shows no request text.
        QString before = at < 0 ? question : question.left(at);
        QString after = at < 0 ? QString() : question.mid(at + 2).replace(QStringLiteral("%2"), QString());
        before.replace(QStringLiteral("%1"), sender);
        after.replace(QStringLiteral("%1"), sender);
        question = at < 0 ? before : before + QLatin1Char('\n') + requestText + QLatin1Char('\n') + after;
        // The QPointer stops the answer from reaching a server that no longer exists.
        QPointer<RemoteServer> self(this);
        m_s.prompt->askWithCheckBox(QString(), question, text(slot::DontAskAgain),
                                    [self](platform::CheckedAnswer answer) {
            if (self)
                self->answered(answer.accepted, answer.checked);
        });
    }
}

void RemoteServer::answered(bool yes, bool dontAskAgain)
{
    // The asked sender is read and m_asking cleared before the callbacks run, so a request
    // arriving meanwhile can be asked about at once.
    const QString sender = m_askingSender;
    m_asking = false;
    m_askingSender.clear();
    // A yes makes the sender an active server, so its later requests pass without asking.
    if (yes)
        grant(sender);
    // Don't-ask-again switches prompting off for all later requests, through changeSettings.
    if (dontAskAgain && m_s.settings->promptRemote) {
        Settings changed = *m_s.settings;
        changed.promptRemote = false;
        m_s.changeSettings(changed, m_s.administrator, -1);
    }
    // The sender that was asked shares the answer with all its waiting requests.
    std::deque<Waiting> decided;
    // Decided requests are moved out before their callbacks run, so nothing a callback does
    // changes the list being walked.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->sender == sender) {
            decided.push_back(std::move(*it));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (Waiting &w : decided)
        w.then(yes);
    // Deferred to the next turn of the event loop, so the remaining senders are asked after this
    // answer's handling has returned.
    QTimer::singleShot(0, this, &RemoteServer::askNext);
}

void RemoteServer::askNext()
{
    if (m_asking || m_waiting.empty())
        return;
    std::deque<Waiting> pending;
    // Swapped out because authorize pushes back into m_waiting; the first undecided request starts
    // a new question and the rest queue behind it.
    pending.swap(m_waiting);
    // Each asks again (or is decided at once, when the answer made it authorized or
    // asking was switched off).
    for (Waiting &w : pending)
        authorize(w.sender, w.requestText, std::move(w.then));
}

void RemoteServer::grant(const QString &sender)
{
    TClientServerList &servers = m_control.servers();
    // An existing entry is reactivated; an unknown sender is added with only its address and the
    // active flag.
    if (TClientServerItem *entry = servers.FindByIP(sender)) {
        entry->Active = true;
    } else {
        TClientServerItem item;
        item.IP = sender;
        item.Active = true;
        servers.Add(item);
    }
    // Saved, then announced to the platform's change notices and to RemoteControl's listeners.
    m_control.saveServers();
    m_s.platform->notices().postChangeNotice(int(ChangeNotice::OptionsApplied));
    Q_EMIT m_control.serversChanged();
}

// ---- replies ---------------------------------------------------------------------

bool RemoteServer::take(Bucket &bucket, double burst, double rate, qint64 now)
{
    // A never-used bucket (at and tokens both zero) starts full; withinLimits adds 1 to the clock
    // so now is never 0 and a used bucket never looks unused.
    if (bucket.at == 0 && bucket.tokens == 0) {
        bucket.tokens = burst;
        bucket.at = now;
    }
    // Refills at rate per second for the time since the last take, capped at burst. Example: rate
    // 2, burst 5, 0.4 tokens and 1500 ms later: 0.4 + 3 = 3.4, one taken, 2.4 left.
    bucket.tokens = std::min(burst, bucket.tokens + double(now - bucket.at) * rate / 1000.0);
    bucket.at = now;
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

bool RemoteServer::withinLimits(const QString &sender)
{
    const qint64 now = m_clock.elapsed() + 1;
    if (m_buckets.size() >= kMaxBuckets && !m_buckets.contains(sender))
        m_buckets.clear();
    Bucket &own = m_buckets[sender];
    // The sender's bucket is tried on a copy and kept only when the total bucket allows too, so a
    // request refused by the total limit does not use up its sender's share; the total is only
    // taken from after the sender passes.
    Bucket probe = own;
    if (take(probe, kSenderBurst, kSenderRate, now) && take(m_total, kTotalBurst, kTotalRate, now)) {
        own = probe;
        return true;
    }
    // m_lastDropNote below zero means no note written yet.
    if (m_lastDropNote < 0 || now - m_lastDropNote >= kDropNoteMs) {
        m_lastDropNote = now;
        m_s.log->write(QStringLiteral("Remote: too many requests, some are dropped (last from ") + sender
                       + QLatin1Char(')'));
    }
    return false;
}

void RemoteServer::replyRecord(const QString &tag, const QString &replyText, const QString &to)
{
    TRemoteMessage reply = MakeRemoteMessage(tag);
    // Cut to the record's string capacity, 255 characters.
    reply.text = replyText.left(TRemoteMessage::kStringCapacity);
    // Three rounds, as Reply jobs, which the sender drops first when its queue is full.
    m_control.sendRecord(reply, to, 3, RemoteSender::Kind::Reply);
}

void RemoteServer::replyText(const QString &tag, const QString &replyText, const QString &to)
{
    // The reply starts with this computer's address, so the receiver's pane, which shows the text
    // as is, names where it came from.
    const QByteArray datagram = text_format::tagged(tag, m_control.ownAddress() + QStringLiteral(": ") + replyText);
    // Sent to the sender's address at this computer's own remote port.
    m_control.sender().sendTextReply(datagram, to, quint16(m_s.settings->remotePort));
}

// "Message (sender --> us): text", in green and in the log.
void RemoteServer::showPrivateMessage(const QString &sender, const QString &message)
{
    const QString line = m_s.names->name(TTaskKind::Message) + QStringLiteral(" (") + sender + QStringLiteral(" --> ")
                       + m_control.ownAddress() + QStringLiteral("): ") + message;
    toPane(line, kGreen);
    m_s.log->write(line);
}

QString RemoteServer::taskText(const QString &name, const QString &parameter) const
{
    // Trimmed, so an empty parameter leaves no trailing space.
    return QString(name + QLatin1Char(' ') + parameter).trimmed();
}

QString RemoteServer::text(int slot) const
{
    return m_s.texts->text(slot);
}

void RemoteServer::toPane(const QString &line, int color)
{
    // Without a message pane the line is dropped.
    if (m_s.pane)
        m_s.pane->append(line, colorOf(color));
}

void RemoteServer::logHandled(const QString &error) const
{
    m_s.log->handled(QStringLiteral("ServerSocket"), error);
}

} // namespace nct
