/*
 * Splits a device's bytes into lines and turns them into text. readLine scans a buffer that fill
 * tops up in chunks, and readText passes the result to DecodeLine, which uses the code-page
 * converter only when a byte needs it. A read error or passing the byte limit is final: later
 * calls return false.
 */
#include "LineReader.h"

#include "platform/core/CodePage.h"

#include <QFileDevice>
#include <QIODevice>

namespace vx {

bool PlainAsciiBytes(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c > 0x7D || c == 0x5C) return false;
    }
    return true;
}

QString DecodeLine(const QByteArray& bytes)
{
    return PlainAsciiBytes(bytes.constData(), bytes.size()) ? QString::fromLatin1(bytes) : CodePage::toUnicode(bytes);
}

TextLineReader::TextLineReader(QIODevice& device, qsizetype cap, qint64 maxBytes)
    : m_device(device), m_cap(cap), m_maxBytes(maxBytes)
{
}

bool TextLineReader::fill()
{
    if (m_end) return false;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const QByteArray chunk = m_device.read(64 * 1024);
    // An empty read means either the end or an error; only a file device's error state tells them
    // apart.
    if (chunk.isEmpty()) {
        m_end = true;
        if (auto* f = qobject_cast<QFileDevice*>(&m_device); f && f->error() != QFileDevice::NoError)
            m_failed = true;
        return false;
    }
    m_buffer += chunk;
    return true;
}

bool TextLineReader::readLine(QByteArray* line)
{
    line->clear();
    m_truncated = false;
    if (m_failed || m_tooLarge) return false;
    bool any = false;
    for (;;) {
        if (m_maxBytes >= 0 && m_consumed > m_maxBytes) {
            m_tooLarge = true;
            return false;
        }
        // A last line without a line end still counts, while a final line end yields no extra
        // empty line.
        if (m_pos >= m_buffer.size() && !fill()) return any && !m_failed;
        any = true;
        qsizetype i = m_pos;
        while (i < m_buffer.size() && m_buffer[i] != '\r' && m_buffer[i] != '\n') ++i;
        const qsizetype room = m_cap - line->size();
        if (i - m_pos > room) m_truncated = true;
        // Bytes past the cap are still scanned and counted, just not stored.
        if (room > 0) line->append(m_buffer.constData() + m_pos, qMin(i - m_pos, room));
        m_consumed += i - m_pos;
        if (i == m_buffer.size()) {
            m_pos = i;
            continue;
        }
        const char end = m_buffer[i];
        m_pos = i + 1;
        ++m_consumed;
        if (end == '\r') {
            // A CR may be the buffer's last byte; without this refill, an LF opening the next
            // chunk would read as an empty line.
            if (m_pos >= m_buffer.size()) fill();
            if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n') {
                ++m_pos;
                ++m_consumed;
            }
        }
        return !m_failed;
    }
}

bool TextLineReader::readText(QString* line)
{
    QByteArray bytes;
    if (!readLine(&bytes)) return false;
    *line = DecodeLine(bytes);
    return true;
}

}  // namespace vx
