/*
 * Builds a modal password prompt: a group with one masked line edit above OK and Cancel, with the
 * title and labels taken from the engine's language texts. OK is also the default button for
 * Return and accepts; Cancel rejects. Nothing is checked here, and the caller reads password()
 * after exec() returns.
 */
#include "settings/TfrmPassword.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/DialogColor.h"
#include "main/HelpTopic.h"
#include "settings/LanguageSlots.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nct {

namespace {
constexpr int kHelpTopic = 1011;
} // namespace

TfrmPassword::TfrmPassword(Engine &engine, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPassword"));
    const LanguageTexts &t = engine.texts();
    setWindowTitle(t.text(slot::Password));
    gui::takeWindowColor(this, parent);   // the main window's colour

    auto *group = new QGroupBox(t.text(slot::Password), this);
    group->setObjectName(QStringLiteral("gbPassword"));
    m_efPassword = new QLineEdit(group);
    m_efPassword->setObjectName(QStringLiteral("efPassword"));
    // Masks the characters on screen; the text itself is kept unchanged for password().
    m_efPassword->setEchoMode(QLineEdit::Password);
    m_efPassword->setToolTip(t.text(slot::Password));
    auto *inGroup = new QVBoxLayout(group);
    inGroup->addWidget(m_efPassword);

    QPushButton *ok = gui::button(QStringLiteral("btnOK"), t.text(slot::Ok), this);
    QPushButton *cancel = gui::button(QStringLiteral("btnCancel"), t.text(slot::Cancel), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Focus goes to the entry so typing can start as soon as the dialog opens.
    m_efPassword->setFocus();
    gui::addHelpKey(this, engine, kHelpTopic);
}

QString TfrmPassword::password() const
{
    // Returned as typed and not trimmed, so spaces count as part of the password.
    return m_efPassword->text();
}

} // namespace nct
