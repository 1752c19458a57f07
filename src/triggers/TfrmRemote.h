#pragma once
#include "triggers/BindingDialog.h"

namespace nct {

// "Remote": infrared remote buttons bound to tasks ("Remote.ini"). While it is open a
// pressed button is taught to the selected rows instead of setting a task.
class TfrmRemote final : public BindingDialog {
    Q_OBJECT
public:
    explicit TfrmRemote(Engine &engine, QWidget *parent = nullptr);

    void learn(const QString &code, const QString &button, const QString &remote);
};

} // namespace nct
