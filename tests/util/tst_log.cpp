// The log: the exact line, the header of a fresh file, appending, and never failing.

#include "TestSupport.h"
#include "platform/Clock.h"
#include "util/GuardedApplication.h"
#include "util/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <stdexcept>
#include <system_error>

using namespace nct;

namespace {
// An event handler that fails as an unguarded one would: after a failed system call
// (errno then tells why), or with errno left over from some earlier call.
class Thrower : public QObject {
public:
    // Chooses what the User event throws: a std::system_error carrying errno, or a plain
    // runtime_error.
    bool systemCallFailed = false;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            // errno is set in both branches, so the logger cannot tell the two cases apart from
            // errno alone.
            errno = ENOENT;
            if (systemCallFailed)
                throw std::system_error(errno, std::generic_category(), "List index out of bounds (3)");
            throw std::runtime_error("List index out of bounds (3)");
        }
        // Every other event goes on to QObject, so normal delivery to this object keeps working.
        return QObject::event(e);
    }
};
} // namespace

class TestLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineFormat_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringLiteral("Start") << false
                               << QStringLiteral("03/07/2026, 09:05:04 NCT 5.20 - Start");
        QTest::newRow("handled") << QStringLiteral("Settings boom") << true
                                 << QStringLiteral("03/07/2026, 09:05:04 NCT 5.20 - Settings boom - handled");
        QTest::newRow("empty") << QString() << false << QStringLiteral("03/07/2026, 09:05:04 NCT 5.20 - ");
        QTest::newRow("empty handled") << QString() << true
                                       << QStringLiteral("03/07/2026, 09:05:04 NCT 5.20 -  - handled");
    }
    void lineFormat()
    {
        QFETCH(QString, message);
        QFETCH(bool, handled);
        QFETCH(QString, line);
        // The format is fixed whatever the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const platform::ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
        // An empty path means no file; the clock function fixes the time, so the whole line is
        // predictable.
        const Log log(QString(), {}, [&clock] { return clock.now(); });
        QCOMPARE(log.formatLine(message, handled), line);
        // Restores the C locale so later tests do not run under German.
        QLocale::setDefault(QLocale::c());
    }

    void tags()
    {
        // The tag follows the executable's name, matched without regard to case or an .EXE suffix,
        // and carries a blank on each side.
        QCOMPARE(Log::tagForExecutable(QStringLiteral("/usr/bin/nocturo")), QStringLiteral(" NCT "));
        QCOMPARE(Log::tagForExecutable(QStringLiteral("C:/x/NOCTURO.EXE")), QStringLiteral(" NCT "));
        QCOMPARE(Log::tagForExecutable(QStringLiteral("/usr/bin/nctservice")), QStringLiteral(" Service "));
    }

    void freshFileStartsWithHeaderAndGrows()
    {
        test::TempFolder dir;
        const platform::ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        const QString path = dir.file(QStringLiteral("nct.log"));
        {
            // The header fields are the OS name, the OS version and a 64-bit flag. A new file
            // starts with 'OS: name version' and, when the flag is set, an 'OS Bits: 64' line.
            const Log log(path, {QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("6.1.0"), true}, [&clock] { return clock.now(); });
            log.write(QStringLiteral("Start"));
            // handled() joins its two texts with a blank and appends ' - handled'.
            log.handled(QStringLiteral("Settings"), QStringLiteral("Invalid data type for 'Color'"));
        }
        {
            // A second run appends: no second header.
            const Log log(path, {QStringLiteral("Other"), {}, false}, [&clock] { return clock.now(); });
            log.write(QStringLiteral("Stop"));
        }
        const QByteArray bytes = test::readAll(path);
        // Every line ends in CRLF, and the second run's header fields never appear because the
        // file already existed.
        QCOMPARE(bytes,
                 QByteArray("OS: Debian GNU/Linux 12 (bookworm) 6.1.0\r\n"
                            "OS Bits: 64\r\n"
                            "12/31/2026, 23:59:59 NCT 5.20 - Start\r\n"
                            "12/31/2026, 23:59:59 NCT 5.20 - Settings Invalid data type for 'Color' - handled\r\n"
                            "12/31/2026, 23:59:59 NCT 5.20 - Stop\r\n"));
    }

    void thirtyTwoBitHeaderHasNoBitsLine()
    {
        test::TempFolder dir;
        // No clock is passed, so only the header line and the line count are checked.
        const Log log(dir.file(QStringLiteral("nct.log")), {QStringLiteral("Linux"), QString(), false});
        log.write(QStringLiteral("Start"));
        const QStringList lines = test::readLines(log.path());
        // The two lines are the one-line header and Start.
        QCOMPARE(lines.size(), 2);
        // The empty version still leaves the blank after the name.
        QCOMPARE(lines[0], QStringLiteral("OS: Linux "));
    }

    void unwritableLogIsSilent()
    {
        const Log missingFolder(QStringLiteral("/nonexistent/folder/nct.log"), {});
        // Each of these Logs must take a write without throwing; reaching the end is the check,
        // and the missing folder must not be created.
        missingFolder.write(QStringLiteral("lost"));
        test::TempFolder dir;
        const Log aFolder(dir.path(), {});   // the path is a folder
        aFolder.write(QStringLiteral("lost"));
        const Log none;
        none.write(QStringLiteral("lost"));
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/folder/nct.log")));
    }

    // An exception that escapes an event handler is logged with the receiver's name and
    // the program goes on with the next event. The system's error text follows only
    // when a system call's failure raised it: errno alone may be left from any call.
    void uncaughtErrorsAreLoggedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("systemCallFailed");
        QTest::addColumn<QStringList>("after");   // the lines after the header
        // The receiver's object name comes first, then the exception's text.
        const QString error = QStringLiteral("CPUTimer List index out of bounds (3)");
        QTest::newRow("a failed system call") << true
                                              << QStringList{error + QStringLiteral(": No such file or directory"),
                                                             QStringLiteral("No such file or directory")};
        QTest::newRow("errno left from before") << false << QStringList{error};
    }
    void uncaughtErrorsAreLoggedAndTheProgramGoesOn()
    {
        QFETCH(bool, systemCallFailed);
        QFETCH(QStringList, after);
        test::TempFolder dir;
        const Log log(dir.file(QStringLiteral("nct.log")), {});
        // The cast holds because main builds a GuardedApplication<QCoreApplication>.
        auto *app = static_cast<GuardedApplication<QCoreApplication> *>(QCoreApplication::instance());
        // Routes the application's error logging to this test's Log. It is reset to null before
        // the test ends, because log is a local.
        app->setLog(&log);

        Thrower thrower;
        thrower.systemCallFailed = systemCallFailed;
        thrower.setObjectName(QStringLiteral("CPUTimer"));
        bool nextEventRan = false;
        // The throwing event is posted first and the zero-delay timer after it, so the flag can
        // only be set once the event loop has got past the exception.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, &thrower, [&] { nextEventRan = true; });
        // QTRY_VERIFY spins the event loop until the flag is set or its timeout runs out.
        QTRY_VERIFY(nextEventRan);
        app->setLog(nullptr);

        const QStringList lines = test::readLines(log.path());
        // With empty OS info the header is a single line, followed by the expected lines.
        QCOMPARE(lines.size(), 1 + after.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QVERIFY2(lines[i + 1].endsWith(QStringLiteral(" - ") + after[i]), qPrintable(lines[i + 1]));
    }
};

// A hand-written main replaces QTEST_GUILESS_MAIN so the application object is a
// GuardedApplication, which the uncaught-error test casts to.
int main(int argc, char *argv[])
{
    GuardedApplication<QCoreApplication> app(argc, argv);
    TestLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_log.moc"
