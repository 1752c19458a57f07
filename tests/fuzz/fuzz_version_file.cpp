// The update check's outside input: the version file "nct.ver" as fetched, and the
// "UpdateURL" text of "Settings.ini". The input is the file's bytes and the address text,
// split at the first zero byte.
#include "FuzzSupport.h"

#include "settings/UpdateCheck.h"

#include <cmath>
#include <cstdlib>

using namespace nct;

namespace {
bool isNumberText(QByteArrayView line)
{
    for (const char c : line)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray file = zero < 0 ? bytes : bytes.first(zero);
    const QString address = zero < 0 ? QString() : QString::fromUtf8(bytes.sliced(zero + 1));

    QString error;
    const double version = UpdateCheck::versionNumber(file, &error);
    if (!std::isfinite(version) || version < 0)
        std::abort();   // a number the comparison can use
    qsizetype end = file.size();
    for (const char lineEnd : {'\r', '\n'})
        if (const qsizetype at = file.indexOf(lineEnd); at >= 0 && at < end)
            end = at;
    if ((version != 0 || !error.isEmpty()) && !isNumberText(file.first(end)))
        std::abort();   // only a first line of digits and dots gives a number, or an error
    if (UpdateCheck::isNewer(version) && version == 0)
        std::abort();

    const QUrl base = UpdateCheck::endpoint(address);
    if (!base.isEmpty()) {
        // Only web addresses with a host are fetched, and the file lies under the address.
        if ((base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")) || base.host().isEmpty())
            std::abort();
        const QUrl versionFile = UpdateCheck::versionFileUrl(base);
        const QUrl page = UpdateCheck::upgradePageUrl(base);
        if (!versionFile.isValid() || !page.isValid() || versionFile.host() != base.host()
            || versionFile.scheme() != base.scheme() || !versionFile.path().endsWith(QLatin1String("/nct.ver"))
            || versionFile.path().endsWith(QLatin1String("//nct.ver")))
            std::abort();
    }
    return 0;
}
