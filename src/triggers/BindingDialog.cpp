/*
 * Shows and edits the bindings of tasks to hot keys or to remote control buttons in one dialog,
 * with the kind chosen by the editor kind. BindingEditor owns the rows and does the adding,
 * changing, removing, sorting and saving. The dialog gathers the task, parameter and key from its
 * fields, passes them to the editor and rebuilds the list from the editor's rows after each
 * change. The rows are saved once, at done() or, failing that, in the destructor. TfrmHotKeys and
 * TfrmRemote are the two kinds, and TfrmRemote also hands button codes to the selected rows.
 */
#include "triggers/BindingDialog.h"

#include "control/CustomTasks.h"
#include "core/Engine.h"
#include "main/DialogButton.h"
#include "main/HelpTopic.h"
#include "main/ParameterBox.h"
#include "main/Pictures.h"
#include "platform/Platform.h"
#include "settings/LanguageSlots.h"
#include "triggers/HotKeyEdit.h"
#include "triggers/HotKeyText.h"
#include "triggers/TfrmHotKeys.h"
#include "triggers/TfrmRemote.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace nct {

namespace {

constexpr int kHotKeysHelpTopic = 1007;
constexpr int kRemoteHelpTopic = 1006;

} // namespace

BindingDialog::BindingDialog(Engine &engine, BindingEditor::Kind kind, HotKeys *hotKeys, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_editor(new BindingEditor(engine, kind, hotKeys, this))
{
    const bool isHotKeys = kind == BindingEditor::Kind::HotKeys;
    const LanguageTexts &texts = engine.texts();
    setWindowTitle(texts.text(isHotKeys ? slot::HotKeys : slot::RemoteControl));

    m_cbTask = new QComboBox(this);
    m_cbTask->setObjectName(QStringLiteral("cbTask"));
    m_cbTask->setToolTip(texts.text(slot::TaskWord));
    for (const KindListEntry &entry : currentKindList(engine))
        m_cbTask->addItem(gui::Pictures::icon(entry.image), entry.caption);
    // Starts with no task chosen. The cbTaskChange call at the end of the constructor then enables
    // or disables the parameter box and Browse for the empty task.
    m_cbTask->setCurrentIndex(-1);

    m_efParam = new gui::ParameterBox(engine.history(), this);
    m_efParam->setObjectName(QStringLiteral("efParam"));
    m_efParam->setToolTip(texts.text(slot::Parameter));
    m_efParam->setMenuCaptions(texts.text(slot::Remove), texts.text(slot::Clear));
    // Hot-key parameters are capped at 100 characters, remote control ones at 255.
    m_efParam->lineEdit()->setMaxLength(isHotKeys ? 100 : 255);
    m_efParam->reloadHistory();
    m_efParam->setEditText(QString());

    m_btnBrowse = gui::button(QStringLiteral("btnBrowse"), texts.text(slot::Browse), this);
    QPushButton *add = gui::button(QStringLiteral("btnAdd"), texts.text(slot::Add), this);
    QPushButton *modify = gui::button(QStringLiteral("btnModify"), texts.text(slot::Modify), this);
    QPushButton *remove = gui::button(QStringLiteral("btnRemove"), texts.text(slot::Remove), this);

    m_lvTask = new QTreeWidget(this);
    m_lvTask->setObjectName(QStringLiteral("lvTask"));
    QStringList columns{texts.text(slot::ColumnTask), texts.text(slot::Parameter)};
    // Hot keys have three columns (task, parameter, key); remote control has five, the fifth
    // holding the button code.
    if (isHotKeys)
        columns << texts.text(slot::Key);
    else
        columns << texts.text(slot::RemoteColumn) << texts.text(slot::ButtonColumn) << QStringLiteral("ID");
    m_lvTask->setColumnCount(int(columns.size()));
    m_lvTask->setHeaderLabels(columns);
    if (!isHotKeys)
        m_lvTask->hideColumn(4);   // the button code: the binding's identity, not for showing
    m_lvTask->setRootIsDecorated(false);
    m_lvTask->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvTask->setIconSize(QSize(16, 16));
    // Header clicks sort through the editor (connected below) rather than through the list's own
    // sorting, so the row order stays equal to the editor's.
    m_lvTask->header()->setSectionsClickable(true);
    m_lvTask->header()->setStretchLastSection(true);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(texts.text(slot::TaskWord), this), 0, 0);
    fields->addWidget(m_cbTask, 0, 1, 1, 2);
    fields->addWidget(new QLabel(texts.text(slot::Parameter), this), 1, 0);
    fields->addWidget(m_efParam, 1, 1);
    fields->addWidget(m_btnBrowse, 1, 2);
    if (isHotKeys) {
        m_efKey = new HotKeyEdit(this);
        m_efKey->setObjectName(QStringLiteral("efKey"));
        m_efKey->setToolTip(texts.text(slot::Key));
        fields->addWidget(new QLabel(texts.text(slot::Key), this), 2, 0);
        fields->addWidget(m_efKey, 2, 1, 1, 2);
    }
    auto *buttons = new QHBoxLayout;
    // Where keys of other programs cannot be grabbed, Add registers nothing: say why. The
    // rows read are still written back at closing.
    const QString unavailable = isHotKeys ? engine.platform().input().keyInputUnavailable() : QString();
    if (!unavailable.isEmpty()) {
        auto *notice = new QLabel(QStringLiteral("Hot keys are not available: ") + unavailable, this);
        notice->setObjectName(QStringLiteral("lblUnavailable"));
        notice->setWordWrap(true);
        buttons->addWidget(notice, 1);
    }
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(modify);
    buttons->addWidget(remove);
    auto *layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 1, 0);
    layout->addWidget(m_lvTask, 2, 0);
    resize(560, 380);
    gui::addHelpKey(this, engine, isHotKeys ? kHotKeysHelpTopic : kRemoteHelpTopic);

    connect(m_cbTask, &QComboBox::currentIndexChanged, this, &BindingDialog::cbTaskChange);
    connect(add, &QPushButton::clicked, this, &BindingDialog::btnAddClick);
    connect(modify, &QPushButton::clicked, this, &BindingDialog::btnModifyClick);
    connect(remove, &QPushButton::clicked, this, &BindingDialog::btnRemoveClick);
    connect(m_btnBrowse, &QPushButton::clicked, this, &BindingDialog::btnBrowseClick);
    connect(m_lvTask, &QTreeWidget::itemDoubleClicked, this, &BindingDialog::lvTaskDblClick);
    // Sorting rebuilds the list, which drops any selection.
    connect(m_lvTask->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_editor->sortBy(column);
        showRows();
    });
    cbTaskChange();
    showRows();
}

// Closed without done() (its owner went first): the rows are still written.
BindingDialog::~BindingDialog()
{
    saveOnce();
}

void BindingDialog::done(int result)
{
    // Any close that goes through done, including Escape, writes the rows here; m_saved keeps the
    // destructor from writing them a second time.
    saveOnce();
    QDialog::done(result);
}

void BindingDialog::saveOnce()
{
    // m_saved makes the save happen at most once, whichever of done and the destructor comes
    // first.
    if (m_saved)
        return;
    m_saved = true;
    m_editor->save();
}

quint32 BindingDialog::enteredKey() const
{
    // Remote dialogs have no key field and give 0.
    return m_efKey ? m_efKey->hotKey() : 0;
}

void BindingDialog::cbTaskChange()
{
    const TaskNames &names = m_engine.taskNames();
    const QString task = m_cbTask->currentText();
    // The parameter box and Browse are enabled according to what the editor says the chosen task
    // accepts.
    m_efParam->setEnabled(BindingEditor::takesParameter(names, task));
    m_btnBrowse->setEnabled(BindingEditor::offersBrowse(names, task));
    m_cbTask->setToolTip(task.isEmpty() ? m_engine.texts().text(slot::TaskWord) : task);
}

void BindingDialog::btnAddClick()
{
    // On failure the fields are left as typed, so the entry can be corrected and added again.
    if (!m_editor->add(m_cbTask->currentText(), m_efParam->currentText(), enteredKey()))
        return;
    if (m_efKey)
        m_efKey->clear();
    m_efParam->reloadHistory();
    showRows();
}

void BindingDialog::btnModifyClick()
{
    const QList<int> rows = selectedRows();
    // Only the first selected row, the lowest after sorting, is modified; with no selection, -1
    // goes to the editor.
    if (!m_editor->modify(rows.isEmpty() ? -1 : rows.first(), m_cbTask->currentText(), m_efParam->currentText(),
                          enteredKey()))
        return;
    if (m_efKey)
        m_efKey->clear();
    m_efParam->reloadHistory();
    showRows();
}

void BindingDialog::btnRemoveClick()
{
    if (m_editor->remove(selectedRows()))
        showRows();
}

void BindingDialog::btnBrowseClick()
{
    const BrowseDialog kind = browseDialogFor(m_engine.taskNames(), m_cbTask->currentText());
    if (kind == BrowseDialog::None)
        return;
    // Sound files start in the program's Sound folder; other kinds give no start folder.
    const QString start = kind == BrowseDialog::Sound
                              ? QDir(m_engine.folders().program).filePath(QStringLiteral("Sound"))
                              : QString();
    const QString file =
        QFileDialog::getOpenFileName(this, m_engine.texts().text(slot::Browse), start, browseFilter(kind));
    if (!file.isEmpty())
        m_efParam->setEditText(QDir::toNativeSeparators(file));
}

void BindingDialog::lvTaskDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int place = m_cbTask->findText(item->text(0), Qt::MatchFixedString);   // any letter case
    if (place < 0)
        return;
    m_cbTask->setCurrentIndex(place);
    // A double-click copies a row back into the fields, so it can be changed and applied with
    // Modify.
    m_efParam->setEditText(item->text(1));
    if (m_efKey)
        m_efKey->setHotKey(hotkey::fromText(item->text(2)));
}

void BindingDialog::showRows()
{
    // The list is rebuilt from scratch, so each item's position equals its editor row index, which
    // selectedRows relies on.
    m_lvTask->clear();
    const TaskNames &names = m_engine.taskNames();
    const bool isHotKeys = m_editor->kind() == BindingEditor::Kind::HotKeys;
    for (const BindingRow &row : m_editor->rows()) {
        const QStringList texts = isHotKeys ? QStringList{row.task, row.parameter, row.key}
                                            : QStringList{row.task, row.parameter, row.remote, row.button, row.code};
        auto *item = new QTreeWidgetItem(m_lvTask, texts);
        item->setIcon(0, gui::Pictures::icon(names.TaskImageIndex(row.task)));
    }
}

QList<int> BindingDialog::selectedRows() const
{
    QList<int> rows;
    // indexOfTopLevelItem gives each item's position, which is the same as its editor row index.
    for (QTreeWidgetItem *item : m_lvTask->selectedItems())
        rows << m_lvTask->indexOfTopLevelItem(item);
    // Sorted ascending, so callers get the rows in list order whatever order they were selected
    // in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BindingDialog::selectRows(const QList<int> &rows)
{
    // Indices past the end give no item and are skipped.
    for (int row : rows)
        if (QTreeWidgetItem *item = m_lvTask->topLevelItem(row))
            item->setSelected(true);
}

TfrmHotKeys::TfrmHotKeys(Engine &engine, HotKeys &hotKeys, QWidget *parent)
    : BindingDialog(engine, BindingEditor::Kind::HotKeys, &hotKeys, parent)
{
    setObjectName(QStringLiteral("frmHotKeys"));
}

TfrmRemote::TfrmRemote(Engine &engine, QWidget *parent)
    : BindingDialog(engine, BindingEditor::Kind::Remote, nullptr, parent)
{
    setObjectName(QStringLiteral("frmRemote"));
}

void TfrmRemote::learn(const QString &code, const QString &button, const QString &remote)
{
    const QList<int> rows = selectedRows();
    // The code, button and remote name are handed to the editor together with the selected rows.
    editor().learn(rows, code, button, remote);
    showRows();
    selectRows(rows);   // kept for the next button
}

} // namespace nct
