#pragma once
// A socat pty pair for the serial link's tests: end A is the program's port ("ComPort"),
// end B the device, which the test opens and drives.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace nct::test {

class SocatPair {
public:
    // The links are made in `folder`.
    explicit SocatPair(QString folder) : m_folder(std::move(folder)) {}
    ~SocatPair();
    SocatPair(const SocatPair &) = delete;
    SocatPair &operator=(const SocatPair &) = delete;

    static bool available();   // socat is on the PATH
    QString a() const { return m_folder + QStringLiteral("/ttyA"); }
    QString b() const { return m_folder + QStringLiteral("/ttyB"); }

    // Starts socat, waits for both links, opens end B.
    bool start();
    // Ends socat (its links go with it) after closing end B.
    void stop();

    bool write(const QByteArray &bytes) const;
    // What end B reads within `ms`, the event loop running meanwhile; each piece with the
    // milliseconds since the call when it arrived.
    QList<QPair<qint64, QByteArray>> readTimed(int ms) const;
    QByteArray read(int ms) const;

private:
    QString m_folder;
    QProcess m_socat;
    int m_fd = -1;
};

} // namespace nct::test
