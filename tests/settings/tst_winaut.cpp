// The "Windows Autologon" check box and the "Windows Authentication" dialog, offscreen on
// the simulated platform: off at once, on only after the login password was accepted; a
// wrong password keeps the dialog open; the password never reaches the records, the log
// or any file of the configuration folder.

#include "TestSupport.h"
#include "platform/sim/SimPlatform.h"
#include "settings/Language.h"
#include "settings/TfrmWinAut.h"
#include "util/Log.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
const QString kPassword = u"c0rrect-h0rse"_s;

// Runs `act` on the next modal window that `wanted` accepts once it shows; gives up after
// 5 s.
void whenModal(std::function<void(QWidget *)> act, std::function<bool(QWidget *)> wanted = {})
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, wanted, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal && (!wanted || wanted(modal));
        if (!found && ++*tries < 250)
            return;
        timer->stop();
        timer->deleteLater();
        if (found)
            act(modal);
    });
    timer->start();
}

void clickOk(QWidget *dialog, const QString &password)
{
    dialog->findChild<QLineEdit *>(u"efPassword"_s)->setText(password);
    dialog->findChild<QPushButton *>(u"btnOK"_s)->click();
}
} // namespace

class TestWinAut : public QObject {
    Q_OBJECT

    nct::LanguageTexts m_texts;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_texts.load(nct::test::languageFolder() + u"/English.lng"_s));
    }

    // The controls by name, their texts and state.
    void dialog()
    {
        nct::platform::SimPlatform sim;
        nct::TfrmWinAut dialog(sim, m_texts, QColor(0x80, 0xff, 0xff));
        QCOMPARE(dialog.windowTitle(), m_texts.text(154));
        const auto *efUser = dialog.findChild<QLineEdit *>(u"efUser"_s);
        QVERIFY(efUser);
        QCOMPARE(efUser->text(), u"simuser"_s);
        QVERIFY(efUser->isReadOnly());
        QCOMPARE(efUser->focusPolicy(), Qt::ClickFocus);
        QVERIFY(!dialog.findChild<QLineEdit *>(u"efDomain"_s)->isEnabled());
        QCOMPARE(dialog.findChild<QLineEdit *>(u"efPassword"_s)->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.findChild<QGroupBox *>(u"gbUser"_s)->title(), m_texts.text(122));
        QCOMPARE(dialog.findChild<QGroupBox *>(u"gbDomain"_s)->title(), m_texts.text(192));
        QCOMPARE(dialog.findChild<QGroupBox *>(u"gbPassword"_s)->title(), m_texts.text(91));
        QCOMPARE(dialog.findChild<QPushButton *>(u"btnOK"_s)->text(), m_texts.text(99));
        QCOMPARE(dialog.findChild<QPushButton *>(u"btnCancel"_s)->text(), m_texts.text(100));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(0x80, 0xff, 0xff));
    }

    // A wrong password: the error box with slot 126, the dialog stays; the right one: on.
    // The password is in no record, no log line and no file.
    void switchOn()
    {
        const nct::test::TempFolder config;
        const nct::Log log(config.file(u"nct.log"_s), {});
        nct::platform::SimPlatform sim;
        sim.setReporter([&log](const QString &line) { log.write(line); });
        sim.fakes().password = kPassword;
        QString errorText;
        bool stayedOpen = false;
        whenModal([&](QWidget *dialog) {
            // The error box over the dialog: read and closed, then the right password.
            whenModal([&, dialog](QWidget *box) {
                errorText = static_cast<QMessageBox *>(box)->text();
                static_cast<QMessageBox *>(box)->accept();
                QTimer::singleShot(0, dialog, [&, dialog] {
                    stayedOpen = dialog->isVisible();
                    clickOk(dialog, kPassword);
                });
            }, [](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; });
            clickOk(dialog, u"wrong"_s);
        });
        const bool on = nct::TfrmWinAut::switchAutoLogon(nullptr, sim, m_texts, QColor(), false, &log);
        QVERIFY(on);
        QCOMPARE(errorText, m_texts.text(126));
        QVERIFY(stayedOpen);
        QCOMPARE(sim.callTexts(), (QStringList{u"checkPassword(simuser)"_s, u"checkPassword(simuser)"_s,
                                              u"setAutoLogon(true, simuser, )"_s}));
        QVERIFY(sim.fakes().autoLogonOn);
        QDirIterator files(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY(files.hasNext());
        while (files.hasNext())
            QVERIFY(!nct::test::readAll(files.next()).contains(kPassword.toUtf8()));
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("nowOn");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("switchFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("checked: off") << true << false << false << false << QStringList{u"setAutoLogon(false, , )"_s};
        QTest::newRow("checked, off fails") << true << false << true << false << QStringList{u"setAutoLogon(false, , )"_s};
        QTest::newRow("Cancel") << false << true << false << false << QStringList{};
        QTest::newRow("on fails") << false << false << true << false
                                  << QStringList{u"checkPassword(simuser)"_s, u"setAutoLogon(true, simuser, )"_s};
    }
    // The box's new state for each way through; a failed switch is logged.
    void outcomes()
    {
        QFETCH(bool, nowOn);
        QFETCH(bool, cancel);
        QFETCH(bool, switchFails);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        const nct::test::TempFolder config;
        const nct::Log log(config.file(u"nct.log"_s), {});
        nct::platform::SimPlatform sim;
        sim.fakes().password = kPassword;
        sim.setResult(u"setAutoLogon"_s, !switchFails);
        if (!nowOn) {
            whenModal([&](QWidget *dialog) {
                if (cancel)
                    dialog->findChild<QPushButton *>(u"btnCancel"_s)->click();
                else
                    clickOk(dialog, kPassword);
            });
        }
        QCOMPARE(nct::TfrmWinAut::switchAutoLogon(nullptr, sim, m_texts, QColor(), nowOn, &log), result);
        QCOMPARE(sim.callTexts(), calls);
        QCOMPARE(nct::test::readLines(config.file(u"nct.log"_s)).filter(u"Autologon Simulated failure of setAutoLogon - handled"_s).size(),
                 switchFails ? 1 : 0);
    }

    // Without a display manager to switch, the box is greyed and its hint says why.
    void availability()
    {
        nct::platform::SimPlatform sim;
        QString why;
        QVERIFY(nct::TfrmWinAut::autoLogonAvailable(sim, &why));
        sim.fakes().autoLogonUnavailable = u"No display manager is set up on this computer"_s;
        QVERIFY(!nct::TfrmWinAut::autoLogonAvailable(sim, &why));
        QCOMPARE(why, u"No display manager is set up on this computer"_s);
        sim.fakes().autoLogonOn = true;
        QVERIFY(!nct::TfrmWinAut::autoLogonOn(sim));
    }
};

QTEST_MAIN(TestWinAut)
#include "tst_winaut.moc"
