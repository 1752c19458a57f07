// The password and the lock: the stored form, the exact check, the guard of an
// operation through the person port, and a store that cannot be written.

#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "settings/Language.h"
#include "settings/PasswordLock.h"
#include "settings/RegStore.h"
#include "settings/Settings.h"
#include "util/Log.h"

#include <QSignalSpy>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {
constexpr auto kFast = PasswordLock::Strength::FastForTests;
}

class TestPasswordLock : public QObject {
    Q_OBJECT

    struct Fixture {
        test::TempFolder dir;
        Log log{dir.file(u"nct.log"_s), {}};
        RegStore store{dir.file(u"HKCU.reg"_s), u"HKEY_CURRENT_USER"_s};
        PasswordLock lock{store, log};
        LanguageTexts texts = LanguageTexts::fromBytes(
            QByteArray(90, '\n') + "Password\n" + QByteArray(34, '\n') + "Wrong password\n");
        test::ScriptedPrompt prompt;
    };

private Q_SLOTS:
    void storedFormIsASaltedHash()
    {
        const QString a = PasswordLock::hashPassword(u"Secret1"_s);
        const QString b = PasswordLock::hashPassword(u"Secret1"_s, kFast);
        QVERIFY(a != b);                        // a fresh salt each time
        QVERIFY(!a.contains(u"Secret1"_s));
        QVERIFY(a.startsWith(u"$argon2id$"_s));
        QVERIFY(PasswordLock::verifyPassword(a, u"Secret1"_s));
        QVERIFY(PasswordLock::verifyPassword(b, u"Secret1"_s));
        QCOMPARE(PasswordLock::hashPassword(QString()), QString());
    }

    void checkIsExact_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << u"Müller€x"_s << true;
        QTest::newRow("other case") << u"müller€x"_s << false;
        QTest::newRow("trailing blank") << u"Müller€x "_s << false;
        QTest::newRow("prefix") << u"Müller"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void checkIsExact()
    {
        QFETCH(QString, candidate);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.lock.setPassword(u"Müller€x"_s, 1031, kFast));
        QCOMPARE(f.lock.check(candidate), accepted);
    }

    void storedValuesThatAreNoHashNeverMatch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain text") << u"secret"_s;
        QTest::newRow("wrong scheme") << u"$md5$1$AAAA$AAAA"_s;
        QTest::newRow("damaged hash") << u"$argon2id$v=19$m=8,t=1,p=1$AAAA$AAAA"_s;
        QTest::newRow("too long") << u"$argon2id$"_s + QString(200, u'A');
    }
    void storedValuesThatAreNoHashNeverMatch()
    {
        QFETCH(QString, stored);
        QVERIFY(!PasswordLock::verifyPassword(stored, u"secret"_s));
    }

    void startsLockedWithAPassword()
    {
        Fixture f;
        Settings s;
        f.lock.loadAtStart(s);
        QVERIFY(!f.lock.passwordSet());
        QVERIFY(!f.lock.isLocked());
        QVERIFY(!f.lock.lock());            // nothing to lock without a password
        s.passw = PasswordLock::hashPassword(u"pw"_s, kFast);
        s.passwordProt = PasswordLock::StartUpManager;
        f.lock.loadAtStart(s);
        QVERIFY(f.lock.isLocked());
        // The idle time manager's mask shares the start-up manager's bit.
        QVERIFY(f.lock.guards(PasswordLock::PowerManager));
        QVERIFY(!f.lock.guards(PasswordLock::AddTask));
    }

    void guardAsksUntilRightOrCancel()
    {
        Fixture f;
        QVERIFY(f.lock.setPassword(u"pw"_s, 1031, kFast));
        QVERIFY(f.lock.isLocked());
        QVERIFY(!f.lock.pass(PasswordLock::Exit, f.prompt, f.texts));   // empty script: Cancel
        QVERIFY(f.lock.isLocked());

        f.prompt.shown.clear();
        f.prompt.passwords = {u"PW"_s, u"pw"_s};
        QVERIFY(f.lock.pass(PasswordLock::Exit, f.prompt, f.texts));
        QCOMPARE(f.prompt.shown, (QStringList{u"password: Password"_s, u"error: Wrong password"_s,
                                              u"password: Password"_s}));
        // One right entry unlocks every guarded operation.
        QVERIFY(!f.lock.isLocked());
        QVERIFY(f.lock.pass(PasswordLock::AddTask, f.prompt, f.texts));
        QCOMPARE(f.prompt.shown.size(), 3);
    }

    void clearingThePasswordUnlocksAndKeepsTheProtectionSet()
    {
        Fixture f;
        QVERIFY(f.lock.setPassword(u"pw"_s, 7, kFast));
        QVERIFY(f.lock.setPassword(QString(), 7));
        QVERIFY(!f.lock.passwordSet());
        QVERIFY(!f.lock.isLocked());
        QCOMPARE(f.store.readString(kSettingsKey, u"Passw"_s), QString());
        QCOMPARE(f.store.readInteger(kSettingsKey, u"PasswordProt"_s), 7u);
    }

    // A program whose store can no longer be written keeps the password it started with:
    // the new one is refused with the reason, and every guard stays as it was.
    void unwritableStoreKeepsThePasswordInForce()
    {
        test::TempFolder dir;
        test::writeAll(dir.file(u"file"_s), "x");
        const Log log(dir.file(u"nct.log"_s), {});
        RegStore store(dir.file(u"file/HKCU.reg"_s), u"HKEY_CURRENT_USER"_s);   // below a file
        PasswordLock lock(store, log);
        Settings started;
        started.passw = PasswordLock::hashPassword(u"old"_s, kFast);
        started.passwordProt = PasswordLock::Exit;
        lock.loadAtStart(started);
        lock.unlock();

        QString error;
        QVERIFY(!lock.setPassword(QString(), 0, kFast, &error));   // clearing is refused too
        QVERIFY(!error.isEmpty());
        QVERIFY(lock.passwordSet());
        QVERIFY(!lock.isLocked());
        QCOMPARE(lock.protection(), quint32(PasswordLock::Exit));
        QVERIFY(lock.lock());
        QVERIFY(lock.guards(PasswordLock::Exit));
        QVERIFY(!lock.setPassword(u"new"_s, 0xffff, kFast));
        QVERIFY(lock.guards(PasswordLock::Exit));
        QVERIFY(!lock.guards(PasswordLock::AddTask));
    }

    // The dialog's answer is the accepted text (the change dialog starts with it); each
    // change of state is signalled, so the window's lock look follows the socket's too.
    void askPasswordGivesTheAcceptedTextAndSignals()
    {
        Fixture f;
        QSignalSpy changed(&f.lock, &PasswordLock::stateChanged);
        QVERIFY(f.lock.setPassword(u"Pw1"_s, 1031, kFast));
        QCOMPARE(changed.count(), 1);
        f.prompt.passwords = {u"pw1"_s, u"Pw1"_s};
        QCOMPARE(f.lock.askPassword(f.prompt, f.texts), std::optional<QString>(u"Pw1"_s));
        QVERIFY(!f.lock.isLocked());
        QVERIFY(f.lock.lock());
        QCOMPARE(changed.count(), 3);
        QCOMPARE(f.lock.askPassword(f.prompt, f.texts), std::nullopt);   // Cancel
        QVERIFY(f.lock.isLocked());
    }

    // A stored value that is no hash of ours is logged once at start.
    void foreignStoredValueIsLogged()
    {
        Fixture f;
        Settings s;
        s.passw = u"0451&%"_s;
        f.lock.loadAtStart(s);
        QVERIFY(f.lock.passwordSet());
        QVERIFY(test::readAll(f.dir.file(u"nct.log"_s)).contains("no hash"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordLock)
#include "tst_passwordlock.moc"
