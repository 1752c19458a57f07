// One password check through PAM as the Windows Authentication dialog makes it: our own
// service file read from a folder of this benchmark (auth and account with pam_permit,
// then with pam_unix and a wrong password without its failure delay), so the figure is
// PAM's own cost: reading the service, loading the modules, the conversation.

#include "platform/linux/PamPasswordCheck.h"

#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class BenchPamCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_user;

    void useService(const QByteArray &text)
    {
        QFile file(m_dir.filePath(QStringLiteral("nocturo")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("NOCTURO_PAM_DIR", m_dir.path().toUtf8());
        const passwd *pw = ::getpwuid(::geteuid());
        QVERIFY(pw);
        m_user = QString::fromLocal8Bit(pw->pw_name);
    }

    void permit()
    {
        useService("auth required pam_permit.so\naccount required pam_permit.so\n");
        QString error;
        QBENCHMARK {
            QVERIFY(nct::platform::checkPasswordWithPam(m_user, QStringLiteral("password"), &error));
        }
    }

    void unixWrongPassword()
    {
        useService("auth required pam_unix.so nodelay\naccount required pam_unix.so\n");
        QString error;
        QBENCHMARK {
            QVERIFY(!nct::platform::checkPasswordWithPam(m_user, QStringLiteral("not the password"), &error));
        }
    }
};

QTEST_GUILESS_MAIN(BenchPamCheck)
#include "bench_pamcheck.moc"
