#pragma once
// The clients dialog: the Clients list (the computers this one controls) with their
// power state, the commands to wake, turn off and restart them, and the client groups.
// A thin window over RemoteListEditor and ClientGroups; "Clients.ini" is written and the
// groups are pruned when it closes.

#include <QDialog>

#include <memory>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace nct {

class Engine;
class RemoteControl;
class RemoteListEditor;
struct PowerStateNotice;
namespace gui { class ComputerListView; }

class TfrmClients final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientTimerMs = 180000;

    TfrmClients(Engine &engine, RemoteControl &remote, QWidget *parent = nullptr);
    ~TfrmClients() override;

    void done(int result) override;

private:
    bool powerQueriesAllowed() const;
    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void removeAllClick();
    void btnFindClick();
    void checkPowerStateClick();
    void clientTimerTimer();
    void lbClientsDblClick(QTreeWidgetItem *item);
    void powerStateReceived(const PowerStateNotice &notice);
    void popClientsShow();
    void btnGroupAddClick();
    void btnGroupModifyClick();
    void btnGroupRemoveClick();
    void btnAddMemberClick();
    void btnRemoveMemberClick();
    void showMembers();
    QString selectedGroup() const;

    Engine &m_engine;
    RemoteControl &m_remote;
    std::unique_ptr<RemoteListEditor> m_editor;
    bool m_closed = false;
    QLineEdit *m_efClientIP = nullptr;
    QLineEdit *m_efClientIpTo = nullptr;
    QLineEdit *m_efClientName = nullptr;
    QLineEdit *m_efClientMAC = nullptr;
    QPushButton *m_btnFind = nullptr;
    gui::ComputerListView *m_lbClients = nullptr;
    QLineEdit *m_efGroup = nullptr;
    QListWidget *m_lbGroups = nullptr;
    QListWidget *m_lbNonMembers = nullptr;
    QListWidget *m_lbMembers = nullptr;
    QMenu *m_popClients = nullptr;
    QTimer *m_clientTimer = nullptr;
};

} // namespace nct
