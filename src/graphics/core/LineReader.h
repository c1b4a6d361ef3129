#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

namespace vx {

// Lines of the program's data files are nearly always plain ASCII
// (hexadecimal digits); those skip the code-page converter, which costs a
// call per character. The two ASCII positions that CP932 maps elsewhere go
// through it.
bool PlainAsciiBytes(const char* p, qsizetype n);
// A line's bytes as text of the ANSI code page.
QString DecodeLine(const QByteArray& bytes);

// Reads lines of a file whatever its line ends (CR LF, LF or CR), holding at
// most `cap` bytes of each line (the rest of a longer line is skipped), so a
// hostile file costs bounded memory.
class TextLineReader {
public:
    // Past maxBytes taken from the file (when not negative) the reading
    // stops, so an endless source without line ends cannot hold it.
    explicit TextLineReader(QIODevice& device, qsizetype cap = 4096, qint64 maxBytes = -1);
    // False at the end of the file (nothing left to read), after an error or
    // past maxBytes.
    bool readLine(QByteArray* line);
    // A line as text of the ANSI code page.
    bool readText(QString* line);
    bool failed() const { return m_failed; }
    // The line last read was longer than the cap (and was cut to it).
    bool truncated() const { return m_truncated; }
    // Bytes taken from the file so far, line ends included.
    qint64 consumed() const { return m_consumed; }
    bool tooLarge() const { return m_tooLarge; }

private:
    bool fill();
    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_cap;
    qint64 m_consumed = 0;
    qint64 m_maxBytes;
    bool m_end = false;
    bool m_failed = false;
    bool m_truncated = false;
    bool m_tooLarge = false;
};

}  // namespace vx
