#include "CvfFile.h"

namespace vx {

QStringList CvfFileLines(const CommonState& c, const CvState& cv, const QStringList& listRows, const QDateTime& now)
{
    QStringList out{FileHeaderLine(now), QString(), QStringLiteral("[Memory Switches]")};
    out += MemSwLines(c);
    out << QString() << QStringLiteral("[Customized Values]");
    out += CvLines(cv, CvRegisterChecks{}, c.SpecialMode, CvLineOptions{false, 3});
    out << QString() << QStringLiteral("[Printer Customize]");
    out += listRows;
    return out;
}

namespace {
TextLineSink sinkFor(const std::function<void(const QString&, const QString&)>& apply)
{
    return [&apply](const QString& line) {
        if (const auto s = ParseSettingLine(line, true)) apply(s->key, s->value);
        return true;
    };
}
}  // namespace

TextReadStatus ReadCvfLines(const QString& path, const std::function<void(const QString&, const QString&)>& apply,
                            const TextReadLimits& limits)
{
    return ReadTextFileLines(path, sinkFor(apply), limits);
}

TextReadStatus ReadCvfData(const QByteArray& data, const std::function<void(const QString&, const QString&)>& apply,
                           const TextReadLimits& limits)
{
    return ReadTextLines(data, sinkFor(apply), limits);
}

}  // namespace vx
