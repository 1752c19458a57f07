/*
 * Keyboard Tasks dialog: name, application and key fields above a three-column list of
 * KeyboardTaskEditor's rows. Add, Modify and Remove hand the fields and the sorted selected row
 * indexes to the editor, and only on success is the list rebuilt from the editor's rows; a double
 * click copies a row back into the fields. Sorting is done in the editor, so a view row index is
 * always an editor row index. The editor is saved once, in done() or, when done() never ran, in
 * the destructor, and its kindListChanged is passed on as this dialog's signal.
 */
#include "triggers/TfrmKeyboard.h"

#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/HelpTopic.h"
#include "main/Pictures.h"
#include "settings/LanguageSlots.h"
#include "triggers/HotKeyEdit.h"
#include "triggers/HotKeyText.h"
#include "triggers/KeyboardTaskEditor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <algorithm>

namespace nct {

namespace {

constexpr int kHelpTopic = 1004;

QLineEdit *field(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setToolTip(hint);
    e->setMaxLength(255);   // the record's capacity
    return e;
}

} // namespace

TfrmKeyboard::TfrmKeyboard(Engine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_editor(new KeyboardTaskEditor(engine, this))
{
    setObjectName(QStringLiteral("frmKeyboard"));
    const LanguageTexts &texts = engine.texts();
    const QString name = texts.text(slot::Name);
    const QString application = texts.text(slot::ApplicationWord);
    const QString key = texts.text(slot::Key);
    setWindowTitle(texts.text(slot::KeyboardTasks));

    m_efName = field(QStringLiteral("efName"), name, this);
    // "-" cannot be typed into a name.
    m_efName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^-]*")), m_efName));
    m_efApp = field(QStringLiteral("efApp"), application, this);
    m_efKey = new HotKeyEdit(this);
    m_efKey->setObjectName(QStringLiteral("efKey"));
    m_efKey->setToolTip(key);
    QPushButton *browse = gui::button(QStringLiteral("btnBrowse"), texts.text(slot::Browse), this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), texts.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), texts.text(slot::Remove), this);

    m_lvTask = new QTreeWidget(this);
    m_lvTask->setObjectName(QStringLiteral("lvTask"));
    m_lvTask->setColumnCount(3);
    m_lvTask->setHeaderLabels({name, application, key});
    m_lvTask->setRootIsDecorated(false);
    // Extended selection lets Remove take several rows at once; Modify uses only the lowest
    // selected row.
    m_lvTask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvTask->setIconSize(QSize(16, 16));
    m_lvTask->header()->setStretchLastSection(true);
    // Header clicks go to lvTaskColumnClick, which sorts the editor's rows instead of the view,
    // keeping view indexes and editor indexes equal.
    m_lvTask->header()->setSectionsClickable(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(name, this), 0, 0);
    fields->addWidget(m_efName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(application, this), 1, 0);
    fields->addWidget(m_efApp, 1, 1);
    fields->addWidget(browse, 1, 2);
    fields->addWidget(new QLabel(key, this), 2, 0);
    fields->addWidget(m_efKey, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(remove);
    auto *layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 1, 0);
    layout->addWidget(m_lvTask, 2, 0);
    resize(520, 360);

    connect(add, &QPushButton::clicked, this, &TfrmKeyboard::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &TfrmKeyboard::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &TfrmKeyboard::btnRemoveClick);
    connect(browse, &QPushButton::clicked, this, &TfrmKeyboard::btnBrowseClick);
    connect(m_lvTask, &QTreeWidget::itemDoubleClicked, this, &TfrmKeyboard::lvTaskDblClick);
    connect(m_lvTask->header(), &QHeaderView::sectionClicked, this, &TfrmKeyboard::lvTaskColumnClick);
    // Signal-to-signal connection: the editor's kindListChanged is re-emitted by the dialog, so
    // its owner only needs to connect to the dialog.
    connect(m_editor, &KeyboardTaskEditor::kindListChanged, this, &TfrmKeyboard::kindListChanged);
    gui::addHelpKey(this, engine, kHelpTopic);
    showRows();
}

// Closed without done() (its owner went first): the rows are still written.
TfrmKeyboard::~TfrmKeyboard()
{
    // The isSaved check keeps a dialog already closed through done() from writing the rows a
    // second time here.
    if (!m_editor->isSaved())
        m_editor->save();
}

void TfrmKeyboard::done(int result)
{
    if (!m_editor->isSaved())
        m_editor->save();
    QDialog::done(result);
}

void TfrmKeyboard::btnAddClick()
{
    // The fields are cleared only when the editor accepts the entry, so a refused entry stays for
    // correction; the application field is kept, so several tasks for one application can be
    // entered one after another.
    if (m_editor->add(m_efName->text(), m_efApp->text(), m_efKey->hotKey())) {
        showRows();
        clearNameAndKey();
    }
}

void TfrmKeyboard::btnModifyClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // selectedRows is sorted, so with rows 4 and 2 selected it is row 2 that is changed.
    if (m_editor->modify(rows.first(), m_efName->text(), m_efApp->text(), m_efKey->hotKey())) {
        showRows();
        clearNameAndKey();
    }
}

void TfrmKeyboard::btnRemoveClick()
{
    if (m_editor->remove(selectedRows()))
        showRows();
}

void TfrmKeyboard::btnBrowseClick()
{
    const QString current = m_efApp->text().trimmed();
    // The file dialog opens in the folder of the current entry; an empty field passes no folder
    // and lets QFileDialog choose its default.
    const QString chosen = QFileDialog::getOpenFileName(
        this, m_engine.texts().text(slot::Browse), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        QStringLiteral("All files (*)"));
    // A cancelled file dialog returns an empty string, which leaves the field as it was.
    if (!chosen.isEmpty())
        m_efApp->setText(chosen);
}

void TfrmKeyboard::lvTaskDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_efName->setText(item->text(KeyboardTaskEditor::NameColumn));
    m_efApp->setText(item->text(KeyboardTaskEditor::ApplicationColumn));
    // The key column holds the key's text form; hotkey::fromText turns it back into the value the
    // key edit shows.
    m_efKey->setHotKey(hotkey::fromText(item->text(KeyboardTaskEditor::KeyColumn)));
}

void TfrmKeyboard::lvTaskColumnClick(int column)
{
    m_editor->sortBy(column);
    showRows();
}

void TfrmKeyboard::showRows()
{
    // The view is rebuilt completely from the editor's rows, in the editor's order, after each
    // change.
    m_lvTask->clear();
    const QIcon icon = gui::Pictures::icon(gui::Pictures::kKeyboardTaskImage);
    for (const KeyboardTask &row : m_editor->rows()) {
        auto *item = new QTreeWidgetItem(m_lvTask, {row.name, row.application, row.key});
        item->setIcon(0, icon);
    }
}

void TfrmKeyboard::clearNameAndKey()
{
    m_efName->clear();
    m_efKey->clear();
}

QList<int> TfrmKeyboard::selectedRows() const
{
    QList<int> rows;
    // The list is flat, so each item is top-level and indexOfTopLevelItem gives its editor row.
    for (QTreeWidgetItem *item : m_lvTask->selectedItems())
        rows << m_lvTask->indexOfTopLevelItem(item);
    // selectedItems follows the order of selection, not of rows; sorting gives ascending indexes
    // to the editor.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace nct
