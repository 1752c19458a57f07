/*
 * Checks, normalizes, splits and orders dotted IPv4 texts. Every routine trims the text first and
 * reads each part through partValue. ipTextParts feeds compareIpTexts, which ipTextLessThan wraps,
 * and sameIpNetwork compares the normal forms of two ipNetworkPart results.
 */
#include "util/IpText.h"

#include <QStringList>

namespace nct {

namespace {
// The value of one address part, or -1 when it is not plain digits or too big for an int.
int partValue(QStringView part)
{
    if (part.isEmpty())
        return -1;
    // Only digits pass here, so a sign or a blank inside the part is refused before toInt sees it.
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    // Plain digits can still overflow an int, as "99999999999" does; ok is then false and the part
    // gives -1.
    const int value = part.toInt(&ok, 10);
    return ok ? value : -1;
}
} // namespace

bool isValidIpText(const QString &text)
{
    const QString t = text.trimmed();
    // Three dots always give four parts after the split, so the loop below checks exactly four.
    if (t.count(QLatin1Char('.')) != 3)
        return false;
    const QStringList parts = t.split(QLatin1Char('.'));
    bool allZero = true;
    for (const QString &part : parts) {
        const int value = partValue(part);
        if (value < 0 || value > 255)
            return false;
        allZero = allZero && value == 0;
    }
    return !allZero;
}

QString normalIpText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QStringList parts = t.split(QLatin1Char('.'));
    for (QString &part : parts) {
        const int value = partValue(part);
        part = value < 0 ? QStringLiteral("000") : QString::number(value);
    }
    return parts.join(QLatin1Char('.'));
}

std::array<int, 4> ipTextParts(const QString &text)
{
    std::array<int, 4> result{-1, -1, -1, -1};
    const QString t = text.trimmed();
    QStringView rest(t);
    for (int i = 0; i < 4; ++i) {
        // The fourth part takes the whole remainder, so "10.0.0.1.5" gives {10, 0, 0, -1}. With
        // fewer dots the loop stops early and the missing parts stay -1.
        const qsizetype dot = i < 3 ? rest.indexOf(QLatin1Char('.')) : -1;
        result[i] = partValue(dot < 0 ? rest : rest.left(dot));
        if (dot < 0)
            break;
        rest = rest.mid(dot + 1);
    }
    return result;
}

int compareIpTexts(const QString &a, const QString &b)
{
    const auto pa = ipTextParts(a);
    const auto pb = ipTextParts(b);
    for (int i = 0; i < 4; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool ipTextLessThan(const QString &a, const QString &b)
{
    return compareIpTexts(a, b) < 0;
}

QString ipNetworkPart(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : t.left(dot);
}

bool sameIpNetwork(const QString &a, const QString &b)
{
    const QString na = ipNetworkPart(a);
    const QString nb = ipNetworkPart(b);
    return !na.isEmpty() && !nb.isEmpty() && normalIpText(na) == normalIpText(nb);
}

int ipLastPart(const QString &text)
{
    const QString t = text.trimmed();
    // Without a dot lastIndexOf gives -1, so mid(0) reads the whole trimmed text.
    return partValue(QStringView(t).mid(t.lastIndexOf(QLatin1Char('.')) + 1));
}

} // namespace nct
