#pragma once
#include "platform/Platform.h"

namespace nct::platform {

// Who and what this computer is: distribution, kernel, user, host, addresses.
class LinuxSystemInfo final : public SystemInfo {
public:
    LinuxSystemInfo();
    int versionCode() const override { return 21; }   // every "Vista and later" path
    QString versionName() const override { return m_osName; }
    QString servicePackText() const override;
    bool is64Bit() const override;
    bool IsAdministrator() const override;
    bool isElevated() const override;
    QString userName() const override;
    QString computerName() const override;
    QString localIpAddress() const override;
    QString macAddress(const QString &ip) const override;
    QList<InterfaceAddress> interfaceAddresses() const override;

    // PRETTY_NAME (else NAME) of an os-release file; "Linux" when neither is readable.
    static QString osReleaseName(const QString &osReleasePath);

private:
    QString m_osName;
};

} // namespace nct::platform
