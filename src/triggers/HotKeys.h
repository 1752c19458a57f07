#pragma once
// The hot keys of "HotKey.ini": registered with the system at start and by the Hot Keys
// dialog, and a press of one sets its bound task to run almost at once. The file is read
// at every press; only the set of registered codes is kept.

#include <QObject>
#include <QSet>
#include <QString>

namespace nct {

class Engine;

class HotKeys final : public QObject {
    Q_OBJECT
public:
    explicit HotKeys(Engine &engine, QObject *parent = nullptr);
    // Registrations end with the object.
    ~HotKeys() override;

    static QString filePath(const Engine &engine);

    // Start step: every section of "HotKey.ini" in file order; failures are silent. When
    // key input cannot work in this session, one log line says why.
    void registerAll();

    // False for 0, for a code already held, and when the system refuses the combination.
    bool registerCode(quint32 code);
    // A code that is not registered is ignored.
    void unregisterCode(quint32 code);
    bool isRegistered(quint32 code) const { return m_codes.contains(code); }
    QList<quint32> registeredCodes() const;

    // A registered combination was pressed: the first section of "HotKey.ini" whose name
    // reads back to `code` names the task (`Task`, else `Event`) and its parameter; the
    // task is set 500 ms ahead for Turn Off Monitor, Screen Saver and Standby, else 50 ms.
    void press(quint32 code);

private:
    void onPlatformPress(int id);

    Engine &m_engine;
    QSet<quint32> m_codes;
};

} // namespace nct
