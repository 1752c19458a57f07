// The command line of nocturo: what it takes, and that it refuses everything else.

#include "app/ProgramOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;
using nct::parseProgramOptions;

class TestProgramOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the variable before each row so that a value set outside the test cannot turn on
    // simulate.
    void init() { qunsetenv("NOCTURO_SIMULATE"); }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");      // empty: accepted
        // The summary joins four fields with spaces: H or -, S or -, L or -, then the config
        // folder. A run with no folder therefore ends in a trailing space, as in "- - - ".
        QTest::addColumn<QString>("summary");    // headless simulate logon config
        QTest::newRow("nothing") << QStringList{} << QString() << u"- - - "_s;
        QTest::newRow("all") << QStringList{u"--headless"_s, u"--simulate"_s, u"--config"_s, u"/tmp/c"_s, u"/Startup"_s}
                             << QString() << u"H S L /tmp/c"_s;
        // Both "--config DIR" and "--config=DIR" give the folder.
        QTest::newRow("--config=DIR") << QStringList{u"--config=/tmp/c"_s} << QString() << u"- - - /tmp/c"_s;
        // /Startup is matched without regard to case and sets startedAtLogon, shown as L.
        QTest::newRow("startup any case") << QStringList{u"/STARTUP"_s} << QString() << u"- - L "_s;
        // A word that follows --config is always taken as the folder, even when it reads /Startup,
        // so L stays off.
        QTest::newRow("a folder named /Startup") << QStringList{u"--config"_s, u"/Startup"_s} << QString()
                                                 << u"- - - /Startup"_s;
        QTest::newRow("typo of --headless") << QStringList{u"--headles"_s} << u"unknown option: --headles"_s << QString();
        // The error names the first unknown word, even when a valid option comes before it.
        QTest::newRow("typo of --simulate") << QStringList{u"--simulate"_s, u"--simulat"_s}
                                            << u"unknown option: --simulat"_s << QString();
        // --config with nothing after it, or with an empty value after '=', is refused with the
        // same message.
        QTest::newRow("--config at the end") << QStringList{u"--config"_s} << u"option --config needs a folder"_s
                                             << QString();
        QTest::newRow("--config= empty") << QStringList{u"--config="_s} << u"option --config needs a folder"_s
                                         << QString();
        QTest::newRow("a stray word") << QStringList{u"turnoff"_s} << u"unexpected argument: turnoff"_s << QString();
        // /Startup must match as a whole word; a prefix of it such as /Start counts as a stray
        // argument.
        QTest::newRow("a part of startup") << QStringList{u"/Start"_s} << u"unexpected argument: /Start"_s << QString();
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, summary);
        // argv[0] is prepended, so every row lists only the real arguments.
        const auto parsed = parseProgramOptions(QStringList{u"nocturo"_s} + args);
        QCOMPARE(parsed.error, error);
        // options holds a value exactly when error is empty.
        QCOMPARE(parsed.options.has_value(), error.isEmpty());
        if (!parsed.options)
            return;
        const nct::ProgramOptions &o = *parsed.options;
        const QString got = QStringList{o.headless ? u"H"_s : u"-"_s, o.simulate ? u"S"_s : u"-"_s,
                                        o.startedAtLogon ? u"L"_s : u"-"_s, o.configFolder}
                                .join(u' ');
        QCOMPARE(got, summary);
    }

    void serviceCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");      // empty: accepted
        QTest::addColumn<QString>("summary");    // command, user, program
        // With no --user and no program, the summary reads "install - " with an empty third field.
        QTest::newRow("install") << QStringList{u"--install-service"_s} << QString() << u"install - "_s;
        QTest::newRow("install for the user with a program")
            << QStringList{u"--install-service"_s, u"--user"_s, u"/opt/nct/nctservice"_s} << QString()
            << u"install user /opt/nct/nctservice"_s;
        QTest::newRow("remove for the user") << QStringList{u"--user"_s, u"--remove-service"_s} << QString()
                                             << u"remove user "_s;
        QTest::newRow("remove takes no program") << QStringList{u"--remove-service"_s, u"/opt/x"_s}
                                                 << u"unexpected argument: /opt/x"_s << QString();
        // Only one program path is taken after --install-service; the second one is the unexpected
        // argument.
        QTest::newRow("two programs") << QStringList{u"--install-service"_s, u"/a"_s, u"/b"_s}
                                      << u"unexpected argument: /b"_s << QString();
        QTest::newRow("both commands") << QStringList{u"--install-service"_s, u"--remove-service"_s}
                                       << u"--install-service and --remove-service exclude each other"_s << QString();
        // A service command together with --simulate is refused.
        QTest::newRow("simulated") << QStringList{u"--simulate"_s, u"--remove-service"_s}
                                   << u"--install-service and --remove-service do not run simulated"_s << QString();
        QTest::newRow("--user alone") << QStringList{u"--user"_s}
                                      << u"option --user goes with --install-service or --remove-service"_s << QString();
    }

    void serviceCommands()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, summary);
        const auto parsed = parseProgramOptions(QStringList{u"nocturo"_s} + args);
        QCOMPARE(parsed.error, error);
        // Rows with an error stop after comparing the message, so only accepted rows build a
        // summary.
        if (!parsed.options)
            return;
        const nct::ProgramOptions &o = *parsed.options;
        using Command = nct::ProgramOptions::ServiceCommand;
        // A command that is neither Install nor Remove would show as "none"; no row here expects
        // that.
        const QString got = QStringList{o.serviceCommand == Command::Install ? u"install"_s
                                        : o.serviceCommand == Command::Remove ? u"remove"_s : u"none"_s,
                                        o.serviceUser ? u"user"_s : u"-"_s, o.serviceProgram}
                                .join(u' ');
        QCOMPARE(got, summary);
    }

    void simulationFromTheEnvironment()
    {
        qputenv("NOCTURO_SIMULATE", "1");
        // Only the value "1" turns simulation on; "yes" leaves it off.
        QVERIFY(parseProgramOptions({u"nocturo"_s}).options->simulate);
        qputenv("NOCTURO_SIMULATE", "yes");
        QVERIFY(!parseProgramOptions({u"nocturo"_s}).options->simulate);
    }

    // A restart keeps where the list is and how the program runs, never the logon start.
    void restartKeepsTheOptions()
    {
        // The restart list drops /Startup, reduces "/var/tmp/n/../c" to "/var/tmp/c", and orders
        // the options as config, headless, simulate.
        const auto o = parseProgramOptions({u"nocturo"_s, u"/Startup"_s, u"--simulate"_s, u"--headless"_s,
                                            u"--config"_s, u"/var/tmp/n/../c"_s});
        QCOMPARE(nct::restartArguments(*o.options),
                 (QStringList{u"--config"_s, u"/var/tmp/c"_s, u"--headless"_s, u"--simulate"_s}));
        // With no options set, nothing needs to be passed on a restart.
        QCOMPARE(nct::restartArguments(*parseProgramOptions({u"nocturo"_s}).options), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
