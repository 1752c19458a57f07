/*
 * Builds the About dialog once, in its constructor, and after that keeps only the battery label up
 * to date. The layout puts the program icon beside the name and version, the battery group below,
 * and an OK button that accepts the dialog. refresh reads the report from Monitors, stores it
 * unchanged for batteryText, and shows a copy in which each "\n\r" pair becomes one newline. The
 * constructor fills the label once, then refreshes it on every Scheduler::monitorDuties signal,
 * after asking the scheduler for ticks for this dialog.
 */
#include "main/TfrmAbout.h"

#include "NocturoVersion.h"
#include "core/Engine.h"
#include "main/Pictures.h"
#include "settings/LanguageSlots.h"
#include "triggers/Monitors.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nct {

TfrmAbout::TfrmAbout(Engine &engine, Monitors &monitors, QWidget *parent)
    : QDialog(parent), m_monitors(monitors)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    const LanguageTexts &texts = engine.texts();
    QString title = texts.text(slot::About);
    // Trailing dots are dropped from the caption, so "About..." would become "About".
    while (title.endsWith(QLatin1Char('.')))
        title.chop(1);
    setWindowTitle(title);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgProgram"));
    icon->setPixmap(gui::Pictures::programIcon().pixmap(48, 48));
    auto *name = new QLabel(QStringLiteral("Nocturo"), this);
    name->setObjectName(QStringLiteral("lblProgram"));
    QFont bold = name->font();
    bold.setBold(true);
    // The name is drawn 1.4 times larger than the label's font, so 9 points become 12.6.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    auto *version = new QLabel(QStringLiteral(NOCTURO_VERSION_TEXT), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto *heading = new QVBoxLayout;
    heading->addWidget(name);
    heading->addWidget(version);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(heading, 1);

    m_lblBattery = new QLabel(this);
    m_lblBattery->setObjectName(QStringLiteral("lblBattery"));
    // With PlainText, the report is never read as rich-text markup.
    m_lblBattery->setTextFormat(Qt::PlainText);
    auto *batteryLayout = new QVBoxLayout;
    batteryLayout->addWidget(m_lblBattery);
    auto *battery = new QGroupBox(texts.text(slot::BatteryGroup), this);
    battery->setObjectName(QStringLiteral("gbBattery"));
    battery->setLayout(batteryLayout);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(battery);
    layout->addWidget(buttons);

    // The first report is built before the connections, so the label is filled when the dialog
    // opens.
    refresh();
    // Each monitor tick while open; the connection and the wish end with the window.
    connect(&engine.scheduler(), &Scheduler::monitorDuties, this, &TfrmAbout::refresh);
    engine.scheduler().wantTicks(this);
}

void TfrmAbout::refresh()
{
    m_batteryText = m_monitors.batteryReport();
    // A copy is edited because QString::replace changes the string in place, and m_batteryText
    // must keep its "\n\r" separators.
    QString shown = m_batteryText;
    m_lblBattery->setText(shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
}

} // namespace nct
