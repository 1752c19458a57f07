// The About window over the simulated platform: opened from "About...", "Information"
// and the information button, the program's name and version, the battery text built on
// opening and again on every monitor tick; and the main window's gauge panels as
// "ShowCPU" and "ShowBattery" and the applied Options say.

#include "WindowFixture.h"
#include "components/BatteryMonitor.h"
#include "components/TVornBattery.h"
#include "components/TVornCPUUsage.h"
#include "core/Services.h"
#include "main/TfrmAbout.h"
#include "settings/Settings.h"
#include "triggers/Monitors.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

using namespace nct;
using namespace Qt::StringLiterals;

namespace {

// Looks up a QLabel child by object name and returns its text. When no such label exists it
// returns a "<no name>" marker instead, so a missing label shows up as a readable mismatch in the
// QCOMPARE rather than as a null dereference.
QString label(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : u"<no %1>"_s.arg(QLatin1String(name));
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three entry points must each open the same About box: two menu actions and one button, told
    // apart later by the "btn" prefix of the object name.
    void opensFrom_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("About...") << u"miAbout"_s;
        QTest::newRow("Information") << u"miInformation"_s;
        QTest::newRow("information button") << u"btnInformation"_s;
    }
    void opensFrom()
    {
        QFETCH(QString, from);
        // The power status is faked before the window is built, so the About box reads it when it
        // opens. Its last two fields come out as hours:minutes:seconds without padding: 3725
        // becomes 1:2:5 and 7200 becomes 2:0:0.
        test::WindowFixture w([](test::EngineFixture &f) {
            f.sim.fakes().powerStatus = {0, 1 | 8, 80, 3725, 7200};
        });
        QString seen;
        // The About box is modal, so its contents are read inside the modal callback. The box is
        // closed there so that the click or trigger below can return.
        test::whenModal([&](QWidget *modal) {
            seen = modal->objectName() + u'|' + label(modal, "lblProgram") + u'|' + label(modal, "lblVersion") + u'|'
                   + modal->findChild<QGroupBox *>(u"gbBattery"_s)->title() + u'|' + label(modal, "lblBattery");
            modal->close();
        });
        // Object names starting with "btn" are tool buttons. The rest are actions, which must also
        // be enabled, because triggering a disabled action does nothing.
        if (from.startsWith(u"btn"_s)) {
            auto *button = w.window->findChild<QToolButton *>(from);
            QVERIFY(button);
            button->click();
        } else {
            QAction *action = w.window->findChild<QAction *>(from);
            QVERIFY(action && action->isEnabled());
            action->trigger();
        }
        // The five parts are joined with '|', so one comparison checks the object name, program,
        // version, group title and battery text. The label separates the battery lines with plain
        // newlines.
        QCOMPARE(seen, u"TfrmAbout|Nocturo|5.20|Battery|Battery Status: High, Charging\n"
                       "Remaining Lifetime: 1:2:5\nFull Lifetime: 2:0:0"_s);
    }

    // Built on opening, built again on each monitor tick while open.
    void refreshesOnTicks()
    {
        test::WindowFixture w([](test::EngineFixture &f) { f.sim.fakes().powerStatus = {1, 128, 255, -1, -1}; });
        // The box is constructed directly rather than through a menu, so it stays open and
        // non-modal while the ticks below arrive.
        TfrmAbout about(w.engine(), w.f.app->monitors(), w.window.get());
        about.show();
        // batteryText separates its lines with "\n\r", while the label checked further down uses
        // "\n" alone.
        QCOMPARE(about.batteryText(), u"Battery Status: -\n\rRemaining Lifetime: -\n\rFull Lifetime: -"_s);
        w.f.sim.fakes().powerStatus = {0, 2, 20, 59, -1};
        // Each tick rebuilds the text from the new fake status: 59 seconds remaining reads as
        // 0:0:59, and the missing full lifetime reads as "Unknown".
        w.engine().scheduler().monitorTick();
        const QString low = u"Battery Status: Low\n\rRemaining Lifetime: 0:0:59\n\rFull Lifetime: Unknown"_s;
        QCOMPARE(about.batteryText(), low);
        // The label holds the same text with each "\n\r" turned into "\n".
        QCOMPARE(label(&about, "lblBattery"), QString(low).replace(u"\n\r"_s, u"\n"_s));
        w.f.sim.fakes().powerStatus = {1, 255, 255, -1, -1};
        w.engine().scheduler().monitorTick();
        QCOMPARE(about.batteryText(), u"Battery Status: Unknown\n\rRemaining Lifetime: -\n\rFull Lifetime: -"_s);
    }

    void gaugePanels_data()
    {
        QTest::addColumn<QString>("showCPU");       // "" for the default
        QTest::addColumn<QString>("showBattery");
        QTest::addColumn<bool>("cpuShown");
        QTest::addColumn<bool>("batteryShown");
        // With neither setting written, the CPU panel shows and the battery panel stays hidden.
        QTest::newRow("defaults") << QString() << QString() << true << false;
        QTest::newRow("both") << u"1"_s << u"1"_s << true << true;
        QTest::newRow("neither") << u"0"_s << u"0"_s << false << false;
    }
    void gaugePanels()
    {
        QFETCH(QString, showCPU);
        QFETCH(QString, showBattery);
        QFETCH(bool, cpuShown);
        QFETCH(bool, batteryShown);
        // Settings are written only for non-empty columns, so the "defaults" row exercises the
        // program's own fallback values.
        test::WindowFixture w([&](test::EngineFixture &f) {
            if (!showCPU.isEmpty())
                f.setSetting(u"ShowCPU"_s, showCPU);
            if (!showBattery.isEmpty())
                f.setSetting(u"ShowBattery"_s, showBattery);
            f.sim.fakes().powerStatus = {1, 8, 40, -1, -1};
        });
        auto *pnlCPU = w.find<QWidget>("pnlCPU");
        auto *pnlBattery = w.find<QWidget>("pnlBattery");
        auto *gaCPU = w.find<gui::TVornCPUUsage>("gaCPU");
        auto *gaBattery = w.find<gui::TVornBattery>("gaBattery");
        QVERIFY(pnlCPU && pnlBattery && gaCPU && gaBattery);
        QCOMPARE(gaCPU->parentWidget(), pnlCPU);
        QCOMPARE(gaBattery->parentWidget(), pnlBattery);
        QCOMPARE(gaCPU->foreColor(), 8388863u);
        QCOMPARE(gaCPU->toolTip(), u"CPU Usage"_s);
        QCOMPARE(gaBattery->toolTip(), u"Battery Lifetime"_s);
        QCOMPARE(gaBattery->foreColor(), color::Red);   // charging
        // The gauge takes its progress from the 40 in the fake power status.
        QCOMPARE(gaBattery->progress(), 40);
        // isVisibleTo is used because the window itself is not shown yet; it reports what would be
        // visible once the window is shown.
        QCOMPARE(pnlCPU->isVisibleTo(w.window.get()), cpuShown);
        QCOMPARE(pnlBattery->isVisibleTo(w.window.get()), batteryShown);
        // At start the battery monitor is active whatever its gauge shows.
        QVERIFY(w.f.app->monitors().battery()->active());
        // The CPU gauge measures only while it is seen.
        QVERIFY(!gaCPU->measuring());
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // Once the window is exposed, the CPU gauge measures exactly when its panel is visible,
        // and hiding the window stops it again.
        QCOMPARE(gaCPU->measuring(), cpuShown);
        w.window->hide();
        QVERIFY(!gaCPU->measuring());
    }

    // Applying the Options sets both panels and the battery monitor's active state.
    void applyingOptions()
    {
        test::WindowFixture w;
        auto *pnlCPU = w.find<QWidget>("pnlCPU");
        auto *pnlBattery = w.find<QWidget>("pnlBattery");
        Monitors &monitors = w.f.app->monitors();
        // This is a copy of the current settings, changed and then handed back through
        // changeSettings rather than edited in place.
        Settings changed = w.engine().settings();
        changed.showCpu = false;
        changed.showBattery = true;
        w.engine().services().changeSettings(changed, false, -1);
        // Changing the settings alone does not touch the panels; applyOptions is what shows or
        // hides them and switches the battery monitor.
        monitors.applyOptions();
        QVERIFY(!pnlCPU->isVisibleTo(w.window.get()));
        QVERIFY(pnlBattery->isVisibleTo(w.window.get()));
        // Showing the battery panel keeps the monitor active. Turning the panel off below also
        // deactivates the monitor, unlike at start-up.
        QVERIFY(monitors.battery()->active());
        changed.showBattery = false;
        w.engine().services().changeSettings(changed, false, -1);
        monitors.applyOptions();
        QVERIFY(!pnlBattery->isVisibleTo(w.window.get()));
        QVERIFY(!monitors.battery()->active());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
