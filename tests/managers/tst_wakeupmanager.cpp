// The wake-up manager's rules over a user store: the entry named after the command line's
// file part, the delay text, an empty name refused with a beep; Modify, Remove and the
// check mark; and a Modify whose write fails keeping the old entry.

#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "core/ParameterHistory.h"
#include "managers/WakeUpManager.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QFileInfo>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
struct Fixture {
    test::TempFolder root;
    RegStore user{root.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s};
    Log log{root.file(u"nct.log"_s), {u"Simulated Linux"_s, u"sim"_s, true}};
    test::ScriptedPrompt prompt;
    ParameterHistory history{root.path(), log};
    WakeUpManager manager{user, log, &prompt, &history};

    // "name=path|enabled|delay" of each subkey, as the store holds them.
    QStringList state()
    {
        QStringList out;
        for (const QString &name : user.subKeys(kWakeupKey)) {
            const QString key = kWakeupKey + u'\\' + name;
            out << name + u'=' + user.readString(key, u"Path"_s) + u'|' + user.readString(key, u"Enabled"_s) + u'|'
                       + user.readString(key, u"Delay"_s);
        }
        return out;
    }
    WakeUpRow row(const QString &name)
    {
        for (const WakeUpRow &r : manager.rows())
            if (r.name == name)
                return r;
        return {};
    }
};
} // namespace

class TestWakeUpManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void add_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("beep");
        QTest::newRow("arguments stay in the name") << u"/usr/bin/foo --x"_s << u"5"_s
                                                    << QStringList{u"foo --x=/usr/bin/foo --x|1|5"_s} << false;
        QTest::newRow("trimmed, text as delay") << u"  /opt/tool  "_s << u"abc"_s
                                                << QStringList{u"tool=/opt/tool|1|0"_s} << false;
        QTest::newRow("backslash and colon") << u"C:\\Apps\\tool.exe"_s << u""_s
                                             << QStringList{u"tool.exe=C:\\Apps\\tool.exe|1|0"_s} << false;
        QTest::newRow("after a drive colon") << u"D:run"_s << u" 7 "_s << QStringList{u"run=D:run|1|7"_s} << false;
        QTest::newRow("negative delay") << u"/opt/x"_s << u"-4"_s << QStringList{u"x=/opt/x|1|0"_s} << false;
        QTest::newRow("delay beyond an int") << u"/opt/x"_s << u"99999999999"_s << QStringList{u"x=/opt/x|1|0"_s}
                                             << false;
        QTest::newRow("ends in a slash: no name") << u"/opt/a/"_s << u"3"_s << QStringList{} << true;
        QTest::newRow("ends in a colon: no name") << u"D:"_s << u"3"_s << QStringList{} << true;
        QTest::newRow("empty: nothing") << u"   "_s << u"3"_s << QStringList{} << false;
    }
    void add()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, delay);
        QFETCH(QStringList, stored);
        QFETCH(bool, beep);
        Fixture f;
        QCOMPARE(f.manager.add(commandLine, delay), !stored.isEmpty());
        QCOMPARE(f.state(), stored);
        QCOMPARE(f.prompt.shown, beep ? QStringList{u"beep"_s} : QStringList{});
        // Nothing ever lands in the "Wakeup" key itself.
        QVERIFY(f.user.valueNames(kWakeupKey).isEmpty());
        QCOMPARE(f.history.lines(), stored.isEmpty() ? QStringList{} : QStringList{commandLine.trimmed()});
    }

    void twoCommandLinesEndingAlikeShareOneEntry()
    {
        Fixture f;
        QVERIFY(f.manager.add(u"/opt/a/tool"_s, u"1"_s));
        QVERIFY(f.manager.add(u"/opt/b/tool"_s, u"2"_s));
        QCOMPARE(f.state(), QStringList{u"tool=/opt/b/tool|1|2"_s});
        QCOMPARE(f.history.lines(), (QStringList{u"/opt/b/tool"_s, u"/opt/a/tool"_s}));
    }

    // Three rows become one command line, so one entry; the own entry's row is left, a
    // row keeps its check mark.
    void modifySeveralRows()
    {
        Fixture f;
        for (const QString &line : {u"/opt/one"_s, u"/opt/two"_s, u"/opt/three"_s, u"nocturo"_s})
            QVERIFY(f.manager.add(line, u"4"_s));
        WakeUpRow two = f.row(u"two"_s);
        f.manager.setChecked(two, false);
        QList<WakeUpRow> rows = f.manager.rows();   // nocturo, one, three, two
        QCOMPARE(rows.size(), 4);
        QVERIFY(f.manager.modify(rows, u" /opt/new "_s, u"9"_s));
        QCOMPARE(f.state(), (QStringList{u"nocturo=nocturo|1|4"_s, u"new=/opt/new|1|9"_s}));
        QCOMPARE(rows[0].commandLine, u"nocturo"_s);
        QCOMPARE(rows[1], (WakeUpRow{u"new"_s, u"/opt/new"_s, 9, true}));
        QCOMPARE(f.history.lines().first(), u"/opt/new"_s);

        // From the last selected row to the first: the first one's check mark wins.
        QList<WakeUpRow> last{f.row(u"new"_s)};
        last[0].checked = false;
        QVERIFY(f.manager.modify(last, u"/opt/new"_s, u"0"_s));
        QCOMPARE(f.state(), (QStringList{u"nocturo=nocturo|1|4"_s, u"new=/opt/new|0|0"_s}));

        // A command line without a name changes nothing.
        QList<WakeUpRow> none{f.row(u"new"_s)};
        QVERIFY(!f.manager.modify(none, u"/opt/"_s, u"1"_s));
        QCOMPARE(f.prompt.shown, QStringList{u"beep"_s});
        QCOMPARE(f.state(), (QStringList{u"nocturo=nocturo|1|4"_s, u"new=/opt/new|0|0"_s}));
    }

    void checkMarkAndRemove()
    {
        Fixture f;
        QVERIFY(f.manager.add(u"/opt/a"_s, u"3"_s));
        QVERIFY(f.manager.add(u"/opt/b"_s, u""_s));
        QVERIFY(f.manager.add(u"nocturo"_s, u""_s));
        WakeUpRow a = f.row(u"a"_s);
        f.manager.setChecked(a, false);
        QVERIFY(!a.checked);
        WakeUpRow own = f.row(u"nocturo"_s);
        f.manager.setChecked(own, false);
        QVERIFY(own.checked);
        QCOMPARE(f.state(), (QStringList{u"a=/opt/a|0|3"_s, u"b=/opt/b|1|0"_s, u"nocturo=nocturo|1|0"_s}));
        f.manager.remove({f.row(u"a"_s), f.row(u"nocturo"_s)});
        QCOMPARE(f.state(), QStringList{u"b=/opt/b|1|0"_s});
    }

    // The list: by subkey name; a "Path" of the wrong type leaves the entry out, a delay
    // that is no number shows as none.
    void rowsAndSorting()
    {
        Fixture f;
        QVERIFY(f.manager.add(u"/z/Beta"_s, u"10"_s));
        QVERIFY(f.manager.add(u"/a/alpha"_s, u"9"_s));
        QVERIFY(f.manager.add(u"/m/gamma"_s, u""_s));
        f.user.writeString(kWakeupKey + u"\\gamma"_s, u"Delay"_s, u"soon"_s);
        f.user.writeInteger(kWakeupKey + u"\\broken"_s, u"Path"_s, 1);
        const auto names = [](const QList<WakeUpRow> &rows) {
            QStringList out;
            for (const WakeUpRow &r : rows)
                out << r.name + u'/' + QString::number(r.delay);
            return out;
        };
        QList<WakeUpRow> rows = f.manager.rows();
        QCOMPARE(names(rows), (QStringList{u"alpha/9"_s, u"Beta/10"_s, u"gamma/0"_s}));
        WakeUpManager::sortRows(rows, WakeUpManager::NameColumn);   // by command line
        QCOMPARE(names(rows), (QStringList{u"alpha/9"_s, u"gamma/0"_s, u"Beta/10"_s}));
        WakeUpManager::sortRows(rows, WakeUpManager::DelayColumn);
        QCOMPARE(names(rows), (QStringList{u"gamma/0"_s, u"alpha/9"_s, u"Beta/10"_s}));
    }

    // The new entry is written before the old one goes: a failed write loses nothing.
    void modifyThatCannotWriteKeepsTheEntry()
    {
        Fixture f;
        QVERIFY(f.manager.add(u"/opt/old"_s, u"2"_s));
        QList<WakeUpRow> rows = f.manager.rows();
        {
            // The store may shrink (a deletion) but not grow (the longer new entry).
            const qint64 size = QFileInfo(f.user.filePath()).size();
            test::BlockedWrites blocked(test::BlockedWrites::FileSizeLimit, f.root.path(), size);
            QVERIFY(blocked.active());
            QVERIFY(!f.manager.modify(rows, u"/opt/a-much-longer-command-line"_s, u"3"_s));
        }
        f.user.reload();
        QCOMPARE(f.state(), QStringList{u"old=/opt/old|1|2"_s});
    }
};

QTEST_GUILESS_MAIN(TestWakeUpManager)
#include "tst_wakeupmanager.moc"
