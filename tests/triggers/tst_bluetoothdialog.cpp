// The Bluetooth Settings dialog offscreen: the port box, Apply and OK over a socat pty
// pair, Cancel, F1, and its opening from the main window past the options' guard.

#include "SocatPair.h"
#include "main/WindowFixture.h"
#include "components/VornSerialPort.h"
#include "settings/PasswordLock.h"
#include "triggers/SerialLink.h"
#include "triggers/TfrmBluetooth.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

struct Dialog {
    test::EngineFixture f;
    std::unique_ptr<TfrmBluetooth> dialog;
    void open() { dialog = std::make_unique<TfrmBluetooth>(*f.engine, f.app->serialLink()); }
    QComboBox *ports() const { return dialog->findChild<QComboBox *>(u"cmbPorts"_s); }
    QCheckBox *allow() const { return dialog->findChild<QCheckBox *>(u"cbBluetooth"_s); }
    void click(const QString &name) const { dialog->findChild<QPushButton *>(name)->click(); }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < ports()->count(); ++i)
            out << ports()->itemText(i);
        return out;
    }
};

} // namespace

class TestBluetoothDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty entry, the present ports by path, and a stored path that is not among them;
    // the stored port is chosen ("COMn" as the n-th present port).
    void portBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("chosen");
        const QStringList present{u"/dev/ttyS0"_s, u"/dev/ttyUSB0"_s};
        QTest::newRow("nothing stored") << QString() << QStringList{QString()} + present << 0;
        QTest::newRow("COM2") << u"COM2"_s << QStringList{QString()} + present << 2;
        QTest::newRow("COM3 not present") << u"com3"_s << QStringList{QString()} + present << -1;
        QTest::newRow("a present path") << u"/dev/ttyS0"_s << QStringList{QString()} + present << 1;
        QTest::newRow("another path") << u"/tmp/ttyA"_s << QStringList{QString()} + present + QStringList{u"/tmp/ttyA"_s}
                                      << 3;
    }
    void portBox()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, entries);
        QFETCH(int, chosen);
        Dialog d;
        d.f.sim.fakes().serialPorts = QStringList{u"/dev/ttyS0"_s, u"/dev/ttyUSB0"_s};
        d.f.setSetting(u"ComPort"_s, stored);
        QCOMPARE(d.f.start(), Engine::StartResult::Running);
        d.open();
        QCOMPARE(d.entries(), entries);
        QCOMPARE(d.ports()->currentIndex(), chosen);
        QVERIFY(!d.allow()->isChecked());
        QCOMPARE(d.dialog->findChild<QShortcut *>(u"helpKey"_s)->property("helpTopic").toInt(), 1011);
    }

    // Apply opens the chosen port when allowed and closes it when not; OK applies and
    // closes; Cancel applies nothing. What was applied is stored.
    void applyOpensAndCloses()
    {
        if (!test::SocatPair::available())
            NCT_PEER_MISSING(u"socat is missing (scripts/install-deps.sh)"_s);
        Dialog d;
        test::SocatPair pair(d.f.root.path());
        QVERIFY(pair.start());
        d.f.sim.fakes().serialPorts = QStringList{};
        QCOMPARE(d.f.start(), Engine::StartResult::Running);
        const TVornSerialPort &port = d.f.app->serialLink().port();
        d.f.setSetting(u"ComPort"_s, pair.a());   // as a person could have typed it
        Settings s = d.f.engine->settings();
        s.comPort = pair.a();
        d.f.engine->changeSettings(s, false, -1);

        d.open();
        QCOMPARE(d.ports()->currentText(), pair.a());
        d.allow()->setChecked(true);
        d.click(u"btnApply"_s);
        QVERIFY(port.isOpen());
        QVERIFY(d.allow()->isChecked());
        QVERIFY(d.f.engine->settings().bluetooth);
        QVERIFY(pair.write("sdncmdBeep%%%%%%60000%%%\r\n"));
        QVERIFY(pair.read(600).startsWith("sdninfBeep"));

        // Cancel changes nothing.
        d.allow()->setChecked(false);
        d.click(u"btnCancel"_s);
        QVERIFY(port.isOpen());
        QVERIFY(d.f.engine->settings().bluetooth);

        // The empty entry: the port closes, "ComPort" is emptied; OK closes the dialog.
        d.open();
        d.ports()->setCurrentIndex(0);
        d.click(u"btnOK"_s);
        QVERIFY(!port.isOpen());
        QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(d.f.engine->settings().comPort, QString());
        QVERIFY(d.f.engine->settings().bluetooth);
        QVERIFY(d.f.prompt.shown.isEmpty());
        // Stored for the next start.
        d.f.destroy();
        QCOMPARE(d.f.start(), Engine::StartResult::Running);
        QCOMPARE(d.f.engine->settings().comPort, QString());
        QVERIFY(d.f.engine->settings().bluetooth);
    }

    // From the Options menu, once the options' guard lets it.
    void openedFromTheMainWindow()
    {
        test::WindowFixture w([](test::EngineFixture &f) {
            f.setSetting(u"Passw"_s, PasswordLock::hashPassword(u"secret"_s, PasswordLock::Strength::FastForTests));
            f.setSetting(u"PasswordProt"_s, quint32(PasswordLock::Options));
        });
        auto *action = w.window->findChild<QAction *>(u"miBluetooth"_s);
        QVERIFY(action && action->isEnabled());
        QVERIFY(w.window->findChild<QMenu *>(u"miOptions"_s)->actions().contains(action));
        QString opened;
        const auto watch = [&opened] {
            return test::whenModal([&opened](QWidget *modal) {
                opened = modal->objectName();
                modal->close();
            });
        };
        QPointer<QTimer> first = watch();
        action->trigger();   // no password given: refused
        QVERIFY(opened.isEmpty());
        QCOMPARE(w.f.prompt.shown.filter(u"password: "_s).size(), 1);
        delete first;
        w.f.prompt.passwords = {u"secret"_s};
        watch();
        action->trigger();
        QCOMPARE(opened, u"TfrmBluetooth"_s);
    }
};

QTEST_MAIN(TestBluetoothDialog)
#include "tst_bluetoothdialog.moc"
