#pragma once
#include "triggers/BindingDialog.h"

namespace nct {

// "Hot Keys": system-wide key combinations bound to tasks ("HotKey.ini").
class TfrmHotKeys final : public BindingDialog {
    Q_OBJECT
public:
    TfrmHotKeys(Engine &engine, HotKeys &hotKeys, QWidget *parent = nullptr);
};

} // namespace nct
