// The main window with a few tasks, drawn off screen. With NOCTURO_SCREENSHOT set to a
// file name the picture is saved there (scripts/screenshot.sh makes docs/main-window.png).

#include "WindowFixture.h"

#include <QImage>
#include <QTest>

using namespace nct;
using namespace Qt::StringLiterals;

class TestMainWindowPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowWithTasksIsDrawn()
    {
        test::WindowFixture w;
        // The fixture's time and date are set before the addTask calls that follow them, so the
        // order of these steps decides what each of the five tasks is given.
        w.setTime(QTime(22, 0));
        w.setDate(QDate(2026, 12, 14));
        QVERIFY(w.addTask(TTaskKind::TurnOff, 0));
        w.setTime(QTime(7, 30));
        QVERIFY(w.addTask(TTaskKind::Message, 7, u"Good morning"_s));
        QVERIFY(w.addTask(TTaskKind::Beep, 4));
        w.find<QComboBox>("cmbDays")->setCurrentIndex(4);
        w.setTime(QTime(18, 15));
        QVERIFY(w.addTask(TTaskKind::StartApplication, 8, u"/usr/bin/backup --full"_s));
        w.setOffset(1, 30, 0);
        QVERIFY(w.addTask(TTaskKind::Standby, 2));
        QCOMPARE(w.tasks().count(), 5);
        w.engine().pane().append(u"Backup done"_s, MessagePane::Color::Green);

        w.window->resize(960, 640);
        w.window->show();
        // Waiting for the window to be exposed before grabbing lets it reach its 960 by 640 layout
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        const QImage picture = w.window->grab().toImage();
        QVERIFY(!picture.isNull());
        // grab gives device pixels, so at a device pixel ratio of 2 the 960 by 640 window becomes
        // a 1920 by 1280 image.
        QCOMPARE(picture.size(), w.window->size() * w.window->devicePixelRatio());
        const QString file = qEnvironmentVariable("NOCTURO_SCREENSHOT");
        // When the variable is unset or empty, no file is saved and the test only checks that
        // something was drawn.
        if (!file.isEmpty())
            QVERIFY(picture.save(file, "PNG"));
    }
};

QTEST_MAIN(TestMainWindowPicture)
#include "tst_mainwindow_picture.moc"
