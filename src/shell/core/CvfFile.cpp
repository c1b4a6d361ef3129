#include "CvfFile.h"

namespace vx {

namespace {
const QLatin1String kLastSection("[Printer Customize]");
}

QStringList CvfFileLines(const CommonState& c, const CvState& cv, const QStringList& listRows, const QDateTime& now)
{
    QStringList out{FileHeaderLine(now), QString(), QStringLiteral("[Memory Switches]")};
    out += MemSwLines(c);
    out << QString() << QStringLiteral("[Customized Values]");
    out += CvLines(cv, CvRegisterChecks{}, c.SpecialMode, CvLineOptions{false, 3});
    out << QString() << QString(kLastSection);
    out += listRows;
    return out;
}

namespace {
struct Scan {
    int lines = 0;
    bool first = true;
    bool headerFirst = false;
    bool lastSection = false;
};

TextLineSink sinkFor(const std::function<void(const QString&, const QString&)>& apply, Scan& scan)
{
    return [&apply, &scan](const QString& line) {
        if (scan.first) {
            scan.first = false;
            scan.headerFirst = IsFileHeaderLine(line);
        }
        if (const auto s = ParseSettingLine(line, true)) {
            apply(s->key, s->value);
            ++scan.lines;
        } else if (line.trimmed().compare(kLastSection, Qt::CaseInsensitive) == 0) {
            scan.lastSection = true;
        }
        return true;
    };
}

TextReadStatus finish(TextReadStatus status, const Scan& scan, CvfReadSummary* summary)
{
    if (summary) *summary = CvfReadSummary{status, scan.lines, scan.headerFirst && scan.lastSection};
    return status;
}
}  // namespace

TextReadStatus ReadCvfLines(const QString& path, const std::function<void(const QString&, const QString&)>& apply,
                            const TextReadLimits& limits, CvfReadSummary* summary)
{
    Scan scan;
    return finish(ReadTextFileLines(path, sinkFor(apply, scan), limits), scan, summary);
}

TextReadStatus ReadCvfData(const QByteArray& data, const std::function<void(const QString&, const QString&)>& apply,
                           const TextReadLimits& limits, CvfReadSummary* summary)
{
    Scan scan;
    return finish(ReadTextLines(data, sinkFor(apply, scan), limits), scan, summary);
}

}  // namespace vx
