// A language change in the binding files: each section's task name ("Task", else "Event")
// translated by line position and written as "Task"; names found nowhere and sections
// without a name stay as they are, in both "HotKey.ini" and "Remote.ini".

#include "TestSupport.h"
#include "core/TaskNameChanges.h"
#include "settings/Language.h"
#include "util/Log.h"

#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

using Translate = bool (*)(const QString &, const LanguageTranslation &, const Log &);

// Two small language files: the same texts by line, the German one a line shorter.
struct Languages {
    test::TempFolder folder;
    LanguageFolder languages{folder.path()};
    Languages()
    {
        QVERIFY(test::writeAll(folder.file(u"English.lng"_s), "Turn Off\r\nBeep\r\nStandby\r\nOnly English\r\n"));
        QVERIFY(test::writeAll(folder.file(u"Deutsch.lng"_s), "Ausschalten\r\nPiepton\r\nBereitschaft\r\n"));
    }
};

} // namespace

class TestTaskNameChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void translateBindings_data()
    {
        QTest::addColumn<QByteArray>("section");    // the keys of one section
        QTest::addColumn<QByteArray>("expected");   // the same section afterwards
        QTest::newRow("Task") << "Task=Beep\r\nParameter=x\r\n"_ba << "Task=Piepton\r\nParameter=x\r\n"_ba;
        QTest::newRow("Task in other case") << "Task=BEEP\r\n"_ba << "Task=Piepton\r\n"_ba;
        QTest::newRow("Event only moves into Task")
            << "Event=standby\r\nParameter=\r\n"_ba << "Event=standby\r\nParameter=\r\nTask=Bereitschaft\r\n"_ba;
        QTest::newRow("empty Task, Event") << "Task=\r\nEvent=Beep\r\n"_ba << "Task=Piepton\r\nEvent=Beep\r\n"_ba;
        QTest::newRow("unknown name unchanged") << "Task=Mine\r\n"_ba << "Task=Mine\r\n"_ba;
        QTest::newRow("unknown Event-only name moves into Task") << "Event=Mine\r\n"_ba << "Event=Mine\r\nTask=Mine\r\n"_ba;
        QTest::newRow("no name untouched") << "Parameter=Beep\r\n"_ba << "Parameter=Beep\r\n"_ba;
        QTest::newRow("empty translation untouched") << "Task=Only English\r\n"_ba << "Task=Only English\r\n"_ba;
    }
    void translateBindings()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, expected);
        const QList<std::pair<QString, Translate>> files{{u"HotKey.ini"_s, &translateHotKeyBindings},
                                                         {u"Remote.ini"_s, &translateRemoteBindings}};
        for (const auto &[fileName, translate] : files) {
            Languages l;
            test::TempFolder config;
            // A neighbour section that always changes, so the file is written in every case.
            QVERIFY(test::writeAll(config.file(fileName), "[One]\r\n" + section + "\r\n[Two]\r\nTask=Turn Off\r\n"));

            QVERIFY(translate(config.path(), l.languages.translation(u"English.lng"_s, u"Deutsch.lng"_s), Log()));

            QCOMPARE(test::readAll(config.file(fileName)), "[One]\r\n" + expected + "\r\n[Two]\r\nTask=Ausschalten\r\n");
        }
    }

    void nothingToTranslate()
    {
        Languages l;
        test::TempFolder config;
        // No file: nothing is written.
        QVERIFY(translateHotKeyBindings(config.path(), l.languages.translation(u"English.lng"_s, u"Deutsch.lng"_s), Log()));
        QVERIFY(!QFile::exists(config.file(u"HotKey.ini"_s)));
        // A missing language file leaves the names as they are.
        const QByteArray remote = "[A1]\r\nTask=Beep\r\n";
        QVERIFY(test::writeAll(config.file(u"Remote.ini"_s), remote));
        QVERIFY(translateRemoteBindings(config.path(), l.languages.translation(u"English.lng"_s, u"Français.lng"_s), Log()));
        QCOMPARE(test::readAll(config.file(u"Remote.ini"_s)), remote);
    }
};

QTEST_MAIN(TestTaskNameChanges)
#include "tst_tasknamechanges.moc"
