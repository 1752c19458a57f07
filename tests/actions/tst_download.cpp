// The "Download" task against a web server of the test's own on 127.0.0.1: the file
// arrives whole under the URL's last part, an HTTP error or a cancel leaves the old file
// and shows the red line, and the progress window follows and cancels the transfer.

#include "ActionFixture.h"
#include "actions/DownloadWindow.h"
#include "actions/TfrmDownload.h"
#include "settings/LanguageSlots.h"
#include "settings/Settings.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Answers GET requests: "/files/report.txt" with a body, "/slow.bin" with a long body that
// trickles and never ends, anything else with 404.
class TinyHttpServer final : public QObject {
public:
    // Listens on the loopback address only; tests connect to its newConnection signal as well to
    // count incoming connections.
    QTcpServer server;
    // "0123456789" repeated 4,000 times, so 40,000 bytes; the test compares the saved file and the
    // last progress report against exactly this.
    QByteArray body;

    // Builds the body first, so it is complete before any request can be answered.
    TinyHttpServer()
    {
        for (int i = 0; i < 40'000; ++i)
            body += QByteArray::number(i % 10);
        // Port 0 lets the system pick a free port, which url() reads back through serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all.
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    QString url(const QString &path) const
    {
        return u"http://127.0.0.1:"_s + QString::number(server.serverPort()) + path;
    }

private:
    // Collects the bytes of each socket across readyRead calls, because a request may arrive in
    // pieces, and answers only once the headers end with a blank line.
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        // Without the answered set, any further bytes on the same socket would make it send a
        // second response.
        if (!request.contains("\r\n\r\n") || m_answered.contains(socket))
            return;
        m_answered << socket;
        // The second space-separated token of the request line, e.g. "/files/.." from "GET
        // /files/.. HTTP/1.1"; with fewer tokens value(1) is empty and the request gets the 404.
        const QByteArray path = request.split(' ').value(1);
        if (path == "/files/report.txt") {
            // Content-Length matches body.size(), so the client can tell that the whole file
            // arrived before the connection closes.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        } else if (path == "/slow.bin") {
            // A part now and a little more every 50 ms (at most 200 times), never all.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n" + QByteArray(65536, 's'));
            // Parented to the socket, so the timer goes when the socket goes.
            auto *drip = new QTimer(socket);
            // left is the lambda's own copy, counting down from 200: ticks write 4096 bytes each
            // until it reaches 0 or the client disconnects, so at most 65,536 + 199 × 4,096 =
            // 880,640 bytes are sent of the 10,000,000 announced and the transfer never completes.
            connect(drip, &QTimer::timeout, socket, [socket, drip, left = 200]() mutable {
                if (--left <= 0 || socket->state() != QAbstractSocket::ConnectedState)
                    drip->stop();
                else
                    socket->write(QByteArray(4096, 's'));
            });
            drip->start(50);
        } else {
            // The body "Not found" is 9 bytes, matching the Content-Length.
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
            socket->disconnectFromHost();
        }
    }
    // Bytes received so far, per socket.
    QHash<QTcpSocket *, QByteArray> m_requests;
    // Sockets that already got their response.
    QSet<QTcpSocket *> m_answered;
};

// Shared between the factory's list and the FakeWindow, so the test can still read it after the
// download code has destroyed the window.
struct WindowState {
    QString url;
    // One (received, total) pair per setProgress call, in call order.
    QList<std::pair<qint64, qint64>> progress;
    // The callback the download code passed to open; calling it stands in for the person pressing
    // Cancel.
    std::function<void()> cancel;
    // Set only by FakeWindow's destructor, so waiting for it means waiting for the download code
    // to release its window.
    bool closed = false;
};

// Records instead of showing anything.
class FakeWindow final : public DownloadWindow {
public:
    explicit FakeWindow(std::shared_ptr<WindowState> state) : m_state(std::move(state)) {}
    ~FakeWindow() override { m_state->closed = true; }
    void setProgress(qint64 received, qint64 total) override { m_state->progress.append({received, total}); }

private:
    std::shared_ptr<WindowState> m_state;
};

// Keeps the state of each opened window, in opening order, so tests can reach a window through
// opened.front().
class FakeWindows final : public DownloadWindowFactory {
public:
    std::vector<std::shared_ptr<WindowState>> opened;
    std::unique_ptr<DownloadWindow> open(const QString &url, std::function<void()> cancel) override
    {
        auto state = std::make_shared<WindowState>();
        state->url = url;
        state->cancel = std::move(cancel);
        opened.push_back(state);
        return std::make_unique<FakeWindow>(state);
    }
};

// Hidden entries are listed too, so a hidden leftover file beside the download would still make
// the comparisons fail.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestDownload : public QObject {
    Q_OBJECT

    QString redLine(test::ActionFixture &a, const QString &url)
    {
        return u"red: Download - "_s + url + u' ' + a.e().texts().text(slot::WordFailed);
    }

private Q_SLOTS:
    // Replacing an existing file proves the download overwrites it with the full body and leaves
    // no second entry beside it.
    void downloadReplacesTheFileWhole()
    {
        TinyHttpServer http;
        test::ActionFixture a;
        // Makes the simulated platform really transfer the file; without it the download is only
        // recorded, as the next test shows.
        a.f.sim.setRealDownloads(true);
        FakeWindows windows;
        // Progress windows now come from FakeWindows, so their URL, progress and closing can be
        // checked.
        a.e().setDownloadWindowFactory(&windows);
        const QString target = a.downloads + u"/report.txt"_s;
        QVERIFY(test::writeAll(target, "old"));
        const QString url = http.url(u"/files/report.txt"_s);

        QVERIFY(a.actions().perform(u"Download"_s, url));   // done at once; the transfer runs on
        QCOMPARE(windows.opened.size(), size_t(1));
        const std::shared_ptr<WindowState> window = windows.opened.front();
        QCOMPARE(window->url, url);
        // The transfer runs on after perform returns; the window's destruction marks its end.
        QTRY_VERIFY_WITH_TIMEOUT(window->closed, 10000);
        QCOMPARE(test::readAll(target), http.body);
        QCOMPARE(folderEntries(a.downloads), QStringList{u"report.txt"_s});
        QVERIFY(!window->progress.isEmpty());
        // The last report is (40000, 40000): all bytes received out of the announced length.
        QCOMPARE(window->progress.last(), std::make_pair(qint64(http.body.size()), qint64(http.body.size())));
        QCOMPARE(a.paneLines(), QStringList{});
        QCOMPARE(a.logMessages(), QStringList{});
    }

    // Simulated, a download is only recorded: nothing is asked of the server, nothing written.
    void simulatedDownloadFetchesNothing()
    {
        TinyHttpServer http;
        int connections = 0;
        // Any request to the server, even an attempted one, would raise this count.
        connect(&http.server, &QTcpServer::newConnection, this, [&connections] { ++connections; });
        test::ActionFixture a;
        FakeWindows windows;
        a.e().setDownloadWindowFactory(&windows);
        const QString url = http.url(u"/files/report.txt"_s);
        QVERIFY(a.actions().perform(u"Download"_s, url));
        // Even a simulated download opens and closes a window.
        QTRY_VERIFY_WITH_TIMEOUT(windows.opened.front()->closed, 10000);
        // Gives a stray connection time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(connections, 0);
        QCOMPARE(folderEntries(a.downloads), QStringList{});
        // The simulation records the URL and the target path formed from the download folder and
        // the URL's last part.
        QCOMPARE(a.f.sim.callTexts().filter(u"download("_s),
                 QStringList{u"download(%1, %2)"_s.arg(url, a.downloads + u"/report.txt"_s)});
        QCOMPARE(a.paneLines(), QStringList{});
    }

    void failedDownloadsLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("existing");   // a file of the download folder before
        // The existing file has the same name as the missing one, so the 404 must not overwrite
        // it.
        QTest::newRow("404") << u"/files/missing.txt"_s << u"missing.txt"_s;
        QTest::newRow("a URL ending in /: no file name") << u"/files/"_s << QString();
        // The URL's last part is "..", which would name the download folder's parent.
        QTest::newRow("a name that leaves the folder") << u"/files/.."_s << QString();
    }
    void failedDownloadsLeaveTheOldFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, existing);
        TinyHttpServer http;
        test::ActionFixture a;
        a.f.sim.setRealDownloads(true);
        if (!existing.isEmpty())
            QVERIFY(test::writeAll(a.downloads + u'/' + existing, "old"));
        const QString url = http.url(path);
        QVERIFY(a.actions().perform(u"Download"_s, url));
        // The failure is reported from the running transfer, so the test waits for the red line
        // instead of checking at once.
        QTRY_COMPARE_WITH_TIMEOUT(a.paneLines(), QStringList{redLine(a, url)}, 10000);
        QCOMPARE(folderEntries(a.downloads), existing.isEmpty() ? QStringList{} : QStringList{existing});
        if (!existing.isEmpty())
            QCOMPARE(test::readAll(a.downloads + u'/' + existing), QByteArray("old"));
        QCOMPARE(a.logMessages(), QStringList{});   // the worker writes no log line
    }

    // Only web addresses are fetched: a task from another computer cannot copy local
    // files into the download folder.
    void onlyWebAddresses()
    {
        test::ActionFixture a;
        a.f.sim.setRealDownloads(true);
        const QString local = a.f.root.file(u"secret.txt"_s);
        QVERIFY(test::writeAll(local, "secret"));
        // A real file outside the download folder, reached through a file URL.
        const QString url = u"file://"_s + local;
        QVERIFY(a.actions().perform(u"Download"_s, url));
        QTRY_COMPARE_WITH_TIMEOUT(a.paneLines(), QStringList{redLine(a, url)}, 10000);
        QCOMPARE(folderEntries(a.downloads), QStringList{});
    }

    void cancelStopsTheTransfer()
    {
        TinyHttpServer http;
        test::ActionFixture a;
        a.f.sim.setRealDownloads(true);
        FakeWindows windows;
        a.e().setDownloadWindowFactory(&windows);
        QVERIFY(test::writeAll(a.downloads + u"/slow.bin"_s, "old"));
        const QString url = http.url(u"/slow.bin"_s);
        QVERIFY(a.actions().perform(u"Download"_s, url));
        const std::shared_ptr<WindowState> window = windows.opened.front();
        // Waits until at least one report shows bytes received, so the transfer is under way when
        // Cancel comes.
        QTRY_VERIFY_WITH_TIMEOUT(!window->progress.isEmpty() && window->progress.last().first > 0, 10000);
        // The total is the Content-Length the slow answer announces.
        QCOMPARE(window->progress.last().second, qint64(10'000'000));
        // The server never finishes, so only a cancel can end this transfer.
        QVERIFY(!window->closed);

        window->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(a.paneLines(), QStringList{redLine(a, url)}, 10000);
        // By the time the red line shows, the window has been destroyed.
        QVERIFY(window->closed);
        QCOMPARE(folderEntries(a.downloads), QStringList{u"slow.bin"_s});
        // The partly received bytes never reach the old file.
        QCOMPARE(test::readAll(a.downloads + u"/slow.bin"_s), QByteArray("old"));
    }

    // The program ends during a transfer: the transfer stops with it, and its window
    // closes.
    void endingDuringATransfer()
    {
        TinyHttpServer http;
        test::ActionFixture a;
        a.f.sim.setRealDownloads(true);
        FakeWindows windows;
        a.e().setDownloadWindowFactory(&windows);
        QVERIFY(a.actions().perform(u"Download"_s, http.url(u"/slow.bin"_s)));
        const std::shared_ptr<WindowState> window = windows.opened.front();
        QTRY_VERIFY_WITH_TIMEOUT(!window->progress.isEmpty() && window->progress.last().first > 0, 10000);
        // The old file is written only after the transfer has started.
        QVERIFY(test::writeAll(a.downloads + u"/slow.bin"_s, "old"));
        // The window is checked right after destroy, without waiting, so it is closed during the
        // teardown itself.
        a.f.destroy();
        QVERIFY(window->closed);
        // No partial or temporary file is left next to the old one.
        QCOMPARE(folderEntries(a.downloads), QStringList{u"slow.bin"_s});
    }

    // The window itself: the texts of the language, its colour, the bar following the
    // bytes, and Cancel or closing it cancelling once.
    void progressWindow()
    {
        // The stored colour 0x336699 shows as red 0x99, green 0x66, blue 0x33: its low byte is
        // red.
        test::ActionFixture a([](test::EngineFixture &f) { f.setSetting(u"Color"_s, quint32(0x336699)); });
        a.f.sim.setRealDownloads(true);
        // The real factory, built from the fixture's language texts and settings.
        TfrmDownloadFactory factory(a.e().texts(), a.e().settings());
        int cancelled = 0;
        std::unique_ptr<DownloadWindow> opened = factory.open(u"http://example.invalid/a.zip"_s, [&] { ++cancelled; });
        auto *window = dynamic_cast<TfrmDownload *>(opened.get());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"Download"_s);
        QCOMPARE(window->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
        // The label shows the URL after a "URL: " prefix.
        QCOMPARE(window->findChild<QLabel *>(u"lblURL"_s)->text(), u"URL: http://example.invalid/a.zip"_s);
        auto *cancel = window->findChild<QPushButton *>(u"btnCancel"_s);
        QCOMPARE(cancel->text(), u"Cancel"_s);
        auto *bar = window->findChild<QProgressBar *>(u"ProgressBar"_s);

        window->setProgress(50, 200);
        QCOMPARE(bar->maximum(), 200);
        QCOMPARE(bar->value(), 50);
        // 3×2³² and 6×2³² lie beyond the int range of QProgressBar; only the ratio 0.5 has to
        // survive.
        window->setProgress(qint64(3) << 32, qint64(6) << 32);   // beyond what the bar counts
        QCOMPARE(double(bar->value()) / bar->maximum(), 0.5);

        QTest::mouseClick(cancel, Qt::LeftButton);
        // One click cancels once.
        QCOMPARE(cancelled, 1);
        window->close();
        // Closing after Cancel does not cancel a second time.
        QCOMPARE(cancelled, 1);

        std::unique_ptr<DownloadWindow> second = factory.open(u"http://example.invalid/b.zip"_s, [&] { ++cancelled; });
        dynamic_cast<TfrmDownload *>(second.get())->close();
        // Closing without Cancel cancels too: the count goes from 1 to 2.
        QCOMPARE(cancelled, 2);
    }
};

QTEST_MAIN(TestDownload)
#include "tst_download.moc"
