// The messages on the wire: the 2104-byte record byte for byte at the offsets other
// instances read, a request there and back, fresh ids, and the text format's fields.

#include "remote/RemoteMessage.h"
#include "util/ShortString.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestRemoteMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every request field gets a distinct value, so each offset check below can only match its own
    // field.
    void recordLayout()
    {
        TTaskRequest request;
        request.name = u"Turn Off"_s;
        // A non-ASCII character checks the text encoding: it must travel as the single byte 0xE4
        // after a length of 1.
        request.parameter = u"ä"_s;
        request.kind = 5;
        request.time = 0.75;
        request.date = 46000.0;
        request.weekDay = 3;
        request.dayOfMonth = 17;
        request.hours = 1;
        request.minutes = 2;
        request.seconds = 3;
        request.mask = 31;
        request.target = u"10.0.0.9"_s;   // never travels
        // The language file name given here is stored in the slot at offset 256.
        const TRemoteMessage m = RequestToMessage(request, u"German.lng"_s);
        const QByteArray b = m.pack();
        QCOMPARE(b.size(), 2104);
        // readShortString reads a length-prefixed string of at most 255 characters. Its slots here
        // start 256 bytes apart, at 0, 256, 512 and 768, and the two ids sit at 1585 and 1841.
        QCOMPARE(readShortString(b, 0, 255), u"sdncmd"_s);
        QCOMPARE(readShortString(b, 256, 255), u"German.lng"_s);
        QCOMPARE(readShortString(b, 512, 255), u"Turn Off"_s);
        QCOMPARE(b.mid(768, 2), QByteArray("\x01\xE4"));   // Windows-1252
        // The numbers follow the strings from 1024 on. The double at 1032 leaves a 4-byte gap
        // after the 32-bit kind at 1024, and the 32-bit fields then follow each other from 1048 to
        // 1068.
        QCOMPARE(readInt32(b, 1024), 5);
        QCOMPARE(readDouble(b, 1032), 0.75);
        QCOMPARE(readDouble(b, 1040), 46000.0);
        QCOMPARE(readInt32(b, 1048), 3);
        QCOMPARE(readInt32(b, 1052), 17);
        QCOMPARE(readInt32(b, 1056), 1);
        QCOMPARE(readInt32(b, 1060), 2);
        QCOMPARE(readInt32(b, 1064), 3);
        QCOMPARE(readInt32(b, 1068), 31);
        QCOMPARE(b.at(1072), '\0');                        // the target is sent empty
        QCOMPARE(b.at(1328), '\1');
        QCOMPARE(readShortString(b, 1585, 255), m.firstId);
        QCOMPARE(readShortString(b, 1841, 255), m.secondId);

        // And back: every field but the target.
        TTaskRequest expected = request;
        expected.target.clear();
        // Unpacking and converting back restores every field. The target is the only one that
        // differs, so it is cleared in `expected`.
        QCOMPARE(MessageToRequest(*TRemoteMessage::unpack(b)), expected);
        // A record one byte short of 2104 does not unpack.
        QVERIFY(!TRemoteMessage::unpack(b.left(2103)));
    }

    void freshMessages()
    {
        const TRemoteMessage a = MakeRemoteMessage(u"sdnreq"_s);
        const TRemoteMessage b = MakeRemoteMessage(u"sdnreq"_s);
        QCOMPARE(a.request.dayOfMonth, 50);
        QCOMPARE(a.request.weekDay, 0);
        QVERIFY(a.flag());
        bool ok = false;
        // Each id is a non-negative decimal number; `ok` confirms that toInt parsed it.
        QVERIFY(a.firstId.toInt(&ok) >= 0 && ok);
        QVERIFY(a.secondId.toInt(&ok) >= 0 && ok);
        // Two messages made back to back must differ in at least one of their ids.
        QVERIFY(a.firstId != b.firstId || a.secondId != b.secondId);
    }

    void textFields_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QList<QByteArray>>("fields");
        // The text format's field separator, three 0xF7 bytes.
        const QByteArray sep("\xF7\xF7\xF7");
        QTest::newRow("command") << text_format::command(u"Beep"_s, u"x"_s, 60000, u"English.lng"_s) << u"sdncmd"_s
                                 << QList<QByteArray>{"Beep", "x", "60000", "English.lng"};
        // An empty field between two separators is kept as "", and the fields end at the last
        // separator.
        QTest::newRow("no language") << QByteArray("sdncmdBeep" + sep + sep + "60000" + sep) << u"sdncmd"_s
                                     << QList<QByteArray>{"Beep", "", "60000"};
        // Text after the last separator is not a field: only "Beep", which a separator closes, is
        // returned.
        QTest::newRow("text after the last separator") << QByteArray("sdncmdBeep" + sep + "x") << u"sdncmd"_s
                                                       << QList<QByteArray>{"Beep"};
        QTest::newRow("test alone") << QByteArray("sdnreq") << u"sdnreq"_s << QList<QByteArray>{};
        // tagOf needs a full six-byte lower-case text tag. Five bytes, the record-only "sdnpwr"
        // and upper case all give an empty tag and no fields.
        QTest::newRow("five bytes") << QByteArray("sdnre") << QString() << QList<QByteArray>{};
        QTest::newRow("record tag only") << QByteArray("sdnpwr") << QString() << QList<QByteArray>{};
        QTest::newRow("upper case") << QByteArray("SDNREQ") << QString() << QList<QByteArray>{};
    }
    void textFields()
    {
        QFETCH(QByteArray, datagram);
        QTEST(text_format::tagOf(datagram), "tag");
        QTEST(text_format::fields(datagram), "fields");
    }
};

QTEST_GUILESS_MAIN(TestRemoteMessage)
#include "tst_remotemessage.moc"
