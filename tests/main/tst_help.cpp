// The help as a person meets it: F1 in a dialog opens the manual at that dialog's
// section, "Contents", the Help button and F1 in the main window open it at its top, and
// without a manual nothing opens and nothing is said. And the manual itself: a section for
// every topic a dialog opens, links that lead somewhere, nothing fetched from outside.

#include "WindowFixture.h"
#include "main/HelpTopic.h"
#include "settings/Language.h"
#include "triggers/TfrmKeyboard.h"

#include <QAction>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("NOCTURO_SOURCE_DIR");
}

// The documents the program asked the desktop to open, in order.
QStringList openedDocuments(const platform::SimPlatform &sim)
{
    QStringList opened;
    for (const auto &call : sim.calls())
        if (call.name == u"openDocument"_s)
            opened << call.args.value(0);
    return opened;
}

// The manual the tests' program finds: the one in the source tree, since the language
// folder the tests run with is the source tree's.
QString sourceManualUrl(const QString &fragment = {})
{
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(sourceDir() + u"/help/help.html"_s));
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url.toString(QUrl::FullyEncoded);
}

// Every topic number a dialog gives its F1 key: the constants of the files that call
// addHelpKey.
QSet<int> topicsInSources()
{
    QSet<int> topics;
    const QRegularExpression constant(u"HelpTopic\\s*=\\s*(\\d+)"_s);
    const QRegularExpression literal(u"addHelpKey\\([^;]*?,\\s*(\\d+)\\s*\\)"_s);
    QDirIterator it(sourceDir() + u"/src"_s, {u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u"/main/HelpTopic.cpp"_s))
            continue;
        const QString text = QString::fromUtf8(test::readAll(path));
        if (!text.contains(u"addHelpKey("_s))
            continue;
        for (const QRegularExpression *re : {&constant, &literal}) {
            auto m = re->globalMatch(text);
            while (m.hasNext())
                topics.insert(m.next().captured(1).toInt());
        }
    }
    return topics;
}

QStringList manuals()
{
    QStringList files;
    QDirIterator it(sourceDir() + u"/help"_s, {u"*.html"_s}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    return files;
}

QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    auto m = QRegularExpression(pattern).globalMatch(text);
    while (m.hasNext())
        found << m.next().captured(1);
    return found;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // F1 in a dialog opens the manual at its topic's section, as a file URL the opener
    // keeps the section of.
    void dialogF1OpensTopic()
    {
        test::EngineFixture f;
        f.start();
        auto *dialog = new TfrmKeyboard(*f.engine);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        f.sim.clearCalls();
        QTest::keyClick(dialog, Qt::Key_F1);
        QCOMPARE(openedDocuments(f.sim), QStringList{sourceManualUrl(u"topic-1004"_s)});
        QVERIFY(f.prompt.shown.isEmpty());
        dialog->close();
    }

    // "Contents", the Help button and F1 in the main window: the manual at its top.
    void mainWindowOpensContents()
    {
        test::WindowFixture w;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        w.f.sim.clearCalls();
        w.window->findChild<QAction *>(u"miContents"_s)->trigger();
        w.find<QToolButton>("btnHelp")->click();
        QTest::keyClick(w.window.get(), Qt::Key_F1);
        QCOMPARE(openedDocuments(w.f.sim), QStringList(3, sourceManualUrl()));
    }

    // A language with a manual of its own gets it; another language the default one.
    void perLanguageManual()
    {
        test::TempFolder root;
        QVERIFY(QDir().mkpath(root.file(u"Language"_s)) && QDir().mkpath(root.file(u"help"_s)));
        for (const QString &name : {u"English.lng"_s, u"German.lng"_s})
            QVERIFY(QFile::copy(sourceDir() + u"/Language/"_s + name, root.file(u"Language/"_s + name)));
        QVERIFY(test::writeAll(root.file(u"help/help.html"_s), "<html></html>"));
        QVERIFY(test::writeAll(root.file(u"help/help_German.html"_s), "<html></html>"));
        const QByteArray saved = qgetenv("NOCTURO_LANGUAGE_DIR");
        qputenv("NOCTURO_LANGUAGE_DIR", root.file(u"Language"_s).toUtf8());
        auto restore = qScopeGuard([&] { qputenv("NOCTURO_LANGUAGE_DIR", saved); });

        for (const QString &language : {u"German.lng"_s, u"English.lng"_s}) {
            test::EngineFixture f;
            f.setSetting(u"Language"_s, language);
            f.start();
            QCOMPARE(f.engine->currentLanguage(), language);
            gui::openHelp(*f.engine, 1010);
            const QString file = language == u"German.lng"_s ? u"help/help_German.html"_s : u"help/help.html"_s;
            QUrl expected = QUrl::fromLocalFile(root.file(file));
            expected.setFragment(u"topic-1010"_s);
            QCOMPARE(openedDocuments(f.sim), QStringList{expected.toString(QUrl::FullyEncoded)});
        }
    }

    // No manual beside the language files: F1 and Contents open nothing and say nothing.
    void noManualOpensNothing()
    {
        test::TempFolder root;
        QVERIFY(QDir().mkpath(root.file(u"Language"_s)));
        QVERIFY(QFile::copy(sourceDir() + u"/Language/English.lng"_s, root.file(u"Language/English.lng"_s)));
        const QByteArray saved = qgetenv("NOCTURO_LANGUAGE_DIR");
        qputenv("NOCTURO_LANGUAGE_DIR", root.file(u"Language"_s).toUtf8());
        auto restore = qScopeGuard([&] { qputenv("NOCTURO_LANGUAGE_DIR", saved); });

        test::WindowFixture w;
        w.f.sim.clearCalls();
        w.window->findChild<QAction *>(u"miContents"_s)->trigger();
        auto *dialog = new TfrmKeyboard(w.engine());
        dialog->findChild<QShortcut *>(u"helpKey"_s)->activated();
        delete dialog;
        QCOMPARE(openedDocuments(w.f.sim), QStringList());
        QVERIFY(w.f.prompt.shown.isEmpty());
    }

    // Every topic that a dialog's F1 opens has its section in every manual.
    void everyTopicHasASection()
    {
        const QSet<int> topics = topicsInSources();
        QVERIFY2(topics.contains(1004) && topics.contains(1011), "the dialogs' topic numbers were not found");
        const QStringList files = manuals();
        QVERIFY(files.contains(sourceDir() + u"/help/help.html"_s));
        for (const QString &file : files) {
            const QString text = QString::fromUtf8(test::readAll(file));
            for (int topic : topics)
                QVERIFY2(text.contains(u"id=\"topic-%1\""_s.arg(topic)),
                         qPrintable(QFileInfo(file).fileName() + u" has no section for topic "_s + QString::number(topic)));
        }
    }

    // A language's manual is named after its language file, or it is never found.
    void everyManualHasItsLanguage()
    {
        for (const QString &file : manuals()) {
            const QString base = QFileInfo(file).completeBaseName();
            if (base == u"help"_s)
                continue;
            QVERIFY2(base.startsWith(u"help_"_s), qPrintable(base));
            const QString language = base.mid(5) + u".lng"_s;
            QVERIFY2(QFileInfo::exists(sourceDir() + u"/Language/"_s + language),
                     qPrintable(QFileInfo(file).fileName() + u": there is no "_s + language));
            QCOMPARE(helpFileName(sourceDir() + u"/Language/"_s, language), QDir::cleanPath(file));
        }
    }

    // A manual stands alone: no scripts, nothing loaded from elsewhere, every link inside
    // it leads to a place that exists, no place named twice.
    void manualIsSelfContained()
    {
        for (const QString &file : manuals()) {
            const QString name = QFileInfo(file).fileName();
            const QString text = QString::fromUtf8(test::readAll(file));
            QVERIFY2(!text.contains(u"<script"_s, Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(captures(text, u"\\bsrc\\s*=\\s*\"([^\"]*)\""_s).isEmpty(), qPrintable(name));
            QVERIFY2(!text.contains(u"@import"_s) && !text.contains(u"url("_s), qPrintable(name));

            const QStringList ids = captures(text, u"\\bid=\"([^\"]+)\""_s);
            QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
            for (const QString &href : captures(text, u"\\bhref=\"([^\"]*)\""_s)) {
                QVERIFY2(href.startsWith(u'#'), qPrintable(name + u": "_s + href));
                QVERIFY2(ids.contains(href.mid(1)), qPrintable(name + u": no place "_s + href));
            }
        }
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
