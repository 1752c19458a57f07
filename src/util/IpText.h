#pragma once
// Dotted IPv4 address texts as the user types them and the lists store them.
//
// Conventions shared by every routine here: blanks around the whole text are ignored;
// a part "converts" when it is one or more ASCII digits and nothing else (no sign, no
// blank, no empty part) and fits an int. Leading zeros are allowed ("010" is 10).

#include <QString>

#include <array>

namespace nct {

// True for exactly three dots, four parts that convert to 0..255, and not "0.0.0.0".
bool isValidIpText(const QString &text);
// Each dot-separated part written without leading zeros; a part that does not convert becomes "000"; "" stays "".
QString normalIpText(const QString &text);
// The first four parts as integers, -1 for a part that does not convert or is missing; text after a fourth dot spoils the last part.
std::array<int, 4> ipTextParts(const QString &text);
// Orders two address texts by their parts (a part that does not convert sorts first); <0, 0 or >0.
int compareIpTexts(const QString &a, const QString &b);
// Sort predicate over compareIpTexts, for std::sort and friends.
bool ipTextLessThan(const QString &a, const QString &b);
// The text before the last dot ("192.168.1.20" -> "192.168.1"); "" without a dot.
QString ipNetworkPart(const QString &text);
// True when both addresses have a non-empty network part and these are equal in normal form.
bool sameIpNetwork(const QString &a, const QString &b);
// The part after the last dot (the whole text without a dot) as an integer, -1 when it does not convert.
int ipLastPart(const QString &text);

} // namespace nct
