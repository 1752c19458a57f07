#pragma once
// The remote settings dialog: the Servers list (the computers that may control this one)
// and the network options. A thin window over RemoteListEditor; the options become the
// settings and "Servers.ini" is written when it closes.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTreeWidgetItem;

namespace nct {

class Engine;
class RemoteControl;
class RemoteListEditor;
struct PowerStateNotice;
namespace gui { class ComputerListView; }

class TfrmRemoteOptions final : public QDialog {
    Q_OBJECT
public:
    TfrmRemoteOptions(Engine &engine, RemoteControl &remote, QWidget *parent = nullptr);
    ~TfrmRemoteOptions() override;

    void done(int result) override;

private:
    void btnAddClick();
    void btnModifyClick();
    void btnRemoveClick();
    void removeAllClick();
    void lbServersDblClick(QTreeWidgetItem *item);
    void showRows();
    void powerStateReceived(const PowerStateNotice &notice);
    void popServersShow();

    Engine &m_engine;
    RemoteControl &m_remote;
    std::unique_ptr<RemoteListEditor> m_editor;
    bool m_closed = false;
    QLineEdit *m_efServerIP = nullptr;
    QLineEdit *m_efServerName = nullptr;
    gui::ComputerListView *m_lbServers = nullptr;
    QCheckBox *m_cbRemote = nullptr;
    QSpinBox *m_efPort = nullptr;
    QCheckBox *m_cbPromptRemote = nullptr;
    QCheckBox *m_cbNewComm = nullptr;
    QMenu *m_popServers = nullptr;
};

} // namespace nct
