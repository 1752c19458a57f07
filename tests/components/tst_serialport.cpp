// The serial port component: names to devices, which devices open, line framing, sending,
// and a device that goes away. The far end is the master of a pty this test opens.

#include "TestSupport.h"
#include "components/SerialFramer.h"
#include "components/VornSerialPort.h"
#include "platform/linux/SerialDevice.h"
#include "platform/sim/SimPlatform.h"
#include "util/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// A pty: the port opens the slave, the test plays the device on the master.
struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    bool write(const QByteArray &bytes) const { return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    // What arrived within `ms`.
    QByteArray read(int ms) const
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5) == 1 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    out.append(buf, n);
            }
        }
        return out;
    }
};

struct Port {
    test::TempFolder dir;
    Log log{dir.file(u"nct.log"_s), {}};
    platform::SimPlatform sim;
    TVornSerialPort port{sim.devices(), log};
    QStringList logLines() const { return test::readLines(dir.file(u"nct.log"_s)); }
};

qint64 cpuMicroseconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pieces of input, "|" meaning a pause, against the messages and drops.
    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<int>("dropped");
        using L = QList<QByteArray>;
        const QByteArray big(SerialFramer::kMaxMessage, 'x');
        QTest::newRow("CR LF ends, the empty one between is none") << L{"ab\r\ncd\n"} << L{"ab", "cd"} << 0;
        QTest::newRow("split over two reads") << L{"sdn", "cmd\r"} << L{"sdncmd"} << 0;
        QTest::newRow("a pause ends an unended message") << L{"ab", "|", "cd", "|"} << L{"ab", "cd"} << 0;
        QTest::newRow("CR only") << L{"a\rb\r"} << L{"a", "b"} << 0;
        QTest::newRow("exactly the limit") << L{big, "\n"} << L{big} << 0;
        QTest::newRow("over the limit: dropped up to its end")
            << L{big, "yy", "tail\r", "next\n"} << L{"next"} << 1;
        QTest::newRow("over the limit: a pause ends the drop") << L{big + "y", "|", "after", "|"} << L{"after"} << 1;
        QTest::newRow("nothing but line ends") << L{"\r\n\r\n", "|"} << L{} << 0;
    }
    void framing()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(int, dropped);
        SerialFramer framer;
        QList<QByteArray> got;
        int drops = 0;
        for (const QByteArray &p : pieces) {
            if (p == "|") {
                if (const QByteArray m = framer.quiet(); !m.isEmpty())
                    got << m;
            } else {
                got += framer.feed(p);
            }
            drops += framer.takeDropped();
        }
        QCOMPARE(got, messages);
        QCOMPARE(drops, dropped);
    }

    // Port names: COMn is the n-th present port, a path itself, anything else the custom one.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("small letters and a blank") << u"com2 "_s << u"COM2"_s << u"/dev/ttyUSB0"_s;
        QTest::newRow("first") << u"COM1"_s << u"COM1"_s << u"/dev/ttyS0"_s;
        QTest::newRow("beyond the present ports") << u"COM3"_s << u"COM3"_s << QString();
        QTest::newRow("COM0 is no COM name") << u"COM0"_s << u"vcom1"_s << u"/dev/vcom1"_s;
        QTest::newRow("COM255 is no COM name") << u"COM255"_s << u"vcom1"_s << u"/dev/vcom1"_s;
        QTest::newRow("COM with a sign") << u"COM+2"_s << u"vcom1"_s << u"/dev/vcom1"_s;
        QTest::newRow("a path") << u"/dev/rfcomm0"_s << u"/dev/rfcomm0"_s << u"/dev/rfcomm0"_s;
        QTest::newRow("none") << u"  "_s << QString() << QString();
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, device);
        Port p;
        p.sim.fakes().serialPorts = QStringList{u"/dev/ttyS0"_s, u"/dev/ttyUSB0"_s};
        p.port.setPort(name);
        QCOMPARE(p.port.port(), port);
        QCOMPARE(p.port.devicePath(), device);
    }

    // Only a character device that is a terminal opens: never a FIFO, a file or /dev/null.
    void onlyTerminalsOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("fifo") << u"fifo"_s << int(TVornSerialPort::OpenResult::Failed);
        QTest::newRow("regular file") << u"file"_s << int(TVornSerialPort::OpenResult::Failed);
        QTest::newRow("character device, no terminal") << u"null"_s << int(TVornSerialPort::OpenResult::Failed);
        QTest::newRow("missing") << u"missing"_s << int(TVornSerialPort::OpenResult::NotPresent);
        QTest::newRow("COM port not present") << u"COM9"_s << int(TVornSerialPort::OpenResult::NotPresent);
        QTest::newRow("pty") << u"pty"_s << int(TVornSerialPort::OpenResult::Opened);
    }
    void onlyTerminalsOpen()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        Port p;
        p.sim.fakes().serialPorts = QStringList{};
        Pty pty;
        QString path = p.dir.file(kind);
        if (kind == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"file"_s)
            QVERIFY(test::writeAll(path, "sdncmdBeep%%%%%%1%%%\r\n"));
        else if (kind == u"null"_s)
            path = u"/dev/null"_s;
        else if (kind == u"COM9"_s)
            path = kind;
        else if (kind == u"pty"_s)
            path = pty.slave;
        p.port.setPort(path);
        QString error;
        QCOMPARE(int(p.port.openPort(&error)), result);
        QCOMPARE(p.port.isOpen(), result == int(TVornSerialPort::OpenResult::Opened));
        QCOMPARE(error.isEmpty(), p.port.isOpen());
        // Opening what is open already changes nothing.
        if (p.port.isOpen())
            QCOMPARE(p.port.openPort(), TVornSerialPort::OpenResult::Unchanged);
    }

    // Messages from the device arrive one by one on the main thread: line ends, pauses.
    void receives()
    {
        Port p;
        Pty pty;
        p.port.setDelay(300);
        p.port.setPort(pty.slave);
        QVERIFY(p.port.open());
        QSignalSpy received(&p.port, &TVornSerialPort::received);
        QVERIFY(pty.write("sdncmdA%%%%%%1%%%\r\nsdnrev\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 2000);
        QCOMPARE(received.at(0).at(0).toString(), u"sdncmdA%%%%%%1%%%"_s);
        QCOMPARE(received.at(1).at(0).toString(), u"sdnrev"_s);
        // One message in two writes 100 ms apart, ended by the pause; Windows-1252 text.
        QVERIFY(pty.write("sdnc"));
        QTest::qWait(100);
        QVERIFY(pty.write("md\xe9"));
        QTest::qWait(150);
        QCOMPARE(received.size(), 2);
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received.at(2).at(0).toString(), u"sdncmd\u00e9"_s);
        // An overlong message is dropped with one log line; the next still comes.
        QVERIFY(pty.write(QByteArray(5000, 'z') + "\r\nsdnrev\n"));
        QTRY_COMPARE(received.size(), 4);
        QCOMPARE(received.at(3).at(0).toString(), u"sdnrev"_s);
        QCOMPARE(p.logLines().filter(u"without a line end dropped"_s).size(), 1);
    }

    // Text up to its first zero character, in Windows-1252; a closed port says so.
    void sends()
    {
        Port p;
        Pty pty;
        p.port.setPort(u"com4"_s);
        QString error;
        QCOMPARE(p.port.send(u"sdninf"_s, &error), -1);
        QCOMPARE(error, u"COM4 is not open. Serial port is not connected."_s);
        p.port.setPort(pty.slave);
        QVERIFY(p.port.open());
        QCOMPARE(p.port.send(u"sdninf\u00e9\u20ac"_s + QChar(0) + u"lost"_s, &error), 8);
        QCOMPARE(pty.read(200), "sdninf\xe9\x80"_ba);
        p.port.close();
        QCOMPARE(p.port.send(u"x"_s, &error), -1);
        QCOMPARE(error, pty.slave + u" is not open. Serial port is not connected."_s);
    }

    // Nobody reads: what the device does not take is dropped after the write time-out,
    // with a log line, and the main thread never waits for it.
    void unsentOutputIsDropped()
    {
        Port p;
        Pty pty;
        p.port.setWriteTimeouts(0, 300);
        p.port.setPort(pty.slave);
        QVERIFY(p.port.open());
        const QString chunk(1000, u'a');
        QElapsedTimer t;
        t.start();
        qint64 queued = 0;
        for (int i = 0; i < 60; ++i)
            queued += std::max<qint64>(0, p.port.send(chunk));
        QVERIFY2(t.elapsed() < 1000, "a send waited for the device");
        QVERIFY(queued > 0);
        QString error;
        // Beyond the queue's bound a send is refused.
        for (int i = 0; i < 80 && p.port.send(chunk, &error) > 0;)
            ++i;
        QVERIFY(error.contains(u"waiting to be sent"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!p.logLines().filter(u"were not sent in time and are dropped"_s).isEmpty(), 5000);
        QVERIFY(p.port.isOpen());
    }

    // The device goes away: the port closes once, says so once, and nothing spins.
    void vanishingDeviceClosesOnce()
    {
        Port p;
        auto pty = std::make_unique<Pty>();
        p.port.setPort(pty->slave);
        QVERIFY(p.port.open());
        QSignalSpy vanished(&p.port, &TVornSerialPort::vanished);
        QVERIFY(pty->write("sdnrev"));   // an unended message at the moment it goes
        pty->closeMaster();
        QTRY_COMPARE_WITH_TIMEOUT(vanished.size(), 1, 1000);
        QVERIFY(!p.port.isOpen());
        const qint64 before = cpuMicroseconds();
        QTest::qWait(500);
        QVERIFY2(cpuMicroseconds() - before < 200000, "the closed port keeps the process busy");
        QCOMPARE(vanished.size(), 1);
        QCOMPARE(p.logLines().filter(u"is gone"_s).size(), 1);
    }

    // /dev/ttyS* counts only with a UART behind it (sysfs type not 0).
    void presentPorts()
    {
        test::TempFolder root;
        QDir d(root.path());
        QVERIFY(d.mkpath(u"dev"_s) && d.mkpath(u"sys"_s));
        if (::getuid() != 0)
            QSKIP("making device nodes needs root");
        for (const char *name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "rfcomm0"})
            QCOMPARE(::mknod(QFile::encodeName(root.file(u"dev/"_s + QLatin1String(name))).constData(),
                             S_IFCHR | 0600, makedev(1, 3)),
                     0);
        for (const auto &[name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}}) {
            QVERIFY(d.mkpath(u"sys/"_s + QLatin1String(name)));
            QVERIFY(test::writeAll(root.file(u"sys/"_s + QLatin1String(name) + u"/type"_s), QByteArray(type) + "\n"));
        }
        const QString dev = root.file(u"dev"_s);
        QCOMPARE(platform::listSerialPorts(dev, root.file(u"sys"_s)),
                 (QStringList{dev + u"/ttyS0"_s, dev + u"/ttyS10"_s, dev + u"/ttyUSB0"_s, dev + u"/ttyACM1"_s,
                              dev + u"/rfcomm0"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
