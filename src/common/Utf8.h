#pragma once
// The one pair of conversions between Qt's text and the UTF-8 bytes the engines work in.

#include <QString>
#include <string>
#include <string_view>

namespace parvane {

inline std::string ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace parvane
