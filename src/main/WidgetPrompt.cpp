/*
 * Answers the engine's questions to the person through Qt dialogs parented to `m_parent`. Most
 * boxes are blocking; `askWithCheckBox` is the one that answers later, through a callback.
 * Password entry uses the program's own dialog when an engine is set, and a plain text input
 * otherwise. Balloons are forwarded to an installed function, if there is one.
 */
#include "main/WidgetPrompt.h"

#include "settings/TfrmPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace nct {

namespace {
// This title is used whenever a caller passes an empty title.
const QString kTitle = QStringLiteral("Nocturo");
}

void WidgetPrompt::beep()
{
    QApplication::beep();
}

void WidgetPrompt::errorBox(const QString &text)
{
    QMessageBox::critical(m_parent, kTitle, text);
}

void WidgetPrompt::informationBox(const QString &title, const QString &text)
{
    QMessageBox::information(m_parent, title.isEmpty() ? kTitle : title, text);
}

bool WidgetPrompt::confirm(const QString &title, const QString &text)
{
    // No is the default button, so a stray Enter does not confirm.
    return QMessageBox::question(m_parent, title.isEmpty() ? kTitle : title, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

platform::CheckedAnswer WidgetPrompt::confirmWithCheckBox(const QString &title, const QString &text,
                                                          const QString &checkBoxCaption)
{
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? kTitle : title, text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    auto *check = new QCheckBox(checkBoxCaption, &box);
    box.setCheckBox(check);
    // `exec` runs a nested event loop until the person answers.
    const bool yes = box.exec() == QMessageBox::Yes;
    return {yes, check->isChecked()};
}

// A window-modal box that answers through `done` when it closes; the event loop goes on.
void WidgetPrompt::askWithCheckBox(const QString &title, const QString &text, const QString &checkBoxCaption,
                                   std::function<void(platform::CheckedAnswer)> done)
{
    // The box lives on the heap and deletes itself on close, because this method returns before
    // the answer arrives.
    auto *box = new QMessageBox(QMessageBox::Question, title.isEmpty() ? kTitle : title, text,
                                QMessageBox::Yes | QMessageBox::No, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::No);
    auto *check = new QCheckBox(checkBoxCaption, box);
    box->setCheckBox(check);
    // Using the box as the context ties the lambda's lifetime to the box. Any ending other than
    // clicking Yes counts as no, and the check box state is reported either way.
    QObject::connect(box, &QMessageBox::finished, box, [box, check, done = std::move(done)](int) {
        done({box->clickedButton() == box->button(QMessageBox::Yes), check->isChecked()});
    });
    box->open();
}

bool WidgetPrompt::askPassword(const QString &title, QString *password)
{
    if (m_engine) {
        // With an engine set, the password dialog supplies its own texts, and `title` is not used.
        TfrmPassword dialog(*m_engine, m_parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (password)
            *password = dialog.password();
        return true;
    }
    bool ok = false;
    // The title also serves as the input's label.
    const QString text = QInputDialog::getText(m_parent, title, title, QLineEdit::Password, QString(), &ok);
    if (ok && password)
        *password = text;
    return ok;
}

void WidgetPrompt::balloon(const QString &title, const QString &text, platform::PromptIcon icon)
{
    // Without a balloon function, the message is dropped silently.
    if (m_balloon)
        m_balloon(title, text, icon);
}

} // namespace nct
