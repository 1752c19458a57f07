// IP address texts: the input is two texts split at the first zero byte.
#include "FuzzSupport.h"

#include "util/IpText.h"

#include <cstdlib>

using namespace nct;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype zero = bytes.indexOf('\0');
    const QString a = QString::fromUtf8(zero < 0 ? bytes : bytes.first(zero));
    const QString b = zero < 0 ? QString() : QString::fromUtf8(bytes.sliced(zero + 1));

    const bool valid = isValidIpText(a);
    const QString normal = normalIpText(a);
    if (valid && !isValidIpText(normal))
        std::abort();   // the normal form of a valid address is valid
    (void)ipTextParts(a);
    (void)ipNetworkPart(a);
    (void)ipLastPart(a);
    (void)sameIpNetwork(a, b);
    const int ab = compareIpTexts(a, b);
    const int ba = compareIpTexts(b, a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
        std::abort();   // an order must be antisymmetric
    (void)ipTextLessThan(a, b);
    return 0;
}
