// The set that holds quiet connections outside the event loop's poll: a descriptor comes
// back (once, and leaves the set) when it has bytes or its peer hangs up; one closed or
// still held when the set goes is closed, never leaked or handed out.

#include "platform/ReadinessSet.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nct::platform;

namespace {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

struct Pair {
    int ours = -1;
    int theirs = -1;
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~Pair()
    {
        if (theirs >= 0)
            ::close(theirs);
    }
};

} // namespace

class TestReadinessSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handsBackWhatBecomesReadable_data()
    {
        QTest::addColumn<bool>("hangUp");
        QTest::newRow("bytes sent") << false;
        QTest::newRow("peer hung up") << true;
    }
    void handsBackWhatBecomesReadable()
    {
        QFETCH(bool, hangUp);
        ReadinessSet set;
        QVERIFY(set.isValid());
        Pair quiet, active;
        QVERIFY(set.add(quiet.ours) && set.add(active.ours));
        QVERIFY(!set.add(active.ours));   // held already
        QSignalSpy readable(&set, &ReadinessSet::readable);
        QTest::qWait(50);
        QCOMPARE(readable.size(), 0);

        if (hangUp) {
            ::close(active.theirs);
            active.theirs = -1;
        } else {
            QCOMPARE(::write(active.theirs, "x", 1), 1);
        }
        QTRY_COMPARE(readable.size(), 1);
        QCOMPARE(readable.at(0).at(0).value<qintptr>(), qintptr(active.ours));
        QCOMPARE(set.size(), 1);
        // Handed out: no longer watched, nor closed by the set; the bytes are still there.
        QTest::qWait(50);
        QCOMPARE(readable.size(), 1);
        QVERIFY(isOpen(active.ours));
        char byte = 0;
        QCOMPARE(::read(active.ours, &byte, 1), hangUp ? 0 : 1);
        ::close(active.ours);
    }

    void closedAndHeldDescriptorsAreClosed()
    {
        Pair closed, held;
        {
            ReadinessSet set;
            QSignalSpy readable(&set, &ReadinessSet::readable);
            QVERIFY(set.add(closed.ours) && set.add(held.ours));
            set.close(closed.ours);
            QVERIFY(!isOpen(closed.ours));
            QCOMPARE(set.size(), 1);
            // Bytes for a closed one never reach anybody.
            QCOMPARE(::send(closed.theirs, "x", 1, MSG_NOSIGNAL), -1);
            QTest::qWait(50);
            QCOMPARE(readable.size(), 0);
            QVERIFY(isOpen(held.ours));
        }
        QVERIFY(!isOpen(held.ours));
    }
};

QTEST_GUILESS_MAIN(TestReadinessSet)
#include "tst_readinessset.moc"
